// The computer's picks inside the rules, run through the rules interpreter with side 1 acting:
// the cards it puts on the table in the set phase, the card it takes from a hand, a discard list
// or a deck, and the record it gives up, on card data the tests serve.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"

namespace { namespace QLM_UNIT {

// Card numbers: numbered cards of category c and cost k are number 10 c + k - 10 (c 1 to 2, k 1
// to 5) and 21 (category 6, cost 1); cards with the computer's key 10 k are 30 + k (k 1 to 50);
// numbered cards 101 with a series value and 102 without.
card_data_bytes numbered(uint8_t category, uint8_t cost) { return {category, 5, 5, 16, 0, cost}; }
// The key is stored low byte first in the ninth and tenth bytes: 500 becomes 244 and 1, since 244
// + 256 = 500. The fourth byte is 4 where numbered() has 16, and the set phase case "a card that
// is not numbered" rests on that: its cost is 0 and both counters hold 9, so cost cannot be what
// keeps it off the table.
card_data_bytes keyed(uint16_t key) { return {1, 0, 0, 4, 0, 0, 0, 0, (uint8_t)key, (uint8_t)(key >> 8)}; }

// Served card numbers count from 1 while the state holds indices one lower, hence the last - 1.
// Category 2 with cost 3 is number 20 + 3 - 10 = 13, index 12. Stay within the served costs:
// category 1 with cost 6 would name number 6, which SetUp does not serve.
int16_t numbered_card(int32_t category, int32_t cost) { return (int16_t)(10 * category + cost - 10 - 1); }
// Key 120 gives number 42, index 41. The division drops the remainder, so 125 would silently name
// the card of key 120; pass multiples of 10 from 10 to 500.
int16_t keyed_card(int32_t key) { return (int16_t)(30 + key / 10 - 1); }

// Three kinds of number meet in these tests. A hand, deck or discard list holds card slots,
// slot_map turns a slot into a card index, and the index selects the served data. The picks report
// a position or place, not a slot or a card, so an expected value must be read against the list of
// its case.
class CardPicks : public CardMatchTest {
protected:
    // The served numbers, 1 to 5, 11 to 15, 21, 31 to 80, 101 and 102, do not overlap, so each
    // helper index means one card. Keep new cards out of these ranges.
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (uint8_t category = 1; category <= 2; category++)
            for (uint8_t cost = 1; cost <= 5; cost++) cards.push_back({10 * category + cost - 10, numbered(category, cost)});
        cards.push_back({21, numbered(6, 1)});
        for (uint16_t key = 10; key <= 500; key += 10) cards.push_back({30 + key / 10, keyed(key)});
        cards.push_back({101, {1, 0, 0, 16, 0, 0, 0, 0, 0, 0, 7, 0}}); // a series value
        cards.push_back({102, {1, 0, 0, 16}});
        card_data_serve(cards);
    }

