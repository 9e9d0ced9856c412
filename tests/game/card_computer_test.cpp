// The computer's card choice: the score of a side's table, whether and what side 1 plays in each
// choice phase, the target it gives the card, and its counter cards, on card data the tests
// serve (the card table's play codes and kinds are those of the game).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/cardgame_800A36E4.h"

namespace { namespace QLM_UNIT {

// Card data bytes: category, first value, second value, type, cost, the computer's key and the
// series value.
card_data_bytes data(uint8_t category, uint8_t type = 4, uint16_t key = 0, uint16_t series = 0, uint8_t cost = 0) {
    // Twelve bytes, with the two 16-bit numbers split low byte first: a key of 300 is stored as 44
    // then 1, since 1 * 256 + 44 = 300. Both value bytes stay 0, so the values a test scores are
    // the ones it puts in the play records, not these.
    return {category, 0, 0, type, 0, cost, 0, 0, (uint8_t)key, (uint8_t)(key >> 8), (uint8_t)series, (uint8_t)(series >> 8)};
}

// Card indices of the card table, by what their play code and target rule do.
enum : int16_t {
    PLAIN = 4,          // play code 115, no target
    PLAIN_2 = 10,       // play code 116, no target
    OWN_FIRST = 3,      // play code 133: side 1's first record
    OWN_FIRST_15 = 15,  // the same
    OWN_FIRST_58 = 58,
    OWN_FIRST_59 = 59,
    AT_MOST_10 = 56,    // play code 139: side 0's record of second value at most 10
    LOW_KEY = 39,       // play code 150: side 1's numbered hand card of the lowest key
    STRENGTH_60 = 18,   // play code 148, strength 60
    COUNTER_50 = 12,    // play code 147, counter value 50
    STRENGTH_30 = 21,   // strength 30
    AIMS_AT_RECORD = 7, // play code 136, kind 0
    EITHER_ROW = 9,     // play code 139: side 0's record whose loss costs the player most
    OTHER_ROW = 26,     // play code 137: the same among categories 1 to 4 and 6
    AT_MOST_30 = 46,    // play code 138: side 0's record of category 6 and second value at most 30
    OWN_CATEGORY_6 = 40, // play code 135: side 1's first record of category 6
    // The first of three cards in a row: the target test also uses NUMBERED + 1 and NUMBERED + 2
    // as card indices, so 101 and 102 must stay free of other meanings.
    NUMBERED = 100,     // a numbered card of category 1, not in the card table
    SERIES_A = 110,     // cards with a series value
    SERIES_B = 111,
    NO_SERIES = 50,
    CATEGORY_6 = 120,
    CATEGORY_4 = 121,
};

// Fixture that builds a match state piece by piece. Each helper overwrites its own part of the
// state, so a loop over cases can call it again without a new fixture. What the helpers leave
// alone, such as the command, the marks, the choice flags and the target in stack[1], has to be
// set by the test, or a value from the previous case carries over.
class CardComputer : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        // The data of a card is served under its index plus one. NUMBERED + 1 to NUMBERED + 3
        // therefore describe cards 100 to 102, with the keys 300, 200 and 200; a new card added
        // here needs the same shift.
        card_data_serve({
            {PLAIN + 1, data(1)},         {PLAIN_2 + 1, data(2)},       {OWN_FIRST + 1, data(1)},
            {OWN_FIRST_15 + 1, data(1)},  {OWN_FIRST_58 + 1, data(1)},  {OWN_FIRST_59 + 1, data(1)},
            {AT_MOST_10 + 1, data(1)},    {LOW_KEY + 1, data(1)},       {STRENGTH_60 + 1, data(1, 9)},
            {COUNTER_50 + 1, data(3, 3)}, {STRENGTH_30 + 1, data(3, 9)}, {AIMS_AT_RECORD + 1, data(1, 3)},
            {NUMBERED + 1, data(1, 16, 300)}, {NUMBERED + 2, data(1, 16, 200)}, {NUMBERED + 3, data(1, 16, 200)},
            {SERIES_A + 1, data(1, 16, 0, 5)}, {SERIES_B + 1, data(2, 16, 0, 9)}, {NO_SERIES + 1, data(1, 16)},
            {CATEGORY_6 + 1, data(6)},    {CATEGORY_4 + 1, data(4)},    {EITHER_ROW + 1, data(1)},
            {OTHER_ROW + 1, data(1)},     {AT_MOST_30 + 1, data(1)},    {OWN_CATEGORY_6 + 1, data(1)},
        });
        // 255 in the first place stands for an empty counter list, so no top card counts as listed
        // by default. The test that lists a card writes it in place 0 and moves the 255 to place
        // 1.
        state->counter_list[0] = 255;
    }

