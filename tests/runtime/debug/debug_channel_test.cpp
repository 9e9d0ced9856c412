// The debug channel as a client sees it: a real Unix socket in a scratch directory, the
// stand-in game run with --debug, requests and their exact replies, and how the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/debug_client.h"
#include "support/test_support.h"

extern char** environ;

namespace { namespace QLM_UNIT {

constexpr uint32_t command_word = 0x8005CCF0; // records_field_menu_choice: command, argument

// The stand-in game running with --debug, its stderr in a file.
struct debugged_game : debugged_program {
    explicit debugged_game(std::vector<std::string> extra = {}, std::vector<std::string> env = {})
        : debugged_program(QLM_STANDIN_BINARY, std::move(extra), std::move(env)) {}
};

std::string hex_word(uint32_t v) {
    char text[9];
    snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

TEST(DebugChannel, ASessionPausesStepsInspectsAndQuitsWithItsStatus) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();

    struct stat st;
    ASSERT_EQ(lstat(game.socket_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the socket gives the whole process: its owner only";

    std::string status = request(fd, R"({"id": 1, "op": "status"})");
    EXPECT_TRUE(std::regex_match(
        status, std::regex(R"(\{"id": 1, "ok": true, "frame": [0-9]+, "stage": 0, "file": -1, "map": [0-9]+, )"
                           R"("slot1_word0": [0-9]+, "paused": 1, "pace": [0-9]+, "rate": 50, "window": 0, "script": 0, )"
                           R"("pad_owner": "none", "pad": 0, "pad2_owner": "none", "pad2": 0, "pad2_connected": 0\})")))
        << status;
    long frame = frame_of(status);

    std::string step = request(fd, R"({"id": 2, "op": "step", "frames": 3})");
    EXPECT_EQ(step, "{\"id\": 2, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + "}");
    status = request(fd, R"({"id": 3, "op": "status"})");
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << "a step ends paused: " << status;
    EXPECT_EQ(frame_of(status), frame + 3) << "paused: no vsync passes";

    struct {
        const char* shows;
        std::string line;
        std::string reply;
    } cases[] = {
        {"no id", R"({"op": "pause"})", "{\"id\": null, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + "}"},
        {"a fractional id", R"({"id": 1.5, "op": "nope"})", R"({"id": null, "ok": false, "error": "unknown op"})"},
        {"a string id", R"({"id": "7", "op": "nope"})", R"({"id": null, "ok": false, "error": "unknown op"})"},
        {"not JSON", R"({"id": 4, "op")", R"({"id": null, "ok": false, "error": "malformed request"})"},
        {"not an object", R"([1])", R"({"id": null, "ok": false, "error": "op (a string) missing"})"},
        {"op not a string", R"({"id": 5, "op": 3})", R"({"id": 5, "ok": false, "error": "op (a string) missing"})"},
        {"a CR before the LF", "{\"id\": 6, \"op\": \"nope\"}\r", R"({"id": 6, "ok": false, "error": "unknown op"})"},
        {"peek beyond 65,536 bytes", R"({"id": 7, "op": "peek", "addr": 4096, "len": 65537})",
         R"({"id": 7, "ok": false, "error": "len: 65537 out of range"})"},
        {"peek of an unmapped address", R"({"id": 8, "op": "peek", "addr": 16, "len": 4})",
         R"({"id": 8, "ok": false, "error": "unmapped"})"},
        {"peek_ps1 beyond 32 bits", R"({"id": 9, "op": "peek_ps1", "addr": "0x100000000", "len": 4})",
         R"({"id": 9, "ok": false, "error": "addr: 4294967296 out of range"})"},
        {"peek_ps1 outside the game's memory", R"({"id": 10, "op": "peek_ps1", "addr": 16, "len": 4})",
         R"({"id": 10, "ok": false, "error": "unmapped"})"},
        {"an odd-length poke", R"({"id": 11, "op": "poke_ps1", "addr": "0x8005CCF4", "data": "abc"})",
         R"({"id": 11, "ok": false, "error": "data: an even number of hex digits (1..65536 bytes) expected"})"},
        {"a poke without data", R"({"id": 12, "op": "poke", "addr": 4096})",
         R"({"id": 12, "ok": false, "error": "data (a hex string) missing"})"},
        {"a fractional step", R"({"id": 13, "op": "step", "frames": 1.5})",
         R"({"id": 13, "ok": false, "error": "frames: not an integer"})"},
        {"a wait of size 3", R"({"id": 14, "op": "wait", "ps1_stage": true, "size": 3, "value": 0})",
         R"({"id": 14, "ok": false, "error": "size: 1, 2 or 4"})"},
        {"a wait of size 8", R"({"id": 15, "op": "wait", "ps1_stage": true, "size": 8, "value": 0})",
         R"({"id": 15, "ok": false, "error": "size: 8 out of range"})"},
        {"a wait on nothing", R"({"id": 16, "op": "wait", "value": 0})",
         R"({"id": 16, "ok": false, "error": "one of addr, ps1, ps1_stage, ps1_map expected"})"},
        {"a wait beyond 32 bits", R"({"id": 17, "op": "wait", "ps1": "0x100000000", "value": 0})",
         R"({"id": 17, "ok": false, "error": "ps1: not a 32-bit address"})"},
        {"a wait already met", R"({"id": 18, "op": "wait", "ps1_stage": true, "value": 0})",
         "{\"id\": 18, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + ", \"hit\": 1}"},
        {"a screenshot path with a quote", R"({"id": 19, "op": "screenshot", "path": "a\"b"})",
         R"({"id": 19, "ok": false, "error": "path: no quotes, backslashes or control characters"})"},
        {"a pace", R"({"id": 20, "op": "pace", "fps": 30})", R"({"id": 20, "ok": true, "pace": 30})"},
        {"a pace too fast", R"({"id": 21, "op": "pace", "fps": 100001})",
         R"({"id": 21, "ok": false, "error": "fps: 100001 out of range"})"},
        {"a quit status of 300", R"({"id": 22, "op": "quit", "status": 300})",
         R"({"id": 22, "ok": false, "error": "status: 300 out of range"})"},
        {"freeing pads it does not hold", R"({"id": 23, "op": "pad_free"})", R"({"id": 23, "ok": true})"},
    };
    for (const auto& c : cases) EXPECT_EQ(request(fd, c.line), c.reply) << c.shows;

    // The game view: the stand-in's command argument, written and read back by PS1 address.
    EXPECT_EQ(request(fd, R"({"id": 30, "op": "poke_ps1", "addr": "0x8005CCF4", "data": "78563412"})"),
              R"({"id": 30, "ok": true, "len": 4})");
    EXPECT_EQ(request(fd, R"({"id": 31, "op": "peek_ps1", "addr": "0x8005CCF4", "len": 4})"),
              R"({"id": 31, "ok": true, "data": "78563412"})");
    EXPECT_EQ(request(fd, R"({"id": 32, "op": "wait", "ps1": "0x8005CCF4", "size": 1, "signed": true, "value": 120})"),
              "{\"id\": 32, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + ", \"hit\": 1}");

    // A value that never comes: "hit": 0 after the timeout, paused again.
    EXPECT_EQ(request(fd, R"({"id": 33, "op": "wait", "ps1": "0x8005CCF4", "value": 5, "timeout": 4})"),
              "{\"id\": 33, \"ok\": true, \"frame\": " + std::to_string(frame + 7) + ", \"hit\": 0}");

    EXPECT_EQ(request(fd, R"({"id": 40, "op": "quit", "status": 3})"), R"({"id": 40, "ok": true})");
    EXPECT_EQ(game.wait_exit(), 3);
    close(fd);
    std::string log = game.log();
    EXPECT_NE(log.find("port: exit 3 after " + std::to_string(frame + 7) + " frame(s): debug quit"), std::string::npos) << log;
    EXPECT_NE(log.find("port: start: max-frames 0, watchdog 0 s, 50 Hz\n"), std::string::npos)
        << "the channel turns the default frame cap and the watchdog off\n" << log;
    EXPECT_NE(lstat(game.socket_path.c_str(), &st), 0) << "the socket file is removed at exit";
    EXPECT_EQ(names_in_folder(game.dir), std::vector<std::string>{"err"}) << "and its lock file";
}

TEST(DebugChannel, NativePeekAndPokeReachTheProcessMemory) {
    debugged_game game({"--trace"});
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    // The arena's native address, from its trace line; its heap is idle while paused.
    std::smatch m;
    std::string log = game.log();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("port: arena: 0x([0-9a-f]+),"))) << log;
    unsigned long long heap = std::stoull(m[1].str(), nullptr, 16) + (0x800AB800 - 0x80082CB0);
    std::string at = std::to_string(heap);

