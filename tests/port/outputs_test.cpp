// The files a run writes to paths the user names met as a user meets them: a stop signal
// while one is created leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A run that hangs is killed here and fails; the runs below take a few seconds at most.
constexpr double HANG_SECONDS = 60;

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// ---- a stop signal while a replaced file's temporary file is created

// The program started with its standard output and error into a file; its process id.
pid_t start_program(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The kernel function a process sleeps in ("wait_for_partner": opening a FIFO that has no
// partner yet).
std::string sleeps_in(pid_t pid) { return read_text("/proc/" + std::to_string(pid) + "/wchan"); }

// The creation stands still at the open of the temporary name, which is a FIFO here: its open
// waits for a reader, as a slow file system's would for the disk. A stop signal then ends the
// start-up, and the name the open was making is removed with the other files being replaced.
TEST(Outputs, AStopSignalWhileTheLogIsCreatedLeavesNoTemporaryFile) {
    const std::string dir = make_scratch_dir(), log = dir + "/frames.log", output = make_scratch_dir() + "/output";
    // The shell's process id is the game's after its exec, and so is the temporary name's.
    const pid_t pid = start_program({"/bin/sh", "-c", "mkfifo \"$1.tmp$$\" && exec \"$0\" --log \"$1\" --max-frames 2",
                                     QLM_GAME_BINARY, log},
                                    output);
    ASSERT_GT(pid, 0);
    const std::string temp = log + ".tmp" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(HANG_SECONDS);
    int status = 0;
    bool ended = false;
    for (;;) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (ended || sleeps_in(pid) == "wait_for_partner" || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        EXPECT_EQ(sleeps_in(pid), "wait_for_partner") << "the game never waited in the open of " << temp;
        kill(pid, SIGTERM);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status << "\n" << read_text(output);
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << "neither the log nor " << temp << " is left";
}

}} // namespace