    // Runs action code to its end with a stack of one card of the acting side; → the frames.
    int32_t run(int32_t code, uint8_t acting = 1) {
        // One stack entry is enough to say who acts. With the default side 1, "own" in the cases
        // below means players[1] and "other" means players[0].
        state->choice.depth = 1;
        state->stack[0].side = acting;
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
        int32_t frames = 0;
        // The action is stepped until it leaves the action status by itself. The limit turns an
        // action that never ends into a return of 100, which fails the callers' check for 1 frame
        // instead of hanging the run.
        while (state->action_status == CARD_STATUS_ACTION && frames < 100) {
            card_run_action(state, screen);
            frames++;
        }
        return frames;
    }
    // Gives a list the card indices, in card slots from first on.
    void fill(int16_t* list, int16_t first, const std::vector<int16_t>& cards) {
        for (size_t i = 0; i < cards.size(); i++) {
            // The list gets consecutive slots and the slot map gets the cards: with first 60, the
            // third card sits in slot 62. Lists in use together need separate slot ranges, or the
            // later fill changes the cards of the earlier one. Entries past the given cards keep
            // their old values, so the caller must set the matching count.
            list[i] = (int16_t)(first + i);
            state->slot_map[first + i] = cards[i];
        }
    }
    void hand(int32_t side, const std::vector<int16_t>& cards) {
        fill(state->players[side].hand, (int16_t)(side * CARD_SIDE1_FIRST_SLOT), cards);
        state->players[side].hand_count = (int16_t)cards.size();
    }
    void flags(const std::vector<int32_t>& positions) {
        // Old flags are cleared first, so each case sees only its own. A flag is counted from the
        // start of the list being shown, which for a deck is the current deck position and not the
        // deck's first card.
        memset(state->work.choice_flags, 0, sizeof state->work.choice_flags);
        for (int32_t p : positions) state->work.choice_flags[p] = 1;
    }
    std::vector<int32_t> marked() const { return card_marked(state, CARD_LIST_POSITIONS); }
};

// Category 1 is paid from counter 0 and category 2 from counter 1, in hand order, each payment
// lowering what later cards can use. In the second case counter 1 holds 5: the first card leaves 5
// - 3 = 2, the second would need 3 and is passed over, and the third costs 2 and leaves 0, giving
// marks 0 and 2.
TEST_F(CardPicks, TheComputerPutsUpToSixAffordableCardsOnTheTablePayingEachInTurn) {
    struct card {
        int16_t index;
        uint8_t group;
    };
    struct {
        std::vector<card> hand;
        uint8_t counter_0, counter_1;
        std::vector<int32_t> marked;
        uint8_t left_0, left_1;
        const char* what;
    } cases[] = {
        {std::vector<card>(7, {numbered_card(1, 1), 1}), 10, 0, {0, 1, 2, 3, 4, 5}, 4, 0,
         "seven usable cards: the first six in hand order"},
        {{{numbered_card(2, 3), 1}, {numbered_card(2, 3), 1}, {numbered_card(2, 2), 1}}, 0, 5, {0, 2}, 0, 0,
         "a card the paid costs made unaffordable is skipped, a later cheaper one marked"},
        {{{numbered_card(1, 1), 5}, {numbered_card(1, 2), 2}}, 9, 0, {1}, 7, 0, "a card of group 5 is never marked"},
        {{{numbered_card(1, 5), 1}, {numbered_card(2, 1), 1}}, 4, 1, {1}, 4, 0, "a card whose counter is short"},
        {{{20, 1}, {numbered_card(1, 1), 1}}, 1, 0, {0, 1}, 0, 0, "a card of category 6 costs no counter"},
        {{{keyed_card(10), 1}}, 9, 9, {}, 9, 9, "a card that is not numbered"},
    };
    state->current_command = 6;
    state->players[1].side = 1;
    for (const auto& c : cases) {
        std::vector<int16_t> cards;
        for (const card& k : c.hand) cards.push_back(k.index);
        hand(1, cards);
        // Plan entries go by hand position, so entry i judges the card at position i. Entries
        // beyond a shorter hand still hold the groups of an earlier case.
        for (size_t i = 0; i < c.hand.size(); i++) state->plan[i] = {c.hand[i].group, 0, 0};
        state->players[1].counters[0] = c.counter_0;
        state->players[1].counters[1] = c.counter_1;
        // Marks and count start out wrong on purpose. The last case expects no mark and a count of
        // 0, which holds only if the action clears what an earlier selection left.
        memset(state->work.marks, 1, sizeof state->work.marks);
        state->work.selection_count = 9;
        EXPECT_EQ(run(157), 1) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.what;
        std::vector<int32_t> m;
        for (size_t i = 0; i < c.hand.size(); i++)
            if (state->work.marks[i]) m.push_back((int32_t)i);
        EXPECT_EQ(m, c.marked) << c.what;
        EXPECT_EQ(state->work.selection_count, c.marked.size()) << c.what;
        EXPECT_EQ(state->players[1].counters[0], c.left_0) << c.what;
        EXPECT_EQ(state->players[1].counters[1], c.left_1) << c.what;
        // The panel is compared only when the counter was paid from. Nothing here resets the panel
        // between cases: the first case leaves it showing 4, while the second starts and ends with
        // counter 0 at 0 without a payment that would call for an update.
        if (c.left_0 != c.counter_0) {
            EXPECT_EQ(screen->panels[1].values[0], c.left_0) << c.what;
        }
        if (c.left_1 != c.counter_1) {
            EXPECT_EQ(screen->panels[1].values[1], c.left_1) << c.what;
        }
    }
}

// Ties are settled differently by code. For 169 the keys 50, 20, 20, 90, 90 give position 1, the
// first 20; for 170 the keys 50, 20, 90, 20, 90 give position 4, the last 90. Flags limit the
// candidates: with only positions 0 and 3 flagged, 50 wins although an unflagged 20 is lower.
TEST_F(CardPicks, TheComputerTakesTheFlaggedCardOfTheLowestOrHighestKey) {
    struct {
        int32_t code;
        std::vector<int32_t> keys; // the listed cards' keys
        std::vector<int32_t> flagged;
        int32_t pick;
        const char* what;
    } cases[] = {
        {169, {50, 20, 20, 90, 90}, {0, 1, 2, 3, 4}, 1, "169: the first of equal lowest keys of the other hand"},
        {169, {50, 20, 20, 90}, {0, 3}, 0, "169: only flagged cards"},
        {169, {50, 20}, {}, -1, "169 with no flag"},
        {169, {}, {0}, -1, "169 with an empty hand"},
        {170, {50, 20, 90, 20, 90}, {0, 1, 2, 3, 4}, 4, "170: the last of equal highest keys of the own hand"},
        {170, {50, 90, 20}, {0, 2}, 0, "170: only flagged cards"},
        {171, {50, 20, 20, 90}, {0, 1, 2, 3}, 1, "171: the first of equal lowest keys of the own discard list"},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> cards;
        for (int32_t key : c.keys) cards.push_back(keyed_card(key));
        // All three lists are emptied before the one this code should read is filled. An action
        // that looked at the wrong list would find no card and could not report the expected
        // position.
        hand(0, {});
        hand(1, {});
        state->players[1].discard_count = 0;
        if (c.code == 169) hand(0, cards);
        if (c.code == 170) hand(1, cards);
        if (c.code == 171) {
            fill(state->players[1].discard, 60, cards);
            state->players[1].discard_count = (int16_t)cards.size();
        }
        flags(c.flagged);
        // 77 is no position in any of these lists, so the cases expecting -1 show that the action
        // writes a result even when it finds nothing.
        state->work.selection_result = 77;
        EXPECT_EQ(run(c.code), 1) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE) << c.what;
        EXPECT_EQ(state->work.selection_result, c.pick) << c.what;
    }
}

