// Play records leaving the table: the marked records' cards sent to their owners' discard lists
// (77) or hands (78), the marked records taken off the rows with the gaps closed (76), and a whole
// row discarded last card first (23, 24), run through the interpreter on a match record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008D938.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// PANEL_UNSET is written into panel fields before an action runs. No list in these tests grows to
// 77 entries, so a field still reading 77 was not updated. PLACE_SPACING is in the units of a
// sprite's x: place 2 lies 0x5200 to the right of place 0.
enum : int32_t { PANEL_UNSET = 77, PLACE_SPACING = 0x2900 };

// Tests build the rows with record() or row(), set marks, arm a code with start() and step it with
// run(). Marks and sprites share one place index, side * CARD_RECORDS_PER_SIDE + k, so side 1's
// first record is place 6.
class CardLeaving : public CardActionTest {
protected:
    // Table tests also call this at the top of each case, so that no counts, marks or records
    // carry over from the case before.
    void SetUp() override {
        CardActionTest::SetUp();
        card_data_serve({{1, {1, 10, 10}}});
        for (card_panel& p : screen->panels) {
            p.values[6] = PANEL_UNSET;
            p.value7 = PANEL_UNSET;
        }
    }
    // A record at a side's next place in the given card slot, with its owner word, its sprite
    // laid out on the table.
    void record(int32_t side, int16_t slot, int16_t owner) {
        // The slot map holds the card number less one, so 0 selects card 1, the card that SetUp
        // serves.
        state->slot_map[slot] = 0;
        card_side_records& rs = state->records[side];
        // The new record goes in at the old count, so a row must hold fewer than
        // CARD_RECORDS_PER_SIDE records before the call. The sixth field is the owner word, the
        // two 10s are the record's values.
        rs.records[rs.count++] = {slot, 0, 0, 10, 10, owner, 0};
        card_view_records(state, screen);
    }
    // The owner word is the side number itself, so these cards belong to the side whose row they
    // lie in. A test that needs another owner calls record() or overwrites the field.
    void row(int32_t side, const std::vector<int16_t>& slots) {
        for (int16_t slot : slots) record(side, slot, (int16_t)side);
    }
    static std::vector<int16_t> list(const int16_t* cards, int16_t count) { return {cards, cards + count}; }
    // Frames until the action is over; → the frame (from 1) in which it finished, or -1.
    int32_t run(int32_t limit = 400) {
        // The frame runs before the status is read, so an action that is over at once gives 1, not
        // 0. Because a timeout gives -1, a check for "greater than 1" also fails on an action that
        // never ends.
        for (int32_t n = 1; n <= limit; n++) {
            frame();
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        return -1;
    }
};

std::vector<int16_t> record_slots(const card_side_records& rs) {
    std::vector<int16_t> out;
    for (int32_t k = 0; k < rs.count; k++) out.push_back(rs.records[k].slot);
    return out;
}

// The low byte of the owner word decides the destination: 0 or 1 is the owning side, 2 a token
// that joins no list. The high byte is the side that played the card, so 0x0100 in side 1's row
// still goes to side 0.
TEST_F(CardLeaving, ACardLeavesForItsOwnersListOrForNone) {
    struct {
        int32_t code;
        int32_t row;
        int16_t owner;
        int32_t to_side; // -1: no list
        const char* what;
    } cases[] = {
        {77, 0, 0x0002, -1, "a token of side 0 goes to no discard list"},
        {78, 1, 0x0102, -1, "a token of side 1 goes to no hand"},
        {77, 1, 0x0100, 0, "played by side 1, owned by side 0: side 0's discard list"},
        {77, 0, 0x0001, 1, "in side 0's row, owned by side 1: side 1's discard list"},
        {78, 1, 0x0101, 1, "side 1's own card back into its hand"},
        {78, 0, 0x0100, 0, "played by side 1, owned by side 0: side 0's hand"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Non-empty lists show that the card is appended. A discard for side 0 must land at index
        // 2 and make the count 3; a card for side 1's hand must land at index 3 and make it 4.
        state->players[0].discard_count = 2;
        state->players[1].hand_count = 3;
        record(c.row, 50, c.owner);
        int32_t place = c.row * CARD_RECORDS_PER_SIDE;
        state->work.marks[place] = 1;
        start(c.code);
        ASSERT_GT(run(), 1) << c.what << ": the card animates";
        const card_sprite& sprite = screen->cards[place];
        EXPECT_EQ(sprite.scale_x, 0) << c.what << ": the card has gone from the table";
        if (c.code == 78) {
            EXPECT_EQ(sprite.x, -0x5000) << c.what << ": it flew off to the left";
        }
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            const card_battle_player& p = state->players[side];
            bool lands = side == c.to_side;
            // Both sides are checked in every case, so a card sent to the wrong side fails twice:
            // once where it is missing and once where it is extra.
            int16_t discards = (int16_t)(side == 0 ? 2 : 0), hand = (int16_t)(side == 1 ? 3 : 0);
            if (lands && c.code == 77) discards++;
            if (lands && c.code == 78) hand++;
            EXPECT_EQ(p.discard_count, discards) << c.what << ", side " << side;
            EXPECT_EQ(p.hand_count, hand) << c.what << ", side " << side;
            if (lands) {
                EXPECT_EQ(c.code == 77 ? p.discard[discards - 1] : p.hand[hand - 1], 50) << c.what;
            }
            // value7 follows the discard count and values[6] the hand count. Only the receiving
            // side's field for the list that grew may change; the others must still read
            // PANEL_UNSET.
            EXPECT_EQ(screen->panels[side].value7, lands && c.code == 77 ? discards : (int32_t)PANEL_UNSET) << c.what;
            EXPECT_EQ(screen->panels[side].values[6], lands && c.code == 78 ? hand : (int32_t)PANEL_UNSET) << c.what;
        }
        EXPECT_EQ(state->records[c.row].count, 1) << c.what << ": the record stays until action 76";
        TearDown();
    }
}

TEST_F(CardLeaving, MarkedCardsLeaveOneAfterTheOtherInPlaceOrder) {
    row(0, {1, 2, 3});
    row(1, {41, 42});
    state->records[1].records[1].owner = 0x0100; // side 0's card in side 1's row
    // Place 7 is side 1's second record, slot 42. It is set first here but must leave last, since
    // the action goes by place: 0, 2, then 7 gives 1, 3, 42.
    state->work.marks[7] = state->work.marks[0] = state->work.marks[2] = 1;
    start(77);
    EXPECT_GT(run(), 0);
    EXPECT_EQ(list(state->players[0].discard, state->players[0].discard_count), (std::vector<int16_t>{1, 3, 42}));
    EXPECT_EQ(state->players[1].discard_count, 0);
    EXPECT_EQ(record_slots(state->records[0]), (std::vector<int16_t>{1, 2, 3}));
}

// In the first case slots 2 and 4 go, so slot 3 moves from place 2 to 1 and slot 5 from place 4 to
// 2. The sprites must follow the records, and those past the new end must be hidden.
TEST_F(CardLeaving, RemovingMarkedRecordsClosesTheRowToTheLeft) {
    struct {
        int32_t side;
        std::vector<int16_t> row;
        std::vector<int32_t> marks; // places
        std::vector<int16_t> want;
        const char* what;
    } cases[] = {
        {0, {1, 2, 3, 4, 5}, {1, 3}, {1, 3, 5}, "places 1 and 3 of five: records 2 and 4 move to places 1 and 2"},
        {0, {1, 2, 3}, {0}, {2, 3}, "the first record"},
        {0, {1, 2, 3}, {2}, {1, 2}, "the last record: nothing moves"},
        {0, {1, 2, 3, 4}, {0, 1, 2, 3}, {}, "every record"},
        {0, {1, 2, 3, 4, 5, 6}, {0, 5}, {2, 3, 4, 5}, "a full row's ends"},
        {1, {41, 42, 43}, {6, 7}, {43}, "side 1's row"},
    };
    for (const auto& c : cases) {
        SetUp();
        row(c.side, c.row);
        // Slots 60 and 20 occur in none of the tested rows, so the lone record opposite cannot be
        // mistaken for one that moved.
        row(1 - c.side, {c.side == 0 ? (int16_t)60 : (int16_t)20}); // the other row keeps its record
        for (int32_t place : c.marks) state->work.marks[place] = 1;
        start(76);
        EXPECT_EQ(run(), 20) << c.what << ": the cards slide while the action waits 20 ticks";
        EXPECT_EQ(record_slots(state->records[c.side]), c.want) << c.what;
        EXPECT_EQ(state->records[1 - c.side].count, 1) << c.what;
        // The height of a row depends on the screen position setting as well as the side; a
        // non-zero main_screen_pos selects the second pair of rows.
        int32_t y = card_record_rows[main_screen_pos ? 1 : 0][c.side] * CARD_POS_ONE;
        for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) {
            const card_sprite& sprite = screen->cards[c.side * CARD_RECORDS_PER_SIDE + k];
            // With three records left, sprites 0 to 2 show them and sprites 3 to 5 must be
            // cleared.
            if (k < (int32_t)c.want.size()) {
                EXPECT_EQ(sprite.picture_slot, c.want[k]) << c.what << ": sprite " << k << " shows its record";
                EXPECT_EQ(sprite.x, (int32_t)CARD_RECORD_X * CARD_POS_ONE + k * PLACE_SPACING) << c.what << ", sprite " << k;
                EXPECT_EQ(sprite.y, y) << c.what << ", sprite " << k;
                EXPECT_NE(sprite.scale_x, 0) << c.what << ", sprite " << k;
            } else {
                EXPECT_EQ(sprite.state, CARD_SPRITE_HIDDEN) << c.what << ": sprite " << k << " is cleared";
                EXPECT_EQ(sprite.scale_x, 0) << c.what << ", sprite " << k;
            }
        }
        TearDown();
    }
}

