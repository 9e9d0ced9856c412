// The player's card list choice: a hand, deck or discard list in a row, the cursor along it, the
// choice and the closing, driven through the turn step with the pad; and the placing of side 1's
// chosen deck card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/card_fixtures.h"
#include "game/overlay_functions.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80085DE8.h"
#include "src/cardgame/cardgame_8008BAA4.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

// Codes that the tests compare with the recorded sounds. A press that must do nothing is checked
// against an empty list instead, so a stray sound fails the test as well as a missing one.
enum : uint32_t { SOUND_MOVE = 0x4001B, SOUND_CONFIRM = 0x4001C, SOUND_CANCEL = 0x800450BD };

struct shuffle_call {
    int32_t start, count;
};
// Kept outside the fixture because the shuffle hook is a plain function with no fixture to reach.
// SetUp empties it, so the counts belong to the current case.
std::vector<shuffle_call> shuffles;
// Hooked in as the state's shuffle: it notes the range asked for, then runs the real shuffle. A
// test can therefore check both the arguments and the deck that results.
void record_shuffle(card_battle_state* state, int32_t start, int32_t count) {
    shuffles.push_back({start, count});
    card_shuffle_deck(state, start, count);
}

// Drives the chooser the way a match does. A test first fills the lists and the choice flags, then
// calls start() with an action code, runs until_choosing(), presses buttons and runs until_done().
// The lists have to be in place before the frames run, since opening the chooser lays the row out
// from them and may sort a deck.
class CardListChoice : public CardMatchTest {
protected:
    // Several tests call this again for each of their cases, so whatever this file carries from
    // one case to the next, the noted shuffles and the last buttons, has to be reset here.
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        // Every card gets the same data, so the tests tell cards apart by index alone. A card's
        // number is its index plus one: index 4 is card number 5.
        for (int32_t number = 1; number <= 64; number++) cards.push_back({number, {5, 3, 3}});
        card_data_serve(cards);
        sound_recorder_install();
        shuffles.clear();
        state->funcs.shuffle = record_shuffle;
        last_held = 0;
    }

    // One frame of the game. The pad is given this frame's buttons and those of the frame before,
    // so last_held may only be updated after card_pad; otherwise a new press would look like a
    // button already held. The screen's task runs after the turn step and so works on the state
    // which that step left.
    void frame(uint16_t held = 0) {
        card_pad(held, last_held);
        last_held = held;
        gfx_module.frame_ticks = 1;
        card_turn_step(state, screen);
        card_drawing_frame_start();
        screen->task.main_fn(&screen->task, nullptr);
    }
    // The second frame releases the button, so that pressing the same one again counts as a new
    // press: three calls with PAD_RIGHT move the cursor three cards.
    void press(uint16_t button) {
        frame(button);
        frame(0);
    }
    // A list of card indices in a side's slots from first on.
    void fill(int32_t side, int16_t* list, int32_t first, const std::vector<int16_t>& cards) {
        // The list receives slots, not card indices; the card is found through slot_map. With
        // first 34, side 0's second card goes to slot 35 and list[1] holds 35, while side 1's
        // slots are the same ones shifted by CARD_SIDE1_FIRST_SLOT.
        for (size_t i = 0; i < cards.size(); i++) {
            int16_t slot = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + first + (int32_t)i);
            state->slot_map[slot] = cards[i];
            list[i] = slot;
        }
    }
    // Hand slots start at the side's slot 0, discard slots at 20 and deck slots at the deck
    // position. The three lists stay apart as long as a hand has at most 20 cards and the discard
    // list ends before the deck position.
    void hand(int32_t side, const std::vector<int16_t>& cards) {
        fill(side, state->players[side].hand, 0, cards);
        state->players[side].hand_count = (int16_t)cards.size();
    }
    void discard(int32_t side, const std::vector<int16_t>& cards) {
        fill(side, state->players[side].discard, 20, cards);
        state->players[side].discard_count = (int16_t)cards.size();
    }
    // The deck's undealt cards from the deck position on.
    void deck(int32_t side, int16_t position, const std::vector<int16_t>& cards) {
        // The position serves both as the index into the deck and as the first slot, so on side 0
        // the entry deck[i] holds slot i before any sorting. Callers pick a position that makes
        // the cards end at 39.
        card_battle_player& p = state->players[side];
        p.deck_position = position;
        p.deck_remaining = (int16_t)cards.size();
        fill(side, p.deck + position, position, cards);
    }
    // A non-zero flag means the card can be chosen. The whole array is cleared first, so cards
    // beyond the given flags cannot be chosen and nothing remains from an earlier call.
    void flags(const std::vector<uint8_t>& f) {
        memset(state->work.choice_flags, 0, sizeof state->work.choice_flags);
        for (size_t i = 0; i < f.size(); i++) state->work.choice_flags[i] = f[i];
    }
    // Starts a code with the top entry played by the acting side and the entry being prepared
    // by the same side.
    void start(int32_t code, uint8_t acting = 0) {
        state->choice.depth = 1;
        state->stack[0].side = acting;
        state->stack[1].side = acting;
        // Slot 7 marks the card being played. It lies outside the three-card hand of the test that
        // looks for this slot on the screen, so the two cannot be confused.
        state->stack[1].slot = 7;
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
        state->current_command = 7;
    }
    // Frames until the chooser waits for the player; → the frames, or -1.
    int32_t until_choosing(int32_t limit = 300) {
        // The condition is checked before a frame is run, so a chooser that already waits gives 0.
        // Step 2 alone is not enough: a pending step means that the chooser is still about to
        // change.
        for (int32_t n = 0; n < limit; n++) {
            if (state->work.step == 2 && state->work.pending_step == 0) return n;
            frame();
        }
        return -1;
    }
    // Frames until the action is over; → the frames, or -1.
    int32_t until_done(int32_t limit = 400) {
        // Any status other than ACTION ends the wait, whether the list was confirmed or cancelled,
        // so callers check which status came out.
        for (int32_t n = 0; n < limit; n++) {
            if (state->action_status != CARD_STATUS_ACTION) return n;
            frame();
        }
        return -1;
    }
    // A card counts as raised only with both signs present: bit 0 of its highlight and a busy
    // value of 1.
    bool raised(int32_t card) const { return (screen->cards[card].highlight & 1) && screen->cards[card].busy == 1; }

    uint16_t last_held = 0;
};