    // Group and flag go into the computer's plan for the card. They default to 0, so a test that
    // cares only about the card or its group can leave the rest out.
    struct hand_card {
        int16_t index;
        uint8_t group = 0;
        uint8_t flag = 0;
    };
    // Side 1's hand, in its card slots from 40 on.
    void hand(const std::vector<hand_card>& cards) {
        card_battle_player& p = state->players[1];
        // The count is both the next hand position and the offset of the next slot, so it must
        // start at 0 and grow only after the slot is worked out. Card k of the list then has hand
        // position k, slot 40 + k and plan entry k, which is why the expected marks can be written
        // as places in a case's list.
        p.hand_count = 0;
        for (const hand_card& c : cards) {
            int16_t slot = (int16_t)(CARD_SIDE1_FIRST_SLOT + p.hand_count);
            state->slot_map[slot] = c.index;
            state->plan[slot - CARD_SIDE1_FIRST_SLOT] = {c.group, c.flag, 0};
            p.hand[p.hand_count++] = slot;
        }
    }
    // The serial is what a chosen target is compared with, so records that a case has to tell
    // apart need different serials. The score test never looks at targets and gives 0 throughout.
    struct record_card {
        int16_t index;
        int16_t first, second;
        int16_t serial;
    };
    // A side's play records, their cards in slots 20 + (side 0) or 70 + (side 1).
    void records(int32_t side, const std::vector<record_card>& cards) {
        // The slots 20 and 70 onwards keep the records' cards clear of the hand (from 40) and of
        // the stack's card (slot 3), because they all share one slot map. Entries beyond the new
        // count keep their old contents; only the count takes them off the table.
        card_side_records& rs = state->records[side];
        rs.count = (uint8_t)cards.size();
        for (size_t k = 0; k < cards.size(); k++) {
            int16_t slot = (int16_t)((side ? 70 : 20) + k);
            state->slot_map[slot] = cards[k].index;
            rs.records[k] = {slot, 0, 0, cards[k].first, cards[k].second, (int16_t)side, cards[k].serial};
        }
    }
    // The top card of the stack, side 0's, its type and kind given.
    void top(int16_t index, uint8_t kind, uint8_t chosen = 0) {
        // With a depth of 1 this card fills stack[0], so a card answering it gets its target in
        // stack[1]. The chosen value is the serial of the record the top card aims at; 0 is used
        // where it aims at none.
        state->slot_map[3] = index;
        state->stack[0] = {3, 0, 0, kind, chosen};
        state->choice.depth = 1;
    }
    std::vector<int32_t> marked() const { return card_marked(state, CARD_LIST_POSITIONS); }
};

TEST_F(CardComputer, TheScoreCountsBothValuesAndOnceMoreEachRunOfThreeOrMoreOfASeries) {
    // The mask has one bit per record, in table order, and a set bit leaves that record out: mask
    // 2 drops the second. For the run of three, the base is 3 * 20 = 60 and the run adds 60 again,
    // giving 120. For the run of four, base 40, its sum 40 and the further 40 also give 120. The
    // interleaved case has a base of 6 * 3 = 18 and two runs of 9, so 36.
    struct {
        std::vector<record_card> cards; // side 1's records
        int32_t mask;
        int32_t score;
        const char* what;
    } cases[] = {
        {{}, 0, 0, "no records"},
        {{{NO_SERIES, 10, 20, 0}}, 1, 0, "the one record left out"},
        {{{NO_SERIES, 10, 20, 0}, {NO_SERIES, 5, 5, 0}}, 0, 40, "the base"},
        {{{NO_SERIES, 10, 20, 0}, {NO_SERIES, 5, 5, 0}}, 2, 30, "the base without the second record"},
        {{{NO_SERIES, 4, 6, 0}, {NO_SERIES, 4, 6, 0}, {NO_SERIES, 4, 6, 0}}, 0, 30, "three of a card without a series"},
        {{{SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}}, 0, 40, "a run of two adds nothing"},
        {{{SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}}, 0, 120, "a run of three adds its sum"},
        {{{SERIES_A, 5, 5, 0}, {SERIES_A, 5, 5, 0}, {SERIES_A, 5, 5, 0}, {SERIES_A, 5, 5, 0}}, 0, 120,
         "a run of four adds its sum and 40"},
        {{{SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}}, 2, 40, "a left-out record shortens the run"},
        {{{SERIES_A, 10, 10, 0}, {SERIES_A, 1, 1, 0}, {SERIES_A, 10, 10, 0}, {SERIES_A, 10, 10, 0}}, 2, 120,
         "a left-out record inside a run is stepped over"},
        {{{SERIES_B, 1, 2, 0}, {SERIES_A, 1, 2, 0}, {SERIES_B, 1, 2, 0}, {SERIES_A, 1, 2, 0}, {SERIES_A, 1, 2, 0},
          {SERIES_B, 1, 2, 0}},
         0, 36, "records taken in card order: two interleaved runs of three"},
        {{{SERIES_A, 3, 3, 0}, {SERIES_A, 3, 3, 0}, {SERIES_A, 3, 3, 0}, {SERIES_B, 1, 1, 0}, {SERIES_B, 1, 1, 0}}, 0, 40,
         "a run at the end of the list shorter than three adds nothing"},
    };
    for (const auto& c : cases) {
        records(1, c.cards);
        // Side 0 gets a record worth 100 so that a score which mixed in the other side's table
        // would show: the case without records would give 100 instead of 0.
        records(0, {{NO_SERIES, 50, 50, 0}});
        EXPECT_EQ(card_eval_combo(state, 1, c.mask), c.score) << c.what;
        // The same score through the function pointer in the match record, so the installed
        // function has to agree with the direct call.
        EXPECT_EQ(state->funcs.eval_combo(state, 1, c.mask), c.score) << c.what << ": the match record's slot";
    }
}

