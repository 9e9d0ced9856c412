// Single cards moved between a side's zones by the card scripts (62 to 64, 66, 67, 73), drawing
// (69 to 72) and the discard list sent back into the deck (68), run through the interpreter on a
// match record with the screen stepped every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Checks where cards end up after an action moves them, and that the counts, deck order and panels
// agree with the move. Cards are named by slot, side 0's from 0 and side 1's from 40, so an
// expected list shows which card went where. A test lays out the zones, puts the chosen place in
// the work record, starts an action by its code and steps frames until the action status changes.
// Drawing takes two actions in order: 69, 70 or 71 marks deck cards, then 72 moves the marked
// ones. Side 1's deck also has an order table and two ends that must shift with its cards.
enum : int32_t { PANEL_UNSET = 77 };
// Card numbers served with their categories.
enum : int16_t { CATEGORY_1 = 1, CATEGORY_6 = 2, CATEGORY_0 = 3, CATEGORY_3 = 4 };

// Shared set-up and helpers. Tests with a case table call SetUp and TearDown again for each case,
// on top of the calls gtest makes, so SetUp can run twice in a row and must rebuild everything a
// case relies on.
class CardZones : public CardActionTest {
protected:
    // Leaves side 0 acting and each slot mapped to card number 1, so a test only sets what it
    // cares about.
    void SetUp() override {
        CardActionTest::SetUp();
        // Card numbers and categories differ on purpose: number 2 has category 6 and number 3 has
        // category 0, so code that confused the two would give the wrong counter.
        card_data_serve({{CATEGORY_1, {1}}, {CATEGORY_6, {6}}, {CATEGORY_0, {0}}, {CATEGORY_3, {3}}});
        // The slot map holds the card number less one, so number 1 is stored as 0.
        for (int32_t slot = 0; slot < CARD_MATCH_SLOTS; slot++) state->slot_map[slot] = CATEGORY_1 - 1;
        for (card_panel& p : screen->panels) {
            // 77 is a value no test expects, so a panel figure that matches must have been written
            // by the action and not left from set-up.
            p.values[5] = p.values[6] = PANEL_UNSET;
            p.value7 = PANEL_UNSET;
        }
        acting(0);
    }
    // The card being resolved belongs to the side.
    void acting(uint8_t side) {
        // With depth 1, entry 0 is the only card on the stack, so its side decides what "own" and
        // "other" mean for the action started next.
        state->stack[0].side = side;
        state->choice.depth = 1;
    }
    // A side's deck of the slots given, its undealt part from position on.
    void deck(int32_t side, int16_t position) {
        // Position and remaining count must add up to 40. For example deck(1, 30) puts slot 70 at
        // position 30, slot 79 at position 39, and leaves 10 cards undealt.
        card_battle_player& p = state->players[side];
        for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.deck[i] = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + i);
        p.deck_position = position;
        p.deck_remaining = (int16_t)(CARD_DECK_CARDS - position);
    }
    // Fills a zone and its count together. Places past the new count keep their old contents, and
    // the caller must not pass more slots than the array holds.
    void list(int16_t* cards, int16_t& count, const std::vector<int16_t>& slots) {
        count = 0;
        for (int16_t s : slots) cards[count++] = s;
    }
    // Frames until the action is over, confirm pressed every other frame while the banner is
    // open; → the frame (from 1) in which it finished, or -1.
    int32_t run(int32_t limit = 600) {
        // The result is a frame count from 1, so a test that expects more than 1 rejects both an
        // action that ends at once and one that never ends, which gives -1.
        for (int32_t n = 1; n <= limit; n++) {
            // Confirm is pressed only when nothing was held in the frame before, so each press is
            // a fresh one and a held button is not mistaken for it.
            bool asked = screen->banner.state == CARD_RECORD_OPEN && last_held == 0;
            frame(asked ? PAD_CIRCLE : 0);
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        return -1;
    }
};

// Copies the half-open range from..to, so a zone's count can be passed as the end and an empty
// zone gives an empty list.
std::vector<int16_t> cards_of(const int16_t* cards, int32_t from, int32_t to) { return {cards + from, cards + to}; }