// Flags count from the deck position but the pick is a position in the whole deck. At position 30
// the flags 6 and 3 mean 36 and 33; only 33 lies before the end 35, so it wins. Flags 8 and 7 mean
// 38 and 37, both past the end, and the search from the back meets 38 first.
TEST_F(CardPicks, FromItsOwnDeckTheComputerTakesAFlaggedAvailableCardElseALaterOneElseItsNextCard) {
    struct {
        int16_t position;
        uint8_t available_end;
        std::vector<int32_t> flagged; // list positions, counted from the deck position
        int32_t pick;
        const char* what;
    } cases[] = {
        {30, 35, {6, 3}, 33, "the first flagged card before the available end"},
        {30, 35, {8, 7}, 38, "past the available end, the last flagged from the deck's end"},
        {30, 35, {}, 30, "no flag: the deck position itself"},
        {40, 40, {}, 39, "an empty deck: position 39"},
    };
    card_battle_player& p = state->players[1];
    for (int16_t i = 0; i < CARD_DECK_CARDS; i++) {
        p.deck[i] = (int16_t)(CARD_SIDE1_FIRST_SLOT + i);
        // Every deck place gets the same card, so keys cannot influence the pick and only
        // positions, flags and the available end decide.
        state->slot_map[CARD_SIDE1_FIRST_SLOT + i] = keyed_card(10);
    }
    for (const auto& c : cases) {
        p.deck_position = c.position;
        p.deck_remaining = (int16_t)(CARD_DECK_CARDS - c.position);
        state->available_end = c.available_end;
        flags(c.flagged);
        memset(state->work.marks, 0, sizeof state->work.marks);
        EXPECT_EQ(run(172), 1) << c.what;
        EXPECT_EQ(state->work.selection_result, c.pick) << c.what;
        // The mark is set at the absolute deck position, unlike the flags: flag 3 at deck position
        // 30 yields mark 33. With no flag at all, the fallback position is marked too.
        EXPECT_EQ(marked(), std::vector<int32_t>{c.pick}) << c.what;
    }
}