TEST_F(CardComputer, OnAnEmptyStackTheComputerPlaysTheFirstFittingCardOfItsPhasesGroup) {
    // Command 5 is the first phase and 7 the second. In the second phase the two table scores are
    // compared as well: 10 + 11 = 21 against 20 makes the computer pass, while 20 against 20 still
    // lets it play. The remembered count matters by parity, so 1 passes and 2 plays.
    struct {
        uint8_t command;
        std::vector<hand_card> hand;
        std::vector<record_card> mine, theirs; // side 1's and side 0's records
        uint8_t remembered;
        int32_t played; // hand position, -1 when it passes
        const char* what;
    } cases[] = {
        {5, {}, {}, {}, 0, -1, "an empty hand in the first phase"},
        {7, {}, {}, {}, 0, -1, "an empty hand in the second phase"},
        {5, {{PLAIN, 3}, {PLAIN, 1}, {PLAIN_2, 1}}, {}, {}, 0, 1, "the first phase plays group 1"},
        {5, {{PLAIN, 3}, {PLAIN, 2}}, {}, {}, 0, -1, "the first phase without a group-1 card"},
        {5, {{STRENGTH_30, 1}, {PLAIN_2, 1}}, {}, {}, 0, 1, "a card unusable in the first phase is passed over"},
        {5, {{OWN_FIRST, 1}, {PLAIN, 1}}, {}, {}, 0, 1, "a play code with nothing to act on is passed over"},
        {7, {{PLAIN, 1}, {PLAIN, 3}, {PLAIN_2, 3}}, {}, {}, 0, 1, "the second phase plays group 3"},
        {7, {{PLAIN, 3}}, {{NO_SERIES, 10, 11, 1}}, {{NO_SERIES, 10, 10, 2}}, 0, -1,
         "the second phase while the computer's table scores above the player's"},
        {7, {{PLAIN, 3}}, {{NO_SERIES, 10, 10, 1}}, {{NO_SERIES, 10, 10, 2}}, 0, 0, "the second phase with equal tables"},
        {7, {{PLAIN, 3}}, {}, {}, 1, -1, "the second phase with an odd remembered count"},
        {7, {{PLAIN, 3}}, {}, {}, 2, 0, "the second phase with an even remembered count"},
    };
    for (const auto& c : cases) {
        hand(c.hand);
        records(1, c.mine);
        records(0, c.theirs);
        state->current_command = c.command;
        state->remembered_count = c.remembered;
        state->choice.depth = 0;
        // The marks start out set, not cleared, so the call itself has to wipe them. Without this,
        // a pass that left old marks behind, or a play that marked its card without clearing the
        // others, would go unnoticed.
        memset(state->work.marks, 1, sizeof state->work.marks);
        int32_t answer = card_check_hand(state, screen);
        EXPECT_EQ(answer, c.played >= 0 ? 1 : 0) << c.what;
        // Collects just the marks within the hand's length. With an empty hand there is nothing to
        // look at, so those cases rest on the answer alone.
        std::vector<int32_t> marks;
        for (int32_t i = 0; i < (int32_t)c.hand.size(); i++)
            if (state->work.marks[i]) marks.push_back(i);
        EXPECT_EQ(marks, c.played >= 0 ? std::vector<int32_t>{c.played} : std::vector<int32_t>{}) << c.what;
    }
}