    EXPECT_EQ(request(fd, R"({"id": 1, "op": "poke_ps1", "addr": "0x800AB800", "data": "deadbeef"})"),
              R"({"id": 1, "ok": true, "len": 4})");
    EXPECT_EQ(request(fd, R"({"id": 2, "op": "peek", "addr": )" + at + R"(, "len": 4})"),
              R"({"id": 2, "ok": true, "data": "deadbeef"})");

    // 131,072 hex digits write 65,536 bytes; the game view reads the same bytes back.
    std::string data;
    for (int i = 0; i < 65536; i++) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", (i * 7 + i / 256) & 0xFF);
        data += pair;
    }
    EXPECT_EQ(request(fd, R"({"id": 3, "op": "poke", "addr": )" + at + R"(, "data": ")" + data + "\"}"),
              R"({"id": 3, "ok": true, "len": 65536})");
    EXPECT_EQ(request(fd, R"({"id": 4, "op": "peek_ps1", "addr": "0x800AB800", "len": 65536})"),
              R"({"id": 4, "ok": true, "data": ")" + data + "\"}");
    EXPECT_EQ(request(fd, R"({"id": 5, "op": "wait", "addr": )" + at + R"(, "size": 2, "value": 1792})"),
              "{\"id\": 5, \"ok\": true, \"frame\": " + std::to_string(frame_of(request(fd, R"({"op": "status"})"))) +
                  ", \"hit\": 1}")
        << "a native wait reads little-endian: 00 07";
    EXPECT_EQ(request(fd, R"({"id": 6, "op": "quit"})"), R"({"id": 6, "ok": true})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
}