TEST_F(CardZones, DiscardingAHandCardEmptiesAOneCardHand) {
    card_battle_player& p = state->players[0];
    list(p.hand, p.hand_count, {7});
    list(p.discard, p.discard_count, {20, 21});
    // For 63 the selection is an index into the acting side's own hand, here the only card, slot
    // 7.
    state->work.selection_result = 0;
    start(63);
    ASSERT_GT(run(), 1);
    EXPECT_EQ(p.hand_count, 0);
    // The card is added after the older discards, so the list stays in the order the cards were
    // thrown away.
    EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), (std::vector<int16_t>{20, 21, 7}));
    EXPECT_EQ(screen->panels[0].values[6], 0) << "the hand count shown";
    EXPECT_EQ(screen->panels[0].value7, 3) << "the new discard count shown";
}

TEST_F(CardZones, DiscardingFromTheOtherHandClosesTheGap) {
    acting(0);
    card_battle_player& p = state->players[1];
    list(p.hand, p.hand_count, {40, 41, 42, 43});
    // With side 0 acting, 62 reads this as an index into side 1's hand: index 1 is slot 41, and 42
    // and 43 each move down one place.
    state->work.selection_result = 1;
    start(62);
    ASSERT_GT(run(), 1);
    EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{40, 42, 43}));
    EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), (std::vector<int16_t>{41}));
    // The card goes to its owner's discard list, not to that of the side that threw it away.
    EXPECT_EQ(state->players[0].discard_count, 0);
}

// Removing position 33 closes the gap from the front: the cards at 30 to 32 move to 31 to 33 and
// the deck now starts at 31, while 34 to 39 stay put. The order table has to make the same move,
// and both ends rise by one but are held to 39.
TEST_F(CardZones, DiscardingFromSide1sDeckKeepsTheUndealtOrderOnePlaceLater) {
    struct {
        uint8_t available_end, deck_tail, want_end, want_tail;
        const char* what;
    } cases[] = {
        {33, 35, 34, 36, "both grow by one"},
        {39, 39, 39, 39, "neither grows past 39"},
        {38, 39, 39, 39, "the end reaches 39"},
        {40, 40, 39, 39, "ends at 40 after a take come down to 39"},
    };
    for (const auto& c : cases) {
        SetUp();
        deck(1, 30);
        // The positions are written in reverse so that the later check proves they were
        // renumbered, and the availabilities vary by place so that a pair that moved can be told
        // from one that stayed.
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)(39 - i), (uint8_t)(i % 7)};
        state->available_end = c.available_end;
        state->deck_tail = c.deck_tail;
        // For a deck the selection is a position, not a count from the first undealt card: 33
        // holds slot 73.
        state->work.selection_result = 33;
        start(64);
        ASSERT_GT(run(), 1) << c.what;
        const card_battle_player& p = state->players[1];
        EXPECT_EQ(p.deck_position, 31) << c.what;
        EXPECT_EQ(p.deck_remaining, 9) << c.what;
        EXPECT_EQ(cards_of(p.deck, 31, 40), (std::vector<int16_t>{70, 71, 72, 74, 75, 76, 77, 78, 79})) << c.what;
        EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), (std::vector<int16_t>{73})) << c.what;
        for (int32_t i = 31; i < CARD_DECK_CARDS; i++) {
            // Entries up to the gap came from one place earlier. Entry 31 should have the
            // availability of 30, which is 30 % 7 = 2, while entry 34 keeps its own, 34 % 7 = 6.
            int32_t from = i <= 33 ? i - 1 : i;
            EXPECT_EQ(state->deck_order[i].availability, from % 7) << c.what << ": the pair moved with card " << i;
            EXPECT_EQ(state->deck_order[i].position, i) << c.what;
        }
        EXPECT_EQ(state->available_end, c.want_end) << c.what;
        EXPECT_EQ(state->deck_tail, c.want_tail) << c.what;
        // Value 5 is the deck count shown and value7 the discard count: ten undealt cards less
        // one, and one card thrown away.
        EXPECT_EQ(screen->panels[1].values[5], 9) << c.what;
        EXPECT_EQ(screen->panels[1].value7, 1) << c.what;
        TearDown();
    }
}