// With deck position -3, deck place 39 would correspond to flag 42, beyond the last flag 39. The
// search has to stop at the end of the flags: reading on would find a mark at flag 40 and return
// 40 - 3 = 37 where -3 is expected. Flag 39 itself still counts and gives 36.
TEST_F(CardPicks, ADeckPositionBeforeTheDeckReadsNoFlagBeyondTheList) {
    struct {
        int16_t position;
        std::vector<int32_t> flagged; // list positions, counted from the deck position
        int32_t pick;
        const char* what;
    } cases[] = {
        {-3, {}, -3, "no flag in the list: the deck position, however many marks follow the flags"},
        {-3, {39}, 36, "the last list position"},
        {0, {}, 0, "the deck's start: no flag"},
    };
    card_battle_player& p = state->players[1];
    for (const auto& c : cases) {
        p.deck_position = c.position;
        // The available end is put at the deck's end so that the forward search has the longest
        // possible way to go, past the last flag if nothing stops it.
        state->available_end = CARD_DECK_CARDS;
        flags(c.flagged);
        // Marks left by an earlier list, stored right after the 40 choice flags.
        memset(state->work.marks, 1, sizeof state->work.marks);
        EXPECT_EQ(card_ai_pick_own_deck(state, screen, 0, 0), 1) << c.what;
        EXPECT_EQ(state->work.selection_result, c.pick) << c.what;
    }
}

// The first case flags positions 35 and 36, yet the pick is 37, the first of the two keys of 120.
// A key of 400 is not low enough: in the last case nothing is under the limit, so the result falls
// back to deck position 35.
TEST_F(CardPicks, FromThePlayersDeckTheComputerTakesTheLowestKeyBelow400WhateverTheFlags) {
    struct {
        int32_t keys[5]; // side 0's deck from position 35, in ascending card order as its list sorts it
        std::vector<int32_t> flagged;
        int32_t pick;
        const char* what;
    } cases[] = {
        {{500, 300, 120, 120, 450}, {0, 1}, 37, "the first of the lowest keys, flags ignored"},
        {{400, 390, 410, 420, 430}, {0}, 36, "a key of 390 is taken"},
        {{400, 500, 450, 400, 999}, {0}, 35, "no key below 400: the deck position"},
    };
    card_battle_player& p = state->players[0];
    p.deck_position = 35;
    p.deck_remaining = 5;
    // Case k's cards are numbers 201 + 5k to 205 + 5k, at deck positions 35 to 39.
    std::vector<std::pair<int32_t, card_data_bytes>> cards;
    // These cards are added because the cases use keys such as 999 that SetUp does not serve.
    // Numbers rise with the deck position, so sorting the list by card leaves the keys in the
    // order written in the case.
    for (const auto& c : cases)
        for (int32_t key : c.keys) cards.push_back({201 + (int32_t)cards.size(), keyed((uint16_t)key)});
    card_data_serve(cards);
    // Index 200 is card number 201. Each case moves on by five, so the second uses indices 205 to
    // 209, in step with the order in which the cards were numbered above.
    int16_t first = 200;
    for (const auto& c : cases) {
        std::vector<int16_t> indices;
        for (int16_t i = 0; i < 5; i++) indices.push_back((int16_t)(first + i));
        first = (int16_t)(first + 5);
        fill(p.deck + 35, 35, indices);
        flags(c.flagged);
        memset(state->work.marks, 0, sizeof state->work.marks);
        EXPECT_EQ(run(173), 1) << c.what;
        EXPECT_EQ(state->work.selection_result, c.pick) << c.what;
        // Unlike the pick from its own deck, this one leaves no mark; the position is reported
        // only through selection_result.
        EXPECT_EQ(marked(), std::vector<int32_t>{}) << c.what;
    }
}