TEST(DebugChannel, PadPressesHoldTheirFramesAndAreGivenBack) {
    debugged_game game({"--log", "{dir}/log"});
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    long frame = frame_of(request(fd, R"({"op": "status"})"));
    // Two frames of CROSS, the first at the request, then one of release: the reply after.
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "pad", "buttons": "0x4000", "frames": 2, "release": 1, "sync": true})"),
              "{\"id\": 1, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + "}");
    std::string status = request(fd, R"({"id": 2, "op": "status"})");
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << status;
    EXPECT_NE(status.find("\"pad_owner\": \"debug\", \"pad\": 0,"), std::string::npos) << status;
    // Without a length the buttons are held until pad_free.
    EXPECT_EQ(request(fd, R"({"id": 3, "op": "pad", "buttons": 16, "port": 1})"),
              "{\"id\": 3, \"ok\": true, \"frame\": " + std::to_string(frame + 3) + "}");
    request(fd, R"({"op": "step", "frames": 2})");
    status = request(fd, R"({"id": 4, "op": "status"})");
    EXPECT_NE(status.find("\"pad2_owner\": \"debug\", \"pad2\": 16, \"pad2_connected\": 1"), std::string::npos) << status;
    EXPECT_EQ(request(fd, R"({"id": 5, "op": "pad_free", "port": 1})"), R"({"id": 5, "ok": true})");
    status = request(fd, R"({"id": 6, "op": "status"})");
    EXPECT_NE(status.find("\"pad2_owner\": \"none\", \"pad2\": 0, \"pad2_connected\": 0"), std::string::npos) << status;
    EXPECT_EQ(request(fd, R"({"id": 7, "op": "pad", "buttons": 65536})"),
              R"({"id": 7, "ok": false, "error": "buttons: 65536 out of range"})");
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
    // The port saw CROSS in the request's vsync and the next, and none after.
    std::ifstream log_file(game.dir + "/log");
    std::stringstream log;
    log << log_file.rdbuf();
    std::string expected = "I " + std::to_string(frame) + " buttons 0x4000\nF " + std::to_string(frame + 1) +
                           " [^\n]*\nF " + std::to_string(frame + 2) + " [^\n]*\nI " + std::to_string(frame + 2) +
                           " buttons 0x0000\n";
    EXPECT_TRUE(std::regex_search(log.str(), std::regex(expected))) << log.str();
}

TEST(DebugChannel, ScreenshotsAndDigestsOfTheRunningGame) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    std::string path = game.dir + "/shot.ppm";
    std::string shot = request(fd, R"({"id": 1, "op": "screenshot", "path": ")" + path + "\"}");
    EXPECT_TRUE(std::regex_match(shot, std::regex(R"(\{"id": 1, "ok": true, "w": [1-9][0-9]*, "h": [1-9][0-9]*, "path": ")" +
                                                 path + "\"\\}")))
        << shot;
    std::ifstream picture(path, std::ios::binary);
    std::string magic(2, 0);
    picture.read(magic.data(), 2);
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(request(fd, R"({"id": 2, "op": "screenshot", "path": "/nonexistent/dir/a.ppm"})"),
              R"({"id": 2, "ok": false, "error": "cannot write the file"})");
    EXPECT_EQ(request(fd, R"({"id": 3, "op": "screenshot", "path": ")" + path + R"(", "renderer": "gpu"})"),
              R"x({"id": 3, "ok": false, "error": "no GPU renderer in this run (start it with --renderer gpu)"})x");
    std::string hash = request(fd, R"({"id": 4, "op": "hash"})");
    std::smatch m;
    std::regex digests(R"x(\{"id": [45], "ok": true, "frame": [0-9]+, "sha1": "([0-9a-f]{40})", )x"
                       R"x("stable_sha1": "([0-9a-f]{40})"\})x");
    ASSERT_TRUE(std::regex_match(hash, m, digests)) << hash;
    request(fd, R"({"op": "step"})");
    std::string later = request(fd, R"({"id": 5, "op": "hash"})");
    std::smatch n;
    ASSERT_TRUE(std::regex_match(later, n, digests)) << later;
    EXPECT_NE(n[1].str(), m[1].str()) << "the game's counters moved";
    EXPECT_EQ(n[2].str(), m[2].str()) << "only in the volatile ranges";
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
}