// The computer's deck as the deck set-up counts it for bout 0: positions 0 to 11 and its last card,
// at 39, available in bout 0, 12 to 23 from bout 1, 24 to 38 from bout 2; so the available end 12
// and the deck tail 40. Each side has been dealt six cards. The player throws the computer's card
// at position 20 away: the deck tail comes down to 39, so when the bout ends the computer's hand
// and the bout-0 cards it did not draw go to the places before position 39 and its last card
// stays there; in bout 1 the computer is dealt six of the bout's cards and then draws the five
// left of them and, from its tail, that last card.
TEST_F(CardZones, ADiscardFromSide1sDeckAtTheFullTailKeepsItsLastCardForTheNextBoutsDraw) {
    deck(0, 6);
    deck(1, 6);
    card_battle_player& p1 = state->players[1];
    list(state->players[0].hand, state->players[0].hand_count, {0, 1, 2, 3, 4, 5});
    list(p1.hand, p1.hand_count, {40, 41, 42, 43, 44, 45});
    // Availability 2 belongs to bout 0, 4 to bout 1 and 6 to bout 2. Position 39 gets 2 as well,
    // which puts a bout-0 card behind those of the later bouts.
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++)
        state->deck_order[i] = {(uint8_t)i, (uint8_t)(i < 12 || i == 39 ? 2 : i < 24 ? 4 : 6)};
    card_count_available(state);
    ASSERT_EQ(state->available_end, 12);
    ASSERT_EQ(state->deck_tail, 40);
    // Position 20 holds slot 60, a bout-1 card. Its removal moves the undealt bout-0 cards from 6
    // to 11 up to 7 to 12, so the available end goes from 12 to 13.
    state->work.selection_result = 20;
    start(64);
    ASSERT_GT(run(), 1);
    EXPECT_EQ(cards_of(p1.discard, 0, p1.discard_count), (std::vector<int16_t>{60}));
    EXPECT_EQ(state->available_end, 13);
    EXPECT_EQ(state->deck_tail, 39);

    card_next_bout(state, screen);
    card_deal_six(state, screen);
    // The bout-1 cards are slots 52 to 63 without the discarded 60, eleven in all. Six are dealt
    // here, which leaves 58, 59, 61, 62 and 63 for the draw.
    EXPECT_EQ(cards_of(p1.hand, 0, p1.hand_count), (std::vector<int16_t>{52, 53, 54, 55, 56, 57}));
    acting(1);
    // 71 only marks the cards and is done in one frame; 72 must follow it to move them.
    start(71);
    ASSERT_EQ(run(), 1);
    start(72);
    ASSERT_GT(run(), 1);
    // Slot 79 can arrive as the sixth card only if the tail still began at 39 and the cards put
    // back at the end of the bout did not displace it.
    EXPECT_EQ(cards_of(p1.hand, 6, p1.hand_count), (std::vector<int16_t>{58, 59, 61, 62, 63, 79}))
        << "the last of them from position 39";
}

// A discard list with 40 cards has no room, so the action must run to its end without taking the
// card out of its zone; otherwise the card would be in neither place.
TEST_F(CardZones, AFullDiscardListLeavesTheChosenCardWhereItWas) {
    struct {
        int32_t code, side, selection;
        const char* what;
    } cases[] = {
        {63, 0, 1, "own hand"},
        {62, 1, 0, "the other hand"},
        {64, 1, 35, "the other deck"},
    };
    for (const auto& c : cases) {
        SetUp();
        deck(1, 30);
        card_battle_player& p = state->players[c.side];
        list(p.hand, p.hand_count, {7, 8});
        p.discard_count = CARD_DECK_CARDS;
        // Slots from 200 up belong to neither deck, so an overwritten last place, 239, would show.
        for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.discard[i] = (int16_t)(200 + i);
        state->available_end = 33;
        state->deck_tail = 35;
        state->work.selection_result = c.selection;
        start(c.code);
        ASSERT_GT(run(), 1) << c.what;
        EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{7, 8})) << c.what;
        const card_battle_player& other = state->players[1];
        EXPECT_EQ(other.deck_position, 30) << c.what;
        EXPECT_EQ(other.deck_remaining, 10) << c.what;
        EXPECT_EQ(cards_of(other.deck, 30, 40), (std::vector<int16_t>{70, 71, 72, 73, 74, 75, 76, 77, 78, 79})) << c.what;
        EXPECT_EQ(state->available_end, 33) << c.what;
        EXPECT_EQ(state->deck_tail, 35) << c.what;
        EXPECT_EQ(p.discard_count, CARD_DECK_CARDS) << c.what;
        EXPECT_EQ(p.discard[CARD_DECK_CARDS - 1], 239) << c.what;
        TearDown();
    }
}

