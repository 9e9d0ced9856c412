// The player's effect companion: the frames each of its four sub-states shows, the sound on
// entering sub-states 1 and 3, the climb path it follows while the player swings over a wall
// or gets off at its top, and where and when its sprite is drawn.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/fieldstg_80097400.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

using run = std::pair<int32_t, int32_t>; // a frame and the frames it shows for
using packets = std::vector<std::vector<uint32_t>>;

// The sub-states' lists name frames up to 49, so the bank needs 50. ENTRY is the layer's
// ordering-table entry that frame() searches for the companion's sprite.
enum : int32_t { BANK_FILE = 0x160, FRAMES = 50, ENTRY = 2 };
enum : uint32_t { START_SOUND = 0x40009 };

// Sprite n of the test bank is one part of 8 x (n + 1) pixels, so a rectangle's height names it.
std::vector<uint8_t> numbered_bank() {
    std::vector<sprite_part> parts;
    std::vector<sprite_frame> frames;
    for (int16_t n = 0; n < FRAMES; n++) {
        // Part n gets height n + 1 because a height of 0 would draw nothing; frame() subtracts the
        // 1 again. A rectangle 36 lines high is therefore sprite 35.
        parts.push_back({0, 0, 8, (int16_t)(n + 1), 0, 0, 0});
        frames.push_back({(uint8_t)n, 0, -1, {{n, 0, 0}}});
    }
    return sprite_bank_build(parts, frames);
}

struct sprite_seen {
    int32_t id, x, y;
    bool operator==(const sprite_seen&) const = default;
};

// The companion's task function is called directly, so the player changes only where a test writes
// to it. Tests set a position, state or sub-state and then read what the next frame() drew.
class FieldCompanion : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        layer = field_map_layer_new();
        // Layer positions carry 8 fraction bits: this scrolls by (10, 20) pixels, which puts the
        // player at (200, 150) on screen at (190, 130), the base of the positions expected below.
        layer->set_pos(layer, 10 << 8, 20 << 8);
        battle_file_serve(BANK_FILE, entry_file({numbered_bank()}));
        sound_recorder_install();
        owner = field_owner_new(4);
        player = field_actor_put(owner, 0, 12, 0, 200, 150);
        player->climb_side = 0;
        companion = (field_companion*)field_effect_companion_new(player);
    }
    void TearDown() override { field_power_on(); }

    // One frame of one clock unit: the sprites the companion linked.
    std::vector<sprite_seen> frame() {
        // Without the clearing, packets linked in earlier frames would be counted again.
        layer->clear_ot(layer);
        gfx_module.frame_ticks = 1;
        field_effect_companion(&companion->task, companion->task.work);
        std::vector<sprite_seen> seen;
        // A textured rectangle of free size is four words: colour and command, y and x, texture
        // and palette, height and width. The mask 0xFC drops the command's two low bits, blending
        // and raw texture, so those variants match too. x and y are read as signed 16-bit halves.
        for (const auto& w : linked_packets(layer->ot_entry(layer, ENTRY), layer->ot_current(layer), (uint32_t)layer->length))
            if (w.size() == 4 && (w[0] >> 24 & 0xFC) == 0x64)
                seen.push_back({(int32_t)(w[3] >> 16) - 1, (int16_t)(w[1] & 0xFFFF), (int16_t)(w[1] >> 16)});
        return seen;
    }

    // The frames shown over n frames, as runs.
    std::vector<run> runs(int32_t n) {
        std::vector<run> out;
        for (int32_t k = 0; k < n; k++) {
            frame();
            // Equal neighbours merge even across two lists: sub-state 3 ends on frame 35 for 3
            // frames and sub-state 0 opens with it for 8, which gives one run of 11.
            if (!out.empty() && out.back().first == companion->frame) out.back().second++;
            else out.push_back({companion->frame, 1});
        }
        return out;
    }

    gfx_layer* layer = nullptr;
    task_object* owner = nullptr;
    field_actor* player = nullptr;
    field_companion* companion = nullptr;
};

TEST_F(FieldCompanion, EachSubStatePlaysItsListAndLoops) {
    struct {
        const char* shows;
        // The length is a sum of the list's sections. For sub-state 1, 24 frames lead up to the
        // first 48, three repetitions of four 2-frame steps take 24, and two rounds of the closing
        // loop take 16.
        int32_t substate, frames;
        std::vector<run> runs;
    } cases[] = {
        {"sub-state 0 loops four frames", 0, 64, {{35, 8}, {36, 8}, {37, 8}, {38, 8}, {35, 8}, {36, 8}, {37, 8}, {38, 8}}},
        {"sub-state 2 plays its five frames once, then sub-state 0's loop",
         2,
         26 + 64,
         {{41, 6}, {46, 3}, {48, 3}, {40, 6}, {44, 8}, {35, 8}, {36, 8}, {37, 8}, {38, 8}, {35, 8}, {36, 8}, {37, 8}, {38, 8}}},
        {"sub-state 1 repeats its middle three times and loops its last four",
         1,
         24 + 24 + 16,
         {{35, 3}, {39, 4}, {40, 4}, {45, 4}, {46, 4}, {47, 3}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2}, {46, 2},
          {45, 2},  {46, 2}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2}, {49, 2}, {43, 2}, {41, 2}, {42, 2}, {49, 2},
          {43, 2},  {41, 2}, {42, 2}}},
        {"sub-state 3 closes after the three repetitions and goes to sub-state 0's loop",
         3,
         48 + 12 + 32,
         {{35, 3}, {39, 4}, {40, 4}, {45, 4}, {46, 4}, {47, 3}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2},
          {46, 2}, {45, 2}, {46, 2}, {48, 2}, {46, 2}, {45, 2}, {46, 2}, {48, 2}, {47, 2}, {46, 2}, {45, 2},
          {40, 3}, {35, 3 + 8}, {36, 8}, {37, 8}, {38, 8}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        // The cases share one companion, so each also starts from wherever the case before it
        // stopped.
        companion->task.set_substate(&companion->task, k.substate);
        EXPECT_EQ(runs(k.frames), k.runs);
    }
}