TEST_F(CardLeaving, WithoutMarksTheLeavingActionsFinishInTheirFirstFrame) {
    row(0, {1, 2});
    row(1, {41});
    memset(state->work.marks, 0, sizeof state->work.marks);
    // The three codes share one match without a new SetUp, as each must leave the rows and lists
    // as it found them.
    for (int32_t code : {76, 77, 78}) {
        start(code);
        EXPECT_EQ(run(), 1) << code;
        EXPECT_EQ(state->records[0].count, 2) << code;
        EXPECT_EQ(state->players[0].discard_count + state->players[0].hand_count, 0) << code;
    }
}

// Codes 23 and 24 need no marks and take the records off the row themselves, unlike 77 and 78,
// which leave that to 76. Going from the last place down, slots 1, 2, 3 arrive in the discard list
// as 3, 2, 1.
TEST_F(CardLeaving, ClearingARowDiscardsItLastCardFirst) {
    struct {
        int32_t code, side;
        std::vector<int16_t> row;
        std::vector<int16_t> discards;
        const char* what;
    } cases[] = {
        {23, 0, {1, 2, 3}, {3, 2, 1}, "23: side 0's three records, last first"},
        {24, 1, {41, 42}, {42, 41}, "24: side 1's row"},
        {24, 1, {}, {}, "24 on an empty row"},
    };
    for (const auto& c : cases) {
        SetUp();
        row(c.side, c.row);
        row(1 - c.side, {c.side == 0 ? (int16_t)60 : (int16_t)20});
        start(c.code);
        int32_t frames = run();
        // An empty row has no card to animate, so the action must end in the frame that starts it.
        if (c.row.empty()) EXPECT_EQ(frames, 1) << c.what << ": over at once";
        else EXPECT_GT(frames, 1) << c.what;
        const card_battle_player& p = state->players[c.side];
        EXPECT_EQ(list(p.discard, p.discard_count), c.discards) << c.what;
        EXPECT_EQ(state->records[c.side].count, 0) << c.what;
        EXPECT_EQ(state->records[1 - c.side].count, 1) << c.what << ": the other row stays";
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.what << ": back to the command step";
        TearDown();
    }
}

