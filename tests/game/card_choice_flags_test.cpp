// The choice flags by category: which cards of a hand, deck or discard list and which play
// records a marking rule flags, on cards whose category and type the tests serve.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8008EC44.h"

namespace { namespace QLM_UNIT {

// Card numbers 1 to 6 are plain cards of categories 1 to 6, 7 to 12 numbered cards of
// categories 1 to 6 (card index = number - 1).
int16_t plain(int32_t category) { return (int16_t)(category - 1); }
// Category 6 gives index 11, which is card number 12; SetUp serves the data under numbers, while
// slot_map and the tests hold indices.
int16_t numbered(int32_t category) { return (int16_t)(category + 5); }

// The helpers write the match state directly, so a test chooses exactly which cards lie in which
// zone. Each zone needs its own range of slots, because slot_map holds one card per slot and a
// later call on the same slot replaces the earlier card.
class CardChoiceFlags : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (uint8_t c = 1; c <= 6; c++) {
            cards.push_back({c, {c, 3, 3, 0, 0, 2}});
            // The fourth byte, 16 here and 0 above, is the only one that sets a numbered card
            // apart from the plain card of its category.
            cards.push_back({c + 6, {c, 3, 3, 16, 0, 2}});
        }
        // Cards 13 and 14 have indices 12 and 13. Their categories, 0 and 7, lie just below and
        // just above the valid range, and one is plain and the other numbered.
        cards.push_back({13, {0, 3, 3, 0, 0, 2}}); // no category
        cards.push_back({14, {7, 3, 3, 16, 0, 2}}); // a category past the six
        card_data_serve(cards);
    }

    // Puts cards into slots from first on and returns the slots.
    std::vector<int16_t> slots_of(int16_t first, const std::vector<int16_t>& cards) {
        std::vector<int16_t> slots;
        for (int16_t card : cards) {
            // The slot is worked out before push_back, so the first card lands in first itself,
            // the next in first + 1, and so on. Nothing checks the range; the caller must leave
            // enough free slots.
            int16_t slot = (int16_t)(first + slots.size());
            state->slot_map[slot] = card;
            slots.push_back(slot);
        }
        return slots;
    }
    // Replaces the side's whole hand, starting at the side's first slot. A hand of more than
    // twenty cards would run into the slots that records() uses for the same side.
    void hand(int32_t side, const std::vector<int16_t>& cards) {
        card_battle_player& p = state->players[side];
        std::vector<int16_t> slots = slots_of((int16_t)(side * CARD_SIDE1_FIRST_SLOT), cards);
        p.hand_count = (int16_t)slots.size();
        for (size_t i = 0; i < slots.size(); i++) p.hand[i] = slots[i];
    }
    void records(int32_t side, const std::vector<int16_t>& cards) {
        // Starting 20 slots into the side's range keeps the records clear of the twelve-card hand,
        // which takes offsets 0 to 11.
        std::vector<int16_t> slots = slots_of((int16_t)(side * CARD_SIDE1_FIRST_SLOT + 20), cards);
        card_side_records& rs = state->records[side];
        rs.count = (uint8_t)slots.size();
        for (size_t k = 0; k < slots.size(); k++) rs.records[k] = {slots[k], 0, 0, 0, 0, (int16_t)side, 0};
    }
    // Only the exact value 1 counts as a flag, so filler values such as 9 are left out. A test
    // that fills with 1 has to pass n, or the untouched positions behind the list would be
    // reported too.
    std::vector<int32_t> flagged(int32_t n = CARD_LIST_POSITIONS) const {
        std::vector<int32_t> places;
        for (int32_t i = 0; i < n; i++)
            if (state->work.choice_flags[i] == 1) places.push_back(i);
        return places;
    }
    // The filler decides what a test can see: 1 exposes an old flag that was not cleared, 9 tells
    // an untouched position from one cleared to 0, and 0 lets flagged() look at the whole list.
    void fill_flags(uint8_t value) { memset(state->work.choice_flags, value, sizeof state->work.choice_flags); }
};

// Plain cards of categories 1 to 6 at positions 0 to 5, numbered ones at 6 to 11: a hand of
// twelve, longer than the ten a hand keeps between rules.
const std::vector<int16_t> twelve = {plain(1),    plain(2),    plain(3),    plain(4),    plain(5),    plain(6),
                                     numbered(1), numbered(2), numbered(3), numbered(4), numbered(5), numbered(6)};

