// The conductor of map 0x2DC and its 27 pieces: the timetable that code 821 starts, the pieces'
// animation and flight, a restart, the band outside which a piece stops, and long frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/main/gfx.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_conductor.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// The timetable as written: the tick at which each piece sets off.
const int32_t timetable[27] = {0,  4,  12, 16,  24,  28,  36,  40,  48,  52,  60,  64,  72, 84,
                               96, 100, 108, 112, 120, 124, 132, 136, 148, 160, 172, 184, 196};

class StageConductor : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        gfx_module.frame_ticks = 1;
        const wstag_desc* d = stage_script_load("WSTAG805");
        ASSERT_NE(d, nullptr);
        records_.clear();
        for (int32_t n = 0; n < 27; n++) records_.push_back({8 + 20 * n, n % 3 == 0 ? 140 : 300, n % 3 == 0 ? 0 : 1});
        d->data->placed_records = records_.data();
        d->data->placed_record_count = (int32_t)records_.size();
        conductor = wstag805_conductor_new();
        task_run(conductor);
    }
    void TearDown() override { field_power_on(); }

    wstag805_piece* piece(int32_t n) { return (wstag805_piece*)field_place(conductor, n); }
    // One frame of that many ticks: the conductor, then its pieces (task_run runs its children).
    void frame(int32_t ticks) {
        gfx_module.frame_ticks = ticks;
        task_run(conductor);
    }
    // Runs frames of the given ticks in turn until all pieces are off or the frames run out; the
    // time of the frame at which each piece set off (-1: never).
    std::vector<int32_t> set_off_times(const std::vector<int32_t>& ticks, int32_t frames) {
        std::vector<int32_t> at(27, -1);
        int32_t time = 0;
        for (int32_t f = 0; f < frames; f++) {
            int32_t t = ticks[(size_t)f % ticks.size()];
            gfx_module.frame_ticks = t;
            task_run(conductor);
            for (int32_t n = 0; n < 27; n++)
                if (at[(size_t)n] < 0 && piece(n)->task.state == WSTAG805_PIECE_FLYING) at[(size_t)n] = time;
            time += t;
        }
        return at;
    }

    task_object* conductor = nullptr;
    std::vector<wstag_placed_record> records_;
};

TEST_F(StageConductor, ItsPiecesStandIdleFromTheTableUntilCode821) {
    EXPECT_EQ(conductor->cls, 841);
    for (int32_t n = 0; n < 27; n++) {
        ASSERT_NE(piece(n), nullptr);
        EXPECT_EQ(piece(n)->x, 8 + 20 * n);
        EXPECT_EQ(piece(n)->kind, n % 3 == 0 ? 0 : 1);
    }
    for (int32_t f = 0; f < 10; f++) frame(1);
    for (int32_t n = 0; n < 27; n++) EXPECT_EQ(piece(n)->task.state, 1);
    EXPECT_EQ(piece(0)->groups[1].image, 40) << "the second sprite while idle";
    wstag805_conductor_command(conductor, 820, 0);
    wstag805_conductor_command(nullptr, 821, 0);
    EXPECT_EQ(conductor->state, 1) << "other codes and a null task do nothing";
}

TEST_F(StageConductor, PiecesSetOffOnTheTimetable) {
    wstag805_conductor_command(conductor, 821, 0);
    std::vector<int32_t> at = set_off_times({1}, 220);
    EXPECT_EQ(at, std::vector<int32_t>(timetable, timetable + 27));
    EXPECT_EQ(conductor->state, 1) << "back to waiting after the end mark";
}

// Long frames: a frame of 5 ticks jumps over the window of piece 6 (36 to 39); frames of three
// vsyncs at 50 Hz count 3 or 4 ticks. Every piece still sets off, in order, at the first frame
// whose time has reached its entry.
TEST_F(StageConductor, EveryPieceSetsOffThoughLongFramesJumpOverItsTime) {
    const std::vector<int32_t> patterns[] = {{5}, {4, 3, 4, 4, 3}, {3}, {8}};
    for (const auto& ticks : patterns) {
        SetUp();
        wstag805_conductor_command(conductor, 821, 0);
        std::vector<int32_t> at = set_off_times(ticks, 120);
        for (int32_t n = 0; n < 27; n++) {
            ASSERT_GE(at[(size_t)n], timetable[n]) << "piece " << n << " with " << ticks[0] << " ticks";
            ASSERT_LT(at[(size_t)n], timetable[n] + 8) << "piece " << n << " with " << ticks[0] << " ticks";
            if (n) {
                ASSERT_GE(at[(size_t)n], at[(size_t)n - 1]);
            }
        }
        EXPECT_EQ(conductor->state, 1);
        TearDown();
    }
}