// A valid hand or discard index is below the count, and a valid deck position is not below the
// deck position. The cases sit on or just past those limits: index 2 of two cards, and place 29 of
// a deck dealt up to 30.
TEST_F(CardZones, ASelectionOutsideTheZonesCardsMovesNothing) {
    struct {
        int32_t code;
        uint8_t acting_side;
        int32_t side, selection;
        const char* what;
    } cases[] = {
        {63, 0, 0, 2, "own hand, at the hand count"},
        {63, 0, 0, 5, "own hand, past the hand count"},
        {64, 0, 1, 29, "the other deck, a dealt place"},
        {66, 0, 0, 29, "own deck taken from a dealt place"},
        {66, 1, 1, 0, "side 1's deck taken from its first, dealt place"},
        {67, 0, 0, 2, "own discard list at its count"},
    };
    for (const auto& c : cases) {
        SetUp();
        acting(c.acting_side);
        deck(c.side, 30);
        card_battle_player& p = state->players[c.side];
        list(p.hand, p.hand_count, {7, 8});
        // Real-looking cards are left past the counts, so an action that read a stale place would
        // move a 9 or a 22 and fail the checks below.
        p.hand[2] = 9; // stale places past the counts
        list(p.discard, p.discard_count, {20, 21});
        p.discard[2] = 22;
        state->work.selection_result = c.selection;
        start(c.code);
        ASSERT_GT(run(), 1) << c.what;
        EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{7, 8})) << c.what;
        EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), (std::vector<int16_t>{20, 21})) << c.what;
        EXPECT_EQ(p.deck_position, 30) << c.what;
        EXPECT_EQ(p.deck_remaining, 10) << c.what;
        TearDown();
    }
}

// Category n from 1 to 5 raises counter n - 1, so category 3 takes counter 2 from 10 to 11. For
// other categories the card still reaches the hand, but no counter changes and it does not glow.
TEST_F(CardZones, TakingADeckCardAddsItsCategoryPointOnlyForCategories1To5) {
    struct {
        int16_t number;
        int32_t counter; // -1: none changes
        bool glows;
        const char* what;
    } cases[] = {
        {CATEGORY_1, 0, true, "category 1 raises counter 0 and glows"},
        {CATEGORY_3, 2, true, "category 3 raises counter 2"},
        {CATEGORY_6, -1, false, "category 6 adds nothing and does not glow"},
        {CATEGORY_0, -1, false, "category 0 adds nothing and does not glow"},
    };
    for (const auto& c : cases) {
        SetUp();
        deck(0, 5);
        // Only the chosen card's slot is remapped; position 7 of side 0's deck holds slot 7.
        state->slot_map[7] = (int16_t)(c.number - 1);
        card_battle_player& p = state->players[0];
        list(p.hand, p.hand_count, {30, 31});
        for (uint8_t& v : p.counters) v = 10;
        state->work.selection_result = 7;
        start(66);
        bool glowed = false;
        int32_t settle_from = -1, settle_to = -1;
        // Frames are stepped here and not through run(), because the glow and the step changes
        // have to be caught while the action is going on.
        for (int32_t n = 1; n < 600 && state->action_status == CARD_STATUS_ACTION; n++) {
            frame();
            // The hand starts with two cards, so the new one is drawn by sprite 2.
            glowed |= screen->cards[2].state == CARD_SPRITE_GLOW;
            if (state->work.step == 4 && settle_from < 0) settle_from = n;
            if (state->work.step == 5 && settle_to < 0) settle_to = n;
        }
        ASSERT_NE(state->action_status, CARD_STATUS_ACTION) << c.what;
        EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{30, 31, 7})) << c.what;
        EXPECT_EQ(p.deck_position, 6) << c.what;
        EXPECT_EQ(p.deck_remaining, 34) << c.what;
        // Positions 5 and 6 moved up over the gap at 7, so the deck from 6 on reads 5, 6, 8.
        EXPECT_EQ(cards_of(p.deck, 6, 9), (std::vector<int16_t>{5, 6, 8})) << c.what << ": the card left the deck";
        for (int32_t k = 0; k < CARD_COUNTERS; k++) EXPECT_EQ(p.counters[k], k == c.counter ? 11 : 10) << c.what << " counter " << k;
        EXPECT_EQ(glowed, c.glows) << c.what;
        EXPECT_EQ(settle_to - settle_from, 45) << c.what << ": it waits 45 ticks before the panel goes";
        EXPECT_EQ(state->view_request, 0) << c.what;
        TearDown();
    }
}