TEST_F(CardChoiceFlags, AListMaskFlagsByTypeAndCategory) {
    // Bit 0 of the mask admits numbered cards, bit 1 plain ones, and bit c + 1 category c. A card
    // needs both its type bit and its category bit: 0x81 sets bits 0 and 7, so only the numbered
    // card of category 6 at position 11 passes.
    struct {
        int32_t mask;
        std::vector<int32_t> want;
        const char* what;
    } cases[] = {
        {0xFE, {0, 1, 2, 3, 4, 5}, "not numbered"},
        {0xFD, {6, 7, 8, 9, 10, 11}, "numbered"},
        {0xFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "both"},
        {0x81, {11}, "numbered of category 6"},
        {0xBF, {0, 1, 2, 3, 5, 6, 7, 8, 9, 11}, "all but category 5"},
        {0x0A, {1}, "plain of category 2"},
        {0xFC, {}, "neither type bit"},
        {0x03, {}, "no category bit"},
    };
    hand(0, twelve);
    for (const auto& c : cases) {
        fill_flags(1);
        // The zone goes in the bits above the low byte, and the shift binds tighter than the or,
        // so no parentheses are needed.
        int32_t any = card_mark_list_by_category(state, screen, 0, CARD_ZONE_HAND << 8 | c.mask);
        EXPECT_EQ(flagged(12), c.want) << c.what;
        EXPECT_EQ(any, c.want.empty() ? 0 : 1) << c.what;
    }
}

TEST_F(CardChoiceFlags, ACardOutsideTheSixCategoriesIsNeverFlagged) {
    // With bit c + 1 standing for category c, category 0 would fall on bit 1, the plain type bit,
    // which 0xFF sets. The range of the category therefore has to be checked apart from the mask.
    hand(0, {12, 13, plain(1)});
    fill_flags(1);
    EXPECT_EQ(card_mark_list_by_category(state, screen, 0, CARD_ZONE_HAND << 8 | 0xFF), 1);
    EXPECT_EQ(flagged(3), std::vector<int32_t>({2}));
    records(1, {12, 13});
    // In the field mask 0x1FC, category 7 would fall on bit 8, which selects the own row and is
    // set here, so a missing upper limit would flag card index 13.
    EXPECT_EQ(card_mark_field_by_category(state, screen, 1, 0x1FC), 0);
}

TEST_F(CardChoiceFlags, EachZoneIsListedFromItsFirstPosition) {
    card_battle_player& p = state->players[1];
    // The deck's list begins at its deck position.
    std::vector<int16_t> deck = slots_of(CARD_SIDE1_FIRST_SLOT + 4, {plain(3), numbered(3), plain(6), numbered(6)});
    p.deck_position = 36;
    p.deck_remaining = 4;
    for (int32_t i = 0; i < 4; i++) p.deck[36 + i] = deck[i];
    // A numbered card just before the deck position gives away a list that starts one too early:
    // it would read numbered, plain, numbered, plain, and mask 0xFD would flag 0 and 2 instead of
    // 1 and 3.
    p.deck[35] = deck[1];
    std::vector<int16_t> discard = slots_of(CARD_SIDE1_FIRST_SLOT + 10, {numbered(5), plain(5), numbered(2)});
    p.discard_count = 3;
    for (int32_t i = 0; i < 3; i++) p.discard[i] = discard[i];
    hand(1, {numbered(4), plain(4)});
    struct {
        int32_t zone, mask;
        std::vector<int32_t> want;
        const char* what;
    } cases[] = {
        {CARD_ZONE_DECK, 0xFD, {1, 3}, "the deck's numbered cards"},
        {CARD_ZONE_DECK, 0xFE, {0, 2}, "the deck's plain cards"},
        {CARD_ZONE_DISCARD, 0xFD, {0, 2}, "the discard list's numbered cards"},
        {CARD_ZONE_DISCARD, 0xFF, {0, 1, 2}, "the whole discard list"},
        {CARD_ZONE_HAND, 0xFE, {1}, "the hand's plain card"},
    };
    for (const auto& c : cases) {
        fill_flags(0);
        card_mark_list_by_category(state, screen, 1, c.zone << 8 | c.mask);
        EXPECT_EQ(flagged(), c.want) << c.what;
    }
}