TEST(DebugChannel, ASecondClientIsServedOnlyAfterTheFirstLeaves) {
    debugged_game game;
    int first = game.connect_client();
    ASSERT_GE(first, 0) << game.log();
    EXPECT_NE(request(first, R"({"id": 1, "op": "status"})").find("\"ok\": true"), std::string::npos);
    int second = game.connect_client();
    ASSERT_GE(second, 0);
    send_text(second, "{\"id\": 2, \"op\": \"pause\"}\n");
    EXPECT_EQ(read_line(second, 300), "") << "the second client waits in the backlog";
    close(first);
    std::string reply = read_line(second);
    EXPECT_EQ(reply.rfind("{\"id\": 2, \"ok\": true, \"frame\": ", 0), 0u) << reply;
    request(second, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(second);
    std::string log = game.log();
    EXPECT_EQ(count_lines_containing(log, "port: debug: client connected"), 2) << log;
    EXPECT_EQ(count_lines_containing(log, "port: debug: client disconnected (closed)"), 1) << log;
}

// A line that fills the buffer without a LF is answered at once and dropped; what comes after it
// starts a new line. So a request sent after the answer is served, and a longer line's tail is a
// line of its own.
TEST(DebugChannel, AnOverLongLineIsRefusedAndTheNextLineServed) {
    const std::string refused = R"({"id": null, "ok": false, "error": "request line longer than 135168 bytes"})";
    const std::string malformed = R"({"id": null, "ok": false, "error": "malformed request"})";
    struct {
        const char* shows;
        std::string after; // sent after the 135,168 bytes, before the request
        std::vector<std::string> replies;
    } cases[] = {
        {"a request right after the answer", "", {}},
        {"the LF of a line of 135,168 bytes ends an empty line", "\n", {malformed}},
        {"the tail of a longer line", std::string(1000, 'y') + "\n", {malformed}},
    };
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    for (const auto& c : cases) {
        send_text(fd, std::string(135168, 'x'));
        EXPECT_EQ(read_line(fd), refused) << c.shows;
        send_text(fd, c.after + "{\"id\": 1, \"op\": \"pace\", \"fps\": 7}\n");
        for (const std::string& reply : c.replies) EXPECT_EQ(read_line(fd), reply) << c.shows;
        EXPECT_EQ(read_line(fd), R"({"id": 1, "ok": true, "pace": 7})") << c.shows;
    }
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
}

// A client that leaves resumes the game once it sent anything (it may have paused the game or
// left a step pending); one that sent nothing changed nothing and leaves the pause as it found
// it, so a program that only checks whether the path answers does not start a held game.
TEST(DebugChannel, AClientThatLeavesResumesTheGameOnlyWhenItSentSomething) {
    struct {
        const char* shows;
        std::string sent;
        bool resumed;
    } cases[] = {
        {"nothing", "", false},
        {"a request, answered", "{\"id\": 1, \"op\": \"status\"}\n", true},
        {"half a request", "{\"id\": 1, \"op\"", true},
    };
    for (const auto& c : cases) {
        debugged_game game; // held at its first vsync
        const int leaving = game.connect_client();
        ASSERT_GE(leaving, 0) << game.log();
        send_text(leaving, c.sent);
        if (c.sent.ends_with("\n")) {
            EXPECT_NE(read_line(leaving), "") << c.shows;
        }
        close(leaving);
        ASSERT_TRUE(game.shows_while_running("port: debug: client disconnected (closed)")) << c.shows << "\n" << game.log();
        const int next = game.connect_client();
        ASSERT_GE(next, 0) << game.log();
        const std::string first = request(next, R"({"op": "status"})");
        const std::string second = request(next, R"({"op": "status"})");
        EXPECT_NE(first.find(c.resumed ? "\"paused\": 0" : "\"paused\": 1"), std::string::npos) << c.shows << ": " << first;
        if (!c.resumed) {
            EXPECT_EQ(frame_of(second), frame_of(first)) << c.shows << ": held, no vsync passes";
        }
        request(next, R"({"op": "quit"})");
        EXPECT_EQ(game.wait_exit(), 0) << c.shows;
        close(next);
    }
}

// A client that sends and never reads fills the socket with replies: the game drops it instead
// of waiting for it, goes on, and serves the next client.
TEST(DebugChannel, AClientThatDoesNotReadIsDroppedAndTheGameGoesOn) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    std::string requests;
    for (int i = 0; i < 20000; i++) requests += "{\"id\": " + std::to_string(i) + ", \"op\": \"status\"}\n";
    send_text(fd, requests); // more replies than the socket holds; the sending stops when dropped
    EXPECT_TRUE(game.shows_while_running("port: debug: client disconnected (the client does not read)")) << game.log();
    close(fd);
    int next = game.connect_client();
    ASSERT_GE(next, 0) << game.log();
    EXPECT_EQ(request(next, R"({"id": 1, "op": "pace", "fps": 7})"), R"({"id": 1, "ok": true, "pace": 7})");
    request(next, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(next);
}

TEST(DebugChannel, TheStandInCommandWordRunsFromTheChannel) {
    struct {
        const char* shows;
        int32_t command;
        int status;
    } cases[] = {
        {"the game's endless loop", 3, 2},
        {"a part the runtime does not provide", 4, 3},
    };
    for (const auto& c : cases) {
        debugged_game game;
        int fd = game.connect_client();
        ASSERT_GE(fd, 0) << game.log();
        std::string poke = R"({"id": 1, "op": "poke_ps1", "addr": )" + std::to_string(command_word) + R"(, "data": ")" +
                           hex_word((uint32_t)c.command) + "\"}";
        EXPECT_EQ(request(fd, poke), R"({"id": 1, "ok": true, "len": 4})") << c.shows;
        request(fd, R"({"op": "resume"})");
        EXPECT_EQ(game.wait_exit(), c.status) << c.shows << "\n" << game.log();
        close(fd);
    }
}

