// Scene changes in the running game on a synthetic disc, frame by frame through the debug
// channel: a pending map written in one frame ends the root task in the next, frees the scene
// in the one after and starts the new stage on the pass that follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/debug_client.h"
#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

enum : uint32_t {
    GAMESTATE = 0x80048D34,
    CURRENT_MAP = GAMESTATE + 0x26C4,
    PENDING_MAP = GAMESTATE + 0x26C8,
    PREVIOUS_MAP = GAMESTATE + 0x26CC,
    // A scene's root is the heap's first block of the scene (tag 2), allocated first after the
    // scene's blocks were freed, above the file buffers the new game left at the bottom: its
    // header, then the task object, whose work area (the one child place) may lie above the
    // file cache's buffers.
    HEAP_FIRST = 0x800AB800, // its previous pointer points at itself
    BLOCK_NEXT = 8,
    BLOCK_TAG = 16,
    TAG_END = 1, // the sentinel at the heap's end
    TAG_SCENE = 2,
    ROOT_STATE = 24 + 12, // from the root's block
    ROOT_WORK = 24 + 40,
    // A FIELDSTG variable, readable while FIELDSTG is current, that the field keeps from map
    // to map: the arrival point's x.
    FIELD_VARIABLE = 0x80099DE4,
};

// The field finds the maps that the tests enter in its map table.
std::vector<std::string> with_field_maps(std::vector<std::string> env) {
    env.push_back("QLM_FIXTURE=field_maps");
    return env;
}

std::string hex_le(uint32_t v) {
    char text[9];
    snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

// A game held by the debug channel, one request at a time.
class game_session {
public:
    // The game on a disc of the stages it enters.
    game_session() : game_session(game_disc_write(game_disc_of_stages())) {}
    explicit game_session(const game_disc_run& disc)
        : program(QLM_FIXTURES_BINARY, disc.args, with_field_maps(disc.env)), fd(program.connect_client()) {}

    bool connected() const { return fd >= 0; }

    long step(int frames = 1) {
        return frame_of(request(fd, "{\"op\": \"step\", \"frames\": " + std::to_string(frames) + "}"));
    }

    // A 32-bit word, or -1 on an error reply (printed into the failure).
    int64_t peek(uint32_t address) {
        std::string reply = request(fd, "{\"op\": \"peek_ps1\", \"addr\": " + std::to_string(address) + ", \"len\": 4}");
        std::smatch m;
        if (!std::regex_search(reply, m, std::regex("\"data\": \"([0-9a-f]{8})\""))) {
            ADD_FAILURE() << "peek 0x" << std::hex << address << ": " << reply;
            return -1;
        }
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--) v = v << 8 | (uint32_t)std::stoul(m[1].str().substr((size_t)i * 2, 2), nullptr, 16);
        return (int64_t)(int32_t)v;
    }

    uint64_t peek64(uint32_t address) { return (uint32_t)peek(address) | (uint64_t)(uint32_t)peek(address + 4) << 32; }

    // A native pointer into the heap as its console address.
    uint32_t heap_address(uint64_t native) {
        if (!heap_base) heap_base = peek64(HEAP_FIRST);
        return (uint32_t)(native - heap_base + HEAP_FIRST);
    }

    // The block of the scene's root: the first of tag 2 from the heap's start; 0 without one.
    // A root found before is asked first (each request waits on the paused game).
    uint32_t root_block() {
        if (root && peek(root + BLOCK_TAG) == TAG_SCENE) return root;
        root = walk_to_root();
        return root;
    }

    uint32_t walk_to_root() {
        uint32_t at = HEAP_FIRST;
        for (int i = 0; i < 100; i++, at = heap_address(peek64(at + BLOCK_NEXT))) {
            int64_t tag = peek(at + BLOCK_TAG);
            if (tag == TAG_SCENE) return at;
            if (tag == TAG_END) return 0;
        }
        return 0;
    }

    // The root task's child place, found through its native work pointer.
    uint32_t root_child_place() { return heap_address(peek64(root_block() + ROOT_WORK)); }

    void poke(uint32_t address, uint32_t value) {
        std::string reply = request(fd, "{\"op\": \"poke_ps1\", \"addr\": " + std::to_string(address) + ", \"data\": \"" +
                                            hex_le(value) + "\"}");
        EXPECT_NE(reply.find("\"ok\": true"), std::string::npos) << reply;
    }

    std::string send(const std::string& line) { return request(fd, line); }

    // Steps until the root task runs the stage of the current map (state 1), at most limit
    // times four frames.
    bool settle(int limit = 200) {
        for (int i = 0; i < limit; i++) {
            // The field frees cached files when it enters a map, so a new scene's root may
            // take a freed block below the last one: look for it from the heap's start.
            root = walk_to_root();
            if (root && peek(root + ROOT_STATE) == 1 && peek(root_child_place()) != 0) return true;
            step(4); // a stage that runs keeps running: a few frames more do no harm
        }
        return false;
    }

    debugged_program program;
    int fd;
    uint64_t heap_base = 0;
    uint32_t root = 0;
};


