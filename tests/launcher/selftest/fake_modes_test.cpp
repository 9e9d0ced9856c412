// The launcher program in its fake modes, run as a child with the variables that choose
// them: the fake curl's replies, output file and argument log, and the fake game's scripted
// endings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/web_requests.h"

namespace { namespace QLM_UNIT {

// Tests in this file start the launcher binary as a child through run_launcher, hand it arguments
// and environment variables, and compare its exit status, output and files with exact
// expectations. QLM_SELFTEST_CURL_REPLY turns a command line that begins with -fsSL into a curl
// run, and QLM_LAUNCHER_FAKE_GAME picks how the pretend game ends. Tests that need files make a
// ScratchDir of their own, so they share no state and can run in any order. The two slow-reply
// tests run the child on a second thread, so that the test's own thread can watch the output while
// it is being written.
program_run run_launcher(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return run_program(QLM_LAUNCHER_BINARY, args, env);
}

TEST(LauncherAsCurl, RepliesAsCurlDoes) {
    ScratchDir dir;
    write_file(dir / "body.txt", "the body\n");
    struct Case {
        const char* what;
        std::string reply;
        int status;
        std::string out;  // standard output: the body, then the write-out
        std::string err;
    };
    // A reply is "offline", "http:" with a code, or else the path of a body file. The text after
    // "http:" goes unchecked into both the write-out and the message: "http:404" gives code=404,
    // and a bare "http:" gives code= with nothing after it. The whole prefix has to match, so
    // "htt" is looked up as a file and ends with curl's status 37 for a file it cannot read.
    const Case cases[] = {
        {"no network", "offline", 6, "\ncode=000\n", "curl: (6) Could not resolve host: h\n"},
        {"an HTTP error", "http:404", 22, "\ncode=404\n", "curl: (22) The requested URL returned error: 404\n"},
        {"an HTTP reply without a code", "http:", 22, "\ncode=\n", "curl: (22) The requested URL returned error: \n"},
        {"a body from a file", dir / "body.txt", 0, "the body\n\ncode=200\n", ""},
        {"a missing reply file", dir / "none", 37, "\ncode=000\n", "curl: (37) Couldn't read " + dir / "none" + "\n"},
        {"\"htt\" is a file path", "htt", 37, "\ncode=000\n", "curl: (37) Couldn't read htt\n"},
    };
    for (const Case& c : cases) {
        // The format reaches the child with a backslash and an n as two characters, and the child
        // has to turn them into a line end as curl does. That is why a body of "the body\n" is
        // followed by an empty line before code=200.
        program_run run =
            run_launcher({"-fsSL", "https://h/x", "-w", "\\ncode=%{http_code}\\n"}, {"QLM_SELFTEST_CURL_REPLY=" + c.reply});
        EXPECT_EQ(run.exit_status, c.status) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
}

TEST(LauncherAsCurl, TheHostIsBetweenTheSchemeAndTheNextSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h.example/x/y", "h.example"}, {"a/b", "a"}, {"whole", "whole"}, {"", ""}};
    for (const auto& [url, host] : cases) {
        // The offline reply is used because its message names the host, which makes the child's
        // reading of the URL visible from outside.
        program_run run = run_launcher({"-fsSL", url}, {"QLM_SELFTEST_CURL_REPLY=offline"});
        EXPECT_EQ(run.exit_status, 6) << url;
        EXPECT_EQ(run.err, std::string("curl: (6) Could not resolve host: ") + host + "\n") << url;
    }
}

TEST(LauncherAsCurl, WritesTheOutputFileOnlyForABody) {
    ScratchDir dir;
    write_file(dir / "body.bin", pattern_bytes(1000));
    struct Case {
        const char* what;
        std::string reply, output;
        int status;
        bool file;
    };
    // Status 23 is curl's failure to write its output. The folder row passes dir.path itself as
    // the output, so out.bin must not appear there either.
    const Case cases[] = {
        {"a body", dir / "body.bin", dir / "out.bin", 0, true},
        {"an HTTP error", "http:404", dir / "out.bin", 22, false},
        {"an output path that is a folder", dir / "body.bin", dir.path, 23, false},
    };
    for (const Case& c : cases) {
        // The first row leaves out.bin behind. Without this removal the HTTP error row would find
        // that old file and fail, though its own run wrote nothing.
        std::remove((dir / "out.bin").c_str());
        program_run run =
            run_launcher({"-fsSL", "-o", c.output, "-w", "%{http_code}", "https://h/x"}, {"QLM_SELFTEST_CURL_REPLY=" + c.reply});
        EXPECT_EQ(run.exit_status, c.status) << c.what << ": " << run.err;
        EXPECT_EQ(file_exists(dir / "out.bin"), c.file) << c.what;
        if (c.file) {
            EXPECT_EQ(read_file(dir / "out.bin"), pattern_bytes(1000)) << c.what;
        }
    }
    // The rows above check just the status of a failed write, so this run without a write-out pins
    // its message.
    program_run folder = run_launcher({"-fsSL", "-o", dir.path, "https://h/x"}, {"QLM_SELFTEST_CURL_REPLY=" + dir / "body.bin"});
    EXPECT_EQ(folder.err, "curl: (23) Failure writing output to destination\n");
}

TEST(LauncherAsCurl, TheDownloadReplyAppliesToAnOutputFileAndOnlyWhenNotEmpty) {
    ScratchDir dir;
    write_file(dir / "a", "first");
    write_file(dir / "b", "second");
    // Both runs write to the same output file, and the second has to replace what the first left:
    // "first" becomes "second", not "firstsecond".
    const std::pair<const char*, const char*> cases[] = {{"", "first"}, {"b", "second"}};
    for (const auto& [download, expected] : cases) {
        // With no download reply the variable is still set, to an empty value. The row therefore
        // covers a variable that is present but empty, not one that is absent.
        std::string value = *download ? dir / download : "";
        program_run run = run_launcher({"-fsSL", "-o", dir / "out", "https://h/x"},
                                       {"QLM_SELFTEST_CURL_REPLY=" + dir / "a", "QLM_SELFTEST_CURL_DOWNLOAD=" + value});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(read_file(dir / "out"), expected) << "download reply \"" << download << "\"";
    }
    program_run no_output = run_launcher({"-fsSL", "https://h/x"},
                                         {"QLM_SELFTEST_CURL_REPLY=" + dir / "a", "QLM_SELFTEST_CURL_DOWNLOAD=" + dir / "b"});
    EXPECT_EQ(no_output.out, "first") << "without -o the ordinary reply answers";
}

// When the watcher looks is up to the scheduler, so only what every look must see is checked:
// a file that never shrinks nor overshoots and ends whole.
TEST(LauncherAsCurl, ASlowReplyGrowsTheFileUntilItIsWhole) {
    ScratchDir dir;
    write_file(dir / "big", pattern_bytes(40000));
    const std::string out = dir / "out";
    // The flag is the one thing both threads touch while the child runs, so it is atomic. The
    // plain run object is written before the flag is set and read here after the join.
    std::atomic<bool> done{false};
    program_run run;
    std::thread child([&] {
        run = run_launcher({"-fsSL", "-o", out, "https://h/x"}, {"QLM_SELFTEST_CURL_REPLY=slow:" + dir / "big"});
        done = true;
    });
    std::vector<long> sizes;
    while (!done) {
        struct stat st;
        // The output does not exist until the child opens it, so a failed stat is an early look
        // and not an error.
        if (stat(out.c_str(), &st) == 0) sizes.push_back(static_cast<long>(st.st_size));
        SDL_Delay(1);
    }
    child.join();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(out), pattern_bytes(40000));
    // Equal neighbours count as sorted, so several looks between two pieces pass, while a file cut
    // back or started again fails.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    for (long size : sizes) EXPECT_LE(size, 40000);
}

// The output is a pipe that holds one piece, read as it fills: a piece goes in only once the
// one before was read whole, so each read is one piece as the fake curl handed it over,
// however the reader keeps pace. A head handed over before the pieces, or a piece that goes
// out in two writes, reads otherwise.
TEST(LauncherAsCurl, ASlowReplyArrivesIn16KiBPieces) {
    ScratchDir dir;
    write_file(dir / "big", pattern_bytes(40000));
    const std::string out = dir / "out";
    // The ASSERT lines return from the test on failure, so they all stand before the thread
    // starts. Returning with a thread not yet joined would end the whole test program.
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0) << std::strerror(errno);
    // O_NONBLOCK lets the reading end open before there is a writer; a blocking open would wait
    // here for a child that is started further down. It also makes a read of an empty pipe return
    // at once. O_CLOEXEC keeps this end from staying open in the child program.
    const int fd = open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The call returns the capacity really set, which Linux may round up. A larger pipe could hold
    // two pieces at once, and one read would then join them, so any other size stops the test.
    ASSERT_EQ(fcntl(fd, F_SETPIPE_SZ, 16384), 16384) << std::strerror(errno);
    std::atomic<bool> done{false};
    program_run run;
    std::thread child([&] {
        run = run_launcher({"-fsSL", "-o", out, "https://h/x"}, {"QLM_SELFTEST_CURL_REPLY=slow:" + dir / "big"});
        done = true;
    });
    std::vector<long> pieces;
    std::string body;
    // At 65536 bytes the buffer is larger than the pipe, so one read empties it and never splits a
    // piece.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // The flag is taken before the read, not after. If it was already set and the read still
        // finds nothing, the child has ended and no more can come. Taken after an empty read, it
        // could have been set in between, and a last piece written in that gap would be lost.
        const bool ended = done;
        pollfd ready{fd, POLLIN, 0};
        // The wait is limited to 100 ms so that the loop comes back to look at the flag even when
        // no data arrives.
        poll(&ready, 1, 100);
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            pieces.push_back(static_cast<long>(n));
            body.append(buffer.data(), static_cast<size_t>(n));
        } else if (ended) {
            break;
        } else if (n == 0) {
            SDL_Delay(1);  // no writer: not yet opened, or closed before the child ends
        }
    }
    child.join();
    close(fd);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Two full pieces make 32768 bytes, and the remaining 7232 of the 40000 form the last, shorter
    // piece.
    EXPECT_EQ(pieces, (std::vector<long>{16384, 16384, 7232}));
    EXPECT_EQ(body, pattern_bytes(40000));
}

