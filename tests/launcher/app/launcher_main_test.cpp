// The launcher program's command line and start-up, run in the test's own process: exit
// statuses, the usage text, the settings line, and a start without any settings directory.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_main.h"
#include "support/markdown_section.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Standard error of the code run inside, written to a file and read back.
class StderrCapture {
  public:
    StderrCapture() : path_(make_scratch_dir() + "/stderr.txt") {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), 2);
        std::fclose(file);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        std::string out;
        if (std::FILE* file = std::fopen(path_.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
            std::fclose(file);
        }
        return out;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

struct MainRun {
    int status;
    std::string err;
};

// Runs launcher_main with these arguments; a window that opens is closed by a quit event
// pushed once SDL's event queue runs, and once ready answers true (at most 10 s) when given.
MainRun run_main(std::vector<std::string> args, const std::function<bool()>& ready = {}) {
    scoped_offscreen_video video;
    args.insert(args.begin(), "quilmo-launcher");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::atomic<bool> finished{false};
    std::thread closer([&] {
        for (int i = 0; i < 2000 && ready && !ready(); i++) SDL_Delay(5);
        SDL_Event quit = {};
        quit.type = SDL_EVENT_QUIT;
        while (!finished && !SDL_PushEvent(&quit)) SDL_Delay(5);
    });
    StderrCapture capture;
    // The launcher ignores SIGXFSZ; this process goes on as it was for the tests after this one.
    struct sigaction file_size_signal = {};
    sigaction(SIGXFSZ, nullptr, &file_size_signal);
    int status = launcher_main(static_cast<int>(args.size()), argv.data());
    sigaction(SIGXFSZ, &file_size_signal, nullptr);
    finished = true;
    closer.join();
    return {status, capture.text()};
}

const char kUsage[] =
    "usage: quilmo-launcher [--config-dir DIR] [--game PATH] [--no-update-check] [--update-repository OWNER/NAME]\n"
    "       [--self-test DIR] [-h | --help]\n"
    "  --config-dir DIR  the settings directory (else $QLM_CONFIG_DIR, portable.txt beside the launcher, a\n"
    "                    settings.json in the current directory, the per-user directory)\n"
    "  --game PATH       the game's executable (else $QLM_GAME, quilmo beside the launcher,\n"
    "                    ../port-sdl/quilmo from the launcher's directory)\n"
    "  --no-update-check no check for a newer release at start (Settings' Check now still works)\n"
    "  --update-repository OWNER/NAME\n"
    "                    update from this repository's releases, not this build's (none); \"\": none\n"
    "  --self-test DIR   run the self-test (it writes into DIR/launcher-self-test/, replacing it),\n"
    "                    in a window of any video driver: $QLM_SELFTEST_VIDEO_DRIVER chooses one\n"
    "                    (offscreen needs no display; CI runs it in Xvfb); exit 0 = passed\n"
    "  -h, --help        this text; exit 0\n";

// The usage and docs/LAUNCHER.md say alike how the self-test chooses its video driver: by the
// variable the self-test reads (run with it in self_test_run_test), and CI's virtual display.
TEST(LauncherMain, TheUsageAndTheDocumentNameTheSelfTestsVideoDriverAlike) {
    const std::string usage = kUsage;
    const std::string section = markdown_section(QLM_LAUNCHER_DOC, "## The self-test");
    ASSERT_FALSE(section.empty()) << QLM_LAUNCHER_DOC;
    for (const char* named : {"QLM_SELFTEST_VIDEO_DRIVER", "offscreen", "Xvfb"}) {
        EXPECT_NE(usage.find(named), std::string::npos) << named;
        EXPECT_NE(section.find(named), std::string::npos) << named;
    }
    EXPECT_EQ(usage.find("SDL_VIDEO_DRIVER"), std::string::npos) << "not a variable the self-test reads";
}

// docs/LAUNCHER.md's table of arguments and the usage name the same options, each of the
// table's as the usage writes it.
TEST(LauncherMain, TheDocumentsArgumentsAreTheUsagesOptions) {
    const std::string section = markdown_section(QLM_LAUNCHER_DOC, "## Command line");
    ASSERT_FALSE(section.empty()) << QLM_LAUNCHER_DOC;
    std::vector<std::string> documented;  // each row's first cell, its backticks dropped
    std::istringstream rows(section);
    for (std::string row; std::getline(rows, row);) {
        if (!row.starts_with("| `")) continue;
        std::string cell = row.substr(2, row.find(" |", 2) - 2);
        std::erase(cell, '`');
        documented.push_back(cell);
    }
    const std::string usage = kUsage;
    // Each option line's name and value, left of the column where the words begin (or the whole
    // line, when they begin on the next).
    constexpr size_t WORDS = 20;
    std::vector<std::string> listed;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) continue;
        std::string name = line.size() > WORDS && line[WORDS - 1] == ' ' ? line.substr(2, WORDS - 2) : line.substr(2);
        while (name.ends_with(' ')) name.pop_back();
        listed.push_back(name);
    }
    EXPECT_EQ(documented, listed);
    EXPECT_NE(std::find(documented.begin(), documented.end(), "-h, --help"), documented.end());
}