TEST_F(CardLeaving, ClearingAnEmptyRowTouchesNoSprite) {
    row(1, {41});
    // Sprite 0 is the first place of side 0's empty row. The odd scale 1234 would be lost if the
    // action cleared or animated that sprite despite having no record for it.
    screen->cards[0].state = CARD_SPRITE_GLOW;
    screen->cards[0].scale_x = 1234;
    start(23);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(screen->cards[0].scale_x, 1234);
    EXPECT_EQ(state->players[0].discard_count, 0);
    EXPECT_EQ(state->records[1].count, 1);
}

// Each overlay address is paired with the function that must answer for it while CARDGAME is
// loaded, so renaming or replacing one of these functions means changing its entry here too.
TEST_F(CardLeaving, EveryLeavingAddressResolvesWhileCardgameIsCurrent) {
    const overlay_function functions[] = {
        {0x8008D938, fn(cardgame_8008D938)},      {0x8008DA2C, fn(card_field_to_discard)},
        {0x8008DAF4, fn(cardgame_8008DAF4)},      {0x8008DB7C, fn(cardgame_8008DB7C)},
        {0x8008DC70, fn(card_field_to_hand)},     {0x8008DD38, fn(cardgame_8008DD38)},
        {0x8008E5B0, fn(card_field_remove_open)}, {0x8008E5BC, fn(card_field_remove_step)},
        {0x800915C4, fn(card_field_leave_open)},  {0x800915D4, fn(card_field_leave_step)},
        {0x80093ADC, fn(card_field_clear_open)},  {0x80093B10, fn(card_field_clear_step)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