TEST(DebugChannel, AResetRepliesFirstAndStaysPaused) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    request(fd, R"({"op": "step", "frames": 2})");
    long frame = frame_of(request(fd, R"({"op": "status"})"));
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "reset"})"), "{\"id\": 1, \"ok\": true, \"frame\": " + std::to_string(frame) + "}");
    std::string status = request(fd, R"({"id": 2, "op": "status"})");
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << status;
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
    EXPECT_EQ(count_lines_containing(game.log(), "back to the game's start"), 1) << game.log();
}

TEST(DebugChannel, SaveAndLoadStateRoundTrip) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    std::string path = game.dir + "/s.state";
    long frame = frame_of(request(fd, R"({"op": "step", "frames": 5})"));
    std::string saved = "{\"id\": 1, \"ok\": true, \"frame\": " + std::to_string(frame) + ", \"path\": \"" + path + "\"}";
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "save_state", "path": ")" + path + "\"}"), saved) << game.log();
    request(fd, R"({"op": "step", "frames": 4})");
    EXPECT_EQ(request(fd, R"({"id": 2, "op": "load_state", "path": ")" + path + "\"}"),
              "{\"id\": 2, \"ok\": true, \"frame\": " + std::to_string(frame) + "}");
    std::string status = request(fd, R"({"op": "status"})");
    EXPECT_EQ(frame_of(status), frame) << "the loaded state's frame";
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << "loaded while paused: paused again";
    // While running, the save waits for the end of the vsync.
    request(fd, R"({"op": "resume"})");
    std::string running = request(fd, R"({"id": 4, "op": "save_state", "path": ")" + path + "\"}");
    EXPECT_EQ(running.rfind("{\"id\": 4, \"ok\": true, \"frame\": ", 0), 0u) << running;
    EXPECT_EQ(request(fd, R"({"id": 3, "op": "load_state", "path": ")" + game.dir + "/none\"}").rfind(
                  "{\"id\": 3, \"ok\": false, \"error\": \"", 0),
              0u);
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
}

// A state loaded in a pause resumes into that pause with the loaded stack as its vsync's copy: a
// save there, as the quick save's, writes the loaded state byte for byte.
TEST(DebugChannel, ASaveRightAfterALoadInThePauseWritesTheLoadedState) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    const std::string loaded = game.dir + "/loaded.state", again = game.dir + "/again.state";
    const std::string frame = std::to_string(frame_of(request(fd, R"({"op": "step", "frames": 5})")));
    ASSERT_EQ(request(fd, R"({"id": 1, "op": "save_state", "path": ")" + loaded + "\"}"),
              "{\"id\": 1, \"ok\": true, \"frame\": " + frame + ", \"path\": \"" + loaded + "\"}");
    request(fd, R"({"op": "step", "frames": 4})");
    EXPECT_EQ(request(fd, R"({"id": 2, "op": "load_state", "path": ")" + loaded + "\"}"),
              "{\"id\": 2, \"ok\": true, \"frame\": " + frame + "}");
    EXPECT_EQ(request(fd, R"({"id": 3, "op": "save_state", "path": ")" + again + "\"}"),
              "{\"id\": 3, \"ok\": true, \"frame\": " + frame + ", \"path\": \"" + again + "\"}")
        << game.log();
    const std::vector<uint8_t> original = read_file_bytes(loaded), copy = read_file_bytes(again);
    EXPECT_EQ(copy.size(), original.size());
    EXPECT_TRUE(copy == original) << "the loaded state, byte for byte";
    EXPECT_EQ(frame_of(request(fd, R"({"op": "step"})")), std::stol(frame) + 1) << "and the game goes on from it";
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0) << game.log();
    close(fd);
}

TEST(DebugChannel, ThePadBelongsToARunningScript) {
    std::string dir = make_scratch_dir();
    std::string script = dir + "/s.json";
    std::ofstream(script) << R"({"steps": [{"type": "wait_frames", "frames": 100000, "timeout": 0}], "max_frames": 2000000})";
    debugged_game game({"--script", script});
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "pad", "buttons": 1})"),
              R"({"id": 1, "ok": false, "error": "script owns the pad"})");
    std::string status = request(fd, R"({"id": 2, "op": "status"})");
    EXPECT_NE(status.find("\"script\": 1, \"pad_owner\": \"script\""), std::string::npos) << status;
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
}

TEST(DebugChannel, AnExistingFileThatIsNoSocketIsKept) {
    std::string dir = make_scratch_dir();
    std::string path = dir + "/precious";
    std::ofstream(path) << "data";
    // Named from its folder, so that the path stays within a socket's 107 bytes wherever the
    // folder lies.
    program_run run = run_program("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug precious", "sh", dir,
                                              QLM_STANDIN_BINARY});
    // A path that cannot be used is a bad option, refused with the other paths' checks.
    EXPECT_EQ(run.exit_status, 64);
    EXPECT_TRUE(has_line(run.err,
                         "port: --debug precious: a file, not a socket: it is kept; give the path for the debug "
                         "channel's socket"))
        << run.err;
    std::ifstream kept(path);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "data");
    struct stat st;
    EXPECT_NE(lstat((path + ".lock").c_str(), &st), 0) << "the lock file given up";
    std::string long_path = dir + "/" + std::string(120, 's');
    run = run_program(QLM_STANDIN_BINARY, {"--debug", long_path});
    EXPECT_EQ(run.exit_status, 64);
    EXPECT_TRUE(has_line(run.err, "port: --debug " + long_path + ": a socket's path holds at most 107 bytes, this one " +
                                      std::to_string(long_path.size())))
        << run.err;
}