// The usage alone when asked for; after a word not understood, first one line naming it.
TEST(LauncherMain, ArgumentsEndInUsageWithTheirStatus) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string first;  // the line before the usage, if any
    };
    const std::string bad_repository = " is not OWNER/NAME (letters, digits, '-', '_' and '.'), nor \"\"\n";
    const Case cases[] = {
        {"--game as the last argument", {"--game"}, 64, "launcher: --game: the value PATH is missing\n"},
        {"--config-dir as the last argument", {"--no-update-check", "--config-dir"}, 64,
         "launcher: --config-dir: the value DIR is missing\n"},
        {"--self-test without a value", {"--self-test"}, 64, "launcher: --self-test: the value DIR is missing\n"},
        {"-h after valid options", {"--game", "x", "--no-update-check", "-h"}, 0, ""},
        {"--help alone", {"--help"}, 0, ""},
        {"an unknown argument before -h", {"--fast", "-h"}, 64, "launcher: --fast: unknown option\n"},
        {"a misspelt option with a value", {"--confg-dir", "/tmp/x"}, 64, "launcher: --confg-dir: unknown option\n"},
        {"a bare word", {"disc.cue"}, 64, "launcher: disc.cue: unknown option\n"},
        {"an option in the wrong case", {"--No-Update-Check"}, 64, "launcher: --No-Update-Check: unknown option\n"},
        {"--update-repository without a value", {"--update-repository"}, 64,
         "launcher: --update-repository: the value OWNER/NAME is missing\n"},
        {"a repository that is no owner/name", {"--update-repository", "owner"}, 64,
         "launcher: --update-repository: owner" + bad_repository},
        {"a repository that climbs out of the releases' path", {"--update-repository", "../releases"}, 64,
         "launcher: --update-repository: ../releases" + bad_repository},
        {"a repository with a query", {"--update-repository", "owner/game?x=1"}, 64,
         "launcher: --update-repository: owner/game?x=1" + bad_repository},
        {"a repository of three parts", {"--update-repository", "a/b/c"}, 64,
         "launcher: --update-repository: a/b/c" + bad_repository},
    };
    for (const Case& c : cases) {
        MainRun run = run_main(c.args);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, c.first + kUsage) << c.what;
    }
}

TEST(LauncherMain, AValueMayBeginWithADash) {
    std::string dir = make_scratch_dir();
    // The check at start finds no curl instead of reaching the network.
    scoped_env no_curl("QLM_LAUNCHER_FAKE_CURL", dir + "/no-curl");
    MainRun run = run_main({"--game", "-h", "--config-dir", dir});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << run.err;
}

// The option gives the launcher a source to check for updates (this build's is none, as the
// usage says): the check at start asks for that repository's latest release.
TEST(LauncherMain, TheUpdateRepositoryOptionGivesTheSource) {
    std::string dir = make_scratch_dir();
    const std::string args = dir + "/curl-args.txt";
    scoped_env curl("QLM_LAUNCHER_FAKE_CURL", QLM_LAUNCHER_BINARY);
    scoped_env reply("QLM_SELFTEST_CURL_REPLY", "offline");
    scoped_env curl_args("QLM_SELFTEST_CURL_ARGS", args);
    const std::string asked = "/repos/owner/game.x-1_2/releases/latest";
    auto asked_for = [&] { return read_file(args).find(asked) != std::string::npos; };
    MainRun run = run_main({"--config-dir", dir, "--update-repository", "owner/game.x-1_2"}, asked_for);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(asked_for()) << read_file(args);
}