// Taking shifts the deck as discarding does, but here the ends may reach 40, where discarding
// holds them to 39. Ends of 39 and 39 therefore become 40 and 40, and a tail already at 40 stays
// there.
TEST_F(CardZones, TakingFromSide1sDeckAfterItsAvailableEndRaisesBothEndsUpTo40) {
    struct {
        uint8_t available_end, deck_tail;
        int32_t selection;
        uint8_t want_end, want_tail;
        const char* what;
    } cases[] = {
        {33, 35, 35, 34, 36, "both grow by one"},
        {39, 39, 39, 40, 40, "both reach 40"},
        {39, 40, 39, 40, 40, "the tail stays at 40"},
    };
    for (const auto& c : cases) {
        SetUp();
        acting(1);
        deck(1, 30);
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, 7};
        state->available_end = c.available_end;
        state->deck_tail = c.deck_tail;
        state->work.selection_result = c.selection;
        start(66);
        ASSERT_GT(run(), 1) << c.what;
        const card_battle_player& p = state->players[1];
        EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{(int16_t)(40 + c.selection)})) << c.what;
        EXPECT_EQ(p.deck_position, 31) << c.what;
        EXPECT_EQ(state->available_end, c.want_end) << c.what;
        EXPECT_EQ(state->deck_tail, c.want_tail) << c.what;
        TearDown();
    }
}

TEST_F(CardZones, TakingADiscardCardKeepsTheDiscardListsOrder) {
    card_battle_player& p = state->players[0];
    list(p.discard, p.discard_count, {10, 11, 12, 13});
    list(p.hand, p.hand_count, {20});
    state->work.selection_result = 1;
    start(67);
    ASSERT_GT(run(), 1);
    EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), (std::vector<int16_t>{10, 12, 13}));
    EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{20, 11}));
}

// Calls the opening step directly, without stepping a frame, so the view request is seen as that
// step sets it. An empty hand asks for view 17 or 18 by side, a hand with cards for 5 or 11.
TEST_F(CardZones, ATakenCardShowsTheHandAtOnceWhenItWasEmpty) {
    struct {
        int32_t side, zone, hand;
        uint8_t view, view_flag;
        const char* what;
    } cases[] = {
        {0, 3, 0, 17, 0, "side 0, deck, empty hand"},   {1, 4, 0, 18, 1, "side 1, discard list, empty hand"},
        {0, 4, 2, 5, 0, "side 0, discard list, two cards"}, {1, 3, 2, 11, 1, "side 1, deck, two cards"},
    };
    for (const auto& c : cases) {
        SetUp();
        deck(c.side, 10);
        card_battle_player& p = state->players[c.side];
        p.hand_count = (int16_t)c.hand;
        list(p.discard, p.discard_count, {3, 4});
        // Zone 3 is the deck and takes a position, 12, past the ten dealt cards; zone 4 is the
        // discard list and takes index 1, slot 4.
        state->work.selection_result = c.zone == 3 ? 12 : 1;
        state->dim_flags[20] = 1;
        card_take_chosen_open(state, screen, c.side, c.zone);
        EXPECT_EQ(state->view_request, c.view) << c.what;
        EXPECT_EQ(state->view_flag, c.view_flag) << c.what;
        EXPECT_EQ(state->dim_flags[20], 0) << c.what;
        EXPECT_EQ(screen->panels[c.side].state, CARD_PANEL_ONE_IN) << c.what;
        EXPECT_EQ(p.hand_count, c.hand + 1) << c.what;
        // The card is put in the first free hand place during the same call. From side 1's deck it
        // is 40 + 12 = 52.
        EXPECT_EQ(p.hand[c.hand], c.zone == 3 ? c.side * CARD_SIDE1_FIRST_SLOT + 12 : 4) << c.what;
        TearDown();
    }
}

