// The files a run writes to paths the user names (the frame log, the run record, the WAV, the
// SPU trace, the screenshots) met as a user meets them: a FIFO, a full device, a file-size
// limit, a pipe, a SIGKILL, an output over another file, a start refused before its first
// frame. Each fault is one line with its reason, at most one fatal error, and no temporary file
// left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/spu/audio_output.h"
#include "support/debug_client.h"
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

// The WAV's header: the data size it names.
uint32_t wav_data_size(const std::vector<uint8_t>& wav) {
    return wav.size() < 44 ? 0 : (uint32_t)(wav[40] | wav[41] << 8 | wav[42] << 16 | (uint32_t)wav[43] << 24);
}

// The game program with no cards, its crash reports in dir.
std::vector<std::string> game_args(const std::string& dir, std::vector<std::string> args) {
    args.insert(args.end(), {"--memcard1", "none", "--memcard2", "none", "--crash-dir", dir});
    return args;
}

// A program under a file-size limit of blocks (the shell's ulimit -f), set on the child alone.
program_run run_limited(int blocks, const char* binary, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
    std::vector<std::string> shell = {"-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"", binary};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_program_within(HANG_SECONDS, "/bin/sh", shell, env);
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
    for (const char* line :
         {"port: framelog: --log /dev/full: write error: No space left on device; the lines before it are kept",
          "port: framelog: --record /dev/full: write error: No space left on device",
          "port: --spu-trace /dev/full: cannot write it: No space left on device; the lines before it are kept"})
        EXPECT_TRUE(has_line(run.err, line)) << line << "\nin\n" << run.err;
    EXPECT_TRUE(has_line(run.err, "port: exit 0 after 3 frame(s): frame cap")) << run.err;
}

// Past the file-size limit a write fails as on a full disk: each file's own line with the
// real reason and no temporary file. A file replaced whole stays as it was; a file written as
// the run goes keeps what was written up to the limit. Before, the process ended by SIGXFSZ
// with no line and left the temporary file.
TEST(Outputs, PastTheFileSizeLimitEveryFileFailsAsOnAFullDisk) {
    enum left : int { NO_CARD, AS_IT_WAS, THE_LOGS_LINES, THE_TRACES_LINES, A_WAV_OF_WHAT_WAS_WRITTEN };
    struct limited_case {
        const char* shows;
        std::vector<std::string> args; // NAME stands for the file's path
        int status;
        std::string line; // NAME stands for the file's path
        left file;
        const char* binary = QLM_GAME_BINARY;
        std::vector<std::string> env = {};
    };
    // 64 blocks: 32 KB with dash's ulimit, 64 KB with bash's; a card is 128 KB, a picture 225.
    const limited_case cases[] = {
        {"a new card, written at the start", {"--memcard1", "NAME", "--max-frames", "2"}, 1,
         "port: fatal: memcard 1: cannot create NAME: cannot write the new file beside it: File too large", NO_CARD},
        {"a frame log that grows past it", {"--log", "NAME", "--max-frames", "3000"}, 0,
         "port: framelog: --log NAME: write error: File too large; the lines before it are kept", THE_LOGS_LINES},
        {"a screenshot", {"--screenshot", "2:NAME", "--max-frames", "5"}, 1,
         "port: fatal: screenshot: cannot write NAME: File too large", AS_IT_WAS},
        {"a WAV that grows past it", {"--wav", "NAME", "--max-frames", "100"}, 1,
         "port: fatal: audio: --wav NAME: cannot write: File too large", A_WAV_OF_WHAT_WAS_WRITTEN},
        // The stand-in's sound writes some 360 bytes of trace a frame.
        {"an SPU trace that grows past it", {"--spu-trace", "NAME", "--max-frames", "600"}, 0,
         "port: --spu-trace NAME: cannot write it: File too large; the lines before it are kept", THE_TRACES_LINES,
         QLM_STANDIN_BINARY, {"QLM_STANDIN_PLAN=2:sound"}},
    };
    for (const limited_case& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::string dir = make_scratch_dir(), crash_dir = make_scratch_dir(), path = dir + "/file";
        auto named = [&](std::string text) {
            for (size_t at; (at = text.find("NAME")) != std::string::npos;) text.replace(at, 4, path);
            return text;
        };
        const bool card = c.file == NO_CARD;
        if (!card) std::ofstream(path) << "before the run\n";
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(named(arg));
        args.insert(args.end(), {"--crash-dir", crash_dir});
        if (!card) args.insert(args.end(), {"--memcard1", "none"});
        args.insert(args.end(), {"--memcard2", "none"});
        const program_run run = run_limited(64, c.binary, args, c.env);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.err;
        EXPECT_EQ(run.exit_status, c.status) << run.err;
        EXPECT_TRUE(has_line(run.err, named(c.line))) << named(c.line) << "\nin\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: fatal: "), c.status == 1 ? 1 : 0) << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: crash report: "), c.status == 1 ? 1 : 0) << run.err;
        EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
        const std::vector<uint8_t> bytes = read_file_bytes(path);
        const std::string text(bytes.begin(), bytes.end());
        switch (c.file) {
        case NO_CARD: EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << "no card is made"; break;
        case AS_IT_WAS: EXPECT_EQ(text, "before the run\n") << "the file stays as it was"; break;
        case THE_LOGS_LINES:
            EXPECT_EQ(text.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 st ", 0), 0u) << text.substr(0, 200);
            EXPECT_GE(bytes.size(), 32u * 1024u) << "the lines up to the limit";
            break;
        case THE_TRACES_LINES:
            EXPECT_EQ(text.rfind("# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n# 2 call SsInit()\n", 0),
                      0u)
                << text.substr(0, 200);
            EXPECT_GE(bytes.size(), 32u * 1024u) << "the lines up to the limit";
            break;
        case A_WAV_OF_WHAT_WAS_WRITTEN:
            ASSERT_GE(bytes.size(), 32u * 1024u) << "the frames up to the limit";
            EXPECT_EQ(text.substr(0, 4), "RIFF");
            EXPECT_EQ(wav_data_size(bytes), (bytes.size() - 44) / 4 * 4) << "its header names the whole frames written";
            break;
        }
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
// A new card is the file the start-up makes so; the outputs are opened only after it.
TEST(Outputs, AStopSignalWhileANewCardIsCreatedLeavesNoTemporaryFile) {
    const std::string dir = make_scratch_dir(), card = dir + "/new.mcd", output = make_scratch_dir() + "/output";
    // The shell's process id is the game's after its exec, and so is the temporary name's.
    const pid_t pid = start_program({"/bin/sh", "-c",
                                     "mkfifo \"$1.tmp$$\" && exec \"$0\" --memcard1 \"$1\" --memcard2 none "
                                     "--log \"$2\" --max-frames 2",
                                     QLM_GAME_BINARY, card, dir + "/frames.log"},
                                    output);
    ASSERT_GT(pid, 0);
    const std::string temp = card + ".tmp" + std::to_string(pid);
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
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{})
        << "neither the card, nor " << temp << ", nor the log, which is opened after it";
}

// ---- an output over a file the run reads or keeps, or over another output

// Every file in dir with its digest: what a refused run must leave as it was.
std::vector<std::pair<std::string, std::string>> digests_in(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names_in_folder(dir)) {
        const std::vector<uint8_t> bytes = read_file_bytes(dir + "/" + name);
        files.emplace_back(name, sha1_text(bytes.data(), bytes.size()));
    }
    return files;
}

