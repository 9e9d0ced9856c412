// The debug channel as a client sees it: a real Unix socket in a scratch directory, the
// stand-in game run with --debug, requests and their exact replies, and how the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

TEST(DebugChannel, AnOverLongLineIsRefusedAndItsRestDiscarded) {
    debugged_game game;
    int fd = game.connect_client();
    ASSERT_GE(fd, 0) << game.log();
    // 135,168 bytes without a LF, then more of the same line: none of it is a request.
    std::string long_line(135168, 'x');
    send_text(fd, long_line);
    EXPECT_EQ(read_line(fd), R"({"id": null, "ok": false, "error": "request line longer than 135168 bytes"})");
    send_text(fd, std::string(1000, 'y') + "\n{\"id\": 1, \"op\": \"pace\", \"fps\": 7}\n");
    EXPECT_EQ(read_line(fd), R"({"id": 1, "ok": true, "pace": 7})") << "the next line is the next request";
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(game.wait_exit(), 0);
    close(fd);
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
}

// The second game's question whether the path is in use reaches the first game as a client that
// leaves without a word: a game held for its client stays held until one asks for something.
TEST(DebugChannel, ARefusedSecondGameLeavesTheFirstOneHeld) {
    debugged_game first;
    ASSERT_TRUE(first.shows_while_running("port: debug: listening on sock")) << first.log();
    program_run second = run_program(
        "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --debug sock --max-frames 1", "sh", first.dir, QLM_STANDIN_BINARY});
    EXPECT_EQ(second.exit_status, 64) << second.err;
    ASSERT_TRUE(first.shows_while_running("port: debug: client disconnected (closed)")) << first.log();
    const int client = first.connect_client();
    ASSERT_GE(client, 0) << first.log();
    const std::string status = request(client, R"({"id": 1, "op": "status"})");
    EXPECT_NE(status.find("\"paused\": 1"), std::string::npos) << status << "\n" << first.log();
    EXPECT_EQ(request(client, R"({"id": 2, "op": "quit"})"), R"({"id": 2, "ok": true})");
    EXPECT_EQ(first.wait_exit(), 0) << first.log();
    close(client);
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