TEST_F(CardListChoice, TheCursorStopsAtTheEndsAndADimmedCardCannotBeChosen) {
    hand(0, {3, 4, 5});
    // The flags and the dim flags are opposites: 1, 0, 1 here becomes 0, 1, 0 below.
    flags({1, 0, 1});
    start(170);
    ASSERT_GE(until_choosing(), 0);
    EXPECT_EQ(state->work.mode, CARD_CHOICE_HAND_0);
    EXPECT_EQ(std::vector<uint8_t>(state->dim_flags, state->dim_flags + 3), std::vector<uint8_t>({0, 1, 0}));
    // The steps share one open chooser, and each starts from the cursor the previous one left, so
    // their order matters. The cursor may rest on the dimmed card; only the confirm is refused
    // there.
    struct {
        uint16_t button;
        int32_t cursor;
        std::vector<uint32_t> sounds;
        const char* what;
    } steps[] = {
        {PAD_LEFT, 0, {}, "left at the first card"},
        {PAD_RIGHT, 1, {SOUND_MOVE}, "right"},
        {PAD_CIRCLE, 1, {}, "confirm on a dimmed card"},
        {PAD_RIGHT, 2, {SOUND_MOVE}, "right to the last card"},
        {PAD_RIGHT, 2, {}, "right at the last card"},
        {PAD_CROSS, 2, {}, "cancel, which code 170 has not"},
        {PAD_LEFT, 1, {SOUND_MOVE}, "left"},
    };
    for (const auto& s : steps) {
        recorded_sounds().clear();
        press(s.button);
        EXPECT_EQ(state->work.cursor, s.cursor) << s.what;
        EXPECT_EQ(recorded_sounds(), s.sounds) << s.what;
        EXPECT_EQ(state->work.step, 2) << s.what << ": still choosing";
        EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << s.what;
        // Exactly one card may be raised, the one under the cursor, so the card just left must
        // have been lowered again.
        for (int32_t card = 0; card < 3; card++)
            EXPECT_EQ(raised(card), card == s.cursor) << s.what << ": card " << card;
    }
    // The last step left the cursor on the dimmed card 1; one more press to the left reaches card
    // 0, which can be chosen.
    press(PAD_LEFT);
    recorded_sounds().clear();
    press(PAD_CIRCLE);
    EXPECT_EQ(recorded_sounds(), std::vector<uint32_t>({SOUND_CONFIRM}));
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(state->action_status, CARD_STATUS_RESOLVE);
    EXPECT_EQ(state->work.selection_result, 0);
    EXPECT_EQ(state->work.marks[0], 1);
    EXPECT_EQ(state->work.chooser, CARD_CHOICE_CHOSEN);
    EXPECT_EQ(state->current_action, 0);
}