// A file of size bytes that is no text: a disc image's, a card's.
void write_bytes(const std::string& path, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) bytes[i] = (char)(i * 131 + i / 977);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each output is compared with the files the run reads or keeps and with the other outputs,
// where their links lead and by device and inode: one line names both options, and the run
// ends with 64 before anything is written, so every file stays byte for byte.
TEST(Outputs, AnOutputOverAFileTheRunReadsOrKeepsOrAnotherOutputIsRefused) {
    const std::string dir = make_scratch_dir(), crash_dir = make_scratch_dir();
    const std::string card = dir + "/card.mcd", game = dir + "/game.bin", cue = dir + "/game.cue";
    const std::string track = dir + "/track02.bin", settings = dir + "/settings.json";
    const std::string with_cards = dir + "/with-cards.json", script = dir + "/script.json";
    const std::string hard = dir + "/hard.json", to_game = dir + "/link.bin", state = dir + "/run.state";
    const std::string manifest = dir + "/manifest.json", x = dir + "/x";
    const std::string mods = dir + "/mods", mod_manifest = mods + "/mypack/mod.json";
    char program[PATH_MAX];
    ASSERT_NE(realpath(QLM_GAME_BINARY, program), nullptr);
    write_bytes(card, 128 * 1024);
    write_bytes(game, 300 * 1024);
    write_bytes(track, 4 * 2352);
    write_bytes(state, 1000);
    ASSERT_EQ(mkdir(mods.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((mods + "/mypack").c_str(), 0755), 0);
    std::ofstream(mod_manifest) << "{\"schema\": 1, \"id\": \"mypack\", \"kind\": \"data\", \"textures\": {}}\n";
    const std::vector<uint8_t> manifest_before = read_file_bytes(mod_manifest);
    const std::vector<uint8_t> program_before = read_file_bytes(program);
    std::ofstream(cue) << "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                          "FILE \"track02.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(settings) << "{\"schema\": 1, \"memcard1\": null, \"memcard2\": null}\n";
    std::ofstream(with_cards) << "{\"schema\": 1}\n";
    std::ofstream(script) << "{\"steps\": []}\n";
    std::ofstream(manifest) << "{}\n";
    ASSERT_EQ(link(script.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink("game.bin", to_game.c_str()), 0);
    const std::string apart = " name one file: give each its own path";
    const struct {
        const char* shows;
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {"a screenshot over card 1", {"--memcard1", card, "--screenshot", "5:" + card},
         "port: --screenshot 5:" + card + " and --memcard1 " + card + " name one file: give --screenshot another path"},
        {"the frame log over card 1", {"--memcard1", card, "--log", card},
         "port: --log " + card + " and --memcard1 " + card + " name one file: give --log another path"},
        {"the WAV over the disc", {"--disc", game, "--wav", game},
         "port: --wav " + game + " and --disc " + game + " name one file: give --wav another path"},
        {"the run record over the settings", {"--config", settings, "--record", settings},
         "port: --record " + settings + " and --config " + settings + " name one file: give --record another path"},
        {"the frame log and the run record on one file", {"--log", x, "--record", x},
         "port: --log " + x + " and --record " + x + apart},
        {"the SPU trace over a track the sheet names", {"--disc", cue, "--spu-trace", track},
         "port: --spu-trace " + track + " and " + track + " (a track of --disc " + cue +
             ") name one file: give --spu-trace another path"},
        {"the WAV over a hard link of the script", {"--script", script, "--wav", hard},
         "port: --wav " + hard + " and --script " + script + " name one file: give --wav another path"},
        {"a renderer's screenshot over the disc a link names", {"--disc", to_game, "--gpu-screenshot", "3@64x48:" + game},
         "port: --gpu-screenshot 3@64x48:" + game + " and --disc " + to_game +
             " name one file: give --gpu-screenshot another path"},
        {"a screenshot over the settings' card 1", {"--config", with_cards, "--screenshot", "5:" + dir + "/card1.mcd"},
         "port: --screenshot 5:" + dir + "/card1.mcd and memcard1 " + dir +
             "/card1.mcd (from the settings) name one file: give --screenshot another path"},
        {"the frame log over the state loaded", {"--load-state", state, "--log", state},
         "port: --log " + state + " and --load-state " + state + " name one file: give --log another path"},
        {"the run record over the game data manifest", {"--game-data-manifest", manifest, "--record", manifest},
         "port: --record " + manifest + " and --game-data-manifest " + manifest +
             " name one file: give --record another path"},
        {"a saved state and the WAV on one file", {"--save-state", "4:" + x, "--wav", x},
         "port: --wav " + x + " and --save-state 4:" + x + apart},
        {"the quick slot and the SPU trace on one file", {"--quick-state", x, "--spu-trace", x},
         "port: --spu-trace " + x + " and --quick-state " + x + apart},
        {"a screenshot and a renderer's screenshot on one file", {"--screenshot", "5:" + x, "--gpu-screenshot", "6:" + x},
         "port: --screenshot 5:" + x + " and --gpu-screenshot 6:" + x + apart},
        {"the frame log over the debug socket's lock file", {"--debug", x, "--log", x + ".lock"},
         "port: --log " + x + ".lock and --debug " + x + " (its lock file " + x + ".lock)" + apart},
        {"both card slots on one file", {"--memcard1", card, "--memcard2", dir + "/./card.mcd"},
         "port: --memcard1 " + card + " and --memcard2 " + dir + "/./card.mcd" + apart},
        {"the frame log over a data mod's manifest", {"--mods-dir", mods, "--log", mod_manifest},
         "port: --log " + mod_manifest + " and " + mod_manifest +
             " (a data mod's manifest) name one file: give --log another path"},
        {"the run record over the program itself", {"--record", QLM_GAME_BINARY},
         std::string("port: --record ") + QLM_GAME_BINARY + " and " + program +
             " (the program itself) name one file: give --record another path"},
    };
    const auto before = digests_in(dir);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--crash-dir", crash_dir, "--max-frames", "10"});
        const program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY, args);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.exit_status, 64) << run.err;
        EXPECT_TRUE(has_line(run.err, r.line)) << r.line << "\nin\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "name one file"), 1) << run.err;
        EXPECT_EQ(digests_in(dir), before) << "every file as it was, and no new one";
        EXPECT_EQ(names_in_folder(crash_dir), std::vector<std::string>{}) << "no crash report";
    }
    EXPECT_TRUE(read_file_bytes(mod_manifest) == manifest_before) << "the next start finds the data mod";
    EXPECT_TRUE(read_file_bytes(program) == program_before);
}

