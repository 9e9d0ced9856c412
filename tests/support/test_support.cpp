// Runs a program as a child process and collects its output and how it ended.
#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "port/crash_report.h"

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

// Reports written by fatal errors in death tests go to a scratch folder, not the build's.
class crash_dir_environment : public ::testing::Environment {
    void SetUp() override { crash_set_directory(test_crash_dir().c_str()); }
};
const auto* crash_dir_env = ::testing::AddGlobalTestEnvironment(new crash_dir_environment);

} // namespace

const std::string& test_crash_dir() {
    static const std::string dir = make_scratch_dir();
    return dir;
}

program_run run_program(const std::string& program, const std::vector<std::string>& args,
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

    // Output goes to files so that a large log never blocks the child on a full pipe.
    std::string dir = make_scratch_dir();
    std::string out_path = dir + "/out", err_path = dir + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    program_run run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        run.err = "could not start " + program;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    for (auto [path, text] : {std::pair{&out_path, &run.out}, std::pair{&err_path, &run.err}}) {
        int fd = open(path->c_str(), O_RDONLY);
        *text = read_all(fd);
        close(fd);
        unlink(path->c_str());
    }
    rmdir(dir.c_str());
    return run;
}

std::string make_scratch_dir() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quilmo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    return pattern;
}

int count_lines_containing(const std::string& text, const std::string& needle) {
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(needle) != std::string::npos;
    return n;
}
