// Play records entering the table from the card scripts: tokens summoned (79 to 85), the chosen
// hand card played (86), a marked record copied (87), the play-stack markers a new card gets,
// and a full row that takes no seventh record, run through the interpreter on a match record.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8009170C.h"
#include "src/cardgame/cardgame_8009D6E0.h"
#include "src/cardgame/cardgame_8009DBE8.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// Positions carry 8 fractional bits, so 0x2900 sets neighbouring cards of a row 41 pixels apart.
// The panels start out at 77, a hand count no case here reaches, so a panel that was written can
// be told from one left alone.
enum : int32_t { PLACE_SPACING = 0x2900, TOKEN_NUMBER = 7, PANEL_UNSET = 77 };

class CardEntering : public CardActionTest {
protected:
    void SetUp() override { fresh_match(); }
    // The game powered on again with a fresh match record and the cards below served: each
    // case of a table starts here.
    void fresh_match() {
        new_match();
        // Card numbers 1 to 6 are of categories 1 to 6 with values 10 and 20; card 7 is the
        // token, of category 3 with values 25 and 35.
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (uint8_t n = 1; n <= 6; n++) cards.push_back({n, {n, 10, 20}});
        cards.push_back({TOKEN_NUMBER, {3, 25, 35}});
        cards.push_back({card_growing_cards[0] + 1, {1, 5, 5}});
        card_data_serve(cards);
        // The slot map holds card numbers less one. The summon codes tested here take the slot one
        // above their own number, 79 taking slot 80 and 85 taking slot 86, and these slots all
        // lead to the same token.
        for (int32_t slot = 80; slot <= 86; slot++) state->slot_map[slot] = TOKEN_NUMBER - 1;
        for (card_panel& p : screen->panels) p.values[6] = PANEL_UNSET;
        // Rows here give their records serials from 1 to 6, so 30 can't be mistaken for the serial
        // of a record already on the table.
        state->play_serial = 30;
    }
    // n records at the end of a side's row, of card number 1, serials 1 up, on the table.
    void row(int32_t side, int32_t n) {
        // Row slots start 20 above the side's first slot, clear of those that hand gives out from
        // that first slot upward: side 1's first record gets slot 60, its first hand card slot 40.
        // The caller has to keep count plus n within the six places of a row.
        card_side_records& rs = state->records[side];
        for (int32_t k = 0; k < n; k++) {
            int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + 20 + rs.count);
            state->slot_map[slot] = 0;
            // The order is slot, two modifiers, two values, owner, serial. Serials start at 1 on
            // both sides, so a record of side 0 and one of side 1 can share a serial unless the
            // test sets another.
            rs.records[rs.count] = {slot, 0, 0, 10, 20, (int16_t)side, (int16_t)(rs.count + 1)};
            rs.count++;
        }
        card_view_records(state, screen);
    }
    // A play stack of entries (side, kind), the top last.
    void stack(const std::vector<std::array<uint8_t, 2>>& entries) {
        state->choice.depth = (int8_t)entries.size();
        for (size_t i = 0; i < entries.size(); i++) {
            state->stack[i].side = entries[i][0];
            state->stack[i].kind = entries[i][1];
        }
    }
    // Runs the action to its end; → the record counts of a side seen before its last frame.
    std::vector<int32_t> run_counting(int32_t side, int32_t limit = 400) {
        std::vector<int32_t> seen;
        // The count is taken before each frame, so the one left by the last frame is not in the
        // list; callers read it from the records. An action that does not end stops at the limit
        // and fails the check below.
        for (int32_t n = 0; n < limit && state->action_status == CARD_STATUS_ACTION; n++) {
            seen.push_back(state->records[side].count);
            frame();
        }
        EXPECT_NE(state->action_status, CARD_STATUS_ACTION) << "the action ended";
        return seen;
    }
    // The count seen before each frame is count until the card has arrived, and one more before
    // the last frame alone: the count grows one frame before the action reports done.
    bool grows_before_last(const std::vector<int32_t>& seen, int32_t count) {
        // With count 2, the list 2, 2, 2, 3 passes. 2, 2, 3, 3 fails because the count grew two
        // frames before the end, and 2, 2, 2 because it grew in the last frame or not at all. The
        // size check also keeps back() off an empty list.
        if (seen.size() < 2 || seen.back() != count + 1) return false;
        for (size_t k = 0; k + 1 < seen.size(); k++)
            if (seen[k] != count) return false;
        return true;
    }
    void expect_at_place(int32_t side, int32_t k, const char* what) {
        const card_sprite& c = screen->cards[side * CARD_RECORDS_PER_SIDE + k];
        EXPECT_EQ(c.x, (int32_t)CARD_RECORD_X * CARD_POS_ONE + k * PLACE_SPACING) << what;
        EXPECT_EQ(c.y, card_record_rows[main_screen_pos ? 1 : 0][side] * CARD_POS_ONE) << what;
        EXPECT_EQ(c.scale_x, DRAW_SCALE_ONE) << what;
        EXPECT_EQ(c.state, CARD_SPRITE_REST) << what;
        EXPECT_EQ(c.busy, 0) << what;
    }
    std::string last_log() const {
        int lines = log_ring_count();
        return lines > 0 ? log_ring_line(lines - 1) : "";
    }
};

