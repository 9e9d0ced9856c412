// Runs a program as a child process and collects its output and how it ended; scratch
// folders that go when their test ends; the port's hooks, as the program's main sets them.
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "port/crash_report.h"
#include "port/hooks.h"
#include "runtime/core/log.h"
#include "runtime/core/sha.h"

extern char** environ;

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
    return text;
}

std::vector<char*> as_argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

bool keep_scratch() {
    const char* keep = getenv("QLM_TEST_KEEP");
    return keep && strcmp(keep, "1") == 0;
}

void remove_tree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void remove_root();

// Every scratch folder of a run lies in one root folder: a new one that the run removes at its
// end, or with QLM_TEST_KEEP=1 the one folder kept_root names, which every such run adds to and
// names on its output. A death test's child that runs the program anew finds its parent's root
// in the environment; only the process that made the root removes it.
const char* const root_variable = "QLM_TEST_SCRATCH_ROOT";
pid_t root_owner;

// Passable but not readable by others: some tests serve another user in a folder of it.
const mode_t root_mode = 0711;

std::string kept_root(const std::string& temporary) {
    const std::string kept = temporary + "/quilmo-test-kept";
    if (mkdir(kept.c_str(), root_mode) != 0 && errno != EEXIST) abort();
    // Not a folder that another user made there for the runs to write into.
    struct stat st;
    if (lstat(kept.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        fprintf(stderr, "test: %s is not a folder of this user's\n", kept.c_str());
        abort();
    }
    fprintf(stderr, "test: scratch folders kept in %s\n", kept.c_str());
    return kept;
}

// Never destroyed: the exit handler that removes the root still needs its name.
const std::string& scratch_root() {
    static const std::string& root = *new std::string([] {
        const char* inherited = getenv(root_variable);
        if (inherited && *inherited) return std::string(inherited);
        const char* tmp = getenv("TMPDIR");
        const std::string temporary = tmp && *tmp ? tmp : "/tmp";
        std::string made;
        if (keep_scratch()) {
            made = kept_root(temporary);
        } else {
            made = temporary + "/quilmo-test-XXXXXX";
            if (!mkdtemp(made.data())) abort();
            chmod(made.c_str(), root_mode);
            atexit(remove_root);
        }
        root_owner = getpid();
        setenv(root_variable, made.c_str(), 1);
        return made;
    }());
    return root;
}

// The folders made during the current test.
std::vector<std::string> made_in_test;
bool in_test;

// At the exit of the process that made the root, not of a death test's child.
void remove_root() {
    if (root_owner == getpid()) remove_tree(scratch_root());
}

// Each test starts with no scratch folders of its own and an empty log ring; its folders go at
// its end.
class per_test_state : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        made_in_test.clear();
        in_test = true;
        // A test that counts log lines counts its own, whatever ran before it.
        log_ring_clear();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        in_test = false;
        if (!keep_scratch())
            for (const std::string& dir : made_in_test) remove_tree(dir);
        made_in_test.clear();
    }
};

// The port's hooks are set as main sets them; reports written by fatal errors in death tests
// go to a scratch folder, not the build's.
class test_program_environment : public ::testing::Environment {
    void SetUp() override {
        runtime_set_hooks(&port_hooks);
        crash_set_directory(test_crash_dir().c_str());
    }
};
const auto* program_env = ::testing::AddGlobalTestEnvironment(new test_program_environment);
const auto* per_test = [] {
    auto* listener = new per_test_state;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();

} // namespace