TEST(LauncherAsCurl, LogsEveryArgumentAndTakesTheLastPlainOneAsTheUrl) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string log;
    };
    // An option that takes a value uses up the next argument, so neither "=https" nor "fmt" is
    // mistaken for the URL. With -H at the end there is no value to take, and the URL found before
    // it stands. The log holds one argument to a line, without quoting.
    const Case cases[] = {
        {"output and write-out", {"-fsSL", "-o", dir / "out", "-w", "fmt", "https://h/x"},
         "-fsSL\n-o\n" + dir / "out" + "\n-w\nfmt\nhttps://h/x\n"},
        {"the protocol pins take their values", {"-fsSL", "--proto", "=https", "--proto-redir", "=https", "https://h/x"},
         "-fsSL\n--proto\n=https\n--proto-redir\n=https\nhttps://h/x\n"},
        {"a value option as the last argument takes nothing", {"-fsSL", "https://h/x", "-H"}, "-fsSL\nhttps://h/x\n-H\n"},
    };
    for (const Case& c : cases) {
        // The log's path is the same for all rows and is not removed between them, so each run has
        // to start the log afresh instead of adding to it.
        program_run run = run_launcher(c.args, {"QLM_SELFTEST_CURL_REPLY=offline", "QLM_SELFTEST_CURL_ARGS=" + dir / "log"});
        EXPECT_EQ(run.err, "curl: (6) Could not resolve host: h\n") << c.what << ": the URL is https://h/x";
        EXPECT_EQ(read_file(dir / "log"), c.log) << c.what;
    }
}

