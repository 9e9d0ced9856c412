// The mechanism of map 0x2DC (object 840): its four pieces closed, code 859 that opens it, the
// pieces' lists while open, and a map that lacks some of its pieces.
#include <gtest/gtest.h>

#include <vector>

#include "game/field_fixtures.h"
#include "game/sound_recorder.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/gfx.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_mechanism.h"

namespace { namespace QLM_UNIT {

map_piece piece(uint8_t type) { return {0, type, 1, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}; }

// The third piece's rows as the overlay's data holds them: nothing (300) for 8 units, then rows
// 2 to 5, 0 and 1 at 5 units, looping back to entry 1 (the loop byte is the duration word's high
// byte).
const frame_list_entry third_rows[] = {{300, 8}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {0, 5}, {1, 5}, {FRAME_LIST_END, 0x0100}};

struct piece_look {
    int32_t visible, frame, row;
    bool operator==(const piece_look&) const = default;
};
void PrintTo(const piece_look& l, std::ostream* out) { *out << "{" << l.visible << ", " << l.frame << ", " << l.row << "}"; }

class StageMechanism : public ::testing::Test, public stage_scenery_map {
protected:
    void SetUp() override {
        field_power_on();
        sound_recorder_install();
        gfx_module.frame_ticks = 1;
        const wstag_desc* d = load("WSTAG805", {}, nullptr, {});
        ASSERT_NE(d, nullptr);
        d->data->frame_lists[WSTAG805_LIST_MECHANISM_ROWS] = third_rows;
    }
    void TearDown() override { field_power_on(); }
    piece_look look(const map_piece& p) { return {p.visible, p.frame, p.palette_row}; }
    // One frame of `ticks` units.
    void frame(int32_t ticks = 1) {
        gfx_module.frame_ticks = ticks;
        task_run(mechanism);
    }

    task_object* mechanism = nullptr;
};

TEST_F(StageMechanism, TheStageTaskCreatesItAsObject840InPlace1) {
    task_object* stage = enter(0);
    ASSERT_NE(field_place(stage, 1), nullptr);
    EXPECT_EQ(field_place(stage, 1)->cls, 840);
    EXPECT_EQ(field_place(stage, 0)->cls, 841);
}

// Closed: the first piece shows frame 36, the second and third are hidden, the fourth shows frame
// 19 with rows 0 to 5 at 8 units each. The last piece of each type is the one driven.
TEST_F(StageMechanism, ClosedItShowsTheFirstAndFourthPieces) {
    map_piece* p = put_pieces({piece(4), piece(1), piece(2), piece(3), piece(4)});
    mechanism = wstag805_mechanism_new();
    EXPECT_EQ(mechanism->cls, 840);
    frame(); // binds
    std::vector<int32_t> rows;
    for (int32_t f = 0; f < 16; f++) {
        frame(4);
        EXPECT_EQ(look(p[1]), (piece_look{1, 36, 0}));
        EXPECT_EQ(p[2].visible, 0);
        EXPECT_EQ(p[3].visible, 0);
        EXPECT_EQ(p[4].visible, 1);
        EXPECT_EQ(p[4].frame, 19);
        rows.push_back(p[4].palette_row);
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0, 1, 1, 2}));
    EXPECT_EQ(look(p[0]), (piece_look{0, 0, 9})) << "not the last piece of type 4";
}

TEST_F(StageMechanism, Code859OpensItWithItsSound) {
    put_pieces({piece(1), piece(2), piece(3), piece(4)});
    mechanism = wstag805_mechanism_new();
    frame();
    frame();
    wstag805_mechanism_command(mechanism, 858, 0);
    wstag805_mechanism_command(nullptr, 859, 0);
    EXPECT_EQ(mechanism->state, 1) << "other codes and a null task do nothing";
    EXPECT_TRUE(recorded_sounds().empty());
    wstag805_mechanism_command(mechanism, 859, 0);
    EXPECT_EQ(mechanism->state, 2);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>{0x340004});
}

// Open, frame by frame at 4 units: the first piece plays frames 23 to 33 at 4 units, then 34 and
// 35 at 8 over and over; the second shows frame 21 with rows 0 to 2 at 8 and 3 to 5 at 6; the
// third frame 22 with row 0 while its list shows nothing, then its rows, looping back to entry 1;
// the fourth is hidden.
TEST_F(StageMechanism, OpenItPlaysItsListsAndHidesTheFourthPiece) {
    map_piece* p = put_pieces({piece(1), piece(2), piece(3), piece(4)});
    mechanism = wstag805_mechanism_new();
    frame();
    frame(4); // closed for a frame: the opening list does not move yet
    wstag805_mechanism_command(mechanism, 859, 0);
    std::vector<int32_t> first, second, third;
    for (int32_t f = 0; f < 24; f++) {
        frame(4);
        EXPECT_EQ(p[0].visible, 1);
        EXPECT_EQ(p[0].palette_row, 0);
        EXPECT_EQ(p[1].visible, 1);
        EXPECT_EQ(p[1].frame, 21);
        EXPECT_EQ(p[2].visible, 1);
        EXPECT_EQ(p[2].frame, 22);
        EXPECT_EQ(p[3].visible, 0);
        first.push_back(p[0].frame);
        second.push_back(p[1].palette_row);
        third.push_back(p[2].palette_row);
    }
    EXPECT_EQ(first, (std::vector<int32_t>{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 34,
                                           35, 35, 34, 34, 35, 35, 34, 34, 35, 35, 34, 34}));
    EXPECT_EQ(second, (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 0, 0, 1, 1}));
    EXPECT_EQ(third, (std::vector<int32_t>{0, 2, 2, 3, 4, 5, 0, 0, 1, 2, 3, 4, 4, 5, 0, 1, 2, 2, 3, 4, 5, 0, 0, 1}));
}

// A map without the second and third pieces: the others still run, in both states.
TEST_F(StageMechanism, PiecesTheMapLacksAreLeftOut) {
    map_piece* p = put_pieces({piece(1), piece(4)});
    mechanism = wstag805_mechanism_new();
    frame();
    frame();
    EXPECT_EQ(look(p[0]), (piece_look{1, 36, 0}));
    EXPECT_EQ(p[1].visible, 1);
    wstag805_mechanism_command(mechanism, 859, 0);
    frame(4);
    EXPECT_EQ(p[0].frame, 24);
    EXPECT_EQ(p[1].visible, 0);
}

}} // namespace