namespace {

std::optional<std::string> value_of(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

scoped_env::scoped_env(const char* name, const char* value)
    : name_(name), old_(value_of(getenv(name))), old_sdl_(value_of(SDL_getenv(name))) {
    set(value);
}

scoped_env::~scoped_env() {
    SDL_Environment* sdl = SDL_GetEnvironment();
    if (old_sdl_)
        SDL_SetEnvironmentVariable(sdl, name_.c_str(), old_sdl_->c_str(), true);
    else
        SDL_UnsetEnvironmentVariable(sdl, name_.c_str());
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void scoped_env::set(const char* value) {
    // SDL's calls change both environments.
    if (value)
        SDL_setenv_unsafe(name_.c_str(), value, 1);
    else
        SDL_unsetenv_unsafe(name_.c_str());
}

scoped_death_test_style::scoped_death_test_style(const char* style) : before_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, style);
}

scoped_death_test_style::~scoped_death_test_style() { GTEST_FLAG_SET(death_test_style, before_); }

namespace {
const char* const offscreen_video_hints[][2] = {{SDL_HINT_VIDEO_DRIVER, "offscreen"},
                                                {SDL_HINT_RENDER_DRIVER, SDL_SOFTWARE_RENDERER},
                                                {SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"}};
}

scoped_offscreen_video::scoped_offscreen_video() {
    for (const auto& hint : offscreen_video_hints) SDL_SetHint(hint[0], hint[1]);
}

scoped_offscreen_video::~scoped_offscreen_video() {
    for (const auto& hint : offscreen_video_hints) SDL_ResetHint(hint[0]);
}

std::string sha1_text(const void* data, size_t size) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data, size);
    uint8_t digest[20];
    sha1_final(&ctx, digest);
    char hex[41];
    sha1_hex(digest, hex);
    return hex;
}

const std::string& test_crash_dir() {
    static const std::string dir = make_scratch_dir();
    return dir;
}

namespace {

// A run started: its process, and the scratch folder that holds its output until it ends.
struct started_run {
    pid_t pid = -1;
    std::string dir, out_path, err_path;
};

started_run start_program(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // The caller's entries replace the test's own variables of the same name (getenv in the
    // child would otherwise find the test's value first).
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& mine : env) replaced = replaced || name_of(mine) == name_of(entry);
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    auto argv = as_argv(words);
    auto envp = as_argv(environment);