// A state file both loaded and saved, and one option repeated on one path, are what the user
// means: the run goes on.
TEST(Outputs, AStateLoadedAndSavedAndARepeatedOptionShareAFile) {
    const std::string dir = make_scratch_dir(), state = dir + "/run.state", shot = dir + "/shot.ppm";
    const program_run saved = run_program_within(
        HANG_SECONDS, QLM_STANDIN_BINARY, {"--save-state", "3:" + state, "--save-state-exit", "--crash-dir", dir});
    ASSERT_EQ(saved.exit_status, 0) << saved.err;
    const std::vector<uint8_t> first = read_file_bytes(state);
    const program_run run = run_program_within(HANG_SECONDS, QLM_STANDIN_BINARY,
                                               {"--load-state", state, "--save-state", "6:" + state, "--screenshot",
                                                "5:" + shot, "--screenshot", "7:" + shot, "--max-frames", "8",
                                                "--crash-dir", dir});
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: state: frame 3 loaded from " + state + " ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("port: state: frame 6 saved to " + state + " ("), std::string::npos) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: screenshot: frame 7, 320x240 -> " + shot)) << run.err;
    EXPECT_FALSE(read_file_bytes(state) == first) << "saved over the state it loaded";
}

// ---- outputs named by a descriptor: the program's own, or a stream the shell set up

// The game program started by a shell with the redirections given after its arguments
// ("3<card.mcd", "2>>err.txt"), as a user types them.
program_run run_in_shell(const std::string& redirections, const std::vector<std::string>& args) {
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" " + redirections, QLM_GAME_BINARY};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_program_within(HANG_SECONDS, "/bin/sh", shell);
}

// A descriptor the shell did not open is one the program holds or will hold: a path that names
// it (/dev/fd/3, /proc/self/fd/3, a link to either) is refused with the other bad options,
// before the disc and the cards are opened, whose descriptor it would be. One the shell opened
// for reading only cannot take an output; one open on a file the run keeps is that file.
TEST(Outputs, AnOutputOnADescriptorThatTheShellDidNotOpenForWritingIsRefused) {
    const std::string dir = make_scratch_dir(), crash_dir = make_scratch_dir();
    const std::string card = dir + "/card.mcd", game = dir + "/game.bin", notes = dir + "/notes.txt";
    const std::string to_fd = make_scratch_dir() + "/to-fd";
    write_bytes(card, 128 * 1024);
    write_bytes(game, 300 * 1024);
    std::ofstream(notes) << "the user's notes\n";
    ASSERT_EQ(symlink("/dev/fd/4", to_fd.c_str()), 0);
    const auto not_open = [](int fd) {
        const std::string n = std::to_string(fd);
        return "descriptor " + n + " was not open when the game started, so it would be one of the game's own files: "
               "give the path of a file, or open descriptor " + n + " in the shell (" + n + ">FILE)";
    };
    const struct {
        const char* shows;
        std::string redirections;
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {"the WAV on the descriptor the card would have", "3>&-", {"--memcard1", card, "--wav", "/proc/self/fd/3"},
         "port: audio: --wav /proc/self/fd/3: cannot open: " + not_open(3)},
        {"the frame log on the descriptor the card would have", "3>&-",
         {"--memcard1", card, "--log", "/proc/self/fd/3"}, "port: --log /proc/self/fd/3: " + not_open(3)},
        {"the SPU trace on the descriptor the disc would have", "3>&-", {"--disc", game, "--spu-trace", "/dev/fd/3"},
         "port: --spu-trace /dev/fd/3: cannot write it: " + not_open(3)},
        {"a state on the descriptor the card would have", "3>&-", {"--memcard1", card, "--save-state", "20:/dev/fd/3"},
         "port: --save-state 20:/dev/fd/3: " + not_open(3)},
        {"the run record through a link to a descriptor", "4>&-", {"--memcard1", card, "--record", to_fd},
         "port: --record " + to_fd + ": " + not_open(4)},
        {"the frame log on a descriptor open for reading", "3<'" + notes + "'", {"--log", "/dev/fd/3"},
         "port: --log /dev/fd/3: descriptor 3 is open for reading only: open it for writing in the shell (3>FILE or "
         "3>>FILE)"},
        {"the WAV on a descriptor the shell opened on the card", "3<>'" + card + "'",
         {"--memcard1", card, "--wav", "/dev/fd/3"},
         "port: --wav /dev/fd/3 and --memcard1 " + card + " name one file: give --wav another path"},
    };
    const auto before = digests_in(dir);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--crash-dir", crash_dir, "--max-frames", "10"});
        if (r.args[0] != "--memcard1") args.insert(args.end(), {"--memcard1", "none"});
        args.insert(args.end(), {"--memcard2", "none"});
        const program_run run = run_in_shell(r.redirections, args);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.exit_status, 64) << run.err;
        EXPECT_TRUE(has_line(run.err, r.line)) << r.line << "\nin\n" << run.err;
        EXPECT_EQ(run.err.find("disc:"), std::string::npos) << "the disc is not read\n" << run.err;
        EXPECT_EQ(digests_in(dir), before) << "the card, the disc and the notes byte for byte";
        EXPECT_EQ(names_in_folder(crash_dir), std::vector<std::string>{}) << "no crash report";
    }
}