// A list with cards has each of its positions rewritten to 0 or 1 and the rest left alone. An
// empty list returns 0 before any clearing, so flags from an earlier rule stay in place.
TEST_F(CardChoiceFlags, OnlyTheListsPositionsAreClearedAndAnEmptyListChangesNothing) {
    hand(0, {plain(1), numbered(1), plain(2)});
    fill_flags(9);
    EXPECT_EQ(card_mark_list_by_category(state, screen, 0, CARD_ZONE_HAND << 8 | 0xFD), 1);
    EXPECT_EQ(state->work.choice_flags[0], 0) << "an earlier flag does not survive";
    EXPECT_EQ(state->work.choice_flags[1], 1);
    EXPECT_EQ(state->work.choice_flags[2], 0);
    for (int32_t i = 3; i < CARD_LIST_POSITIONS; i++) EXPECT_EQ(state->work.choice_flags[i], 9) << i;

    struct {
        int32_t zone;
        const char* what;
    } empties[] = {{CARD_ZONE_HAND, "an empty hand"}, {CARD_ZONE_DECK, "an empty deck"},
                   {CARD_ZONE_DISCARD, "an empty discard list"}, {1, "zone 1"}, {5, "zone 5"}};
    card_battle_player& p = state->players[1];
    p.hand_count = 0;
    // Position 40 with nothing remaining is a deck drawn to its end.
    p.deck_position = 40;
    p.deck_remaining = 0;
    p.discard_count = 0;
    for (const auto& e : empties) {
        fill_flags(9);
        EXPECT_EQ(card_mark_list_by_category(state, screen, 1, e.zone << 8 | 0xFF), 0) << e.what;
        for (int32_t i = 0; i < CARD_LIST_POSITIONS; i++) ASSERT_EQ(state->work.choice_flags[i], 9) << e.what << " " << i;
    }
    // Zones 1 and 5 stay empty with cards in every zone.
    hand(1, {plain(1)});
    for (int32_t zone : {1, 5}) {
        fill_flags(9);
        EXPECT_EQ(card_mark_list_by_category(state, screen, 1, zone << 8 | 0xFF), 0) << zone;
        EXPECT_EQ(state->work.choice_flags[0], 9) << zone;
    }
}

TEST_F(CardChoiceFlags, AHandOfFortyIsFlaggedWhole) {
    std::vector<int16_t> forty(CARD_HAND_SLOTS, plain(2));
    // The single numbered card sits at the last position, so a loop that stops early, for instance
    // after ten cards, would flag nothing.
    forty[39] = numbered(2);
    hand(0, forty);
    fill_flags(0);
    EXPECT_EQ(card_mark_list_by_category(state, screen, 0, CARD_ZONE_HAND << 8 | 0xFD), 1);
    EXPECT_EQ(flagged(), std::vector<int32_t>({39}));
}

TEST_F(CardChoiceFlags, ARecordMaskFlagsRowsByTheSideAndCategories) {
    records(0, {plain(1), numbered(6)});
    records(1, {plain(5), numbered(6), plain(2)});
    struct {
        // Bit 8 selects the row of the given side and bit 9 the opposite row; bits 2 to 7 are the
        // categories as in the list mask. Bits 0 and 1 are clear in these masks and yet plain and
        // numbered cards are both flagged, so the type plays no part here.
        int32_t side, mask;
        // A place is side * 6 + record: 0x380 asks for category 6 in both rows and finds record 1
        // of each side, places 1 and 7.
        std::vector<int32_t> want;
        // Bit 0 stands for side 0's row and bit 1 for side 1's, whichever side asks; own and other
        // are resolved first. So side 1 with 0x2FC gives 1.
        uint8_t chooser;
        const char* what;
    } cases[] = {
        {0, 0x1FC, {0, 1}, 1, "side 0's own row"},
        {1, 0x1FC, {6, 7, 8}, 2, "side 1's own row"},
        {0, 0x2FC, {6, 7, 8}, 2, "side 0's other row"},
        {1, 0x2FC, {0, 1}, 1, "side 1's other row"},
        {0, 0x3FC, {0, 1, 6, 7, 8}, 3, "both rows"},
        {1, 0x380, {1, 7}, 3, "both rows, category 6"},
        {0, 0x2BC, {7, 8}, 2, "the other row but category 5"},
        {1, 0x1BC, {7, 8}, 2, "the own row but category 5"},
        {1, 0x140, {6}, 2, "the own row, category 5"},
        {0, 0x0FC, {}, 0, "no row"},
    };
    for (const auto& c : cases) {
        fill_flags(9);
        // Starting from 0xFF shows that the value is replaced and not merged with the old one;
        // with no row selected it must become 0.
        state->work.chooser = 0xFF;
        int32_t any = card_mark_field_by_category(state, screen, c.side, c.mask);
        EXPECT_EQ(flagged(), c.want) << c.what;
        // Fifteen places are cleared, three more than the two rows of six, and this happens even
        // when no row is selected.
        for (int32_t i = 0; i < 15; i++) EXPECT_LE(state->work.choice_flags[i], 1) << c.what << " place " << i << " is cleared";
        for (int32_t i = 15; i < CARD_LIST_POSITIONS; i++) EXPECT_EQ(state->work.choice_flags[i], 9) << c.what << " " << i;
        EXPECT_EQ(state->work.chooser, c.chooser) << c.what;
        EXPECT_EQ(any, c.want.empty() ? 0 : 1) << c.what;
    }
}