TEST_F(CardComputer, ACardPlayedOnAnEmptyStackGetsItsTarget) {
    // The chosen value is a record's serial when the target is on the table, but a card slot when
    // it is in the hand. For card 39 the hand is slot 40 for the card itself, then 41 to 43 with
    // the keys 300, 200 and 200; the first key of 200 is in slot 42, that is,
    // CARD_SIDE1_FIRST_SLOT + 2. For card 56, losing the record (10, 8) costs 18 and losing (10,
    // 5) costs 15, so serial 42 is taken and the record above 10 is not considered.
    struct {
        int16_t card;
        std::vector<record_card> mine, theirs;
        std::vector<int16_t> numbered; // more hand cards, of the numbered kind
        int32_t answer;
        int32_t chosen;
        const char* what;
    } cases[] = {
        {OWN_FIRST, {{NO_SERIES, 1, 1, 31}, {NO_SERIES, 1, 1, 32}}, {}, {}, 1, 31, "card 3: side 1's first record"},
        {OWN_FIRST_15, {{NO_SERIES, 1, 1, 33}, {NO_SERIES, 1, 1, 34}}, {}, {}, 1, 33, "card 15"},
        {OWN_FIRST_58, {{NO_SERIES, 1, 1, 35}}, {}, {}, 1, 35, "card 58"},
        {OWN_FIRST_59, {{NO_SERIES, 1, 1, 36}}, {}, {}, 1, 36, "card 59"},
        {AT_MOST_10, {}, {{NO_SERIES, 10, 30, 41}, {NO_SERIES, 10, 8, 42}, {NO_SERIES, 10, 5, 43}}, {}, 1, 42,
         "card 56: of the records of second value up to 10, the one whose loss costs the player most"},
        {AT_MOST_10, {}, {{NO_SERIES, 10, 30, 44}, {NO_SERIES, 10, 20, 45}}, {}, 1, 45,
         "card 56 without such a record: the last eligible one"},
        {AT_MOST_10, {}, {{NO_SERIES, 10, 7, 46}, {NO_SERIES, 10, 7, 47}, {NO_SERIES, 10, 30, 48}}, {}, 1, 47,
         "card 56, two records whose loss costs the same: the later one"},
        {AT_MOST_10, {}, {}, {}, 0, 0, "card 56 with no record"},
        {LOW_KEY, {}, {}, {NUMBERED, NUMBERED + 1, NUMBERED + 2}, 1, CARD_SIDE1_FIRST_SLOT + 2,
         "card 39: the flagged hand card of the smallest key, the first of equals"},
        {LOW_KEY, {}, {}, {}, 0, 0, "card 39 with no numbered card in the hand"},
        {OTHER_ROW, {}, {{NO_SERIES, 10, 30, 51}, {NO_SERIES, 10, 5, 52}, {NO_SERIES, 10, 20, 53}}, {}, 1, 51,
         "card 26: the player's record whose loss costs the player most"},
        {OTHER_ROW, {{NO_SERIES, 10, 30, 54}}, {}, {}, 0, 0, "card 26 with no record of the player"},
        {EITHER_ROW, {{NO_SERIES, 50, 50, 55}}, {{NO_SERIES, 5, 5, 56}, {NO_SERIES, 9, 9, 57}}, {}, 1, 57,
         "card 9: only the player's records are aimed at"},
        {EITHER_ROW, {{NO_SERIES, 50, 50, 58}}, {}, {}, 0, 0, "card 9 with records of the computer alone"},
        {AT_MOST_30, {}, {{CATEGORY_6, 10, 40, 61}, {CATEGORY_6, 10, 25, 62}, {CATEGORY_6, 10, 20, 63}}, {}, 1, 62,
         "card 46: of the records of second value up to 30, the one whose loss costs the player most"},
        {AT_MOST_30, {}, {{CATEGORY_6, 10, 40, 64}, {CATEGORY_6, 10, 35, 65}}, {}, 1, 65,
         "card 46 without such a record: the last eligible one"},
        {AT_MOST_30, {}, {{NO_SERIES, 10, 20, 66}}, {}, 0, 0, "card 46 with no record of category 6"},
        {OWN_CATEGORY_6, {{NO_SERIES, 1, 1, 71}, {CATEGORY_6, 1, 1, 72}, {CATEGORY_6, 1, 1, 73}}, {}, {}, 1, 72,
         "card 40: the computer's first record of category 6"},
        {OWN_CATEGORY_6, {{NO_SERIES, 1, 1, 74}}, {{CATEGORY_6, 1, 1, 75}}, {}, 0, 0,
         "card 40 with no record of category 6 in the computer's row"},
    };
    for (const auto& c : cases) {
        // The card under test is the sole one of group 1, the group the first phase plays. The
        // numbered cards get group 0, so they can be targets but cannot be played in its place.
        std::vector<hand_card> cards = {{c.card, 1}};
        for (int16_t n : c.numbered) cards.push_back({n, 0});
        hand(cards);
        records(1, c.mine);
        records(0, c.theirs);
        state->current_command = 5;
        state->choice.depth = 0;
        // The stack is empty, so the card's target is expected in stack[0], the entry it would
        // fill. Clearing it first means a case that expects 0 also proves that a card without a
        // target leaves nothing there.
        state->stack[0].chosen = 0;
        EXPECT_EQ(card_check_hand(state, screen), c.answer) << c.what;
        EXPECT_EQ(state->stack[0].chosen, c.chosen) << c.what;
    }
}