TEST_F(CardZones, TheComputersHandIsShownFaceDownWhenItTakesOrDrawsCards) {
    struct {
        int32_t side;
        std::vector<int32_t> actions;
        uint8_t waiting_step; // the step that waits 45 ticks with the hand shown
        bool face_down;
        const char* what;
    } cases[] = {
        {0, {66}, 4, false, "side 0 takes a deck card: its hand face up"},
        {1, {66}, 4, true, "side 1 takes a deck card"},
        {1, {69, 72}, 8, true, "side 1 draws two cards"},
    };
    for (const auto& c : cases) {
        SetUp();
        card_drawing_on();
        acting((uint8_t)c.side);
        deck(c.side, 10);
        card_battle_player& p = state->players[c.side];
        int16_t first = (int16_t)(c.side * CARD_SIDE1_FIRST_SLOT);
        list(p.hand, p.hand_count, {first, (int16_t)(first + 1)});
        state->work.selection_result = 12;
        // All actions but the last run to their end; the last is only started, as the picture must
        // be taken partway through it.
        for (size_t k = 0; k + 1 < c.actions.size(); k++) {
            start(c.actions[k]);
            ASSERT_GT(run(), 0) << c.what;
        }
        start(c.actions.back());
        // The hand stays shown while the action waits before its panel goes.
        ASSERT_TRUE(until([&] { return state->work.step == c.waiting_step && state->work.timer < 30; })) << c.what;
        // Ten frames fit inside the 45-tick wait, so the hand is still on the screen when the
        // picture is taken.
        for (int32_t n = 0; n < 10; n++) frame();
        const std::string path = card_drawing_picture(c.side ? "card_side1_hand_taken" : "card_side0_hand_taken");
        const uint16_t back = card_square_colour(0, 16), number_row = card_square_colour(1, 30);
        for (int32_t i = 0; i < p.hand_count; i++) {
            // The two pixels are expected to differ in opposite ways: the back's colour only on a
            // face-down card, the number row's only on a face-up one. A card that was not drawn at
            // all would fail one of them.
            EXPECT_EQ(card_drawn_pixel_of(screen, i, 34, 40) == back, c.face_down) << c.what << ": card " << i << "; picture: " << path;
            EXPECT_EQ(card_drawn_pixel_of(screen, i, 4, 33) == number_row, !c.face_down) << c.what << ": card " << i << "; picture: " << path;
        }
        TearDown();
    }
}

// The length is 8 frames plus 7 for each card: none takes 8, two take 8 + 14 = 22 and five take 8
// + 35 = 43. The cards join the discard list in hand order.
TEST_F(CardZones, DiscardingTheHandCountsOneCardEvery7Ticks) {
    struct {
        std::vector<int16_t> hand;
        int32_t frames;
    } cases[] = {{{}, 8}, {{5, 6}, 22}, {{5, 6, 7, 8, 9}, 43}};
    for (const auto& c : cases) {
        SetUp();
        card_battle_player& p = state->players[0];
        list(p.hand, p.hand_count, c.hand);
        list(p.discard, p.discard_count, {1});
        start(73);
        EXPECT_EQ(run(), c.frames) << c.hand.size() << " cards";
        std::vector<int16_t> want = {1};
        want.insert(want.end(), c.hand.begin(), c.hand.end());
        EXPECT_EQ(cards_of(p.discard, 0, p.discard_count), want);
        EXPECT_EQ(p.hand_count, 0);
        EXPECT_EQ(screen->panels[0].values[6], 0);
        EXPECT_EQ(screen->panels[0].value7, (int32_t)want.size());
        TearDown();
    }
}

// Drawing: the marks of 69 to 71 and the marked cards taken by 72.
TEST_F(CardZones, Side0DrawsFromTheFrontAndSaysSoWhenTheDeckRunsShort) {
    deck(0, 36);
    card_battle_player& p = state->players[0];
    list(p.hand, p.hand_count, {1});
    start(71);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), (std::vector<int32_t>{36, 37, 38, 39}));
    EXPECT_EQ(state->work.chooser, 1);
    EXPECT_EQ(state->work.selection_count, 4);
    start(72);
    int32_t last_arrived = -1, banner_at = -1;
    for (int32_t n = 1; n < 600 && state->action_status == CARD_STATUS_ACTION; n++) {
        frame(screen->banner.state == CARD_RECORD_OPEN && last_held == 0 ? PAD_CIRCLE : 0);
        // The deck count reaches zero when the last marked card is taken, so this frame is the
        // earliest the banner may open.
        if (last_arrived < 0 && p.deck_remaining == 0) last_arrived = n;
        if (banner_at < 0 && screen->banner.state != CARD_RECORD_IDLE) banner_at = n;
    }
    ASSERT_NE(state->action_status, CARD_STATUS_ACTION);
    EXPECT_EQ(screen->banner.message, 53);
    EXPECT_GE(banner_at, last_arrived) << "the banner follows the last card";
    EXPECT_GT(last_arrived, 0);
    EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{1, 36, 37, 38, 39}));
    EXPECT_EQ(p.deck_position, 40);
    EXPECT_EQ(p.counters[0], 4) << "four cards of category 1";
}

