// The test base of the card battle: the game with CARDGAME loaded, a match record with the
// screen's stand-in in its place, card data served for the cards a test names, and a runner of
// the turn step on set frame ticks and pad words.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/card_data_builder.h"

struct card_battle_state;
struct card_screen;

// The game as at start-up with CARDGAME loaded as the current tier-1 overlay.
void card_power_on();

// A match record for an opponent number, not yet run, with the screen in its place.
card_battle_state* card_match_new(int32_t opponent = 1);

// Serves the card data files that hold the named card numbers (and their data bytes).
void card_data_serve(const std::vector<std::pair<int32_t, card_data_bytes>>& cards);

// Serves the stage's files: the sprite file 605 (two small TIM entries) and an opponent file
// of one opponent with the banner value given.
void card_stage_files_serve(uint8_t banner = 0);

// Serves the text files that the screen shows (15, 22, 29, 43 and 106, each plus the
// language), each a table of 120 entries of "AB".
void card_text_files_serve();

// Port 0's pad words for one frame: pressed is what was not held before.
void card_pad(uint16_t held, uint16_t previous = 0);

// Runs the turn step for frames frames with frame ticks of 1 and no button; → the frame (from
// 0) in which it returned non-zero, or -1.
int32_t card_turn_frames(card_battle_state* state, int32_t frames);

// The positions among the first count of the action work's marks that are set, in order.
std::vector<int32_t> card_marked(const card_battle_state* state, int32_t count);

// A test on a fresh match record and its screen, with CARDGAME loaded again afterwards.
class CardMatchTest : public ::testing::Test {
protected:
    void SetUp() override { new_match(); }
    void TearDown() override { card_power_on(); }
    // The game powered on again with a fresh match record and its screen (for each case of a
    // table that needs its own).
    void new_match();

    card_battle_state* state = nullptr;
    card_screen* screen = nullptr;
};

// A test of a rules action run through the turn step, the screen stepped every frame.
class CardActionTest : public CardMatchTest {
protected:
    // One frame with the buttons held (pressed: those not held the frame before); → the turn
    // step's answer.
    int32_t frame(uint16_t held = 0);
    // Frames without a button until shown() holds; false when it never does within the limit.
    template <typename F> bool until(F shown, int32_t limit = 400) {
        for (int32_t n = 0; n < limit; n++) {
            if (shown()) return true;
            frame();
        }
        return shown();
    }
    // Starts an action code at the next frame, the chooser result unset (255).
    void start(int32_t code);
    // Gives a side a hand of card numbers, in its card slots from its first on.
    void hand(int32_t side, const std::vector<int32_t>& numbers);

    uint16_t last_held = 0;
};