TEST_F(CardEntering, ATokenTakesThePlaySerialAndCountsOnlyWhenItHasArrived) {
    struct {
        int32_t code, side, before;
        int16_t slot;
    } cases[] = {{79, 0, 0, 80}, {80, 1, 2, 81}, {85, 0, 5, 86}};
    for (const auto& c : cases) {
        fresh_match();
        row(c.side, c.before);
        stack({{(uint8_t)c.side, 9}});
        start(c.code);
        std::vector<int32_t> seen = run_counting(c.side);
        EXPECT_GT(seen.size(), 20u) << c.code << ": it grows, glows and moves";
        EXPECT_TRUE(grows_before_last(seen, c.before)) << c.code << ": the count grows on arrival, the action ends a frame later";
        ASSERT_EQ(state->records[c.side].count, c.before + 1) << c.code;
        const card_play_record& r = state->records[c.side].records[c.before];
        EXPECT_EQ(r.slot, c.slot) << c.code;
        EXPECT_EQ(r.first_value, 25) << c.code;
        EXPECT_EQ(r.second_value, 35) << c.code;
        EXPECT_EQ(r.first_modifier, 0) << c.code;
        EXPECT_EQ(r.second_modifier, 0) << c.code;
        // The high byte is the side, and the low byte is 2 where a hand card has its side again: a
        // token on side 1 has 0x0102, a hand card there 0x0101.
        EXPECT_EQ(r.owner, c.side << 8 | 2) << c.code << ": a token goes to no list";
        EXPECT_EQ(r.serial, 30) << c.code;
        EXPECT_EQ(state->play_serial, 31) << c.code;
        expect_at_place(c.side, c.before, "the token's place after the row's last record");
    }
}

TEST_F(CardEntering, TheChosenHandCardLeavesTheHandInOrderAndArrivesAtTheRowsEnd) {
    struct {
        int32_t side;
        int32_t number;
        int16_t first, second;
        const char* what;
    } cases[] = {
        {0, 4, 10, 20, "side 0 plays card 4 with its own values"},
        {1, 2, 10, 20, "side 1 plays card 2"},
        {0, card_growing_cards[0] + 1, 40, 40, "a growing card grows by its rule: 20 for each of the 2 records"},
    };
    for (const auto& c : cases) {
        fresh_match();
        row(c.side, 2);
        // Four cards fill the side's first four slots, and the third of them is played. On side 1
        // that is slot 42, so slots 40, 41 and 43 must remain.
        hand(c.side, {1, 3, c.number, 5});
        int16_t chosen = state->players[c.side].hand[2];
        stack({{(uint8_t)c.side, 9}});
        // At depth 1 entry 0 is the top of the stack. What chosen holds is a slot, not a position
        // in the hand.
        state->stack[0].chosen = (uint8_t)chosen;
        start(86);
        // This frame is run apart from the rest so that the panel can be checked while the card is
        // still on its way; the counts that follow start with the second frame.
        frame();
        EXPECT_EQ(screen->panels[c.side].values[6], 3) << c.what << ": the new hand count at once";
        EXPECT_EQ(screen->panels[1 - c.side].values[6], PANEL_UNSET) << c.what;
        std::vector<int32_t> seen = run_counting(c.side);
        EXPECT_TRUE(grows_before_last(seen, 2)) << c.what << ": the count grows only on arrival";
        const card_battle_player& p = state->players[c.side];
        int16_t first = (int16_t)(c.side * CARD_SIDE1_FIRST_SLOT);
        EXPECT_EQ(std::vector<int16_t>(p.hand, p.hand + p.hand_count),
                  (std::vector<int16_t>{first, (int16_t)(first + 1), (int16_t)(first + 3)}))
            << c.what;
        ASSERT_EQ(state->records[c.side].count, 3) << c.what;
        const card_play_record& r = state->records[c.side].records[2];
        EXPECT_EQ(r.slot, chosen) << c.what;
        EXPECT_EQ(r.owner, c.side << 8 | c.side) << c.what;
        EXPECT_EQ(r.serial, 30) << c.what;
        // For the growing card, the two records already in the row give 2 x 20 = 40; the card
        // itself is not counted, nor are its file values of 5 added.
        EXPECT_EQ(r.first_value, c.first) << c.what;
        EXPECT_EQ(r.second_value, c.second) << c.what;
        EXPECT_EQ(screen->cards[c.side * CARD_RECORDS_PER_SIDE + 2].left_number, c.first) << c.what;
        EXPECT_EQ(state->play_serial, 31) << c.what;
        expect_at_place(c.side, 2, c.what);
    }
}