// The chooser bit follows the mask and not the records found, so it can be set while the return
// value is 0.
TEST_F(CardChoiceFlags, ARowWithoutRecordsStillSetsItsChooserBit) {
    records(0, {});
    records(1, {plain(3)});
    struct {
        int32_t side, mask;
        std::vector<int32_t> want;
        uint8_t chooser;
        int32_t any;
    } cases[] = {{0, 0x1FC, {}, 1, 0}, {1, 0x2FC, {}, 1, 0}, {0, 0x3FC, {6}, 3, 1}};
    for (const auto& c : cases) {
        fill_flags(1);
        EXPECT_EQ(card_mark_field_by_category(state, screen, c.side, c.mask), c.any) << c.mask;
        EXPECT_EQ(flagged(15), c.want) << c.mask;
        EXPECT_EQ(state->work.chooser, c.chooser) << c.mask;
    }
}

TEST_F(CardChoiceFlags, TheRulesMarkTheSidesTheirCodesName) {
    hand(0, twelve);
    hand(1, {numbered(6), plain(6), numbered(5), plain(5)});
    card_battle_player& p = state->players[0];
    p.deck_position = 38;
    p.deck_remaining = 2;
    // Slots 30 to 32 stay clear of side 0's hand in slots 0 to 11 and its record in slot 20.
    std::vector<int16_t> deck = slots_of(30, {numbered(1), plain(1)});
    p.deck[38] = deck[0];
    p.deck[39] = deck[1];
    p.discard_count = 1;
    p.discard[0] = slots_of(32, {plain(4)})[0];
    records(0, {plain(2)});
    records(1, {numbered(6), plain(1)});
    struct {
        int32_t code;
        // Codes 52 to 61 work from the acting side, while 133, 135 and 150 work from the pending
        // one. The two 133 rows give the sides different values to prove it: acting 0 with pending
        // 1 flags places 6 and 7.
        uint8_t acting, pending;
        std::vector<int32_t> want;
        int32_t follow; // the next action code, 0 for none
        const char* what;
    } cases[] = {
        {54, 0, 0, {0, 1, 2, 3}, 0, "54: the other side's hand"},
        {55, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, "55: the acting side's hand"},
        {56, 0, 0, {0}, 0, "56: the other hand's numbered cards of category 6"},
        {56, 1, 0, {11}, 0, "56 by side 1"},
        {57, 0, 0, {0, 1}, 0, "57: the other hand but category 5"},
        {52, 0, 0, {0}, 0, "52: the acting deck's numbered cards"},
        {53, 0, 0, {1}, 0, "53: the acting deck's plain cards"},
        {58, 0, 0, {0}, 0, "58: the acting discard list"},
        {60, 0, 0, {6, 7}, 0, "60: the other row"},
        {61, 1, 0, {6, 7}, 0, "61: side 1's own row"},
        {133, 0, 1, {6, 7}, 141, "133 played by side 1: places 6 to 11"},
        {133, 1, 0, {0}, 141, "133 played by side 0: places 0 to 5"},
        {135, 1, 1, {6}, 141, "135: the own row's category 6"},
        {150, 1, 1, {0, 2}, 151, "150: the pending hand's numbered cards"},
    };
    for (const auto& c : cases) {
        // Depth 1 makes stack[1] the entry being prepared, above the acting side's entry in
        // stack[0].
        state->choice.depth = 1;
        state->stack[0].side = c.acting;
        state->stack[1].side = c.pending;
        fill_flags(9);
        // The code and the status must both be set again for each case, since running an action
        // replaces next_action with its follow-up or 0.
        state->next_action = (uint8_t)c.code;
        state->action_status = CARD_STATUS_ACTION;
        card_run_action(state, screen);
        EXPECT_EQ(flagged(), c.want) << c.what;
        EXPECT_EQ(state->next_action, c.follow) << c.what;
    }
}

TEST_F(CardChoiceFlags, TheRoutinesAreTheOverlaysFunctionsAtTheirAddresses) {
    const overlay_function functions[] = {
        {0x8008EC44, fn(card_mark_list_by_category)},
        {0x8008EEC8, fn(card_mark_field_by_category)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