// A Unix socket of dir, reached through the folder's descriptor: its address stays short.
int unix_socket_at(const debugged_program& game, const std::string& name, bool non_blocking, bool bind_it) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "/proc/self/fd/%d/%s", game.dir_fd, name.c_str());
    const int done = bind_it ? bind(fd, (const sockaddr*)&a, sizeof a) : connect(fd, (const sockaddr*)&a, sizeof a);
    if (done != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A second game on the path where a running game listens is refused in one line with status 64,
// whether the first one's queue of clients has room or is full, and the first game keeps its
// channel; a socket file that nothing listens on (its game was killed) is taken over.
TEST(DebugChannel, APathWhereAGameListensIsRefusedAndALeftOneTakenOver) {
    debugged_game first;
    const int client = first.connect_client();
    ASSERT_GE(client, 0) << first.log();
    const std::string crashes = make_scratch_dir();
    const auto second_game = [&](const std::string& name) {
        return run_program("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug " + name + " --max-frames 1 --crash-dir \"$3\" "
                                             "--record \"$3/record.json\"",
                                       "sh", first.dir, QLM_STANDIN_BINARY, crashes});
    };
    const std::string refusal = "port: exit 64 after 0 frame(s): --debug: sock: another running game listens on this socket";
    std::vector<int> queued;
    for (const char* queue : {"with room", "full"}) {
        if (queue == std::string("full")) {
            // Clients that connect while the first one is served wait in the queue until it is full.
            for (int fd; queued.size() < 8 && (fd = unix_socket_at(first, "sock", true, false)) >= 0;) queued.push_back(fd);
            ASSERT_EQ(errno, EAGAIN) << "the queue did not fill: " << queued.size() << " clients wait";
        }
        program_run second = second_game("sock");
        EXPECT_EQ(second.exit_status, 64) << queue << "\n" << second.err;
        EXPECT_TRUE(second.err.ends_with("\n" + refusal + "\n")) << queue << ": the last line\n" << second.err;
        EXPECT_EQ(count_lines_containing(second.err, "--debug"), 1) << queue << "\n" << second.err;
    }
    for (int fd : queued) close(fd);
    EXPECT_EQ(names_in_folder(crashes), std::vector<std::string>{}) << "no crash report, no record: nothing started";
    EXPECT_NE(request(client, R"({"id": 1, "op": "status"})").find("\"ok\": true"), std::string::npos)
        << "the first game's channel still serves\n" << first.log();
    EXPECT_EQ(request(client, R"({"id": 2, "op": "quit"})"), R"({"id": 2, "ok": true})");
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
    close(client);

    // Bound and closed without a listener, as a killed game leaves it: nothing answers on it.
    const int left = unix_socket_at(first, "left", false, true);
    ASSERT_GE(left, 0) << strerror(errno);
    close(left);
    program_run taking = second_game("left");
    EXPECT_EQ(taking.exit_status, 0) << taking.err;
    EXPECT_EQ(count_lines_containing(taking.err, "port: debug: listening on left"), 1) << taking.err;

    // A game killed where no handler acts leaves its socket and its lock file: the next game on
    // the path takes both over, and removes them at its end.
    debugged_game killed;
    ASSERT_TRUE(killed.shows_while_running("port: debug: listening on sock")) << killed.log();
    ASSERT_EQ(kill(killed.pid, SIGKILL), 0);
    EXPECT_EQ(killed.wait_exit(), -1);
    EXPECT_EQ(names_in_folder(killed.dir), (std::vector<std::string>{"err", "sock", "sock.lock"}));
    const program_run after = run_program(
        "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug sock --max-frames 1", "sh", killed.dir, QLM_STANDIN_BINARY});
    EXPECT_EQ(after.exit_status, 0) << after.err;
    EXPECT_EQ(count_lines_containing(after.err, "port: debug: listening on sock"), 1) << after.err;
    EXPECT_EQ(names_in_folder(killed.dir), std::vector<std::string>{"err"});
}

// A second game on the path of a game held for its client is refused by the path's lock, without
// a word on the first game's channel: the first stays held until its client asks for something.
TEST(DebugChannel, ARefusedSecondGameLeavesTheFirstOneHeld) {
    debugged_game first;
    ASSERT_TRUE(first.shows_while_running("port: debug: listening on sock")) << first.log();
    program_run second = run_program(
        "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug sock --max-frames 1", "sh", first.dir, QLM_STANDIN_BINARY});
    EXPECT_EQ(second.exit_status, 64) << second.err;
    EXPECT_EQ(count_lines_containing(first.log(), "port: debug: client"), 0) << first.log();
    const int client = first.connect_client();
    ASSERT_GE(client, 0) << first.log();
    const std::string status = request(client, R"({"id": 1, "op": "status"})");
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << status << "\n" << first.log();
    EXPECT_EQ(request(client, R"({"id": 2, "op": "quit"})"), R"({"id": 2, "ok": true})");
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
    close(client);
}