TEST_F(CardComputer, ATopCardOfTheCounterListIsAnsweredFromTheFirstGroup4CardOnThenByType) {
    // In the second case card 39 is the first of group 4 but finds no numbered card to act on, so
    // the search moves on to position 2 and takes a card of group 1. With the same two cards the
    // other way round there is nothing after card 39, and the computer passes although a usable
    // card lies before it.
    struct {
        int16_t top_card;
        bool listed; // in the counter list
        std::vector<hand_card> hand;
        int32_t played;
        const char* what;
    } cases[] = {
        {PLAIN, true, {{PLAIN, 3}, {PLAIN_2, 4}, {PLAIN, 1}}, 1, "the first group-4 card"},
        {PLAIN, true, {{PLAIN, 3}, {LOW_KEY, 4}, {PLAIN, 1}}, 2, "a card of any group after it"},
        {PLAIN, true, {{PLAIN, 1}, {LOW_KEY, 4}}, -1, "never a card before the first group-4 card"},
        {PLAIN, true, {{PLAIN, 1}, {PLAIN, 3}}, -1, "no group-4 card, and a top card of neither type"},
        {PLAIN, false, {{PLAIN, 4}}, -1, "a top card outside the list"},
        {AIMS_AT_RECORD, true, {{PLAIN, 1}, {STRENGTH_60, 3, 1}}, 1, "no group-4 card: the type 3 / type 9 rule"},
        {AIMS_AT_RECORD, false, {{STRENGTH_60, 3, 1}}, 0, "the type 3 / type 9 rule"},
        {AIMS_AT_RECORD, false, {{STRENGTH_60, 3, 0}}, -1, "a counter card needs its plan flag"},
        {AIMS_AT_RECORD, false, {{STRENGTH_60, 5, 1}}, -1, "a counter card needs group 3 or 4"},
        {AIMS_AT_RECORD, false, {{COUNTER_50, 3, 1}}, -1, "a top card of type 3 is not answered by one of type 3"},
    };
    state->current_command = 7;
    // The top card aims at serial 51, whose second value of 20 is well within the strength 60 of
    // card 18. The cases that expect a pass under the type rule therefore fail on the flag, the
    // group or the type, not on strength.
    records(0, {{PLAIN, 10, 20, 51}});
    records(1, {{PLAIN, 10, 20, 52}});
    for (const auto& c : cases) {
        hand(c.hand);
        top(c.top_card, 0, 51);
        state->counter_list[0] = c.listed ? (uint8_t)c.top_card : 255;
        // Keeps the list at one entry at most, whatever the previous case left in it.
        state->counter_list[1] = 255;
        memset(state->work.marks, 0, sizeof state->work.marks);
        EXPECT_EQ(card_check_hand(state, screen), c.played >= 0 ? 1 : 0) << c.what;
        EXPECT_EQ(marked(), c.played >= 0 ? std::vector<int32_t>{c.played} : std::vector<int32_t>{}) << c.what;
    }
}

TEST_F(CardComputer, ACounterCardIsWeighedByCardIndexNotByItsSlot) {
    // The slot number would give other results. The candidate is in slot 45, and card 45 has
    // neither strength nor counter value, so reading the slot as a card would fail both cases that
    // expect an answer: strength 0 does not reach 60, and 30 less a cut of 0 is not below 30. The
    // top card's slot 3 likewise has no strength as a card index.
    struct {
        int16_t top_card;
        int16_t candidate;
        int32_t record_side; // the side of the record the top card aims at
        int16_t second;      // its second value
        bool answered;
        const char* what;
    } cases[] = {
        {AIMS_AT_RECORD, STRENGTH_60, 0, 60, true, "mode 0: strength 60 covers a second value of 60"},
        {AIMS_AT_RECORD, STRENGTH_60, 0, 61, false, "mode 0: but not 61"},
        {STRENGTH_30, COUNTER_50, 1, 30, true, "mode 1: the top card's strength 30 covers 30"},
        {STRENGTH_30, COUNTER_50, 1, 31, false, "mode 1: but not 31"},
    };
    state->current_command = 7;
    for (const auto& c : cases) {
        // The candidate sits in slot 45 behind five other cards, none of them a counter card.
        std::vector<hand_card> cards(5, {PLAIN, 1});
        // Position 5 of the hand, with group 3 and the plan flag set, both of which a counter card
        // needs here.
        cards.push_back({c.candidate, 3, 1});
        hand(cards);
        // Category-3 records, which both counter cards' play codes allow.
        records(c.record_side, {{COUNTER_50, 10, c.second, 61}});
        // Empties the other side, so that a record left there by an earlier case cannot be found
        // in place of the one aimed at.
        records(c.record_side ^ 1, {});
        top(c.top_card, 0, 61);
        state->stack[1].chosen = 0;
        memset(state->work.marks, 0, sizeof state->work.marks);
        EXPECT_EQ(card_check_hand(state, screen), c.answered ? 1 : 0) << c.what;
        EXPECT_EQ(marked(), c.answered ? std::vector<int32_t>{5} : std::vector<int32_t>{}) << c.what;
        EXPECT_EQ(state->stack[1].chosen, c.answered ? 61 : 0) << c.what << ": the record becomes the target";
    }
}