TEST(SceneChange, APendingMapEndsTheSceneAndStartsTheNewStageFrameByFrame) {
    game_session game;
    ASSERT_TRUE(game.connected()) << game.program.log();
    ASSERT_TRUE(game.settle()) << "the country select never ran\n" << game.program.log();
    EXPECT_EQ(game.peek(CURRENT_MAP), 0x1600);
    // A first visit leaves FIELDSTG in the file cache, so the change below waits for no disc.
    for (int32_t map : {0x0201, 0x1600}) {
        game.poke(PENDING_MAP, (uint32_t)map);
        game.step(2);
        ASSERT_TRUE(game.settle()) << std::hex << map << "\n" << game.program.log();
    }

    const uint32_t root = game.root_block();
    game.poke(PENDING_MAP, 0x0201);
    struct {
        const char* shows;
        uint32_t address;
        int64_t value;
    } frames[][3] = {
        {{"n + 1: the root saw the pending map", root + ROOT_STATE, 3},
         {"n + 1: the request still pending", PENDING_MAP, 0x0201},
         {"n + 1: the map not yet changed", CURRENT_MAP, 0x1600}},
        {{"n + 2: the root destroyed", root + BLOCK_TAG, 0},
         {"n + 2: the map not yet changed", CURRENT_MAP, 0x1600},
         {"n + 2: still pending", PENDING_MAP, 0x0201}},
        {{"n + 3: the new root runs the new stage in the same block", root + ROOT_STATE, 1},
         {"n + 3: the map changed", CURRENT_MAP, 0x0201},
         {"n + 3: the previous map", PREVIOUS_MAP, 0x1600}},
    };
    for (const auto& frame : frames) {
        game.step();
        for (const auto& c : frame) EXPECT_EQ(game.peek(c.address), c.value) << c.shows;
    }
    EXPECT_NE(game.peek(game.root_child_place()), 0) << "the new stage's task in the root's place";
    EXPECT_EQ(game.peek(PENDING_MAP), 0);

    game.send(R"({"op": "quit"})");
    EXPECT_EQ(game.program.wait_exit(), 0);
    std::string log = game.program.log();
    EXPECT_EQ(count_lines_containing(log, "port: overlay: tier 1, file 0x166, FIELDSTG ("), 2) << log;
}

TEST(SceneChange, FieldstgIsReloadedOnlyWhenTheStageNumberChanges) {
    game_session game;
    ASSERT_TRUE(game.connected()) << game.program.log();
    ASSERT_TRUE(game.settle()) << game.program.log();
    struct {
        const char* shows;
        int32_t map;
        int fieldstg_loads; // so far
        int64_t field_variable; // after the change
    } changes[] = {
        {"into the field", 0x0201, 1, 0},
        {"0x0201 to 0x0205: the same stage, FIELDSTG kept with its variables", 0x0205, 1, 7},
        {"0x0205 to 0x0301: stage 3, FIELDSTG loaded again from its start-up data", 0x0301, 2, 0},
    };
    for (const auto& c : changes) {
        game.poke(PENDING_MAP, (uint32_t)c.map);
        game.step(2);
        ASSERT_TRUE(game.settle()) << c.shows << "\n" << game.program.log();
        EXPECT_EQ(game.peek(CURRENT_MAP), c.map) << c.shows;
        EXPECT_EQ(game.peek(FIELD_VARIABLE), c.field_variable) << c.shows;
        game.poke(FIELD_VARIABLE, 7);
        EXPECT_EQ(count_lines_containing(game.program.log(), ", FIELDSTG ("), c.fieldstg_loads) << c.shows;
    }
}

TEST(SceneChange, OfTwoRequestsInOneFrameTheSecondWins) {
    game_session game;
    ASSERT_TRUE(game.connected()) << game.program.log();
    ASSERT_TRUE(game.settle()) << game.program.log();
    game.poke(PENDING_MAP, 0x0E00);
    game.poke(PENDING_MAP, 0x0201);
    game.step(2);
    ASSERT_TRUE(game.settle());
    EXPECT_EQ(game.peek(CURRENT_MAP), 0x0201);
    EXPECT_EQ(game.peek(PREVIOUS_MAP), 0x1600) << "the map current before, not the first request";
    EXPECT_EQ(count_lines_containing(game.program.log(), ", STQLTITL ("), 0);
}

TEST(SceneChange, AMapWhoseStageHasNoOverlayEndsTheRun) {
    struct {
        int32_t map;
        const char* line;
    } cases[] = {
        {0x1800, "port: fatal: stage: map 0x1800: stage 24 has no overlay"},
        {0x1100, "port: fatal: stage: map 0x1100: stage 17 has no overlay"},
        {0x0105, "port: fatal: stage: map 0x0105: stage 1 has no overlay"},
    };
    for (const auto& c : cases) {
        game_session game;
        ASSERT_TRUE(game.connected()) << game.program.log();
        ASSERT_TRUE(game.settle()) << game.program.log();
        game.poke(PENDING_MAP, (uint32_t)c.map);
        game.send(R"({"op": "resume"})");
        EXPECT_EQ(game.program.wait_exit(), 1) << c.map;
        std::string log = game.program.log();
        EXPECT_EQ(count_lines_containing(log, c.line), 1) << log;
        EXPECT_EQ(count_lines_containing(log, "False positive"), 0) << log;
    }
}

}} // namespace