// The program started in dir, its standard error going to err_path: forked, it waits for a byte
// on go_fd (-1: it goes at once), and with traced it stops for this process to trace it once it
// has started. Everything it needs is made before the fork: the child only calls what
// is safe between a fork and an exec.
pid_t start_program(const std::string& dir, const std::vector<std::string>& args, const std::string& err_path, int go_fd,
                    bool traced) {
    std::vector<std::string> words{QLM_STANDIN_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) != 2 || chdir(dir.c_str()) != 0) _exit(126);
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    char byte;
    if (go_fd >= 0)
        while (read(go_fd, &byte, 1) < 0 && errno == EINTR) {
        }
    execve(argv[0], argv.data(), environ);
    _exit(127);
}

// A child of the test that is killed and reaped when the scope ends before the test reaped it.
struct child_guard {
    pid_t pid;
    ~child_guard() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Waits for its end: its exit status, or -1 when a signal ended it.
    int wait_exit() {
        int raw = 0;
        waitpid(pid, &raw, 0);
        pid = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

// Connects to the socket name in the folder open at dir_fd, waiting for a game to listen there
// (only a guard against a hung test); -1 when none does.
int connect_when_listening(int dir_fd, const std::string& name) {
    for (int attempt = 0; attempt < 2000; attempt++) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        snprintf(a.sun_path, sizeof a.sun_path, "/proc/self/fd/%d/%s", dir_fd, name.c_str());
        if (connect(fd, (const sockaddr*)&a, sizeof a) == 0) return fd;
        close(fd);
        usleep(10000);
    }
    return -1;
}

// Which of the two children ends first, and its exit status (-1 when a signal ended it); {-1, -1}
// when neither ends within 20 seconds, only a guard against a hung test.
std::pair<int, int> first_to_end(child_guard (&children)[2]) {
    for (int attempt = 0; attempt < 2000; attempt++) {
        for (int i = 0; i < 2; i++) {
            int raw;
            if (waitpid(children[i].pid, &raw, WNOHANG) != children[i].pid) continue;
            children[i].pid = -1;
            return {i, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
        }
        usleep(10000);
    }
    return {-1, -1};
}

// Two games released at one moment onto one path, pair after pair: in every pair exactly one takes
// the path and serves there, and the other ends before its start with the one line and status 64,
// however the two interleave.
TEST(DebugChannel, OfTwoGamesStartedAtOneMomentExactlyOneListens) {
    const std::string dir = make_scratch_dir();
    const std::string logs = make_scratch_dir();
    const std::string crashes = make_scratch_dir();
    const int dir_fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    const std::string refusal = "port: exit 64 after 0 frame(s): --debug: sock: another running game listens on this socket";
    for (int pair = 0; pair < 40; pair++) {
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        const std::string errs[2] = {logs + "/a", logs + "/b"};
        child_guard games[2];
        for (int i = 0; i < 2; i++)
            games[i].pid = start_program(dir, {"--debug", "sock", "--debug-hold", "--crash-dir", crashes}, errs[i], go[0], false);
        ASSERT_EQ(write(go[1], "gg", 2), 2); // a byte for each: both go
        close(go[0]);
        close(go[1]);
        const auto [loser, status] = first_to_end(games);
        ASSERT_GE(loser, 0) << "pair " << pair << ": neither game ended: both run\n" << read_text(errs[0]) << read_text(errs[1]);
        const std::string lost = read_text(errs[loser]);
        EXPECT_EQ(status, 64) << "pair " << pair << "\n" << lost;
        EXPECT_TRUE(lost.ends_with("\n" + refusal + "\n")) << "pair " << pair << ": the last line\n" << lost;
        EXPECT_EQ(count_lines_containing(lost, "--debug"), 1) << "pair " << pair << "\n" << lost;
        EXPECT_EQ(count_lines_containing(lost, "port: debug: listening"), 0) << "pair " << pair << "\n" << lost;

        const int client = connect_when_listening(dir_fd, "sock");
        EXPECT_GE(client, 0) << "pair " << pair << "\n" << read_text(errs[1 - loser]);
        if (client >= 0) {
            EXPECT_NE(request(client, R"({"op": "status"})").find("\"paused\": 1"), std::string::npos) << "pair " << pair;
            EXPECT_EQ(request(client, R"({"id": 1, "op": "quit"})"), R"({"id": 1, "ok": true})") << "pair " << pair;
            close(client);
            EXPECT_EQ(games[1 - loser].wait_exit(), 0) << "pair " << pair << "\n" << read_text(errs[1 - loser]);
        }
        const std::string won = read_text(errs[1 - loser]);
        EXPECT_EQ(count_lines_containing(won, "port: debug: listening on sock"), 1) << "pair " << pair << "\n" << won;
        EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << "pair " << pair << ": the socket and lock removed";
        if (HasFailure()) break;
    }
    EXPECT_EQ(names_in_folder(crashes), std::vector<std::string>{}) << "no crash report";
    close(dir_fd);
}

// A game stopped on its way to listening keeps its path: traced to the entry of its bind (the path
// checked, no socket file yet) or of its listen (its socket bound, answering nothing yet), it is
// held there while a second game starts on the path and is refused; then it goes on and serves.
TEST(DebugChannel, AGameStoppedBeforeItListensKeepsItsPath) {
    const struct {
        const char* where;
        long call;
        bool socket_file; // the first game's, while it is stopped there
    } cases[] = {
        {"at its bind", SYS_bind, false},
        {"between its bind and its listen", SYS_listen, true},
    };
    for (const auto& c : cases) {
        const std::string dir = make_scratch_dir();
        const std::string err = make_scratch_dir() + "/first";
        const int dir_fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir_fd, 0);
        child_guard game{start_program(dir, {"--debug", "sock", "--debug-hold"}, err, -1, true)};
        const pid_t first = game.pid;
        ASSERT_GT(first, 0);
        int raw;
        ASSERT_EQ(waitpid(first, &raw, 0), first);
        if (WIFEXITED(raw) && WEXITSTATUS(raw) == 125) {
            game.pid = -1;
            GTEST_SKIP() << "this system lets no process trace its child";
        }
        ASSERT_TRUE(WIFSTOPPED(raw)) << c.where << ": stopped at its start";
        const uintptr_t options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
        ASSERT_EQ(ptrace(PTRACE_SETOPTIONS, first, nullptr, (void*)options), 0);
        // From system call stop to system call stop up to the entry of the call; the stops of
        // signals pass their signal on, those of a new exec (a sanitizer's) none.
        int deliver = 0;
        for (bool there = false; !there;) {
            ASSERT_EQ(ptrace(PTRACE_SYSCALL, first, nullptr, (void*)(intptr_t)deliver), 0);
            ASSERT_EQ(waitpid(first, &raw, 0), first);
            ASSERT_TRUE(WIFSTOPPED(raw)) << c.where << ": the game ended first\n" << read_text(err);
            const bool event = raw >> 16 != 0;
            deliver = event || WSTOPSIG(raw) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(raw);
            if (event || deliver) continue;
            __ptrace_syscall_info info = {};
            ASSERT_GT(ptrace(PTRACE_GET_SYSCALL_INFO, first, (void*)sizeof info, &info), 0);
            there = info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == (uint64_t)c.call;
        }
        struct stat st;
        EXPECT_EQ(lstat((dir + "/sock").c_str(), &st) == 0 && S_ISSOCK(st.st_mode), c.socket_file) << c.where;

        const program_run second = run_program(
            "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug sock --max-frames 1", "sh", dir, QLM_STANDIN_BINARY});
        EXPECT_EQ(second.exit_status, 64) << c.where << "\n" << second.err;
        EXPECT_TRUE(second.err.ends_with(
            "\nport: exit 64 after 0 frame(s): --debug: sock: another running game listens on this socket\n"))
            << c.where << "\n" << second.err;

        ASSERT_EQ(ptrace(PTRACE_DETACH, first, nullptr, nullptr), 0);
        const int client = connect_when_listening(dir_fd, "sock");
        EXPECT_GE(client, 0) << c.where << "\n" << read_text(err);
        if (client >= 0) {
            EXPECT_NE(request(client, R"({"op": "status"})").find("\"paused\": 1"), std::string::npos) << c.where;
            EXPECT_EQ(request(client, R"({"id": 1, "op": "quit"})"), R"({"id": 1, "ok": true})") << c.where;
            close(client);
            EXPECT_EQ(game.wait_exit(), 0) << c.where << "\n" << read_text(err);
            EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{}) << c.where;
        }
        close(dir_fd);
    }
}

