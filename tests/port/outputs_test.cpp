// The files a run writes to paths the user names (the frame log, the run record, the WAV, the
// SPU trace, the screenshots) met as a user meets them: a FIFO, a full device, a file-size
// limit, a stop signal while one is created. Each fault is one line with its reason, at most
// one fatal error, and no temporary file left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A run that hangs is killed here and fails; the runs below take a few seconds at most.
constexpr double HANG_SECONDS = 60;

// The names in dir that hold ".tmp": temporary files left behind.
std::vector<std::string> temporary_files(const std::string& dir) {
    std::vector<std::string> temps;
    for (const std::string& name : names_in_folder(dir))
        if (name.find(".tmp") != std::string::npos) temps.push_back(name);
    return temps;
}

// The game program with no cards, its crash reports in dir.
std::vector<std::string> game_args(const std::string& dir, std::vector<std::string> args) {
    args.insert(args.end(), {"--memcard1", "none", "--memcard2", "none", "--crash-dir", dir});
    return args;
}

// The game program under a file-size limit of blocks (the shell's ulimit -f), set on the
// child alone.
program_run run_limited(int blocks, const std::vector<std::string>& args) {
    std::vector<std::string> shell = {"-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"",
                                      QLM_GAME_BINARY};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_program_within(HANG_SECONDS, "/bin/sh", shell);
}

// A screenshot is written on its frame: a FIFO that no program reads is refused then, at
// once, where its open would wait for a reader (and the watchdog would take the game for one
// that spins).
TEST(Outputs, AScreenshotOnAFifoThatNoProgramReadsEndsTheRunAtOnce) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/shot.ppm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const program_run run = run_program_within(
        HANG_SECONDS, QLM_GAME_BINARY, game_args(dir, {"--screenshot", "3:" + fifo, "--max-frames", "10"}));
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: fatal: screenshot: cannot write " + fifo +
                                            ": a FIFO (a named pipe) that no program reads: give the path of a "
                                            "file to write the screenshot to, or start its reader first"))
        << run.err;
    EXPECT_TRUE(has_line(run.err, "port: exit 1 after 3 frame(s): fatal error")) << run.err;
}

// A FIFO that a program reads is written as the run goes, as --log's is.
TEST(Outputs, ATraceOnAFifoThatAProgramReadsIsWrittenAsItGoes) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/spu.trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the game starts, and the pipe holds the whole trace.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY,
                                               game_args(dir, {"--spu-trace", fifo, "--max-frames", "3"}));
    std::string trace;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) trace.append(buffer, (size_t)n);
    close(reader);
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(trace.rfind("# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("\n# ticks 3, writes "), std::string::npos) << trace;
}

// The first write that fails ends the run; the exit does not finish the WAV again.
TEST(Outputs, AWavOnAFullDeviceIsOneFatalErrorAndOneCrashReport) {
    const std::string dir = make_scratch_dir();
    const program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY,
                                               game_args(dir, {"--wav", "/dev/full", "--max-frames", "10"}));
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: fatal: "), 1) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: fatal: audio: --wav /dev/full: cannot write: No space left on device"))
        << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: crash report: "), 1) << run.err;
    EXPECT_EQ(names_in_folder(dir).size(), 1u) << "one crash report";
}

// Files that take the lines as the run goes and fail only at their end say why, and the run
// keeps its status.
TEST(Outputs, ALogRecordAndTraceOnAFullDeviceNameTheReason) {
    const std::string dir = make_scratch_dir();
    const program_run run = run_program_within(
        HANG_SECONDS, QLM_GAME_BINARY,
        game_args(dir, {"--log", "/dev/full", "--record", "/dev/full", "--spu-trace", "/dev/full", "--max-frames", "3"}));
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    for (const char* line : {"port: framelog: --log /dev/full: write error: No space left on device",
                             "port: framelog: --record /dev/full: write error: No space left on device",
                             "port: --spu-trace /dev/full: cannot write it: No space left on device"})
        EXPECT_TRUE(has_line(run.err, line)) << line << "\nin\n" << run.err;
    EXPECT_TRUE(has_line(run.err, "port: exit 0 after 3 frame(s): frame cap")) << run.err;
}

// Past the file-size limit a write fails as on a full disk: each file's own line with the
// real reason, its temporary file removed, the file at its path as it was. Before, the
// process ended by SIGXFSZ with no line and left the temporary file.
TEST(Outputs, PastTheFileSizeLimitEveryFileFailsAsOnAFullDisk) {
    struct limited_case {
        const char* shows;
        std::vector<std::string> args; // NAME stands for the file's path
        int status;
        std::string line; // NAME stands for the file's path
    };
    // 64 blocks: 32 KB with dash's ulimit, 64 KB with bash's; a card is 128 KB, a picture 225.
    const limited_case cases[] = {
        {"a new card, written at the start", {"--memcard1", "NAME", "--max-frames", "2"}, 1,
         "port: fatal: memcard 1: cannot create NAME: cannot write the new file beside it: File too large"},
        {"a frame log that grows past it", {"--log", "NAME", "--max-frames", "3000"}, 0,
         "port: framelog: --log NAME: write error: File too large"},
        {"a screenshot", {"--screenshot", "2:NAME", "--max-frames", "5"}, 1,
         "port: fatal: screenshot: cannot write NAME: File too large"},
        {"a WAV that grows past it", {"--wav", "NAME", "--max-frames", "100"}, 1,
         "port: fatal: audio: --wav NAME: cannot write: File too large"},
    };
    for (const limited_case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string dir = make_scratch_dir(), crash_dir = make_scratch_dir(), path = dir + "/file";
        auto named = [&](std::string text) {
            for (size_t at; (at = text.find("NAME")) != std::string::npos;) text.replace(at, 4, path);
            return text;
        };
        const bool card = c.args[0] == "--memcard1";
        if (!card) std::ofstream(path) << "before the run\n";
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(named(arg));
        args.insert(args.end(), {"--crash-dir", crash_dir});
        if (!card) args.insert(args.end(), {"--memcard1", "none"});
        args.insert(args.end(), {"--memcard2", "none"});
        const program_run run = run_limited(64, args);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err;
        EXPECT_EQ(run.exit_status, c.status) << run.err;
        EXPECT_TRUE(has_line(run.err, named(c.line))) << named(c.line) << "\nin\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: fatal: "), c.status == 1 ? 1 : 0) << run.err;
        EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
        if (card)
            EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << "no card is made";
        else
            EXPECT_EQ(read_text(path), "before the run\n") << "the file stays as it was";
    }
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