TEST_F(CardComputer, ACounterCardNarrowsTheFlaggedRecordsByTheTopCardsKind) {
    // Side 0: second values 20 (category 1), 50 and 10 (category 3); side 1: 40 (category 4) and
    // 20 (category 1). First values are 0, so a side's score without a record is the sum of its
    // other second values.
    struct {
        uint8_t kind;
        int32_t mode;
        int16_t top, candidate;
        int32_t answer;
        int32_t chosen;
        const char* what;
    } cases[] = {
        {1, 0, PLAIN, STRENGTH_30, 1, 11, "mode 0, kind 1: of the records up to 30, the one whose loss costs most"},
        {3, 0, PLAIN, AT_MOST_10, 1, 13, "mode 0, kind 3: the one record up to 10"},
        {1, 0, PLAIN, PLAIN, 1, 13, "mode 0, no record up to the strength: the last flagged"},
        {6, 0, PLAIN, STRENGTH_60, 1, 12, "mode 0, kind 6: the costliest loss, of category 3"},
        {6, 0, PLAIN, STRENGTH_30, 0, 0, "mode 0, kind 6: the costliest loss up to 30 is not of category 3"},
        {2, 0, PLAIN, STRENGTH_60, 0, 0, "mode 0, kind 2"},
        {7, 0, PLAIN, STRENGTH_60, 0, 0, "mode 0, kind 7"},
        {3, 1, STRENGTH_30, PLAIN, 0, 0, "mode 1, kind 3: a record of side 1 stays up to 30"},
        {3, 1, AT_MOST_10, PLAIN, 1, 22, "mode 1, kind 3: none up to 10, the last flagged"},
        {7, 1, AT_MOST_10, PLAIN, 1, 21, "mode 1, kind 7: the costliest loss of side 1, above 10, of category 4"},
        {7, 1, STRENGTH_60, PLAIN, 0, 0, "mode 1, kind 7: the costliest loss is up to 60"},
        {1, 1, AT_MOST_10, PLAIN, 0, 0, "mode 1, kind 1"},
        {6, 1, AT_MOST_10, PLAIN, 0, 0, "mode 1, kind 6"},
    };
    records(0, {{PLAIN, 0, 20, 11}, {COUNTER_50, 0, 50, 12}, {COUNTER_50, 0, 10, 13}});
    records(1, {{CATEGORY_4, 0, 40, 21}, {PLAIN, 0, 20, 22}});
    for (const auto& c : cases) {
        top(c.top, c.kind);
        state->stack[1].chosen = 0;
        memset(state->work.choice_flags, 0, sizeof state->work.choice_flags);
        // The flags run over both rows, six places a side: 0 to 2 are side 0's three records, 6
        // and 7 side 1's two. Flags are cleared first, so no place without a record is flagged.
        for (int32_t place : {0, 1, 2, 6, 7}) state->work.choice_flags[place] = 1;
        EXPECT_EQ(card_ai_counter(state, c.top, c.candidate, c.mode), c.answer) << c.what;
        EXPECT_EQ(state->stack[1].chosen, c.chosen) << c.what;
    }
}