// 71 marks six cards without regard to the room in the hand, so 72 has to check the room for each
// card. Cards that do not fit must keep their place in the deck, and their marks must be cleared.
TEST_F(CardZones, AMarkedCardThatDoesNotFitTheHandStaysInTheDeck) {
    deck(0, 30);
    card_battle_player& p = state->players[0];
    std::vector<int16_t> hand;
    for (int16_t i = 0; i < CARD_HAND_SLOTS - 1; i++) hand.push_back((int16_t)(100 + i));
    list(p.hand, p.hand_count, hand);
    start(71);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), (std::vector<int32_t>{30, 31, 32, 33, 34, 35}));
    start(72);
    ASSERT_GT(run(), 1);
    ASSERT_EQ(p.hand_count, CARD_HAND_SLOTS);
    EXPECT_EQ(p.hand[CARD_HAND_SLOTS - 1], 30) << "only the first marked card fits";
    EXPECT_EQ(p.deck_position, 31);
    EXPECT_EQ(p.deck_remaining, 9);
    EXPECT_EQ(cards_of(p.deck, 31, 40), (std::vector<int16_t>{31, 32, 33, 34, 35, 36, 37, 38, 39}))
        << "the cards that did not fit are still in the deck";
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), std::vector<int32_t>{});
}

// Unlike 71, 70 looks at the hand size: with three cards already held it marks none. 72 then has
// nothing to move and goes on to the banner.
TEST_F(CardZones, AFullHandOfThreeDrawsNothingAndSaysSoAtOnce) {
    deck(0, 10);
    card_battle_player& p = state->players[0];
    list(p.hand, p.hand_count, {1, 2, 3});
    start(70);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), std::vector<int32_t>{});
    start(72);
    bool moved = false;
    int32_t banner_at = -1;
    for (int32_t n = 1; n < 600 && state->action_status == CARD_STATUS_ACTION; n++) {
        frame(screen->banner.state == CARD_RECORD_OPEN && last_held == 0 ? PAD_CIRCLE : 0);
        // Sprite 3 would be the fourth card of the hand, the first one a draw could add.
        moved |= screen->cards[3].state == CARD_SPRITE_MOVE;
        if (banner_at < 0 && screen->banner.state != CARD_RECORD_IDLE) banner_at = n;
    }
    ASSERT_NE(state->action_status, CARD_STATUS_ACTION);
    EXPECT_EQ(screen->banner.message, 53);
    EXPECT_GT(banner_at, 0);
    EXPECT_FALSE(moved) << "no card flew into the hand";
    EXPECT_EQ(p.hand_count, 3);
    EXPECT_EQ(p.deck_position, 10);
}

TEST_F(CardZones, Side1DrawsTheBoutsAvailableCardsThenItsTailLastFirst) {
    acting(1);
    deck(1, 30);
    state->bout_number = 1; // available: availability 4
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, 7};
    // Only positions 30 and 31 are available in bout 1, so two of the six cards come from there
    // and the other four from the end of the deck: 39, 38, 37 and 36.
    state->deck_order[30].availability = state->deck_order[31].availability = 4;
    state->deck_order[32].availability = 6;
    state->available_end = 32;
    state->deck_tail = 33;
    start(71);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), (std::vector<int32_t>{30, 31, 36, 37, 38, 39}));
    EXPECT_EQ(state->work.chooser, 0);
    start(72);
    ASSERT_GT(run(), 1);
    const card_battle_player& p = state->players[1];
    // The cards arrive in deck order, not in the order they were picked, so 76 comes before 79.
    EXPECT_EQ(cards_of(p.hand, 0, p.hand_count), (std::vector<int16_t>{70, 71, 76, 77, 78, 79}));
    EXPECT_EQ(p.deck_position, 36);
    EXPECT_EQ(p.deck_remaining, 4);
    // The four cards passed over, from positions 32 to 35, close up to the end of the deck in
    // their old order.
    EXPECT_EQ(cards_of(p.deck, 36, 40), (std::vector<int16_t>{72, 73, 74, 75}));
    EXPECT_LE(state->available_end, CARD_DECK_CARDS);
    EXPECT_LE(state->deck_tail, CARD_DECK_CARDS);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) EXPECT_EQ(state->deck_order[i].position, i);
}

