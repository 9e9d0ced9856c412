// The deal of a bout (20) and the presentation of a played card (18, 19), run through the
// interpreter on a match record with the screen stepped every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/card_fixtures.h"
#include "game/sound_recorder.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

enum : uint32_t { SOUND_VICTORY = 0x6004001E };
// REWARD serves twice: it is stored as the reward item and expected back as the message of the
// second banner after a win. STACK_Y is in 256ths, like the sprite positions, so it stands for 97.
enum : int32_t { REWARD = 361, STACK_Y = 97 * 256 };

class CardDeal : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        // Numbers 1 to 6 are of categories 1 to 6; every slot shows number 6 until a test says.
        card_data_serve({{1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}, {5, {5}}, {6, {6}}, {7, {0}}});
        // The value 5 means card number 6, whose category raises no counter. A test that wants
        // category points has to map the slots itself.
        for (int32_t slot = 0; slot < CARD_MATCH_SLOTS; slot++) state->slot_map[slot] = 5;
        state->reward_item = REWARD;
        sound_recorder_install();
        // Some tests call SetUp() again for every case on the same object, so the members must be
        // reset here and not only by their initialisers.
        banners.clear();
        press_always = false;
    }
    // Gives both sides a full deck list in slot order with only the given number of cards left.
    // The position is what has been used up: 12 remaining means position 28, so the next card is
    // that side's slot 28.
    void decks(int16_t remaining0, int16_t remaining1) {
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            card_battle_player& p = state->players[side];
            for (int16_t i = 0; i < CARD_DECK_CARDS; i++) p.deck[i] = (int16_t)(side * CARD_SIDE1_FIRST_SLOT + i);
            p.deck_remaining = side == 0 ? remaining0 : remaining1;
            p.deck_position = (int16_t)(CARD_DECK_CARDS - p.deck_remaining);
            // A leftover hand that the action must replace: the tests expect 6 after a deal and 0
            // when the match ends.
            p.hand_count = 3;
        }
    }
    // Frames until the action is over, confirm pressed every other frame while a banner is open
    // (or always while press_always); → the frame (from 1) in which it finished, or -1. Every
    // banner message opened is noted.
    int32_t run(int32_t limit = 800) {
        for (int32_t n = 1; n <= limit; n++) {
            // Confirm is held only if the last frame had no button, so every press follows a
            // release and counts as a new one.
            bool asked = (screen->banner.state == CARD_RECORD_OPEN || press_always) && last_held == 0;
            frame(asked ? PAD_CIRCLE : 0);
            // A banner may stay in its opening state for several frames; comparing with the last
            // noted message keeps it from being listed once per frame. Two banners in a row with
            // the same message would be noted as one.
            if (screen->banner.state == CARD_RECORD_OPENING &&
                (banners.empty() || banners.back() != screen->banner.message))
                banners.push_back(screen->banner.message);
            if (state->action_status != CARD_STATUS_ACTION) return n;
        }
        return -1;
    }
    bool played(uint32_t id) const {
        const auto& s = recorded_sounds();
        return std::find(s.begin(), s.end(), id) != s.end();
    }
    std::vector<int32_t> banners;
    // Needed where the action waits for confirm without an open banner, since run() presses by
    // itself only for banners.
    bool press_always = false;
};

TEST_F(CardDeal, AShortDeckEndsTheMatch) {
    // Five cards left is short and six is enough. Side 0 is judged first, so when both are short
    // the result is 1, a loss, and no reward follows. Result 0 means that the bout was dealt.
    struct {
        int16_t deck0, deck1;
        int32_t result;
        std::vector<int32_t> banners;
        bool music;
        const char* what;
    } cases[] = {
        {5, 5, 1, {33}, false, "side 0 short, side 1 too: lost"},
        {3, 30, 1, {33}, false, "side 0 short: lost"},
        {6, 5, 2, {34, REWARD}, true, "side 1 short: won, then the reward"},
        {30, 0, 2, {34, REWARD}, true, "side 1 empty: won"},
        {6, 6, 0, {}, false, "both above 5: dealt"},
    };
    for (const auto& c : cases) {
        SetUp();
        decks(c.deck0, c.deck1);
        start(20);
        // The limit of run() answers -1, so this also catches an action that does not end, and one
        // that ends in its first frame.
        ASSERT_GT(run(), 1) << c.what;
        EXPECT_EQ(state->work.selection_result, c.result) << c.what;
        EXPECT_EQ(banners, c.banners) << c.what;
        EXPECT_EQ(played(SOUND_VICTORY), c.music) << c.what;
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.what;
        // Six cards leave the deck only when the match goes on. With 6 and 6 both decks end at 0,
        // and with a short deck the counts stay as they were.
        int16_t dealt = c.result == 0 ? 6 : 0;
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            EXPECT_EQ(state->players[side].hand_count, dealt) << c.what << ", side " << side;
            EXPECT_EQ(state->players[side].deck_remaining, (side == 0 ? c.deck0 : c.deck1) - dealt) << c.what;
        }
        TearDown();
    }
}

