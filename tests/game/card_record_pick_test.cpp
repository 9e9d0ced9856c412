// The choice of one play record from the rows of both sides, on the pad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008AD48.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

class CardRecordPick : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve({{1, {1, 2, 3}}, {5, {5, 2, 3}}});
    }
    // n records for a side, serials 10 x side + k + 1, choosable where flags says.
    void records(int32_t side, int32_t n, std::vector<int32_t> flags = {}) {
        state->records[side].count = (uint8_t)n;
        for (int32_t k = 0; k < n; k++) {
            state->records[side].records[k] = {(int16_t)(side * 40 + k), 0, 0, 1, 1, (int16_t)side,
                                               (int16_t)(10 * side + k + 1)};
            state->work.choice_flags[side * 6 + k] = flags.empty() ? 1 : (uint8_t)flags[k];
        }
    }
    // The place under the cursor once a row is open and reads the pad (-1 when none opens).
    int32_t open_place() {
        if (!until([&] { return state->work.step == 4 || state->work.step == 5; })) return -1;
        return (state->work.step == 4 ? 0 : 6) + state->work.cursor;
    }
    bool ended() const { return state->action_status != CARD_STATUS_ACTION; }
};

TEST_F(CardRecordPick, ThePanelIsAsHighAsTheLargerRowAtLeast3) {
    struct {
        int32_t side0, side1, height;
    } cases[] = {{0, 0, 38}, {3, 1, 38}, {2, 4, 46}, {6, 5, 62}};
    for (const auto& c : cases) {
        records(0, c.side0);
        records(1, c.side1);
        EXPECT_EQ(cardgame_8008AD58(state), c.height) << c.side0 << ", " << c.side1;
    }
}

TEST_F(CardRecordPick, TheFirstRowIsSide1sWhenBothHoldChoosableRecordsAndAnEmptyRowIsDropped) {
    struct {
        int32_t side0, side1;
        uint8_t chooser;
        int32_t place; // of the first row's cursor
        const char* what;
    } cases[] = {
        {2, 3, 3, 6, "both: side 1's row first"},
        {2, 0, 3, 0, "side 1 without records: side 0's row"},
        {0, 3, 3, 6, "side 0 without records: side 1's row"},
        {2, 3, 1, 0, "only side 0's bit"},
    };
    for (const auto& c : cases) {
        SetUp();
        records(0, c.side0);
        records(1, c.side1);
        state->work.chooser = c.chooser;
        start(141);
        EXPECT_EQ(open_place(), c.place) << c.what;
        EXPECT_EQ(screen->cards[c.place].highlight & 1, 1) << c.what;
        TearDown();
    }
}

TEST_F(CardRecordPick, WithNothingToChooseOnlyCancelLeaves) {
    for (int32_t code : {141, 174}) {
        SetUp();
        records(0, 2, {0, 0});
        state->work.chooser = 0; // no row holds a choosable record
        start(code);
        ASSERT_TRUE(until([&] { return state->work.step == 12; })) << code;
        for (uint16_t b : {PAD_CIRCLE, PAD_LEFT, PAD_UP, PAD_TRIANGLE}) press(b);
        EXPECT_FALSE(ended()) << code;
        press(PAD_CROSS);
        ASSERT_TRUE(until([&] { return ended(); })) << code;
        if (code == 141) {
            EXPECT_EQ(state->choice.chooser_result, 0);
        } else {
            EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE);
        }
        TearDown();
    }
}

TEST_F(CardRecordPick, CancelLeavesTheTargetPickButNotThePickOfAnOwnRecord) {
    struct {
        int32_t code;
        bool leaves;
    } cases[] = {{141, true}, {174, false}};
    for (const auto& c : cases) {
        SetUp();
        records(0, 2);
        state->work.chooser = 1;
        start(c.code);
        ASSERT_EQ(open_place(), 0) << c.code;
        press(PAD_CROSS);
        for (int32_t n = 0; n < 30 && !ended(); n++) frame();
        EXPECT_EQ(ended(), c.leaves) << c.code;
        if (c.leaves) {
            EXPECT_EQ(state->choice.chooser_result, 0);
        }
        TearDown();
    }
}

TEST_F(CardRecordPick, UpAndDownSwitchRowsWithTheCursorClampedToTheLastRecord) {
    records(0, 5);
    records(1, 2);
    state->work.chooser = 3;
    start(174);
    ASSERT_EQ(open_place(), 6);
    press(PAD_RIGHT);
    press(PAD_RIGHT); // past the last record of side 1's row: stays
    EXPECT_EQ(state->work.cursor, 1);
    press(PAD_UP); // side 1's row has no row above
    EXPECT_EQ(state->work.step, 5);
    press(PAD_DOWN);
    ASSERT_EQ(open_place(), 1) << "side 0's row at the same cursor";
    EXPECT_EQ(screen->cards[7].highlight & 1, 0) << "the old place lost its highlight";
    for (int32_t n = 0; n < 4; n++) press(PAD_RIGHT);
    EXPECT_EQ(state->work.cursor, 4);
    press(PAD_UP);
    ASSERT_EQ(open_place(), 7) << "clamped to side 1's last record";
    press(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return ended(); }));
    EXPECT_EQ(state->work.selection_result, 7);
    for (int32_t place = 0; place < 12; place++) EXPECT_EQ(state->work.marks[place], place == 7 ? 1 : 0) << place;
}