TEST_F(FieldCompanion, EnteringSubStatesOneAndThreePlaysItsSoundAndEveryChangeRestartsTheList) {
    struct {
        int32_t substate;
        std::vector<uint32_t> sounds;
        int32_t first_frame;
    } cases[] = {{1, {START_SOUND}, 35}, {2, {}, 41}, {3, {START_SOUND}, 35}, {0, {}, 35}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.substate);
        // Ten frames move the companion off its list's first frame (sub-state 0 shows 36 by then),
        // so index 0 after the change proves a restart. The sounds are cleared afterwards to leave
        // out those of the previous case.
        runs(10);
        recorded_sounds().clear();
        companion->task.set_substate(&companion->task, k.substate);
        frame();
        EXPECT_EQ(recorded_sounds(), k.sounds);
        EXPECT_EQ(companion->frame, k.first_frame);
        EXPECT_EQ(companion->index, 0);
        // A second frame in the same sub-state must add no sound to the record.
        frame();
        EXPECT_EQ(recorded_sounds(), k.sounds) << "once";
    }
}

TEST_F(FieldCompanion, ItsSpriteSitsOnThePlayerFollowingTheScroll) {
    EXPECT_EQ(frame(), (std::vector<sprite_seen>{{35, 190, 130}}));
    player->pixel_x = 50;
    player->pixel_y = 60;
    EXPECT_EQ(frame(), (std::vector<sprite_seen>{{35, 40, 40}}));
    player->task.state = TASK_STATE_END;
    EXPECT_TRUE(frame().empty()) << "only while the player is in state 1";
}

TEST_F(FieldCompanion, ItsDrawingLeavesTheCurrentSpriteObjectAsItFoundIt) {
    sprite_object caller;
    sprite_init(&caller);
    // Checking the sprite first shows that something was drawn; otherwise an untouched current
    // object would prove nothing.
    EXPECT_EQ(frame(), (std::vector<sprite_seen>{{35, 190, 130}}));
    EXPECT_EQ(sprite_current, &caller);
}

TEST_F(FieldCompanion, ItFollowsTheClimbPathBesideThePlayer) {
    // The path's (dx, dy) in order.
    const int32_t path[15][2] = {{-5, -4},   {-5, -4},   {-5, -4},   {-5, -9},   {-6, -13},
                                 {-8, -17},  {-10, -20}, {-12, -23}, {-13, -23}, {-14, -23},
                                 {-15, -22}, {-16, -21}, {-17, -20}, {-16, -22}, {-16, -22}};
    struct {
        const char* shows;
        int32_t substate, side;
        // The lists run past the end of the movement to show the hold: getting off stays at entry
        // 14, swinging over at entry 1.
        std::vector<int32_t> entries; // per frame
        int32_t x_sign;               // the companion is at player x - sign x dx
    } cases[] = {
        {"getting off at the top: up from 0 to 14, then held", 69, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14, 14}, 1},
        {"on side 1 mirrored", 69, 1, {0, 1, 2, 3}, -1},
        {"swinging over: down from 14 to 1, then held", 68, 0, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1}, 1},
        {"on side 1 mirrored", 68, 1, {14, 13}, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shows);
        // Passing through sub-state 1 makes each case enter its climb afresh; the first two would
        // otherwise set 69 over 69, with the path already at its end.
        player->task.set_substate(&player->task, 1);
        frame();
        player->climb_side = k.side;
        player->task.set_substate(&player->task, k.substate);
        for (size_t n = 0; n < k.entries.size(); n++) {
            const int32_t* d = path[k.entries[n]];
            std::vector<sprite_seen> seen = frame();
            // The assertion ends the test before seen[0] is read from an empty list.
            ASSERT_EQ(seen.size(), 1u);
            // Entry 6 is (-10, -20): on side 0 the sprite is at x 190 + 10 = 200, y 130 - 20 =
            // 110. Side 1 flips only x, so entry 14, (-16, -22), gives 190 - 16 = 174 and y 108.
            EXPECT_EQ(seen[0].x, 190 - k.x_sign * d[0]) << "frame " << n;
            EXPECT_EQ(seen[0].y, 130 + d[1]) << "frame " << n;
        }
    }
    // The last case left the sprite at x 174, so 190 shows that the offset is dropped once the
    // player leaves the climb sub-states.
    player->task.set_substate(&player->task, 64);
    EXPECT_EQ(frame()[0].x, 190) << "off the path on the wall";
}

}} // namespace