// Judges the cards as the screen draws them, not the state's dim flags, so it also catches a flag
// that is set but never reaches the drawing.
void expect_dimmed(const card_screen* screen, const std::vector<bool>& dimmed, const std::string& what) {
    for (size_t i = 0; i < dimmed.size(); i++)
        EXPECT_EQ(card_drawn_dimmed(screen, (int32_t)i, what), dimmed[i]) << what << ": card " << i;
}

TEST_F(CardListChoice, TheCardsThatCannotBeTakenAreDrawnDimmedAndConfirmingOneDoesNothing) {
    struct {
        int32_t code;
        const char* what;
    } cases[] = {
        {169, "side 1's hand"},   {170, "side 0's hand"}, {171, "side 0's discard list"},
        {172, "side 0's deck"},   {173, "side 1's deck"}, {151, "the played card's hand card"},
    };
    for (const auto& c : cases) {
        SetUp();
        card_drawing_on();
        // Card number 5 throughout, so that the decks' sort keeps their order.
        hand(0, {4, 4, 4});
        // All the lists are filled for every code, so the code alone decides which one is shown.
        hand(1, {4, 4, 4});
        discard(0, {4, 4, 4});
        deck(0, 37, {4, 4, 4});
        deck(1, 37, {4, 4, 4});
        flags({1, 0, 1});
        start(c.code);
        ASSERT_GE(until_choosing(), 0) << c.what;
        for (int32_t n = 0; n < 10; n++) frame();
        std::string path = card_drawing_picture("card_list_dimmed");
        expect_dimmed(screen, {false, true, false}, std::string(c.what) + "; picture: " + path);
        press(PAD_RIGHT);
        recorded_sounds().clear();
        press(PAD_CIRCLE);
        // The extra frames give a wrongly accepted confirm time to show itself, as a sound or as a
        // step other than 2.
        for (int32_t n = 0; n < 20; n++) frame();
        EXPECT_TRUE(recorded_sounds().empty()) << c.what << ": confirming the dimmed card";
        EXPECT_EQ(state->work.step, 2) << c.what << ": still choosing";
        EXPECT_EQ(state->work.cursor, 1) << c.what;
        path = card_drawing_picture("card_list_dimmed_confirmed");
        expect_dimmed(screen, {false, true, false}, std::string(c.what) + " after the confirm; picture: " + path);
        TearDown();
    }
}

TEST_F(CardListChoice, OnlyTheHandCardOfAPlayedCardCanBeCancelled) {
    struct {
        int32_t code;
        int32_t kind;
        bool cancels;
    } cases[] = {
        {169, CARD_CHOICE_HAND_1, false},    {170, CARD_CHOICE_HAND_0, false}, {171, CARD_CHOICE_DISCARD_0, false},
        {172, CARD_CHOICE_DECK_0, false},    {173, CARD_CHOICE_DECK_1, false}, {151, CARD_CHOICE_HAND_0, true},
    };
    for (const auto& c : cases) {
        SetUp();
        hand(0, {1, 2});
        hand(1, {1, 2});
        discard(0, {1, 2});
        deck(0, 38, {1, 2});
        deck(1, 38, {1, 2});
        flags({1, 1});
        start(c.code);
        ASSERT_GE(until_choosing(), 0) << c.code;
        EXPECT_EQ(state->work.mode, c.kind) << c.code;
        recorded_sounds().clear();
        press(PAD_CROSS);
        // For the lists that cannot be cancelled, -1 is the expected result: the action is still
        // running after 100 more frames.
        int32_t frames = until_done(100);
        if (c.cancels) {
            EXPECT_GE(frames, 0) << c.code;
            EXPECT_EQ(recorded_sounds().front(), SOUND_CANCEL) << c.code;
            EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.code;
            EXPECT_EQ(state->choice.chooser_result, 0) << c.code << ": the card is taken back";
        } else {
            EXPECT_EQ(frames, -1) << c.code;
            EXPECT_EQ(state->work.step, 2) << c.code << ": still choosing";
            EXPECT_TRUE(recorded_sounds().empty()) << c.code;
        }
        TearDown();
    }
}