// Whether a text is whole lines, each one of the run's: the game's own, a comment ("# quilmo
// port frame log 1"), the frame log's (a letter and a space), the SPU trace's (its frame) or
// the run record's. A line cut by another's write starts otherwise.
bool whole_lines_of_the_run(const std::string& text, std::string* first_bad) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const bool game = line.rfind("port: ", 0) == 0 || line.rfind("# ", 0) == 0;
        const bool log =
            line.size() > 2 && std::string("FSMXLICR").find(line[0]) != std::string::npos && line[1] == ' ';
        const bool trace = line.size() > 2 && isdigit((unsigned char)line[0]) && line.find(' ') != std::string::npos &&
                           line.find_first_not_of("0123456789") == line.find(' ');
        const bool record = line == "{" || line == "}" || line.rfind(" \"", 0) == 0 || line.rfind("  {", 0) == 0 ||
                            line.rfind(" ]", 0) == 0;
        if (!game && !log && !trace && !record) {
            *first_bad = line;
            return false;
        }
    }
    if (at == text.size()) return true;
    *first_bad = text.substr(at) + " (no line end)";
    return false;
}

// An output on a stream the shell set up (2>>, >>, 4>) is written through that stream: the
// file keeps what it held, is appended to where the shell appends, and is never emptied nor
// renamed over; the game's own lines and the output's stay whole lines, one after another.
TEST(Outputs, AnOutputOnAStreamTheShellSetUpIsWrittenThroughIt) {
    const std::string dir = make_scratch_dir();
    const struct {
        const char* shows;
        std::string redirections; // FILE stands for the stream's file
        std::vector<std::string> args;
        std::vector<std::string> lines; // whole lines the file holds after the earlier one
    } rows[] = {
        {"the frame log on standard error, appended to a file", "2>>FILE", {"--log", "/dev/stderr"},
         {"# quilmo port frame log 1 (port/README.md)", "F 1 st 0 fl 0 map 0x0 prims 0 hash 811c9dc5",
          "X 3 status 0 frame cap", "port: exit 0 after 3 frame(s): frame cap"}},
        {"the run record on standard output, appended to a file", ">>FILE", {"--record", "/dev/stdout"},
         {"{", " \"runner\": \"port\",", " \"status\": 0,", "}"}},
        {"the frame log, the SPU trace and the run record on one descriptor", "4>>FILE",
         {"--log", "/dev/fd/4", "--spu-trace", "/proc/self/fd/4", "--record", "/dev/fd/4"},
         {"# quilmo port frame log 1 (port/README.md)", "# quilmo spu trace v1", "# 1 call SsInit()",
          "X 3 status 0 frame cap", " \"reason\": \"frame cap\","}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        const std::string file = dir + "/stream.txt";
        std::ofstream(file) << "an earlier line\n";
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        std::string redirections = r.redirections;
        redirections.replace(redirections.find("FILE"), 4, "'" + file + "'");
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--memcard1", "none", "--memcard2", "none", "--crash-dir", dir, "--max-frames", "3"});
        const program_run run = run_in_shell(redirections, args);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::string text = read_text(file);
        EXPECT_EQ(text.rfind("an earlier line\n", 0), 0u) << text.substr(0, 300);
        for (const std::string& line : r.lines) EXPECT_TRUE(has_line(text, line)) << line << "\nin\n" << text;
        std::string bad;
        EXPECT_TRUE(whole_lines_of_the_run(text.substr(16), &bad)) << "a line cut or mixed: " << bad;
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written through the stream, not renamed over it";
        EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
    }
}

// How a stream's reader finds a run's standard output.
enum stream_kind : int { INTO_A_FILE, INTO_A_PIPE, ONTO_A_TERMINAL };

// Runs the game with its standard output into a file (appended), a pipe or a terminal (a
// pseudo-terminal's), its standard error into err; what came out.
program_run run_with_output(stream_kind kind, const std::vector<std::string>& args, const std::string& err) {
    program_run run;
    const std::string dir = make_scratch_dir(), file = dir + "/out.txt";
    int reader = -1, writer = -1;
    if (kind == INTO_A_PIPE) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return run;
        reader = ends[0];
        writer = ends[1];
    } else if (kind == ONTO_A_TERMINAL) {
        reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (reader < 0 || grantpt(reader) != 0 || unlockpt(reader) != 0) return run;
        writer = open(ptsname(reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw, so that what the game writes reads back as it is, without carriage returns.
        termios raw;
        if (writer < 0 || tcgetattr(writer, &raw) != 0) return run;
        cfmakeraw(&raw);
        if (tcsetattr(writer, TCSANOW, &raw) != 0) return run;
    } else {
        writer = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    if (writer < 0) return run;
    const bool terminal = kind == ONTO_A_TERMINAL;
    std::vector<std::string> words = {QLM_GAME_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (error < 0 || dup2(writer, 1) < 0 || dup2(error, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // A pipe ends when the game's end closes. A terminal's master may lose what the game wrote
    // last once its side closes: the test keeps that side open, and the game's output ends with
    // the run record's last line, or with nothing more after the game has ended.
    if (!terminal) close(writer);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    if (reader >= 0 && !terminal)
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) run.out.append(buffer, (size_t)n);
    while (reader >= 0 && terminal &&
           !(run.out.size() >= 3 && run.out.compare(run.out.size() - 3, 3, "\n}\n") == 0)) {
        pollfd ready = {reader, POLLIN, 0};
        if (poll(&ready, 1, ended ? (int)(HANG_SECONDS * 1000) : 100) > 0) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n <= 0) break;
            run.out.append(buffer, (size_t)n);
        } else if (ended) {
            break;
        } else {
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
    }
    if (reader >= 0) close(reader);
    if (terminal) close(writer);
    if (!ended && pid > 0) ended = waitpid(pid, &status, 0) == pid;
    if (ended && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    if (kind == INTO_A_FILE) run.out = read_text(file);
    run.err = read_text(err);
    return run;
}

// Two outputs on one stream get one answer whatever the stream is: each is written through it,
// line by line, as the game's own lines on standard error are, and the run goes on. Before, a
// pipe or a file was refused and a terminal ran.
TEST(Outputs, TwoOutputsOnOneStreamAreWrittenAlikeToAFileAPipeAndATerminal) {
    const std::string dir = make_scratch_dir();
    for (const stream_kind kind : {INTO_A_FILE, INTO_A_PIPE, ONTO_A_TERMINAL}) {
        SCOPED_TRACE(kind == INTO_A_FILE ? "a file" : kind == INTO_A_PIPE ? "a pipe" : "a terminal");
        const program_run run =
            run_with_output(kind,
                            {"--log", "/dev/stdout", "--record", "/dev/stdout", "--memcard1", "none", "--memcard2",
                             "none", "--crash-dir", dir, "--max-frames", "3"},
                            dir + "/err.txt");
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 st ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("\nX 3 status 0 frame cap\n{\n \"runner\": \"port\",\n"), std::string::npos)
            << "the log's last line, then the record\n" << run.out;
        std::string bad;
        EXPECT_TRUE(whole_lines_of_the_run(run.out, &bad)) << "a line cut or mixed: " << bad;
    }
}

// ---- a path that names a file the run keeps by the time it is opened

// The line a game shows while it waits for the lock of dir, held by another program, to create
// its missing memory card 2 at card there.
std::string card2_folder_waiting_line(const std::string& card, const std::string& dir) {
    return "port: memcard 2: " + card + " is missing: waiting up to 5 seconds for the lock of its folder " + dir +
           ", which another program holds, to create it";
}

// The check of the paths comes before the disc and the cards; the outputs are opened right
// before the first frame. Another process that makes an output's path a link, or a hard link, to
// a card between the two (the test, while the game waits for the lock of its second card's
// folder) gains nothing: each output is held against the files the run reads or keeps once it is
// opened, and none is emptied before all are held, so that an earlier run's log opened before
// the one refused stays too. So is one on a texture pack's image, which only the opening knows,
// and one whose folder went away meanwhile, with its own reason.
TEST(Outputs, APathMadeALinkToAKeptFileAfterItsCheckIsRefusedAtItsOpening) {
    const std::string dir = make_scratch_dir(), held = make_scratch_dir(), crash_dir = make_scratch_dir();
    const std::string card = dir + "/card.mcd", out = dir + "/out", card2 = held + "/card2.mcd";
    const std::string pack = dir + "/pack", image = pack + "/textures/0123456789abcdef-15bpp-16x16.png";
    const std::string log = dir + "/frames.log";
    write_bytes(card, 128 * 1024);
    std::ofstream(log) << "# quilmo port frame log 1 (port/README.md)\nX 9 status 0 frame cap\n";
    ASSERT_EQ(mkdir(pack.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((pack + "/textures").c_str(), 0755), 0);
    std::ofstream(pack + "/mod.json") << "{\"schema\": 1, \"id\": \"pack\", \"kind\": \"data\", \"textures\": {}}\n";
    write_bytes(image, 600);
    const std::vector<uint8_t> image_before = read_file_bytes(image);
    const std::string gone = make_scratch_dir();
    enum swap : int { NONE, LINK, HARD_LINK, FOLDER_REMOVED };
    const struct {
        const char* shows;
        std::vector<std::string> args;
        swap made;
        std::string line;
    } rows[] = {
        {"the frame log's path made a link to card 1", {"--log", out}, LINK,
         "port: --log " + out + " and --memcard1 " + card + " name one file: give --log another path"},
        {"the WAV's path made a hard link of card 1, after the frame log", {"--log", log, "--wav", out}, HARD_LINK,
         "port: --wav " + out + " and --memcard1 " + card + " name one file: give --wav another path"},
        {"the SPU trace on a texture pack's image, after the frame log",
         {"--log", log, "--texture-pack", pack, "--spu-trace", image}, NONE,
         "port: --spu-trace " + image + " and " + image +
             " (a texture pack's image) name one file: give --spu-trace another path"},
        {"the SPU trace's folder removed, after the frame log", {"--log", log, "--spu-trace", gone + "/spu.trace"},
         FOLDER_REMOVED, "port: --spu-trace " + gone + "/spu.trace: cannot write it: its folder does not exist"},
    };
    const auto before = digests_in(dir);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        held_folder_lock folder(held);
        ASSERT_TRUE(folder.held()) << folder.why_not();
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--memcard1", card, "--memcard2", card2, "--crash-dir", crash_dir});
        debugged_program p(QLM_GAME_BINARY, args, {});
        ASSERT_TRUE(p.shows_while_running(card2_folder_waiting_line(card2, held))) << p.log();
        const std::string swapped = out + ".new";
        if (r.made == FOLDER_REMOVED) {
            ASSERT_EQ(rmdir(gone.c_str()), 0);
        } else if (r.made != NONE) {
            ASSERT_EQ(r.made == LINK ? symlink(card.c_str(), swapped.c_str()) : link(card.c_str(), swapped.c_str()), 0);
            ASSERT_EQ(rename(swapped.c_str(), out.c_str()), 0);
        }
        folder.release();
        // A game that went on would wait at its first frame for a client: told to quit, it ends.
        const int fd = p.connect_client();
        if (fd >= 0) send_text(fd, "{\"op\": \"quit\", \"status\": 0}\n");
        EXPECT_EQ(p.wait_exit(), 64) << p.log();
        if (fd >= 0) close(fd);
        EXPECT_TRUE(has_line(p.log(), r.line)) << r.line << "\nin\n" << p.log();
        EXPECT_TRUE(has_line(p.log(), "port: exit 64 after 0 frame(s): an output cannot be opened")) << p.log();
        unlink(out.c_str());
        EXPECT_EQ(digests_in(dir), before) << "card 1 and the earlier log byte for byte";
        EXPECT_TRUE(read_file_bytes(image) == image_before) << "the image byte for byte";
        EXPECT_EQ(names_in_folder(crash_dir), std::vector<std::string>{}) << "no crash report";
        unlink(card2.c_str());
    }
}

// A file replaced whole (the run record at the exit, a screenshot or a state at its frame) is
// held against the files the run reads or keeps again right before its rename: a path that
// another process made a link, or a hard link, to card 1 while the game ran keeps the card as it
// was, with the output's own line.
TEST(Outputs, AFileReplacedWholeIsHeldAgainstTheKeptFilesRightBeforeItsRename) {
    const std::string dir = make_scratch_dir(), crash_dir = make_scratch_dir();
    const std::string card = dir + "/card.mcd", out = dir + "/out";
    write_bytes(card, 128 * 1024);
    const std::string kept = " it names the same file as --memcard1 " + card + ": that file is kept as it was";
    enum swap : int { LINK, HARD_LINK };
    const struct {
        const char* shows;
        std::vector<std::string> args;
        swap made;
        const char* requests; // the last one ends a game that went on
        int status;
        std::string line;
    } rows[] = {
        {"the run record's path made a hard link of the card", {"--record", out}, HARD_LINK,
         R"({"op": "quit", "status": 0})", 0, "port: framelog: --record " + out + ": not written:" + kept},
        {"a screenshot's path made a link to the card", {"--screenshot", "3:" + out}, LINK,
         R"({"op": "step", "frames": 5})" "\n" R"({"op": "quit", "status": 0})", 1,
         "port: fatal: screenshot: cannot write " + out + ":" + kept},
        {"a state's path made a hard link of the card", {"--save-state", "3:" + out}, HARD_LINK,
         R"({"op": "step", "frames": 5})" "\n" R"({"op": "quit", "status": 0})", 1,
         "port: fatal: state: " + out + ": cannot write:" + kept},
    };
    const auto before = digests_in(dir);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"--memcard1", card, "--memcard2", "none", "--crash-dir", crash_dir});
        debugged_program p(QLM_STANDIN_BINARY, args, {});
        const int fd = p.connect_client();
        ASSERT_GE(fd, 0) << p.log();
        const std::string swapped = out + ".new";
        ASSERT_EQ(r.made == LINK ? symlink(card.c_str(), swapped.c_str()) : link(card.c_str(), swapped.c_str()), 0);
        ASSERT_EQ(rename(swapped.c_str(), out.c_str()), 0);
        send_text(fd, std::string(r.requests) + "\n");
        EXPECT_EQ(p.wait_exit(), r.status) << p.log();
        close(fd);
        EXPECT_TRUE(has_line(p.log(), r.line)) << r.line << "\nin\n" << p.log();
        unlink(out.c_str());
        EXPECT_EQ(digests_in(dir), before) << "the card byte for byte, and no temporary file";
    }
}

// ---- a start refused before its first frame

// The files of an earlier run at the paths of this run's outputs.
struct earlier_outputs {
    std::string dir = make_scratch_dir();
    std::string log = dir + "/frames.log", record = dir + "/run.json", wav = dir + "/run.wav",
                trace = dir + "/spu.trace";
    earlier_outputs() {
        std::ofstream(log) << "# quilmo port frame log 1 (port/README.md)\nX 9 status 0 frame cap\n";
        std::ofstream(record) << "{\"runner\": \"port\", \"status\": 0}\n";
        write_bytes(wav, 44 + 4 * 882);
        std::ofstream(trace) << "# quilmo spu trace v1\n# ticks 9, writes 0, dma blocks 0 (0 bytes)\n";
    }
    std::vector<std::string> args() const {
        return {"--log", log, "--record", record, "--wav", wav, "--spu-trace", trace};
    }
};

// A state of this build saved at frame 3, and two made from it that are not whole: one cut
// short after its header, one whose second block is renamed.
struct broken_states {
    std::string dir = make_scratch_dir();
    std::string cut = dir + "/cut.state", renamed = dir + "/renamed.state";
    broken_states() {
        const std::string good = dir + "/good.state";
        const program_run saved = run_program_within(
            HANG_SECONDS, QLM_GAME_BINARY, game_args(dir, {"--save-state", "3:" + good, "--save-state-exit"}));
        EXPECT_EQ(saved.exit_status, 0) << saved.err;
        const std::vector<uint8_t> bytes = read_file_bytes(good);
        std::string state(bytes.begin(), bytes.end());
        std::ofstream(cut, std::ios::binary) << state.substr(0, state.size() / 2);
        const size_t tag = state.find("port_frames");
        EXPECT_NE(tag, std::string::npos);
        if (tag != std::string::npos) state.replace(tag, 11, "port_framez");
        std::ofstream(renamed, std::ios::binary) << state;
    }
};

// Whatever ends a start before its first frame leaves every output of the earlier run byte for
// byte: they are opened only when nothing can refuse the start any more, a state loaded whole
// before. A run that never started says nothing of the screenshots and states it would have
// written.
TEST(Outputs, ARefusedStartLeavesTheEarlierRunsOutputsAsTheyWere) {
    const std::string dir = make_scratch_dir();
    const std::string small_card = dir + "/small.mcd", not_json = dir + "/script.json", file = dir + "/file";
    const std::string not_a_state = dir + "/junk.state", busy = dir + "/busy.sock";
    const broken_states states;
    write_bytes(small_card, 1000);
    std::ofstream(not_json) << "not JSON\n";
    std::ofstream(file) << "a file\n";
    write_bytes(not_a_state, 500);
    // A socket where another program listens, as another running game's channel.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(busy.size(), sizeof address.sun_path) << "a scratch folder this deep cannot hold the socket";
    memcpy(address.sun_path, busy.c_str(), busy.size() + 1);
    ASSERT_EQ(bind(listener, (const sockaddr*)&address, sizeof address), 0) << strerror(errno);
    ASSERT_EQ(listen(listener, 4), 0);
    const struct {
        const char* shows;
        std::vector<std::string> args;
        int status;
        std::string line; // the start of a line of stderr
    } rows[] = {
        {"a card of another size", {"--memcard1", small_card}, 1,
         "port: fatal: memcard 1: " + small_card + " is not a raw 128 KB card image (.mcd): 1000 bytes, not 131072"},
        {"a debug socket's path that is a file", {"--debug", file}, 64,
         "port: --debug " + file + ": a file, not a socket: it is kept; give the path for the debug channel's socket"},
        {"a debug socket's path in a missing folder", {"--debug", dir + "/none/sock"}, 64,
         "port: --debug " + dir + "/none/sock: its folder does not exist"},
        {"a debug socket where another game listens", {"--debug", busy}, 64,
         "port: exit 64 after 0 frame(s): --debug: " + busy + ": another running game listens on this socket"},
        {"a missing disc", {"--disc", dir + "/none.bin"}, 1,
         "port: fatal: disc: cannot open " + dir + "/none.bin: No such file or directory"},
        {"a script that is not JSON", {"--script", not_json}, 1, "port: fatal: script " + not_json + ": "},
        {"a state that is not one", {"--load-state", not_a_state}, 1,
         "port: fatal: state: " + not_a_state + ": not a state file"},
        {"a state cut short after its header", {"--load-state", states.cut}, 1,
         "port: fatal: state " + states.cut + ": ends inside block "},
        {"a state with a renamed block", {"--load-state", states.renamed}, 1,
         "port: fatal: state " + states.renamed + ": block port_framez where port_frames was expected: not a state "
         "of this build"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        const earlier_outputs earlier;
        const std::string crash_dir = make_scratch_dir();
        const auto before = digests_in(earlier.dir);
        std::vector<std::string> args = earlier.args();
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.insert(args.end(), {"--crash-dir", crash_dir, "--max-frames", "10", "--screenshot",
                                 "5:" + earlier.dir + "/shot.ppm", "--save-state", "7:" + earlier.dir + "/at7.state"});
        if (r.args[0] != "--memcard1") args.insert(args.end(), {"--memcard1", "none"});
        args.insert(args.end(), {"--memcard2", "none"});
        const program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY, args);
        ASSERT_FALSE(run.hung) << run.err;
        EXPECT_EQ(run.exit_status, r.status) << run.err;
        EXPECT_NE(("\n" + run.err).find("\n" + r.line), std::string::npos) << r.line << "\nin\n" << run.err;
        EXPECT_EQ(digests_in(earlier.dir), before) << "every earlier output byte for byte, no new file\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "never came"), 0) << run.err;
        EXPECT_EQ(names_in_folder(crash_dir).size(), r.status == 64 ? 0u : 1u) << "a crash report for a fatal error only";
    }
    close(listener);
}

// ---- written at their paths as the run goes

// A run killed where no handler acts (SIGKILL: a harness's timeout, the out-of-memory killer)
// leaves at each path what was written: the log's lines, a WAV whose header names the frames
// written, the trace's lines; no temporary file, nothing for the next start to remove. While the
// run goes, a reader of the path (tail -f) sees the lines as they come.
TEST(Outputs, ARunKilledBySigkillLeavesWhatWasWrittenAtEachPath) {
    const earlier_outputs out;
    const std::vector<std::string> args = {"--log", out.log, "--wav", out.wav, "--spu-trace", out.trace};
    debugged_program p(QLM_STANDIN_BINARY, args, {"QLM_STANDIN_PLAN=2:sound"});
    const int fd = p.connect_client();
    ASSERT_GE(fd, 0) << p.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 9})")), 10) << p.log();
    const std::string running = read_text(out.log);
    EXPECT_EQ(running.rfind("# quilmo port frame log 1 (port/README.md)\nF 1 st ", 0), 0u) << running;
    EXPECT_NE(running.find("\nF 10 st "), std::string::npos) << "the running game's lines at the path\n" << running;
    ASSERT_EQ(kill(p.pid, SIGKILL), 0);
    EXPECT_EQ(p.wait_exit(), -1);
    close(fd);
    const std::vector<std::string> names = {"frames.log", "run.json", "run.wav", "spu.trace"};
    EXPECT_EQ(names_in_folder(out.dir), names) << "no temporary file";
    const std::string log = read_text(out.log);
    EXPECT_NE(log.find("\nF 10 st "), std::string::npos) << log;
    EXPECT_EQ(log.back(), '\n') << "whole lines";
    EXPECT_EQ(log.find("\nX "), std::string::npos) << log;
    const std::vector<uint8_t> wav = read_file_bytes(out.wav);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav_data_size(wav), wav.size() - 44) << "the header names every frame written";
    EXPECT_GE(wav.size(), 44u + 9u * 882u * 4u) << "the frames of the vsyncs that ran";
    const std::string trace = read_text(out.trace);
    EXPECT_EQ(trace.rfind("# quilmo spu trace v1\n# the PC port (port/), its frame as the tick\n", 0), 0u) << trace;
    EXPECT_NE(trace.find(" call SsInit()\n"), std::string::npos) << "the frames before the last\n" << trace;
    // The next run writes over them, with nothing left to clear.
    const program_run next = run_program_within(HANG_SECONDS, QLM_STANDIN_BINARY,
                                                {"--log", out.log, "--wav", out.wav, "--spu-trace", out.trace,
                                                 "--max-frames", "3"});
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_NE(read_text(out.log).find("\nX 3 status 0 frame cap\n"), std::string::npos) << read_text(out.log);
    EXPECT_EQ(read_file_bytes(out.wav).size(), 44u + 3u * 882u * 4u);
    EXPECT_EQ(names_in_folder(out.dir), names);
}