// A row switch waits 10 counts before the other row opens, which lays its cards out for 10 more
// before its place under the cursor is lit on screen, in the pick (Down from side 1's row) as in
// the review (Up from side 0's, to side 1's row with the stack empty, to the stack row with a card
// on it). A wait for or after 10 counts ends as the count reaches 10: at one count a frame the
// place is lit in the 21st picture from the press (the pad reaches the action a frame after it).
// The highlight is sheet B frame 8 over the card's right column, stepping through palette rows 0
// to 3.
TEST_F(CardRecordPick, ARowSwitchLightsTheOtherRowAfter20CountsAsTheReviewsDoes) {
    const struct {
        const char* name;
        int32_t code, depth, first_place, switch_place;
        uint16_t button;
    } cases[] = {
        {"the pick of an own record", 174, 0, 6, 0, PAD_DOWN},
        {"the review", 168, 0, 0, 6, PAD_UP},
        {"the review, to the stack", 168, 1, 0, 12, PAD_UP},
    };
    for (const auto& c : cases) {
        SetUp();
        card_drawing_on();
        records(0, 2);
        records(1, 2);
        state->choice.depth = (int8_t)c.depth;
        if (c.depth) state->stack[0] = {20, 0, 1, 9, 0};
        card_view_records(state, screen); // the rows on the table
        state->work.chooser = 3;
        start(c.code);
        ASSERT_TRUE(until([&] { return state->work.cursor == 0 && (screen->cards[c.first_place].highlight & 1); })) << c.name;
        frame();
        auto lit = [&](int32_t place) {
            for (int32_t row = 0; row < 4; row++)
                if (card_drawn_pixel_of(screen, place, 34, 0) == card_square_colour(1, 8, row)) return true;
            return false;
        };
        std::string path = card_drawing_picture("card_row_switch");
        ASSERT_TRUE(lit(c.first_place)) << c.name << ": the first row's place is lit; picture: " << path;
        frame(c.button);
        int32_t lit_at = 0;
        for (int32_t f = 1; f <= 40 && !lit_at; f++) {
            path = card_drawing_picture("card_row_switch");
            if (lit(c.switch_place)) lit_at = f;
            frame();
        }
        EXPECT_EQ(lit_at, 21) << c.name << ": frames from the press; picture: " << path;
        TearDown();
    }
}

TEST_F(CardRecordPick, ACountAboveSixWalksTheCursorNoFurtherThanTheSidesLastPlace) {
    records(0, 6);
    state->records[0].count = 9; // a count past the side's six places
    state->work.chooser = 1;
    start(174);
    ASSERT_EQ(open_place(), 0);
    for (int32_t n = 0; n < 8; n++) press(PAD_RIGHT);
    EXPECT_EQ(state->work.cursor, 5) << "place 5, not into side 1's places";
    EXPECT_EQ(screen->cards[5].highlight & 1, 1);
    for (int32_t place = 6; place < 9; place++) EXPECT_EQ(screen->cards[place].highlight & 1, 0) << place;
    press(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return ended(); }));
    EXPECT_EQ(state->work.selection_result, 5);
}

TEST_F(CardRecordPick, ATargetPickAfterTheHandsListBringsTheRowsBackDimmedWhereNothingMayBeChosen) {
    card_drawing_on();
    screen->card_screen_panels_reset(screen);
    records(0, 3, {0, 1, 0});
    records(1, 2, {1, 0});
    for (int32_t slot : {0, 1, 2, 40, 41}) state->slot_map[slot] = 4; // card number 5, category 5
    // The player's hand list took the card sprites before the card's target is picked.
    state->players[0].hand_count = 3;
    for (int16_t i = 0; i < 3; i++) state->players[0].hand[i] = (int16_t)(10 + i);
    for (uint8_t view : {5, 6}) {
        state->view_request = view;
        ASSERT_TRUE(until([&] { return state->view_request == 0 && state->view_state == 0; })) << (int)view;
    }
    state->work.chooser = 3;
    state->choice.depth = 0;
    start(141);
    ASSERT_EQ(open_place(), 6) << "side 1's row opens first";
    for (int32_t n = 0; n < 10; n++) frame();
    const std::string path = card_drawing_picture("card_target_pick");
    struct {
        int32_t place;
        bool dimmed;
    } places[] = {{0, true}, {1, false}, {2, true}, {6, false}, {7, true}};
    for (const auto& p : places) {
        EXPECT_EQ(screen->cards[p.place].picture_slot, p.place < 6 ? p.place : 40 + p.place - 6) << "place " << p.place;
        EXPECT_EQ(card_drawn_dimmed(screen, p.place, "picture: " + path), p.dimmed) << "place " << p.place << "; picture: " << path;
    }
    press(PAD_CIRCLE); // place 6 may be chosen
    ASSERT_TRUE(until([&] { return ended(); }));
    EXPECT_EQ(state->work.selection_result, 6);
}

TEST_F(CardRecordPick, ConfirmOnARecordThatIsNotChoosableDoesNothingAndTheChosenSerialIsStored) {
    records(0, 3, {0, 1, 0});
    state->work.chooser = 1;
    state->choice.depth = 0;
    start(141);
    ASSERT_EQ(open_place(), 0);
    press(PAD_CIRCLE);
    EXPECT_FALSE(ended()) << "place 0 is not choosable";
    press(PAD_RIGHT);
    press(PAD_CIRCLE);
    ASSERT_TRUE(until([&] { return ended(); }));
    EXPECT_EQ(state->choice.chooser_result, 1);
    EXPECT_EQ(state->stack[0].chosen, 2) << "the serial of side 0's second record";
}

}} // namespace