TEST_F(CardListChoice, TheHandCardOfAPlayedCardShowsThePlayedCardAndBecomesItsChosenValue) {
    hand(0, {1, 2, 3});
    flags({0, 0, 1});
    start(151);
    // The card being played must be on the screen early, while the chooser is still opening, so it
    // is checked before until_choosing().
    frame();
    frame();
    frame();
    EXPECT_EQ(screen->cards[15].picture_slot, 7) << "the card being played";
    ASSERT_GE(until_choosing(), 0);
    // Two moves lead past the dimmed cards 0 and 1 to card 2, the only one that can be chosen. Its
    // slot is also 2, because hand() puts side 0's card i in slot i.
    press(PAD_RIGHT);
    press(PAD_RIGHT);
    press(PAD_CIRCLE);
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(state->work.selection_result, 2);
    EXPECT_EQ(state->choice.chooser_result, 1);
    EXPECT_EQ(state->stack[1].chosen, 2) << "the chosen hand card's slot";
}

TEST_F(CardListChoice, ACardChosenFromTheOwnDeckBecomesItsNextCardWithTheRestShuffled) {
    // Side 0's undealt deck, positions 34 to 39, is listed sorted by card index.
    deck(0, 34, {15, 13, 14, 10, 12, 11});
    // This points into the live deck, so the later reads see the sort, the choice and the shuffle.
    const int16_t* d = state->players[0].deck;
    // Has to be read before the chooser opens, because opening sorts the deck. Card 13 moves from
    // position 35 to 37, which is why three moves from position 34 reach it.
    int16_t slot_of_13 = d[35];
    flags({1, 1, 1, 1, 1, 1});
    start(172);
    ASSERT_GE(until_choosing(), 0);
    std::vector<int16_t> listed;
    for (int32_t i = 34; i < 40; i++) listed.push_back(state->slot_map[d[i]]);
    EXPECT_EQ(listed, std::vector<int16_t>({10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(screen->panels[0].state, CARD_PANEL_AT_REST) << "side 0's panel is in";
    for (int32_t i = 0; i < 3; i++) press(PAD_RIGHT);
    press(PAD_CIRCLE);
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(d[34], slot_of_13) << "the chosen card is next";
    EXPECT_EQ(state->work.selection_result, 34) << "the deck position, not the cursor";
    EXPECT_EQ(state->work.marks[34], 1);
    ASSERT_EQ(shuffles.size(), 1u);
    // The chosen card now lies at 34, so the shuffle must begin one position later and cover the 5
    // cards from 35 to 39; starting at 34 could move the chosen card away.
    EXPECT_EQ(shuffles[0].start, 35);
    EXPECT_EQ(shuffles[0].count, 5);
    std::vector<int16_t> rest;
    for (int32_t i = 35; i < 40; i++) rest.push_back(state->slot_map[d[i]]);
    // The shuffled order is not part of the check, only that no card was lost or doubled.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, std::vector<int16_t>({10, 11, 12, 14, 15}));
}

TEST_F(CardListChoice, ACardChosenFromSide1sDeckGoesToItsTail) {
    struct {
        uint8_t tail;
        int32_t want_position;
        std::vector<int16_t> want_deck; // card indices at 36 to 39
        const char* what;
    } cases[] = {
        {38, 38, {27, 26, 25, 24}, "exchanged with the tail card"},
        {40, 37, {27, 25, 26, 24}, "no tail card: it stays"},
    };
    for (const auto& c : cases) {
        SetUp();
        deck(1, 36, {27, 25, 26, 24});
        // The first byte of each pair is the card's position before the list is sorted, which lets
        // the deck be put back in order afterwards. In the first case the deck returns to 27, 25,
        // 26, 24, and then card 25 at 37 changes places with the tail card at 38, giving 27, 26,
        // 25, 24.
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, (uint8_t)(i % 7)};
        state->deck_tail = c.tail;
        flags({1, 1, 1, 1});
        start(173);
        ASSERT_GE(until_choosing(), 0) << c.what;
        std::vector<int16_t> listed;
        for (int32_t i = 36; i < 40; i++) listed.push_back(state->slot_map[state->players[1].deck[i]]);
        EXPECT_EQ(listed, std::vector<int16_t>({24, 25, 26, 27})) << c.what << ": listed by card index";
        press(PAD_RIGHT); // card 25, at position 37 before the sort
        press(PAD_CIRCLE);
        ASSERT_GE(until_done(), 0) << c.what;
        EXPECT_EQ(state->work.selection_result, c.want_position) << c.what;
        EXPECT_EQ(state->work.marks[c.want_position], 1) << c.what;
        std::vector<int16_t> cards;
        for (int32_t i = 36; i < 40; i++) cards.push_back(state->slot_map[state->players[1].deck[i]]);
        EXPECT_EQ(cards, c.want_deck) << c.what;
        TearDown();
    }
}

// A card the player throws from the computer's deck (action 64) while its deck tail is 40 brings
// the tail to 39: a card the player then picks from that deck (action 173) is exchanged with the
// one at position 39, and the next throw takes it from there, so the computer's last card moves
// up among the ones it draws before it.
TEST_F(CardListChoice, AfterAThrowFromTheComputersDeckAPickedCardIsExchangedWithItsLast) {
    deck(1, 34, {27, 25, 26, 24, 30, 31});
    for (int32_t i = 0; i < CARD_DECK_CARDS; i++) state->deck_order[i] = {(uint8_t)i, 2};
    state->available_end = 40;
    state->deck_tail = 40;
    // The throw takes its card from the selection result, here set by hand as if position 34 had
    // been chosen.
    state->work.selection_result = 34; // card 27
    start(64);
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(state->deck_tail, 39);
    flags({1, 1, 1, 1, 1});
    start(173);
    ASSERT_GE(until_choosing(), 0);
    press(PAD_CIRCLE); // card 24, the first by card index, at position 37
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(state->work.selection_result, 39);
    // After the first throw, positions 35 to 39 hold 25, 26, 24, 30, 31. The pick exchanges 24
    // with 31, giving 25, 26, 31, 30, 24. This throw then uses the selection result the pick left,
    // 39, and takes 24 out; the other cards move up one position, so 36 to 39 read 25, 26, 31, 30.
    start(64);
    ASSERT_GE(until_done(), 0);
    std::vector<int16_t> cards;
    for (int32_t i = 36; i < 40; i++) cards.push_back(state->slot_map[state->players[1].deck[i]]);
    EXPECT_EQ(cards, std::vector<int16_t>({25, 26, 31, 30}));
    EXPECT_EQ(state->slot_map[state->players[1].discard[1]], 24);
}

TEST_F(CardListChoice, AnEmptyListOpensAndClosesWithTheCursorAt0) {
    // Lists that cannot be cancelled end as chosen without a card; the played card's hand list
    // ends cancelled, which takes the card back.
    struct {
        int32_t code;
        int32_t kind;
        uint8_t chooser;
        uint8_t status;
    } cases[] = {{169, CARD_CHOICE_HAND_1, CARD_CHOICE_CHOSEN, CARD_STATUS_RESOLVE},
                 {170, CARD_CHOICE_HAND_0, CARD_CHOICE_CHOSEN, CARD_STATUS_RESOLVE},
                 {171, CARD_CHOICE_DISCARD_0, CARD_CHOICE_CHOSEN, CARD_STATUS_RESOLVE},
                 {172, CARD_CHOICE_DECK_0, CARD_CHOICE_CHOSEN, CARD_STATUS_RESOLVE},
                 {173, CARD_CHOICE_DECK_1, CARD_CHOICE_CHOSEN, CARD_STATUS_RESOLVE},
                 {151, CARD_CHOICE_HAND_0, CARD_CHOICE_CANCELLED, CARD_STATUS_COMMAND}};
    for (const auto& c : cases) {
        SetUp();
        // Position 40 is past the last deck card, so neither side has an undealt card to list.
        state->players[0].deck_position = 40;
        state->players[1].deck_position = 40;
        // The first flag is set on purpose: the confirm must come to nothing because the list is
        // empty, not because its first entry is dimmed.
        flags({1});
        start(c.code);
        ASSERT_GE(until_choosing(), 0) << c.code;
        EXPECT_EQ(state->work.mode, c.kind) << c.code;
        press(PAD_RIGHT);
        EXPECT_EQ(state->work.cursor, 0) << c.code;
        press(PAD_CIRCLE);
        ASSERT_GE(until_done(), 0) << c.code;
        EXPECT_EQ(state->action_status, c.status) << c.code;
        EXPECT_EQ(state->work.chooser, c.chooser) << c.code;
        EXPECT_EQ(state->work.cursor, 0) << c.code;
        EXPECT_EQ(state->work.selection_result, -1) << c.code << ": nothing chosen";
        EXPECT_EQ(state->work.marks[0], 0) << c.code;
        EXPECT_EQ(state->choice.chooser_result, 0) << c.code;
        // Even the own deck's code must leave the deck alone when no card was chosen.
        EXPECT_TRUE(shuffles.empty()) << c.code;
        TearDown();
    }
}

TEST_F(CardListChoice, AHandOfTwelveIsListedAndMarkedWhole) {
    // All twelve cards are alike and only the last can be chosen, so the result has to come from
    // the cursor's place in the row. Eleven moves take it from 0 to 11.
    hand(0, std::vector<int16_t>(12, 9));
    std::vector<uint8_t> f(12, 0);
    f[11] = 1;
    flags(f);
    start(170);
    ASSERT_GE(until_choosing(), 0);
    EXPECT_EQ(state->dim_flags[11], 0);
    EXPECT_EQ(state->dim_flags[10], 1);
    for (int32_t i = 0; i < 11; i++) press(PAD_RIGHT);
    press(PAD_CIRCLE);
    ASSERT_GE(until_done(), 0);
    EXPECT_EQ(state->work.selection_result, 11);
    EXPECT_EQ(state->work.marks[11], 1);
}

TEST_F(CardListChoice, Side1sDeckGoesBackInItsOrderAndTheChosenCardToTheTail) {
    struct {
        int16_t position;
        std::vector<uint8_t> bytes; // position bytes of the pairs at 34 to 39
        int32_t chosen;
        uint8_t tail;
        std::vector<int16_t> want; // the slots at 34 to 39
        int32_t result;
        const char* what;
    } cases[] = {
        {34, {39, 35, 34, 38, 36, 37}, 37, 39, {2, 1, 4, 0, 3, 5}, 39, "sorted, then the entries at 37 and 39 exchanged"},
        {34, {34, 35, 36, 37, 38, 39}, 35, 36, {0, 2, 1, 3, 4, 5}, 36, "in order: only the exchange"},
        {34, {39, 35, 34, 38, 36, 37}, 37, 40, {2, 1, 4, 5, 3, 0}, 37, "no tail card: sorted, no exchange"},
        {37, {39, 35, 34, 38, 36, 37}, 38, 39, {0, 1, 2, 4, 3, 5}, 39, "only the undealt part is sorted"},
    };
    // The state is not set up anew between these cases; each one overwrites the deck position, the
    // six entries, the tail and the selection before the call.
    for (const auto& c : cases) {
        card_battle_player& p = state->players[1];
        p.deck_position = c.position;
        for (int32_t i = 0; i < 6; i++) {
            p.deck[34 + i] = (int16_t)i;
            // The second byte, 10 plus the slot, labels each pair, so the check below can tell
            // that it travelled with its card.
            state->deck_order[34 + i] = {c.bytes[i], (uint8_t)(10 + i)};
        }
        state->deck_tail = c.tail;
        state->work.selection_result = c.chosen;
        // Called directly, without a chooser. In the first case, sorting by position byte gives
        // the slots 2, 1, 4, 5, 3, 0; exchanging the entries at 37 and 39 then gives 2, 1, 4, 0,
        // 3, 5, and the selection follows its card to 39. With the deck position at 37, the
        // entries at 34 to 36 keep their places although their bytes are out of order.
        cardgame_80085DE8(state);
        EXPECT_EQ(std::vector<int16_t>(p.deck + 34, p.deck + 40), c.want) << c.what;
        for (int32_t i = 0; i < 6; i++)
            EXPECT_EQ(state->deck_order[34 + i].availability, 10 + c.want[i]) << c.what << ": the pairs move with the cards";
        EXPECT_EQ(state->work.selection_result, c.result) << c.what;
    }
}

// Ties each routine to its address in the CARDGAME overlay, so a routine listed under another's
// address is noticed here.
TEST_F(CardListChoice, TheRoutinesAreTheOverlaysFunctionsAtTheirAddresses) {
    const overlay_function functions[] = {
        {0x80085DE8, fn(cardgame_80085DE8)},       {0x8008BAA4, fn(card_choice_open)},
        {0x8008BC6C, fn(card_choice_open_hand)},   {0x8008BC8C, fn(card_choice_move_cursor)},
        {0x8008BE04, fn(card_choice_pad)},         {0x8008C044, fn(card_choice_step)},
    };
    expect_overlay_functions("CARDGAME", functions);
}

}} // namespace
