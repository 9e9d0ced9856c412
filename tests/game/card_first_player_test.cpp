// The card battle's notices between the command states and the pick of two face-down cards that
// decides who opens a bout, run through the rules interpreter.
#include <gtest/gtest.h>

#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

class CardFirstPlayer : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        // Every card data file, for the pictures of the two cards.
        card_data_serve({{64, {}}, {128, {}}, {192, {}}, {256, {}}, {320, {}}});
    }
    // A fresh match for the next case.
    void fresh() {
        // Only the match is new: there is no power-on, so the card files served in SetUp stay in
        // use. last_held goes back to 0 so that a button held at the end of one case counts as a
        // new press in the next.
        state = card_match_new();
        screen = card_game_screen(state);
        last_held = 0;
    }
    // One frame: the interpreter with a pad word held (pressed when it was not held before),
    // then the screen.
    void frame(uint16_t held = 0, int32_t ticks = 1) {
        card_pad(held, last_held);
        last_held = held;
        gfx_module.frame_ticks = ticks;
        card_run_action(state, screen);
        screen->task.main_fn(&screen->task, nullptr);
    }
    void start(int32_t code) {
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
    }
    // The next random value's lowest bit.
    void random_bit(int32_t bit) {
        // With the index at 0 the next draw comes from entry 1. 0x7A0 is even, so the argument
        // alone sets the lowest bit: 1 gives 0x7A1.
        pad_random.index = 0;
        pad_random_table[1] = (uint16_t)(0x7A0 | bit);
    }
    // Frames without a button until the handler reaches a step.
    void until_step(uint8_t step, int32_t ticks = 1) {
        for (int32_t n = 0; n < 200 && state->work.step != step; n++) frame(0, ticks);
        ASSERT_EQ(state->work.step, step);
    }

    uint16_t last_held = 0;
};

TEST_F(CardFirstPlayer, EachNoticeShowsItsPopupAndBannerUntilDismissed) {
    struct {
        int32_t code;
        int32_t popup, banner;
    } cases[] = {
        {159, 1, 2}, {160, 1, 2}, {161, 3, 4}, {162, 5, 6}, {163, 7, 8}, {164, 9, 10}, {165, 11, 12}, {166, 31, 62},
    };
    // The eight notices run one after another on the same match, so each must leave popup 5 idle
    // and the status at command for the next.
    for (const auto& c : cases) {
        start(c.code);
        frame();
        EXPECT_EQ(screen->popups[5].value, c.popup) << c.code;
        EXPECT_EQ(screen->popups[5].style, 5) << c.code;
        EXPECT_EQ(screen->popups[5].y, 66) << c.code;
        EXPECT_EQ(screen->banner.message, c.banner) << c.code;
        until_step(2);
        // Thirty idle frames show that the notice is not dismissed by a short timer.
        for (int32_t n = 0; n < 30; n++) frame();
        EXPECT_EQ(state->action_status, CARD_STATUS_ACTION) << c.code << " waits for the player";
        frame(PAD_CROSS);
        EXPECT_NE(screen->banner.state, CARD_RECORD_OPEN) << c.code;
        for (int32_t n = 0; n < 30 && state->action_status == CARD_STATUS_ACTION; n++) frame();
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.code;
        EXPECT_EQ(screen->popups[5].state, CARD_RECORD_IDLE) << c.code;
    }
}