TEST_F(CardComputer, ACounterCardAnswersARecordOnlyWhereItsSideHasThePlace) {
    // The top card aims at the record of serial 62, searched on side 0's row, then side 1's; the
    // place found is read on side 0's row in mode 0 and on side 1's in mode 1. Every record has
    // second value 20; the strength is 60 in mode 0 (card 18) and 30 in mode 1 (card 21, cut 50).
    struct {
        // In the first case serial 62 is at place 1 of side 0, and mode 1 reads place 1 of side 1,
        // which is serial 71. With one record on side 1, place 1 is past its count and the answer
        // is 0. The mode 0 cases mirror this: place 2 of side 1 leads to serial 52 when side 0 has
        // three records, and to nothing when it has two.
        int32_t mode;
        uint8_t count_0, count_1;   // records of side 0 and side 1
        int32_t serial_side, place; // where serial 62 is
        int32_t answer;
        int32_t chosen;
        const char* what;
    } cases[] = {
        {1, 3, 2, 0, 1, 1, 71, "mode 1: side 1's record at side 0's place"},
        {1, 3, 1, 0, 1, 0, 0, "mode 1: side 1 has no record at that place"},
        {0, 3, 3, 1, 2, 1, 52, "mode 0: side 0's record at side 1's place"},
        {0, 2, 3, 1, 2, 0, 0, "mode 0: side 0 has no record at that place"},
        {1, 0, 0, 0, 0, 0, 0, "no records at all"},
    };
    for (const auto& c : cases) {
        // Six records a side, serials 50 + place (side 0) and 70 + place (side 1); the count
        // decides which of them are on the table.
        std::vector<record_card> row_0, row_1;
        for (int16_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) {
            row_0.push_back({PLAIN, 0, 20, (int16_t)(50 + k)});
            row_1.push_back({PLAIN, 0, 20, (int16_t)(70 + k)});
        }
        (c.serial_side == 0 ? row_0 : row_1)[c.place].serial = 62;
        records(0, row_0);
        records(1, row_1);
        // The counts must be cut after records(), which sets them to six. The rows beyond the
        // count still hold well-formed records, so code that ignored the count would answer with a
        // serial such as 71 instead of 0.
        state->records[0].count = c.count_0;
        state->records[1].count = c.count_1;
        // Flags all places, so that in these cases the counts decide and not the flags.
        memset(state->work.choice_flags, 1, sizeof state->work.choice_flags);
        int16_t top_card = c.mode == 0 ? PLAIN : STRENGTH_30;
        int16_t candidate = c.mode == 0 ? STRENGTH_60 : COUNTER_50;
        top(top_card, 0, 62);
        state->stack[1].chosen = 0;
        EXPECT_EQ(card_ai_counter(state, top_card, candidate, c.mode), c.answer) << c.what;
        EXPECT_EQ(state->stack[1].chosen, c.chosen) << c.what;
    }
}

TEST_F(CardComputer, InMode1ACounterCardAnswersOnlyWhenItsCutSavesTheRecord) {
    // The top card (card 21, strength 30) aims at side 1's record of serial 62: the counter card
    // answers when the strength reaches the record's second value and the strength less the
    // counter card's cut stays below it.
    struct {
        int16_t candidate; // its cut
        int16_t second;
        int32_t answer;
        const char* what;
    } cases[] = {
        {COUNTER_50, 20, 1, "cut 50: 30 - 50 is below 20"},
        {OWN_FIRST_15, 20, 1, "cut 20: 10 is below 20"},
        {OWN_FIRST_58, 20, 0, "cut 10: 20 is not below 20"},
        {PLAIN, 25, 0, "no cut: 30 is not below 25"},
        {2, 15, 0, "cut 15: 15 is not below 15"},
        {2, 16, 1, "cut 15: 15 is below 16"},
        {COUNTER_50, 31, 0, "the strength does not reach 31"},
    };
    for (const auto& c : cases) {
        // With side 0 empty, serial 62 can be found on side 1's row alone, at place 0, which is
        // also the place mode 1 reads there.
        records(0, {});
        records(1, {{PLAIN, 0, c.second, 62}});
        memset(state->work.choice_flags, 1, sizeof state->work.choice_flags);
        top(STRENGTH_30, 0, 62);
        state->stack[1].chosen = 0;
        EXPECT_EQ(card_ai_counter(state, STRENGTH_30, c.candidate, 1), c.answer) << c.what;
        EXPECT_EQ(state->stack[1].chosen, c.answer ? 62 : 0) << c.what;
    }
}

TEST_F(CardComputer, StrengthsAndCounterValuesAreByCardIndex) {
    // Besides the cards that have a value, the list takes in neighbours such as 17, 19, 45 and 57
    // and the indices 0, -1 and 255, which must give 0 from both functions. No card listed has
    // both a strength and a counter value.
    struct {
        int32_t card, strength, counter;
    } cases[] = {
        {18, 60, 0}, {20, 15, 0}, {21, 30, 0}, {46, 30, 0}, {56, 10, 0}, {17, 0, 0},  {19, 0, 0},
        {45, 0, 0},  {57, 0, 0},  {2, 0, 15},  {3, 0, 30},  {40, 0, 30}, {12, 0, 50}, {15, 0, 20},
        {58, 0, 10}, {1, 0, 0},   {0, 0, 0},   {-1, 0, 0},  {255, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardgame_800A4440(c.card), c.strength) << "card " << c.card;
        EXPECT_EQ(card_ai_counter_value(c.card), c.counter) << "card " << c.card;
    }
}