    // Output goes to files so that a large log never blocks the child on a full pipe. The
    // child runs in that scratch folder too, so that what a run writes to its current folder
    // (crash reports without --crash-dir) goes when the test ends.
    started_run started;
    started.dir = make_scratch_dir();
    started.out_path = started.dir + "/out";
    started.err_path = started.dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, started.dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, started.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, started.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for the run's end; with a deadline (seconds above 0), a run still going then is killed.
program_run finish_program(const std::string& program, const started_run& started, double seconds = 0) {
    program_run run;
    if (started.pid < 0) {
        run.err = "could not start " + program;
    } else {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Only a status the child itself gave counts: a wait that fails reads as no exit at all,
        // never as an exit 0.
        bool waited = false;
        for (;;) {
            const pid_t done = waitpid(started.pid, &status, seconds > 0 && !run.hung ? WNOHANG : 0);
            if (done == started.pid) {
                waited = true;
                break;
            }
            if (done < 0 && errno != EINTR) break;
            if (done != 0) continue;
            if (std::chrono::steady_clock::now() >= deadline) {
                run.hung = true;
                kill(started.pid, SIGKILL);
            } else {
                usleep(10000);
            }
        }
        if (waited && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
        if (waited && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    for (auto [path, text] : {std::pair{&started.out_path, &run.out}, std::pair{&started.err_path, &run.err}}) {
        int fd = open(path->c_str(), O_RDONLY);
        if (fd >= 0) *text += read_all(fd);
        if (fd >= 0) close(fd);
        unlink(path->c_str());
    }
    rmdir(started.dir.c_str());
    return run;
}

} // namespace

program_run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
    return finish_program(program, start_program(program, args, env));
}

program_run run_program_within(double seconds, const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
    return finish_program(program, start_program(program, args, env), seconds);
}

std::vector<program_run> run_programs(const std::string& program, const std::vector<std::vector<std::string>>& runs,
                                      const std::vector<std::string>& env, size_t at_once) {
    std::vector<started_run> started(runs.size());
    std::vector<program_run> done(runs.size());
    size_t next = 0;
    for (size_t i = 0; i < runs.size(); i++) {
        while (next < runs.size() && next < i + std::max<size_t>(at_once, 1)) {
            started[next] = start_program(program, runs[next], env);
            next++;
        }
        done[i] = finish_program(program, started[i]);
    }
    return done;
}

std::vector<int> ppm_picture::at(int x, int y) const {
    size_t i = ((size_t)y * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

namespace {
volatile int leak_check_skipped;
} // namespace

// Asked by the leak check at the process's end.
extern "C" int __lsan_is_turned_off() { return leak_check_skipped; }

void skip_leak_check_at_exit() { leak_check_skipped = 1; }

// Read in blocks: a byte-wise stream iterator costs seconds a card or picture in the
// unoptimised, sanitized test build.
std::vector<uint8_t> read_file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return bytes;
}

ppm_picture read_ppm(const std::string& path) {
    const std::vector<uint8_t> file = read_file_bytes(path);
    const std::string bytes(file.begin(), file.end());
    ppm_picture p;
    int w = 0, h = 0, header = 0;
    if (sscanf(bytes.c_str(), "P6\n%d %d\n255\n%n", &w, &h, &header) != 2 || header == 0) return p;
    if (bytes.size() != (size_t)header + (size_t)w * h * 3) return p;
    p.width = w;
    p.height = h;
    p.rgb.assign(bytes.begin() + header, bytes.end());
    return p;
}

std::string make_scratch_dir() {
    std::string pattern = scratch_root() + "/XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    if (in_test) made_in_test.push_back(pattern);
    return pattern;
}

std::string temp_of(const std::string& path) { return path + ".tmp" + std::to_string(getpid()); }

namespace {

bool write_proc_file(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return out.good();
}

// A mount namespace of this process's own; without root, inside a user namespace that maps
// this user to root, whose tmpfs mounts it may make.
bool own_mount_namespace() {
    if (geteuid() == 0) return unshare(CLONE_NEWNS) == 0;
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_proc_file("/proc/self/setgroups", "deny") &&
           write_proc_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write_proc_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// In a child: a tmpfs of size bytes at dir that only this process sees; false with errno set
// where none can be mounted (no right to, or '/' no mount point, as in a chroot).
bool mount_own_tmpfs(const std::string& dir, size_t size) {
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    return own_mount_namespace() && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

} // namespace

bool own_tmpfs_possible(std::string* why) {
    static int error = -1; // 0: possible; else the errno of the refusal
    if (error < 0) {
        const std::string dir = make_scratch_dir();
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) _exit(mount_own_tmpfs(dir, 4096) ? 0 : errno > 0 && errno < 256 ? errno : 255);
        int status = 0;
        const bool waited = child > 0 && waitpid(child, &status, 0) == child;
        error = waited && WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
    }
    if (error && why) *why = strerror(error);
    return error == 0;
}

void in_own_tmpfs(const std::string& dir, size_t size, const std::function<void()>& body) {
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << strerror(errno);
    if (child == 0) {
        if (!mount_own_tmpfs(dir, size)) {
            fprintf(stderr, "in_own_tmpfs: no tmpfs of its own at %s: %s\n", dir.c_str(), strerror(errno));
            _exit(3);
        }
        // Only the child's own failures count: the test may have failed before the fork.
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        body();
        int failed = 0;
        for (int i = before; i < result->total_part_count(); i++) failed += result->GetTestPartResult(i).failed();
        fflush(nullptr);
        _exit(failed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child with the tmpfs at " << dir << " ended with status " << status << " (see its output above)";
}

bool remount_tmpfs(const std::string& dir, bool read_only) {
    return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | (read_only ? MS_RDONLY : 0), nullptr) == 0;
}

bool write_from_another_process(const std::string& path, const std::string& text) {
    fflush(nullptr);
    const pid_t other = fork();
    if (other < 0) return false;
    if (other == 0) {
        const std::string beside = path + ".other";
        std::ofstream(beside, std::ios::binary) << text;
        _exit(rename(beside.c_str(), path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    return waitpid(other, &status, 0) == other && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

held_folder_lock::held_folder_lock(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why_not_ = dir + ": " + strerror(errno);
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why_not_ = dir + ": cannot be locked: " + strerror(errno);
        close(fd);
    } else {
        fd_ = fd;
    }
}

void held_folder_lock::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string card_folder_waiting_line(const std::string& card, const std::string& dir) {
    return "port: memcard 1: " + card + " is missing: waiting up to 5 seconds for the lock of its folder " + dir +
           ", which another program holds, to create it";
}

std::vector<std::string> names_in_folder(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int32_t log_lines_with(const char* text) {
    int32_t n = 0;
    for (int i = 0; i < log_ring_count(); i++) n += std::strstr(log_ring_line(i), text) != nullptr;
    return n;
}

int count_lines_containing(const std::string& text, const std::string& needle) {
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(needle) != std::string::npos;
    return n;
}

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string json_list_of(const std::string& name, int n) {
    std::string list = "[";
    for (int i = 0; i < n; i++) list += (i ? ", \"" : "\"") + name + "\"";
    return list + "]";
}