TEST_F(CardEntering, AChosenCardNoLongerInTheHandPlaysNothing) {
    row(0, 1);
    hand(0, {1, 2});
    stack({{0, 9}});
    state->stack[0].chosen = 7; // not one of slots 0 and 1
    start(86);
    frame();
    EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << "over in its first frame";
    EXPECT_EQ(state->players[0].hand_count, 2);
    EXPECT_EQ(state->players[0].hand[0], 0);
    EXPECT_EQ(state->players[0].hand[1], 1);
    EXPECT_EQ(state->records[0].count, 1);
    EXPECT_EQ(state->play_serial, 30);
    EXPECT_EQ(screen->panels[0].values[6], PANEL_UNSET);
}

TEST_F(CardEntering, ANewCardIsMarkedForTheStackEntriesBelowTheTopThatCoverIt) {
    struct {
        std::vector<std::array<uint8_t, 2>> stack; // (side, kind), the top last, always side 0's
        // want[i] is the marker for stack entry i. The top entry, which brings the card in, sets
        // none: with three entries the third marker stays 0.
        std::array<uint8_t, 3> want;
        const char* what;
    } cases[] = {
        {{{0, 3}}, {0, 0, 0}, "a stack of depth 1: no marker"},
        {{{1, 3}, {0, 9}}, {1, 0, 0}, "entry 0 of kind 3 covers any record"},
        {{{0, 1}, {0, 9}}, {1, 0, 0}, "kind 1 of side 0: side 0's own row"},
        {{{1, 1}, {0, 9}}, {0, 0, 0}, "kind 1 of side 1: not side 0's row"},
        {{{1, 2}, {0, 9}}, {1, 0, 0}, "kind 2 of side 1: the other row"},
        {{{0, 6}, {1, 4}, {0, 9}}, {1, 1, 0}, "kinds 6 (category 3) and 4 (not 1) for the category-3 token"},
        {{{0, 8}, {1, 0}, {0, 9}}, {0, 0, 0}, "kinds 8 (category 6) and 0"},
        {{{0, 5}, {0, 7}, {0, 9}}, {1, 1, 0}, "kinds 5 (not 2) and 7 (not 4)"},
    };
    for (const auto& c : cases) {
        fresh_match();
        stack(c.stack);
        // Code 79 enters the category 3 token, so a kind that asks for category 3 or rules out
        // another category covers it. In the sixth case entry 0 (kind 6) and entry 1 (kind 4) both
        // do, giving 1, 1, 0.
        start(79);
        // One frame is enough, as the markers are there from the entering card's first frame and
        // not from its arrival. The row is empty, so the card is sprite 0.
        frame();
        const card_sprite& sprite = screen->cards[0];
        EXPECT_EQ(sprite.icons[0], c.want[0]) << c.what;
        EXPECT_EQ(sprite.icons[1], c.want[1]) << c.what;
        EXPECT_EQ(sprite.icons[2], c.want[2]) << c.what;
    }
}