TEST_F(CardFirstPlayer, TheOpeningSideIsTheCardThatHidesPicture88) {
    // The bit is the number of the card that gets picture 88, and the result is 1 when the pick is
    // that card: bit 1 with pick 0 opens picture 87 and gives 0.
    struct {
        int32_t bit, pick;
        int16_t pictures[2]; // of cards 0 and 1
        int32_t result;
    } cases[] = {
        {0, 0, {88, 87}, 1},
        {0, 1, {88, 87}, 0},
        {1, 1, {87, 88}, 1},
        {1, 0, {87, 88}, 0},
    };
    for (const auto& c : cases) {
        fresh();
        random_bit(c.bit);
        start(167);
        frame();
        EXPECT_EQ(screen->cards[0].picture_slot, c.pictures[0]) << c.bit;
        EXPECT_EQ(screen->cards[1].picture_slot, c.pictures[1]) << c.bit;
        EXPECT_EQ(screen->cards[0].face, CARD_FACE_BACK);
        EXPECT_EQ(screen->cards[1].face, CARD_FACE_BACK);
        until_step(2);
        // The cursor starts on card 0, so a pick of 0 needs no move.
        if (c.pick == 1) {
            frame(PAD_RIGHT);
            frame();
        }
        EXPECT_EQ(state->work.cursor, c.pick);
        EXPECT_NE(screen->cards[c.pick].highlight, 0) << "the card under the cursor";
        EXPECT_EQ(screen->cards[c.pick ^ 1].highlight, 0);
        frame(PAD_CIRCLE);
        EXPECT_EQ(state->work.marks[c.pick], 1);
        // card_pad reports a press just in the frame the button goes down, so confirm is let go
        // every other frame; held throughout, it would count once.
        for (int32_t n = 0; n < 300 && state->action_status == CARD_STATUS_ACTION; n++) frame(n % 2 ? PAD_CIRCLE : 0);
        EXPECT_EQ(state->action_status, CARD_STATUS_COMMAND) << c.bit << " " << c.pick;
        EXPECT_EQ(state->work.selection_result, c.result) << c.bit << " " << c.pick;
    }
}

TEST_F(CardFirstPlayer, TheRevealIgnoresTheButtonsForItsFirst30Ticks) {
    struct {
        int32_t press_at; // the tick of the reveal at which confirm is pressed; 0: never
        int32_t closes;   // the tick at which the popup closes
    } cases[] = {{0, 91}, {10, 91}, {30, 91}, {31, 32}, {50, 51}};
    for (const auto& c : cases) {
        fresh();
        random_bit(0);
        start(167);
        frame();
        until_step(2);
        frame(PAD_CIRCLE);
        until_step(4);
        // Ticks count from 1 at the first frame run in step 4, and leaving step 4 is taken as the
        // close. A press at tick 30 is ignored and the popup closes by itself at 91; a press at 31
        // counts and it closes at 32. If step 4 outlasts 120 frames, -1 stays and the check fails.
        int32_t closes = -1;
        for (int32_t tick = 1; tick <= 120 && closes < 0; tick++) {
            frame(tick == c.press_at ? PAD_CIRCLE : 0);
            if (state->work.step != 4) closes = tick;
        }
        EXPECT_EQ(closes, c.closes) << "pressed at " << c.press_at;
        EXPECT_EQ(screen->popups[5].state, CARD_RECORD_CLOSING);
    }
}

TEST_F(CardFirstPlayer, TheRevealTurnsTheOtherCardAt20TicksWhateverTheFrameTicks) {
    struct {
        int32_t ticks;
        int32_t bit;
        int32_t popup; // 68 when the player's card opens
    } cases[] = {{1, 0, 68}, {2, 1, 67}, {3, 0, 68}, {7, 0, 68}};
    for (const auto& c : cases) {
        fresh();
        random_bit(c.bit);
        start(167);
        frame();
        until_step(2);
        frame(PAD_CIRCLE);
        until_step(4);
        int32_t n = 0;
        for (; n < 40 && screen->popups[5].state == CARD_RECORD_IDLE; n++) frame(0, c.ticks);
        // The frames needed are 20 ticks divided by the ticks a frame, rounded up: 20 frames of 1,
        // 10 of 2, 7 of 3 and 3 of 7.
        EXPECT_EQ(n, (20 + c.ticks - 1) / c.ticks) << c.ticks << " ticks a frame";
        EXPECT_EQ(screen->popups[5].value, c.popup) << c.ticks;
        EXPECT_EQ(screen->cards[1].state, CARD_SPRITE_TURN) << c.ticks << ": the other card turns";
    }
}

}} // namespace