TEST(LauncherFakeModes, CurlNeedsItsFirstArgumentAndWinsOverTheGame) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string out;
    };
    // Both variables are set in both rows, so the order of the arguments alone decides: -fsSL in
    // second place does not make the run a curl run.
    const Case cases[] = {
        {"-fsSL first: curl, though the game is set too", {"-fsSL", "https://h/x"},
         {"QLM_SELFTEST_CURL_REPLY=offline", "QLM_LAUNCHER_FAKE_GAME=plain"}, 6, ""},
        {"another first argument: the game", {"https://h/x", "-fsSL"},
         {"QLM_SELFTEST_CURL_REPLY=offline", "QLM_LAUNCHER_FAKE_GAME=plain"}, 0, "port: start\n"},
    };
    for (const Case& c : cases) {
        program_run run = run_launcher(c.args, c.env);
        EXPECT_EQ(run.exit_status, c.status) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(LauncherAsGame, EndsAsItsModeSays) {
    ScratchDir dir;
    const std::string crashes = dir / "crashes";
    // The launcher's two ways of calling a game: a probe, which ends in --print-settings, and a
    // real start, which brings a crash folder.
    const std::vector<std::string> probe = {"--config", "s.json", "--mods-dir", "m", "--print-settings"};
    const std::vector<std::string> start = {"--config", "s.json", "--crash-dir", crashes, "--mods-dir", "m"};
    struct Case {
        const char* what;
        const char* mode;
        std::vector<std::string> args;
        int status;  // -1: killed
        int signal;
        // Compared as a prefix, so an empty text accepts any output; err is compared whole.
        std::string out_starts;
        std::string err;
    };
    // The modes differ in what sets off their ending. "old" and "nomodsdir" refuse a probe with a
    // usage text and status 64, yet run when the newer options are left out. "invalid" refuses the
    // probe but starts normally, and "abort" dies in both. "crash", "fail" and "wait" answer a
    // probe with {} and keep their special ending for a start.
    const Case cases[] = {
        {"old, probed", "old", probe, 64, 0, "", std::string("usage: ") + QLM_LAUNCHER_BINARY + " [--disc CUE|BIN] [--no-disc-check] ...\n"},
        {"old without --config", "old", {"a", "b"}, 0, 0, "arg a\narg b\n", ""},
        {"old without arguments", "old", {}, 0, 0, "", ""},
        {"nomodsdir, probed", "nomodsdir", probe, 64, 0, "", std::string("usage: ") + QLM_LAUNCHER_BINARY + " [--config FILE] [--crash-dir DIR] ...\n"},
        {"nomodsdir without --mods-dir", "nomodsdir", {"--config", "s.json"}, 0, 0, "port: start\n", ""},
        {"invalid, probed", "invalid", probe, 64, 0, "", "port: settings s.json: video.scale: an integer from 1 to 16, not 17\n"},
        {"invalid, started", "invalid", {"--config", "s.json"}, 0, 0, "port: start\n", ""},
        {"abort, probed", "abort", probe, -1, SIGABRT, "", ""},
        {"abort, started", "abort", start, -1, SIGABRT, "", ""},
        {"crash, probed", "crash", probe, 0, 0, "{}\n", ""},
        {"crash with --crash-dir last", "crash", {"--crash-dir"}, 1, 0,
         "port: version 0.0-selftest (none)\nport: start: the stand-in\nport: fatal: no --crash-dir\n", ""},
        {"fail, probed", "fail", probe, 0, 0, "{}\n", ""},
        {"fail, started", "fail", start, 1, 0, "line 0\nline 1\n", "port: fatal: the stand-in's error"},
        {"wait, probed", "wait", probe, 0, 0, "{}\n", ""},
        {"wait, started: after its pause", "wait", start, 0, 0, "port: start\n", ""},
        {"any other mode", "plain", start, 0, 0, "port: start\n", ""},
        {"the empty mode", "", {}, 0, 0, "port: start\n", ""},
    };
    for (const Case& c : cases) {
        program_run run = run_launcher(c.args, {std::string("QLM_LAUNCHER_FAKE_GAME=") + c.mode});
        EXPECT_EQ(run.exit_status, c.status) << c.what << ": " << run.err;
        EXPECT_EQ(run.signal, c.signal) << c.what;
        // With a start position of 0, rfind tries no place but the front, which makes this a
        // starts-with check.
        EXPECT_EQ(run.out.rfind(c.out_starts, 0), 0u) << c.what << ": " << run.out;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
}

TEST(LauncherAsGame, FailPrints250LinesBeforeItsFatalLine) {
    program_run run = run_launcher({"--config", "s.json"}, {"QLM_LAUNCHER_FAKE_GAME=fail"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(count_lines_containing(run.out, "line "), 250);
    // The numbering starts at 0, so the last of the 250 lines is 249; its text and line end are
    // nine characters.
    EXPECT_EQ(run.out.substr(run.out.size() - 9), "line 249\n");
}

TEST(LauncherAsGame, CrashWritesItsReportAndAborts) {
    ScratchDir dir;
    const std::string crashes = dir / "crashes";
    // The test does not create the crash folder; the child has to make it before it can write the
    // report.
    program_run run = run_launcher({"--config", "s.json", "--crash-dir", crashes}, {"QLM_LAUNCHER_FAKE_GAME=crash"});
    EXPECT_EQ(run.signal, SIGABRT);
    const std::string report = crashes + "/crash-selftest.txt";
    EXPECT_EQ(run.out, "port: version 0.0-selftest (none)\nport: start: the stand-in\nport: crash report: " + report + "\n");
    // The report gives the status as the signal number made negative, so SIGABRT, 6, appears as
    // -6.
    EXPECT_EQ(read_file(report),
              "quilmo crash report\nkind: crash\nstatus: -6\nbuild: 0.0-selftest (none)\nvsync: 123\n\nsignal: SIGABRT (6)\n");
}

}}  // namespace