// ---- a WAV into a pipe

// Reads the FIFO on a thread of its own, as a player of the WAV does: from the first bytes that
// come to the end, or only the first stop_after bytes, and closes it then.
struct fifo_reader {
    std::string bytes;
    std::thread thread;
    explicit fifo_reader(const std::string& fifo, size_t stop_after = SIZE_MAX) {
        // Open before the game starts, which refuses a FIFO that no program reads.
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << strerror(errno);
        if (fd < 0) return;
        thread = std::thread([this, fd, stop_after] {
            // Until the game opens its end, a read would find the end of the pipe at once.
            pollfd first = {fd, POLLIN, 0};
            if (poll(&first, 1, (int)(HANG_SECONDS * 1000)) > 0 && fcntl(fd, F_SETFL, 0) == 0) {
                char buffer[65536];
                for (ssize_t n; bytes.size() < stop_after &&
                                (n = read(fd, buffer, std::min(sizeof buffer, stop_after - bytes.size()))) > 0;)
                    bytes.append(buffer, (size_t)n);
            }
            close(fd);
        });
    }
    ~fifo_reader() { join(); }
    void join() {
        if (thread.joinable()) thread.join();
    }
};

// A pipe's header cannot be rewritten, and needs not be: it names the largest size (RIFF
// 0xFFFFFFFF, a stream of unknown length), so its reader takes the data to its end; the run
// ends as it ends, its record saying so, with every frame in the pipe.
TEST(Outputs, AWavIntoAPipeThatAProgramReadsEndsAsTheRunEnds) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/play.wav", record = dir + "/run.json";
    const std::string crash_dir = make_scratch_dir();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fifo_reader reader(fifo);
    const program_run run = run_program_within(
        HANG_SECONDS, QLM_GAME_BINARY, game_args(crash_dir, {"--wav", fifo, "--record", record, "--max-frames", "5"}));
    reader.join();
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "fatal"), 0) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: audio: --wav " + fifo + ": 5 vsyncs, 4410 frames (0.10 s)")) << run.err;
    EXPECT_NE(read_text(record).find("\"status\": 0,"), std::string::npos) << read_text(record);
    EXPECT_EQ(names_in_folder(crash_dir), std::vector<std::string>{}) << "no crash report";
    const std::vector<uint8_t> wav(reader.bytes.begin(), reader.bytes.end());
    ASSERT_EQ(wav.size(), 44u + 5u * 882u * 4u);
    uint8_t header[44];
    audio_wav_header(header, (uint32_t)AUDIO_WAV_MAX_DATA);
    EXPECT_EQ(std::vector<uint8_t>(wav.begin(), wav.begin() + 44), std::vector<uint8_t>(header, header + 44));
    EXPECT_EQ(wav[4] & wav[5] & wav[6] & wav[7], 0xFF);
}