TEST(LauncherMain, OpensTheWindowAfterTheSettingsLine) {
    std::string dir = make_scratch_dir();
    scoped_env data("XDG_DATA_HOME", dir.c_str());
    scoped_env config("QLM_CONFIG_DIR", nullptr);
    scoped_env curl_reply("QLM_SELFTEST_CURL_REPLY", "offline");  // only with "-fsSL" first
    MainRun run = run_main({"--no-update-check"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("launcher: settings in " + dir + "/quilmo (the per-user directory)\n", 0), 0u) << run.err;
}

// A settings directory whose name holds a line break and a byte of Latin-1: the launcher's line
// that names it stays one line, each byte readable.
TEST(LauncherMain, APathWithALineBreakOrBytesOfNoUtf8StaysOneReadableLine) {
    const std::string dir = make_scratch_dir() + "/caf\xE9\nsaves";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    MainRun run = run_main({"--config-dir", dir, "--no-update-check"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_EQ(first, "launcher: settings in " + dir.substr(0, dir.size() - 11) + "/caf\\xE9\\nsaves (--config-dir)\n");
}

// A second launcher started while the first downloads a release leaves that download alone;
// one whose launcher is gone is removed at start.
TEST(LauncherMain, KeepsTheDownloadOfALauncherThatRunsAndRemovesAnOrphan) {
    std::string dir = make_scratch_dir();
    const pid_t downloading = fork();
    if (downloading == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(downloading, 0);
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string written = dir + "/quilmo-update-" + std::to_string(downloading) + ".AppImage";
    const std::string orphan = dir + "/quilmo-update-" + std::to_string(ended) + ".AppImage";
    write_file(written, "the first half of the release");
    write_file(orphan, "half of a download nobody finishes");
    MainRun run = run_main({"--config-dir", dir, "--no-update-check"});
    kill(downloading, SIGKILL);
    waitpid(downloading, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(written), "the first half of the release");
    EXPECT_FALSE(file_exists(orphan));
}

TEST(LauncherMain, StartsWithoutASettingsDirectory) {
    std::string empty = make_scratch_dir();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(empty.c_str()), 0);
    scoped_env home("HOME", nullptr);
    scoped_env data("XDG_DATA_HOME", nullptr);
    scoped_env config("QLM_CONFIG_DIR", nullptr);
    MainRun run = run_main({"--no-update-check"});
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "launcher: no per-user directory: neither XDG_DATA_HOME nor HOME is set\n");
}

// The launcher program under a file-size limit (the shell's ulimit -f) below the size of its
// settings file: a check of the stored disc fails at the start and the launcher saves the
// settings without the disc's checksum, and saves again when it ends. Each save is refused as
// on a full disk; the launcher ends as it should when told to, its settings file as it was and
// no temporary file left. Before, the first save ended it by SIGXFSZ and left
// settings.json.tmpPID behind.
TEST(LauncherMain, ASavePastTheFileSizeLimitIsRefusedAndTheLauncherGoesOn) {
    const std::string dir = make_scratch_dir(), out = make_scratch_dir() + "/stderr.txt";
    write_file(dir + "/disc.bin", std::string(4096, 'x'));
    const std::string settings = "{\"schema\": 1, \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" +
                                 std::string(40, '0') + "\"}, \"padding\": \"" + std::string(16384, 'p') + "\"}\n";
    write_file(dir + "/settings.json", settings);
    const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, dir.c_str(), IN_CREATE | IN_DELETE), 0);

    // Everything the child needs is made before the fork: between it and the exec the child
    // calls only what is safe there.
    std::vector<std::string> args = {QLM_LAUNCHER_BINARY, "--config-dir", dir, "--no-update-check", "--game",
                                     dir + "/no-game"};
    std::vector<std::string> env = {"SDL_VIDEO_DRIVER=offscreen", "SDL_RENDER_DRIVER=software",
                                    "SDL_FRAMEBUFFER_ACCELERATION=0", "SDL_AUDIO_DRIVER=dummy"};
    for (char** e = environ; *e != nullptr; e++)
        if (!std::string(*e).starts_with("SDL_")) env.push_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    for (std::string& entry : env) envp.push_back(entry.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        const int err = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err >= 0) dup2(err, 2);
        const rlimit limit = {8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);  // as a shell starts a program
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    // The first save's temporary file made, then gone or left by a launcher that ended.
    bool saved = false, ended = false;
    int status = 0;
    for (int waited_ms = 0; waited_ms < 30000 && !ended; waited_ms += 20) {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(at);
                const bool temp = e->len > 0 && std::string(e->name).starts_with("settings.json.tmp");
                if (temp && (e->mask & IN_CREATE)) saved = true;
                if (temp && (e->mask & IN_DELETE)) ended = true;
                at += sizeof(inotify_event) + e->len;
            }
        if (waitpid(launcher, &status, WNOHANG) == launcher) ended = true;
        else if (!ended) SDL_Delay(20);
    }
    close(events);
    if (kill(launcher, SIGTERM) == 0) {  // SDL makes it a quit event: the window closed
        for (int waited_ms = 0; waited_ms < 30000 && waitpid(launcher, &status, WNOHANG) != launcher; waited_ms += 20)
            SDL_Delay(20);
        kill(launcher, SIGKILL);
        waitpid(launcher, nullptr, WNOHANG);
    }
    EXPECT_TRUE(saved) << "no save was tried: " << read_file(out);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << ": " << read_file(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << read_file(out);
    EXPECT_EQ(read_file(dir + "/settings.json"), settings);
    for (const std::string& name : names_in_folder(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}}  // namespace
}  // namespace kestrune