TEST_F(StageConductor, ASecondCommandRestartsFromPieceZeroWhileFlyingPiecesKeepFlying) {
    wstag805_conductor_command(conductor, 821, 0);
    for (int32_t f = 0; f < 30; f++) frame(1); // pieces 0 to 5 are off
    for (int32_t n = 0; n < 6; n++) ASSERT_EQ(piece(n)->task.state, WSTAG805_PIECE_FLYING);
    ASSERT_EQ(piece(6)->task.state, 1);
    const int32_t y1 = piece(1)->y;
    wstag805_conductor_command(conductor, 821, 0);
    EXPECT_EQ(((wstag805_conductor*)conductor)->index, 0);
    frame(1);
    EXPECT_EQ(((wstag805_conductor*)conductor)->index, 1);
    for (int32_t n = 1; n < 6; n++) EXPECT_EQ(piece(n)->task.state, WSTAG805_PIECE_FLYING) << n;
    EXPECT_EQ(piece(6)->task.state, 1);
    for (int32_t f = 0; f < 40; f++) frame(1);
    EXPECT_NE(piece(1)->y, y1) << "piece 1 kept flying";
}

TEST_F(StageConductor, AFlyingPieceAnimatesThenSpeedsUpAndKeepsItsSpeed) {
    wstag805_piece* p = piece(0); // kind 0 at y 140: flies down the screen
    p->task.set_state(&p->task, WSTAG805_PIECE_FLYING);
    recorded_sounds().clear();
    std::vector<int32_t> frames;
    for (int32_t u = 0; u < 100; u++) {
        gfx_module.frame_ticks = 1;
        task_run(&p->task);
        frames.push_back(p->groups[0].image);
        if (u == 0) {
            EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x800421BF});
        }
        // Frames 11 to 17 at 4 units each (the first step spends a unit of 11), then 18.
        const int32_t expected = u < 27 ? 11 + (u + 1) / 4 : 18;
        ASSERT_EQ(frames.back(), expected) << "unit " << u;
        EXPECT_EQ(p->groups[0].palette_row, 0);
    }
    // 30 units of step 64, then 30 of step 0, then the list holds its last entry.
    EXPECT_EQ(p->velocity, 30 * 64);
    EXPECT_GT(p->y, 140);
    EXPECT_EQ(p->task.state, WSTAG805_PIECE_FLYING);
}

TEST_F(StageConductor, APieceOutsideTheBandStopsMovingButKeepsAnimating) {
    const struct {
        int32_t y, kind;
        bool moves;
    } cases[] = {{-101, 1, false}, {-100, 0, true}, {1000, 1, true}, {1001, 0, false}, {500, 0, true}, {500, 1, true}};
    for (const auto& c : cases) {
        wstag805_piece* p = piece(3);
        p->task.set_state(&p->task, 1);
        p->y = c.y;
        p->kind = c.kind;
        p->velocity = 256;
        p->task.set_state(&p->task, WSTAG805_PIECE_FLYING);
        gfx_module.frame_ticks = 4;
        task_run(&p->task);
        int32_t first = p->groups[0].image;
        task_run(&p->task);
        EXPECT_EQ(p->y != c.y, c.moves) << "y " << c.y << " kind " << c.kind;
        if (c.moves) {
            EXPECT_EQ(p->y, c.kind == 0 ? c.y + 2 : c.y - 2) << "velocity 256, one pixel a frame";
        }
        EXPECT_NE(p->groups[0].image, first) << "it animates at y " << c.y;
    }
}

// Only a piece on the map layer's screen is drawn, at once at entry 10: idle, its image list's
// sprite with its first row list and image 40 with its second; flying, its motion list's sprite
// alone.
TEST_F(StageConductor, APieceOnScreenIsDrawnWithBothSpritesIdleAndItsFirstAloneInFlight) {
    gfx_layer* layer = stage_script_map_layer();
    field_stage_info.sprites_entry = 0x6720000;
    battle_file_serve(0x672, entry_file({stage_script_numbered_bank(50, 8)}));
    // One frame of one unit: what the pieces drew, by place.
    auto frame_drawn = [&] {
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        frame(1);
        return stage_script_drawn_sprites(layer, 10);
    };
    // Pieces 0, 3, ..., 15 stand at y 140 within the screen's 320 columns; piece 18 at x 368 and
    // the others at y 300 lie outside it.
    std::vector<stage_drawn_sprite> d;
    for (int32_t f = 0; f < 8; f++) d = frame_drawn();
    ASSERT_EQ(d.size(), 12u);
    for (int32_t n = 0; n <= 15; n += 3) {
        const int32_t x = 8 + 20 * n;
        int32_t first_row = -1, second_row = -1;
        for (const stage_drawn_sprite& s : d) {
            if (s.x != x || s.y != 140) continue;
            if (s.height - 1 == 43) first_row = s.clut_y; // the idle images' third entry after 8 units
            if (s.height - 1 == 40) second_row = s.clut_y;
        }
        ASSERT_GE(first_row, 0) << "piece " << n;
        ASSERT_GE(second_row, 0) << "piece " << n;
        EXPECT_EQ(second_row - first_row, 1) << "piece " << n << ": after 8 units row 1 of 0 to 5 and row 0 of 0, 1";
    }
    wstag805_conductor_command(conductor, 821, 0);
    d = frame_drawn();
    ASSERT_EQ(piece(0)->task.state, WSTAG805_PIECE_FLYING);
    EXPECT_EQ(d.size(), 11u);
    int32_t at_piece_0 = 0;
    for (const stage_drawn_sprite& s : d)
        if (s.x == 8) {
            at_piece_0++;
            EXPECT_EQ(s.height - 1, 11) << "the motion list's first image";
            EXPECT_EQ(s.y, 140);
        }
    EXPECT_EQ(at_piece_0, 1);
}

}} // namespace