// A player closed while the game runs is a failed write of the WAV, with its reason, one fatal
// error and one crash report, not a run ended by SIGPIPE with no word.
TEST(Outputs, AWavWhosePipeReaderLeavesIsOneFatalErrorWithItsReason) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/play.wav", crash_dir = make_scratch_dir();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fifo_reader reader(fifo, 44);
    const program_run run = run_program_within(HANG_SECONDS, QLM_GAME_BINARY,
                                               game_args(crash_dir, {"--wav", fifo, "--max-frames", "0"}));
    reader.join();
    ASSERT_FALSE(run.hung) << run.err;
    EXPECT_EQ(reader.bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(run.signal, 0) << "not ended by SIGPIPE\n" << run.err;
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: fatal: "), 1) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: fatal: audio: --wav " + fifo + ": cannot write: Broken pipe")) << run.err;
    EXPECT_EQ(names_in_folder(crash_dir).size(), 1u) << "one crash report";
}

// One fault, one line: a screenshot in a folder removed while the game runs is the run's one
// fatal error; the WAV in that folder, written at its path, is finished at the exit with no
// second fatal error or crash report.
TEST(Outputs, AScreenshotAndAWavInAFolderRemovedWhileTheGameRunsAreOneFault) {
    const std::string dir = make_scratch_dir(), folder = dir + "/out", crash_dir = make_scratch_dir();
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    debugged_program p(QLM_STANDIN_BINARY,
                       {"--screenshot", "6:" + folder + "/shot.ppm", "--wav", folder + "/run.wav", "--crash-dir",
                        crash_dir},
                       {});
    const int fd = p.connect_client();
    ASSERT_GE(fd, 0) << p.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 2})")), 3) << p.log();
    ASSERT_EQ(unlink((folder + "/run.wav").c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    request(fd, R"({"op": "step", "frames": 10})");
    EXPECT_EQ(p.wait_exit(), 1) << p.log();
    close(fd);
    const std::string log = p.log();
    EXPECT_EQ(count_lines_containing(log, "port: fatal: "), 1) << log;
    EXPECT_TRUE(has_line(log, "port: fatal: screenshot: cannot write " + folder + "/shot.ppm: its folder does not exist"))
        << log;
    EXPECT_EQ(count_lines_containing(log, "port: crash report: "), 1) << log;
    EXPECT_EQ(names_in_folder(crash_dir).size(), 1u) << "one crash report";
    EXPECT_TRUE(has_line(log, "port: exit 1 after 6 frame(s): fatal error")) << log;
}

}} // namespace