TEST_F(CardEntering, ACopyKeepsTheSerialAndTheSerialMarkersAndTheSourceLeavesWith76) {
    row(0, 1);
    row(1, 2);
    // Record 1 of side 1 is position 7 for both the sprites and the marks. Its fields get values
    // that differ from one another, so two of them swapped in the copy would show.
    card_play_record& source = state->records[1].records[1];
    source = {45, 3, -4, 55, 66, 0x0101, 9};
    state->slot_map[45] = 1; // card 2, category 2
    card_view_records(state, screen);
    screen->cards[7].icons[0] = 1; // entry 0 targets the source by its serial
    screen->cards[7].icons[1] = 1;
    // Both source markers are on, yet only the first may pass to the copy. Kind 0 follows the
    // serial, which the copy keeps; kind 2 of side 0 is worked out again for the new row, and it
    // covers side 1's row but not side 0's.
    stack({{1, 0}, {0, 2}, {0, 9}}); // entry 1 (kind 2 of side 0) does not cover side 0's row
    state->work.marks[7] = 1;
    start(87);
    frame();
    EXPECT_EQ(screen->cards[7].target_scale_x, 0) << "the source folds away";
    EXPECT_EQ(screen->cards[1].icons[0], 1) << "kind 0: the copy shares the serial";
    EXPECT_EQ(screen->cards[1].icons[1], 0) << "kind 2 of side 0 does not cover side 0's row";
    EXPECT_EQ(screen->cards[1].icons[2], 0);
    std::vector<int32_t> seen = run_counting(0);
    EXPECT_TRUE(grows_before_last(seen, 1)) << "the count grows only on arrival";
    ASSERT_EQ(state->records[0].count, 2);
    const card_play_record& copy = state->records[0].records[1];
    EXPECT_EQ(copy.slot, 45);
    EXPECT_EQ(copy.first_modifier, 3);
    EXPECT_EQ(copy.second_modifier, -4);
    EXPECT_EQ(copy.first_value, 55);
    EXPECT_EQ(copy.second_value, 66);
    EXPECT_EQ(copy.owner, 0x0101);
    EXPECT_EQ(copy.serial, 9);
    EXPECT_EQ(state->play_serial, 30) << "a copy takes no new serial";
    EXPECT_EQ(state->records[1].count, 2) << "the source stays until 76";
    EXPECT_EQ(state->work.marks[7], 1) << "and stays marked";
    expect_at_place(0, 1, "the copy's place");
    start(76);
    for (int32_t n = 0; n < 60 && state->action_status == CARD_STATUS_ACTION; n++) frame();
    EXPECT_EQ(state->records[1].count, 1) << "76 takes the source off: the record has changed sides";
    EXPECT_EQ(state->records[0].count, 2);
}

TEST_F(CardEntering, AFullRowTakesNoSeventhRecord) {
    struct {
        int32_t code;
        const char* what;
    } cases[] = {{79, "a token"}, {86, "the chosen hand card"}, {87, "a copy"}};
    for (const auto& c : cases) {
        fresh_match();
        row(0, 6);
        row(1, 1);
        // The hand does hold slot 1 and a source is marked, so each of the three actions has what
        // it needs and the full row alone stops it.
        hand(0, {1, 2});
        stack({{0, 9}});
        state->stack[0].chosen = 1;
        state->work.marks[6] = 1;
        std::vector<uint8_t> before((uint8_t*)state->records, (uint8_t*)(state->records + CARD_SIDES));
        // Taken before the action so that the line before the newest can be compared with it: if
        // the two are equal, one line was added. With an empty log both are empty strings.
        std::string previous = last_log();
        start(c.code);
        frame();
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what << ": over in its first frame";
        EXPECT_EQ(std::vector<uint8_t>((uint8_t*)state->records, (uint8_t*)(state->records + CARD_SIDES)), before)
            << c.what << ": the rows are unchanged";
        EXPECT_EQ(state->players[0].hand_count, 2) << c.what;
        EXPECT_EQ(state->play_serial, 30) << c.what;
        EXPECT_NE(last_log().find("side 0's row holds 6 records: the entering card is not added"), std::string::npos)
            << c.what << ": " << last_log();
        int lines = log_ring_count();
        EXPECT_EQ(lines >= 2 ? std::string(log_ring_line(lines - 2)) : std::string(), previous) << c.what << ": one log line";
        // A seventh record of side 0 would fall on sprite 6, which is side 1's first and shows
        // slot 40 + 20 = 60.
        EXPECT_EQ(screen->cards[6].picture_slot, 60) << c.what << ": side 1's first card is untouched";
        for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
            EXPECT_EQ(screen->cards[k].picture_slot, state->records[0].records[k].slot) << c.what << ", sprite " << k;
        // 76 takes a marked record off the table. It is run here to show that a refused copy
        // leaves it nothing to take; otherwise the source would be gone with no copy in the other
        // row.
        if (c.code == 87) {
            start(76);
            for (int32_t n = 0; n < 60 && state->action_status == CARD_STATUS_ACTION; n++) frame();
            EXPECT_EQ(state->records[1].count, 1) << "the source keeps its place after a refused copy";
        }
    }
}

TEST_F(CardEntering, EveryEnteringAddressResolvesWhileCardgameIsCurrent) {
    const overlay_function functions[] = {
        {0x8009170C, fn(card_field_target_marks)}, {0x80091858, fn(card_summon_open)},
        {0x800919FC, fn(card_play_chosen_open)},   {0x80091C6C, fn(card_field_enter_step)},
        {0x80091EB0, fn(card_copy_open)},          {0x80092198, fn(card_copy_step)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
