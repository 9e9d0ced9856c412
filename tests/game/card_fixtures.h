// The test base of the card battle: the game with CARDGAME loaded, a match record with the
// screen's stand-in in its place, card data served for the cards a test names, and a runner of
// the turn step on set frame ticks and pad words.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/card_data_builder.h"

struct card_battle_state;
struct card_screen;
struct task_object;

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

// Every frame of the two sheets that a card sprite draws is a flat square of its own colour at a
// place of its own inside the card, so that a pixel of the drawn table tells which layer lies
// there: the picture at the card's top-left, the overlay and icons over it, the digits and their
// divider in the number row, and the outline, effect, mark, glow and face frames (those of
// category 5, and the back) in a column at its right; the badges (sheet B frames 6 and 7) and
// player 0's first two tabs (sheet A frames 17 and 18) are squares at their places. File 605
// with the two sheets:
std::vector<uint8_t> card_flat_sheet_file();
// The colour of a frame of a sheet (0 sheet A, 1 sheet B) in a palette row.
uint16_t card_square_colour(int32_t sheet, int32_t frame, int32_t row = 0);

// The display and the stage's layer set up as the stage does, with the flat sheets served and
// uploaded, so that the screen's frames are drawn.
void card_drawing_on();
// Before a frame's screen step: the layer's ordering table and packets start anew (nothing
// before card_drawing_on). CardActionTest's frames do it.
void card_drawing_frame_start();
// Draws the last frame into video memory and writes it as a picture in the scratch folder; →
// its path.
std::string card_drawing_picture(const char* name);
// The drawn pixel at screen place (x, y).
uint16_t card_drawn_pixel(int32_t x, int32_t y);
// The drawn pixel at (dx, dy) of an unscaled card sprite at its place (the middle of a
// square there).
uint16_t card_drawn_pixel_of(const card_screen* screen, int32_t card, int32_t dx, int32_t dy);
// Whether a card of category 5 is drawn dimmed (its mark, sheet B frame 10, and its face's
// second frame 64) rather than lit (face frame 4, no mark); a card drawn as neither fails the
// test, named by what.
bool card_drawn_dimmed(const card_screen* screen, int32_t card, const std::string& what);

// The game as at start-up with STCRDDEK, the deck editor, loaded as the current tier-1 overlay.
void deck_editor_power_on();

// Serves the deck editor's files: the sprite sheet (file 1602) and its frame table (file 1598,
// frame n one 8-bit part n + 1 pixels wide and 1 high), the five card data files with the named cards'
// data bytes, the keyboard's picture strips and frame table (files 1905 and 1904), and the text files
// 22, 29, 50 and 134 (each plus the language) of 120 entries (or as many as given), entry n
// reading "T<n>".
void deck_editor_files_serve(const std::vector<std::pair<int32_t, card_data_bytes>>& cards, int32_t text_entries = 120);

// A sprite linked on the deck editor's layer: its frame told by its part's width (frame n of
// the served sheet is n + 1 pixels wide; a card picture reads 31), its place and its palette.
struct deck_editor_sprite {
    int32_t frame, x, y;
    uint16_t clut;
};

// The sprites linked at a depth of the deck editor's layer, in link order.
std::vector<deck_editor_sprite> deck_editor_sprites_at(int32_t depth);

// One frame of a task tree as the game's frame loop runs it, port 0's buttons newly pressed,
// held and repeating as given; → the root (null once it has ended).
task_object* card_screen_frame(task_object* root, uint16_t pressed = 0, uint16_t held = 0, uint16_t repeat = 0);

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
    // A press: the buttons held for one frame, let go for the next.
    void press(uint16_t buttons) {
        frame(buttons);
        frame();
    }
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