TEST_F(CardComputer, APlayCodeIsUsableWhenItFindsSomethingToActOn) {
    // The cases differ in what lies on each side, so a code is shown both finding and missing its
    // object. Code 137 accepts a record of side 0 of category 1, while code 138 wants category 6;
    // code 145 passes over the category 1 record and finds the one of category 4 behind it. The
    // last two members have defaults because few cases need records or a deck on side 0.
    struct {
        int32_t code;
        int8_t depth;
        int16_t top_category_card; // the top card, when the stack holds one
        bool side1_records;
        int32_t usable;
        const char* what;
        std::vector<record_card> side0_records = {};
        int16_t side0_deck = 0;
    } cases[] = {
        {112, 0, 0, false, 1, "code 112"},
        {126, 0, 0, false, 1, "code 126"},
        {131, 0, 0, false, 0, "code 131 on an empty stack"},
        {131, 1, PLAIN, false, 1, "code 131 on a card"},
        {132, 1, PLAIN, false, 0, "code 132 on a card of category 1"},
        {132, 1, CATEGORY_6, false, 1, "code 132 on a card of category 6"},
        {133, 0, 0, false, 0, "code 133 with no record of side 1"},
        {133, 0, 0, true, 1, "code 133 with one"},
        {134, 0, 0, true, 0, "code 134"},
        {141, 0, 0, true, 0, "code 141"},
        {113, 0, 0, false, 1, "code 113 with side 1's hand"},
        {151, 0, 0, true, 0, "code 151"},
        {114, 0, 0, false, 0, "code 114 with the player's deck empty"},
        {114, 0, 0, false, 1, "code 114 with a card in it", {}, 1},
        {135, 0, 0, true, 0, "code 135 with no record of category 6 of side 1"},
        {135, 0, 0, false, 0, "code 135 with one of side 0", {{CATEGORY_6, 1, 1, 2}}},
        {136, 0, 0, true, 0, "code 136 with a record of side 1 alone"},
        {136, 0, 0, false, 1, "code 136 with one of side 0", {{CATEGORY_6, 1, 1, 2}}},
        {137, 0, 0, true, 0, "code 137 with a record of side 1 alone"},
        {137, 0, 0, false, 1, "code 137 with one of side 0", {{PLAIN, 1, 1, 2}}},
        {138, 0, 0, false, 0, "code 138 with a record of side 0 of category 1", {{PLAIN, 1, 1, 2}}},
        {138, 0, 0, false, 1, "code 138 with one of category 6", {{CATEGORY_6, 1, 1, 2}}},
        {145, 0, 0, false, 0, "code 145 with records of category 1 alone", {{PLAIN, 1, 1, 2}}},
        {145, 0, 0, false, 1, "code 145 with one of category 4", {{PLAIN, 1, 1, 2}, {CATEGORY_4, 1, 1, 3}}},
        {146, 0, 0, false, 1, "code 146 with one of category 1", {{PLAIN, 1, 1, 2}}},
    };
    // One card in side 1's hand for all cases, which is what code 113 needs to be usable.
    hand({{PLAIN, 1}});
    for (const auto& c : cases) {
        records(1, c.side1_records ? std::vector<record_card>{{PLAIN, 1, 1, 1}} : std::vector<record_card>{});
        records(0, c.side0_records);
        card_battle_player& player = state->players[0];
        player.deck_position = 0;
        player.deck_remaining = c.side0_deck;
        // The deck's first entry always names slot 5, which always holds a card, so the remaining
        // count is what makes the deck empty or not for code 114.
        player.deck[0] = 5;
        state->slot_map[5] = PLAIN;
        // Resets the depth to 0 for the cases with an empty stack; otherwise the top card of an
        // earlier case would still be there for codes 131 and 132.
        state->choice.depth = c.depth;
        if (c.depth) top(c.top_category_card, 9);
        EXPECT_EQ(card_code_usable(state, screen, c.code), c.usable) << c.what;
    }
}

TEST_F(CardComputer, TheComputersChoiceFunctionsAreTheOverlaysFunctionsAtTheirAddresses) {
    // Pairs each function with its address, in ascending order. A function that is added or
    // renamed needs its entry kept in step here.
    const overlay_function functions[] = {
        {0x800A36E4, fn(card_code_usable)},      {0x800A3934, fn(card_eval_combo)},
        {0x800A3D90, fn(cardgame_800A3D90)},     {0x800A3E9C, fn(cardgame_800A3E9C)},
        {0x800A3F48, fn(cardgame_800A3F48)},     {0x800A4078, fn(cardgame_800A4078)},
        {0x800A41A8, fn(cardgame_800A41A8)},     {0x800A41F8, fn(cardgame_800A41F8)},
        {0x800A4328, fn(cardgame_800A4328)},     {0x800A4440, fn(cardgame_800A4440)},
        {0x800A4494, fn(card_ai_counter_value)}, {0x800A44F0, fn(card_ai_target)},
        {0x800A45F8, fn(card_ai_counter)},       {0x800A4924, fn(cardgame_800A4924)},
        {0x800A4978, fn(card_check_hand)},
    };
    expect_overlay_functions("CARDGAME", functions);
    // The match record must hold this very function, so that code which scores through the pointer
    // gets the same result as a direct call.
    EXPECT_EQ(state->funcs.eval_combo, &card_eval_combo);
}

}} // namespace
