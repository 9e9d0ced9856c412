// The review of the table from the battle menu: the rows walked on the pad, and the banner of
// an empty table.
#include <gtest/gtest.h>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// The fixture fills the table by hand. A test calls records() and stack() first, then start(168)
// to enter the review, and from there presses buttons and reads the cursor through place().
class CardReview : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve({{1, {1, 2, 3}}});
    }
    void records(int32_t side, int32_t n) {
        // The first field is side * 40 + k, so side 1's third record holds 42 and the two sides'
        // values stay apart while n is at most 40.
        state->records[side].count = (uint8_t)n;
        for (int32_t k = 0; k < n; k++) state->records[side].records[k] = {(int16_t)(side * 40 + k), 0, 0, 1, 1, (int16_t)side, 0};
    }
    void stack(int32_t depth) {
        state->choice.depth = (int8_t)depth;
        for (int32_t k = 0; k < depth; k++) state->stack[k] = {(int16_t)(k + 20), 0, 0, 9, 0};
    }
    // The row's first place and the cursor once a row reads the pad; -1 when none does.
    int32_t place() {
        // Steps 5, 6 and 7 are the rows of side 0, side 1 and the stack. Waiting for one of them
        // also lets a change of row finish before the next press. Step 6 with cursor 3 gives 6 + 3
        // = 9.
        if (!until([&] { int s = state->work.step; return s == 5 || s == 6 || s == 7; })) return -1;
        int32_t offset[] = {0, 6, 12};
        return offset[state->work.step - 5] + state->work.cursor;
    }
    bool back_in_menu() const { return state->action_status == CARD_STATUS_MENU; }
};

TEST_F(CardReview, AnEmptyTableShowsMessage23UntilConfirmOrCancel) {
    for (uint16_t closing : {PAD_CIRCLE, PAD_CROSS}) {
        // Each button gets a fresh table, so the review closed in the first pass cannot affect the
        // second.
        SetUp();
        start(168);
        ASSERT_TRUE(until([&] { return screen->banner.state == CARD_RECORD_OPEN; })) << closing;
        EXPECT_EQ(screen->banner.message, 23);
        EXPECT_EQ(screen->banner.style, 0);
        EXPECT_EQ(screen->banner.layout, 1);
        frame();
        // Left neither confirms nor cancels, so the banner must survive it before the closing
        // button is tried.
        press(PAD_LEFT);
        EXPECT_FALSE(back_in_menu()) << closing;
        press(closing);
        ASSERT_TRUE(until([&] { return back_in_menu(); })) << closing;
        EXPECT_EQ(screen->banner.state, CARD_RECORD_IDLE) << closing;
        TearDown();
    }
}

TEST_F(CardReview, TheFirstRowIsSide0sThenSide1sThenTheStack) {
    // Empty rows are passed over: with counts 0, 3 and 1 the cursor starts at place 6, side 1's
    // first.
    struct {
        int32_t side0, side1, depth, place;
    } cases[] = {{2, 3, 1, 0}, {0, 3, 1, 6}, {0, 0, 2, 12}};
    for (const auto& c : cases) {
        SetUp();
        records(0, c.side0);
        records(1, c.side1);
        stack(c.depth);
        start(168);
        EXPECT_EQ(place(), c.place) << c.side0 << c.side1 << c.depth;
        // Places index screen->cards directly, and bit 0 of highlight marks the card under the
        // cursor.
        EXPECT_EQ(screen->cards[c.place].highlight & 1, 1);
        TearDown();
    }
}

TEST_F(CardReview, MovingBetweenTheStackAndARecordRowHalvesOrDoublesTheCursor) {
    // Going up gives min(cursor / 2, depth - 1), coming down min(2 x stack cursor + 1, records -
    // 1). The halving drops the remainder, so cursors 2 and 3 both reach stack card 1.
    struct {
        int32_t side0, depth, right; // side 0's records, the stack's depth, rights in side 0's row
        int32_t stack_place, back_place;
        const char* what;
    } cases[] = {
        {5, 3, 4, 12 + 2, 0 + 5 - 1, "cursor 4: stack 2; back at 2 x 2 + 1 = 5, clamped to side 0's last record 4"},
        {5, 3, 3, 12 + 1, 0 + 3, "cursor 3: stack 1; back at 3"},
        {5, 1, 4, 12 + 0, 0 + 1, "cursor 4 with one stack card: stack 0; back at 1"},
        {6, 3, 1, 12 + 0, 0 + 1, "cursor 1: stack 0; back at 1"},
    };
    for (const auto& c : cases) {
        SetUp();
        records(0, c.side0);
        records(1, 2);
        stack(c.depth);
        start(168);
        ASSERT_EQ(place(), 0) << c.what;
        for (int32_t n = 0; n < c.right; n++) press(PAD_RIGHT);
        press(PAD_UP);
        EXPECT_EQ(place(), c.stack_place) << c.what;
        press(PAD_DOWN);
        EXPECT_EQ(place(), c.back_place) << c.what;
        press(PAD_CROSS);
        EXPECT_TRUE(until([&] { return back_in_menu(); })) << c.what;
        TearDown();
    }
}

TEST_F(CardReview, FromTheStackUpGoesToSide1sRowAndDownOnlyToARowWithRecords) {
    records(0, 0);
    records(1, 4);
    stack(2);
    start(168);
    ASSERT_EQ(place(), 6);
    press(PAD_DOWN);
    EXPECT_EQ(place(), 12 + 0);
    press(PAD_DOWN);
    EXPECT_EQ(state->work.step, 7) << "side 0 has no records: the stack row stays";
    press(PAD_RIGHT);
    EXPECT_EQ(place(), 12 + 1);
    // From stack cursor 1 this gives 2 x 1 + 1 = 3, just inside side 1's four records, so nothing
    // is clamped.
    press(PAD_UP);
    EXPECT_EQ(place(), 6 + 3) << "side 1's row at twice the stack cursor plus 1";
    EXPECT_EQ(screen->cards[6 + 3].highlight & 1, 1);
}

TEST_F(CardReview, WithAnEmptyStackUpAndDownSwitchBetweenTheRecordRows) {
    records(0, 4);
    records(1, 2);
    // With no stack() call the stack row is out of play. The cursor clamped from 3 to 1 on the way
    // up stays 1 on the way down.
    start(168);
    ASSERT_EQ(place(), 0);
    for (int32_t n = 0; n < 3; n++) press(PAD_RIGHT);
    press(PAD_UP);
    EXPECT_EQ(place(), 6 + 1) << "clamped to side 1's last record";
    press(PAD_UP);
    EXPECT_EQ(state->work.step, 6) << "nothing above side 1's row";
    press(PAD_DOWN);
    EXPECT_EQ(place(), 0 + 1);
}

}} // namespace