// With two undealt cards the request is cut to 2 and the chooser field is 1 for a short draw, as
// for side 0.
TEST_F(CardZones, Side1AsksForNoMoreThanItsDeckHolds) {
    acting(1);
    deck(1, 38);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, 7};
    start(71);
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(state->work.chooser, 1);
    EXPECT_EQ(state->work.selection_count, 2);
    EXPECT_EQ(card_marked(state, CARD_DECK_CARDS), (std::vector<int32_t>{38, 39}));
}

// The shuffle slot, recording what it was asked to shuffle and leaving the order.
std::vector<std::pair<int32_t, int32_t>> shuffles;
// Leaving the order alone lets the tests compare the deck exactly. The list is shared by the whole
// file, so it must be cleared before each case.
void record_shuffle(card_battle_state*, int32_t start, int32_t count) { shuffles.push_back({start, count}); }

// The discards fill the places just before the first undealt card: three cards and position 10
// give places 7 to 9 and a new position of 7. The time is again 8 frames plus 7 a card, so three
// take 29. With no discards the deck stays as it is but is still shuffled, from 10 for 30 cards.
TEST_F(CardZones, RecyclingPutsSide0sDiscardsBeforeItsDeckAndShufflesIt) {
    struct {
        std::vector<int16_t> discards;
        int32_t frames;
        std::vector<int16_t> front; // deck positions 7 to 9 afterwards
        int16_t position;
    } cases[] = {{{3, 4, 5}, 29, {3, 4, 5}, 7}, {{}, 8, {7, 8, 9}, 10}};
    for (const auto& c : cases) {
        SetUp();
        deck(0, 10);
        card_battle_player& p = state->players[0];
        list(p.discard, p.discard_count, c.discards);
        shuffles.clear();
        state->funcs.shuffle = record_shuffle;
        start(68);
        EXPECT_EQ(run(), c.frames) << c.discards.size() << " discards";
        EXPECT_EQ(p.discard_count, 0);
        EXPECT_EQ(p.deck_position, c.position);
        EXPECT_EQ(p.deck_remaining, 40 - c.position);
        EXPECT_EQ(cards_of(p.deck, 7, 10), c.front);
        EXPECT_EQ(cards_of(p.deck, 10, 12), (std::vector<int16_t>{10, 11}));
        EXPECT_EQ(shuffles, (std::vector<std::pair<int32_t, int32_t>>{{c.position, 40 - c.position}}))
            << "the undealt deck is shuffled, the returned cards with it";
        TearDown();
    }
}

// Side 1's undealt cards slide from 10..39 to 7..36 and the three discards fill 37 to 39 from the
// back, the oldest at 39. Both ends drop by the three places moved: 20 to 17 and 40 to 37.
TEST_F(CardZones, RecyclingPutsSide1sDiscardsAtItsTailOldestLast) {
    acting(1);
    deck(1, 10);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, (uint8_t)(i < 20 ? 2 : 4)};
    state->available_end = 20;
    state->deck_tail = 40;
    card_battle_player& p = state->players[1];
    list(p.discard, p.discard_count, {43, 44, 45});
    start(68);
    ASSERT_EQ(run(), 29);
    EXPECT_EQ(p.discard_count, 0);
    EXPECT_EQ(p.deck_position, 7);
    EXPECT_EQ(p.deck_remaining, 33);
    EXPECT_EQ(cards_of(p.deck, 7, 10), (std::vector<int16_t>{50, 51, 52})) << "the undealt cards moved to the front";
    EXPECT_EQ(cards_of(p.deck, 34, 40), (std::vector<int16_t>{77, 78, 79, 45, 44, 43}));
    // The returned cards get availability 7, not the 2 or 4 of the cards around them, so they
    // count as part of the tail and not of a bout's own cards.
    for (int32_t i = 37; i < CARD_DECK_CARDS; i++) EXPECT_EQ(state->deck_order[i].availability, 7) << i;
    // Entry 8 came from position 11, whose availability was 2: the pairs moved along with their
    // cards.
    EXPECT_EQ(state->deck_order[8].availability, 2);
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) EXPECT_EQ(state->deck_order[i].position, i);
    EXPECT_EQ(state->available_end, 17);
    EXPECT_EQ(state->deck_tail, 37);
}

}} // namespace