// Side 1's records start at place 6, so the expected place is 6 plus the record's position: the
// value 5 at position 1 gives 7. In the last case, giving up a series card of 1 would also break
// the run of four and lose its bonus, so the plain card at position 4 goes instead, and the equal
// one at position 5 loses the tie.
TEST_F(CardPicks, TheComputerGivesUpTheRecordWhoseLossLeavesItsTableStrongest) {
    // Card numbers 101 (index 100) with a series value and 102 (index 101) without.
    enum : int16_t { SERIES = 100, PLAIN = 101 };
    struct {
        std::vector<std::pair<int16_t, int16_t>> records; // (card index, each of its two values)
        int32_t place;
        const char* what;
    } cases[] = {
        {{{PLAIN, 9}, {PLAIN, 5}, {PLAIN, 7}, {PLAIN, 8}, {PLAIN, 6}, {PLAIN, 9}}, 7, "the smallest loss"},
        {{{SERIES, 5}, {SERIES, 8}, {SERIES, 3}, {SERIES, 6}, {SERIES, 9}, {SERIES, 3}}, 8,
         "a series of six: the first of equal losses"},
        {{{SERIES, 1}, {SERIES, 1}, {SERIES, 1}, {SERIES, 1}, {PLAIN, 5}, {PLAIN, 5}}, 10,
         "a plain card rather than a smaller card of a run of four, whose loss costs the bonus"},
    };
    for (const auto& c : cases) {
        card_side_records& rs = state->records[1];
        rs.count = (uint8_t)c.records.size();
        for (size_t k = 0; k < c.records.size(); k++) {
            int16_t slot = (int16_t)(70 + k);
            state->slot_map[slot] = c.records[k].first;
            rs.records[k] = {slot, 0, 0, c.records[k].second, c.records[k].second, 1, (int16_t)k};
        }
        memset(state->work.marks, 0, sizeof state->work.marks);
        // Every record place is marked beforehand, and the check afterwards allows just the chosen
        // one. The pick must therefore remove the other marks and not merely add its own.
        memset(state->work.marks, 1, CARD_RECORD_PLACES);
        EXPECT_EQ(run(174), 1) << c.what;
        EXPECT_EQ(state->work.selection_result, c.place) << c.what;
        EXPECT_EQ(marked(), std::vector<int32_t>{c.place}) << c.what;
    }
}

TEST_F(CardPicks, ThePicksAreTheOverlaysFunctionsAtTheirAddresses) {
    // The cases above reach the picks mostly through action codes; this table ties the functions
    // themselves to their console addresses. A new pick function needs a row here or in the
    // overlay test's table to have its address checked.
    const overlay_function functions[] = {
        {0x8008C5F0, fn(card_ai_select_plays)},
        {0x8008C6E0, fn(card_ai_pick_by_value)},
        {0x8008C8D8, fn(card_ai_pick_own_deck)},
        {0x8008C988, fn(card_ai_pick_opponent_deck)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