TEST(DebugChannel, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    close(fd);
    // Open the way for the other user, so that only the channel's own check stands.
    ASSERT_EQ(chmod(game.dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(game.socket_path.c_str(), 0666), 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        char outcome = 'x';
        // From within the directory: the other user may pass none of the folders above it, and
        // a process that changed its user may not read its own /proc/self/fd.
        if (chdir(game.dir.c_str()) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            int other = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a = {};
            a.sun_family = AF_UNIX;
            snprintf(a.sun_path, sizeof a.sun_path, "%s", "sock");
            if (connect(other, (const sockaddr*)&a, sizeof a) == 0) {
                send_text(other, "{\"op\": \"status\"}\n");
                outcome = read_line(other).empty() ? 'r' : 's';
            }
        }
        if (write(pipe_fds[1], &outcome, 1) != 1) _exit(1);
        _exit(0);
    }
    close(pipe_fds[1]);
    char outcome = 0;
    ASSERT_EQ(read(pipe_fds[0], &outcome, 1), 1);
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(outcome, 'r') << "r: refused, s: served, x: could not connect";
    fd = game.connect_client();
    ASSERT_GE(fd, 0);
    EXPECT_NE(request(fd, R"({"id": 1, "op": "status"})").find("\"ok\": true"), std::string::npos);
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
    EXPECT_EQ(count_lines_containing(game.log(), "port: debug: refused a client of another user"), 1) << game.log();
}

}} // namespace