TEST_F(CardDeal, SixCardsEachOnePairEvery7TicksWithTheirCategoryPoints) {
    // The positions become 20 and 28, which is why the numbers below are placed from slot 20 for
    // side 0 and from the 28th slot of side 1.
    decks(20, 12);
    // Side 0 deals numbers 1, 1, 2, 6, 7 (category 0), 5; side 1 numbers 1, 3, 3, 3, 6, 6.
    const int16_t side0[6] = {1, 1, 2, 6, 7, 5}, side1[6] = {1, 3, 3, 3, 6, 6};
    for (int32_t k = 0; k < 6; k++) {
        state->slot_map[20 + k] = (int16_t)(side0[k] - 1);
        state->slot_map[CARD_SIDE1_FIRST_SLOT + 28 + k] = (int16_t)(side1[k] - 1);
    }
    for (card_battle_player& p : state->players)
        for (uint8_t& v : p.counters) v = 10;
    // Side 1 deals one card of category 1, so this checks that a counter at 99 stays there during
    // a deal too.
    state->players[1].counters[0] = 99;
    start(20);
    std::vector<int32_t> counted; // the frames at which side 0's shown hand count grew
    int32_t shown = -1;
    for (int32_t n = 1; n < 800 && state->action_status == CARD_STATUS_ACTION; n++) {
        frame();
        int32_t now = screen->panels[0].values[6];
        // Only growth to a value above 0 is noted, so clearing the shown hand count before the
        // deal does not add an entry.
        if (now != shown && now > 0) counted.push_back(n);
        shown = now;
    }
    ASSERT_EQ(state->action_status, CARD_STATUS_COMMAND);
    ASSERT_EQ(counted.size(), 6u);
    for (size_t k = 1; k < counted.size(); k++) EXPECT_EQ(counted[k] - counted[k - 1], 7) << "pair " << k;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_battle_player& p = state->players[side];
        ASSERT_EQ(p.hand_count, 6);
        // The hand holds slots, not card numbers: side 0 gets 20 to 25 in the order they were
        // dealt.
        for (int32_t k = 0; k < 6; k++) EXPECT_EQ(p.hand[k], side * CARD_SIDE1_FIRST_SLOT + (side == 0 ? 20 : 28) + k);
        EXPECT_EQ(screen->panels[side].values[5], p.deck_remaining) << side;
    }
    EXPECT_EQ(state->players[0].deck_position, 26);
    EXPECT_EQ(state->players[1].deck_remaining, 6);
    // Side 0: two cards of category 1 give 12, one of category 2 gives 11, one of category 5 gives
    // 11; categories 6 and 0 add nothing. Side 1: three cards of category 3 give 13.
    const uint8_t want0[5] = {12, 11, 10, 10, 11}, want1[5] = {99, 10, 13, 10, 10};
    for (int32_t k = 0; k < CARD_COUNTERS; k++) {
        EXPECT_EQ(state->players[0].counters[k], want0[k]) << "side 0 counter " << k;
        EXPECT_EQ(state->players[1].counters[k], want1[k]) << "side 1 counter " << k;
    }
}

TEST_F(CardDeal, OnlySide0sDealtCardsTurnFaceUp) {
    decks(20, 20);
    start(20);
    std::vector<uint8_t> faces(12, 0);
    // The faces once every card has been turned, before the cards fold away.
    for (int32_t n = 0; n < 800 && state->action_status == CARD_STATUS_ACTION; n++) {
        frame();
        // The faces are overwritten in every frame of step 4, so the values of its last frame
        // remain for the check. Sprites 0 to 5 are side 0's cards and 6 to 11 side 1's.
        if (state->work.step == 4)
            for (int32_t k = 0; k < 12; k++) faces[k] = screen->cards[k].face;
    }
    for (int32_t k = 0; k < 12; k++) EXPECT_EQ(faces[k], k < 6 ? CARD_FACE_UP : CARD_FACE_BACK) << "sprite " << k;
}

class CardPresent : public CardDeal {
protected:
    // Side `side`'s card in slot 44 pending at depth 1 over one card, the panels shown or not.
    void pending(uint8_t side, bool panels_shown) {
        state->slot_map[44] = 0;
        state->stack[0] = {3, 0, 0, 9, 0};
        state->stack[1] = {44, 0, side, 9, 0};
        // Depth 1 is the index of the pending entry, stack[1]; stack[0] is the card already lying
        // below it.
        state->choice.depth = 1;
        state->choice.chooser = side;
        if (panels_shown) screen->panels[0].state = CARD_PANEL_AT_REST;
        // The large card starts at x 229 and y 97 in 256ths, so it is already at the height of the
        // stack and only has to move sideways to x 131.
        screen->card_screen_init_card(screen, 15, 0xE500, 0x6100);
    }
};

TEST_F(CardPresent, ThePlayersCardFliesStraightToItsStackPlace) {
    pending(0, true);
    start(18);
    frame();
    const card_sprite& large = screen->cards[15];
    EXPECT_EQ(large.state, CARD_SPRITE_MOVE);
    EXPECT_EQ(large.target_x, 131 * 256);
    EXPECT_EQ(large.target_y, STACK_Y);
    ASSERT_GT(run(), 1);
    // Sprite 15 only makes the flight. At its end sprite 13 shows the card at the stack place and
    // sprite 15 is hidden.
    EXPECT_EQ(screen->cards[13].x, 131 * 256) << "the card lies at stack place 1";
    EXPECT_EQ(screen->cards[15].state, CARD_SPRITE_HIDDEN);
    EXPECT_NE(screen->badges[1].state, CARD_RECORD_IDLE) << "the badge of depth 1 came";
    EXPECT_EQ(screen->badges[0].state, CARD_RECORD_IDLE);
}

TEST_F(CardPresent, TheComputersCardWaitsForAPressWhileItsDetailIsShown) {
    pending(1, true);
    start(19);
    // Three hundred frames without a button show that step 3 has no time limit of its own within
    // that span.
    for (int32_t n = 0; n < 300; n++) frame();
    EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << "no press: it waits";
    EXPECT_EQ(state->work.step, 3);
    EXPECT_EQ(screen->popups[2].value, 1) << "the card number of the computer's card";
    EXPECT_EQ(screen->cards[15].picture_slot, 44);
    // The wait is not a banner, so run() would not press for it without this.
    press_always = true;
    ASSERT_GT(run(), 0);
    EXPECT_EQ(screen->cards[13].picture_slot, 44);
    EXPECT_EQ(screen->cards[13].x, 131 * 256);
}

TEST_F(CardPresent, WithThePanelsHiddenTheyComeInFirst) {
    // The variant is both the side and the offset from action 18: 0 runs 18 for side 0, and 1 runs
    // 19 for side 1.
    for (int32_t variant : {0, 1}) {
        SetUp();
        pending((uint8_t)variant, false);
        // Set before the start so that the first frame can be seen to clear it for action 18 and
        // to leave it for action 19.
        state->work.marks[3] = 1;
        start(18 + variant);
        frame();
        EXPECT_EQ(state->view_request, CARD_VIEW_SHOW) << variant;
        EXPECT_EQ(state->work.marks[3], variant == 0 ? 0 : 1) << variant << ": only the player's card clears the marks";
        press_always = true;
        ASSERT_GT(run(), 0) << variant;
        EXPECT_EQ(screen->panels[0].state, CARD_PANEL_AT_REST) << variant;
        EXPECT_EQ(screen->cards[13].picture_slot, 44) << variant;
        TearDown();
    }
}

}} // namespace
