// The caption above a card list that the player chooses from, as the battle screen draws it:
// each kind of list shows its own message of the battle's text file above the row of cards. The
// text file's entry n reads n in the shown font's digit glyphs, so the caption's two glyphs in
// the picture name the message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/card_fixtures.h"
#include "game/screen_harness.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008BAA4.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "support/game_disc.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

constexpr int32_t TEXT_FILE = 15; // the battle's own texts, plus the language
// The message popup's text, above the row: its place (0, 66) plus (24, 4).
constexpr int32_t CAPTION_X = 24, CAPTION_Y = 70;

class CardListCaption : public CardMatchTest {
protected:
    void SetUp() override {
        CardMatchTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (int32_t number = 1; number <= 8; number++) cards.push_back({number, {5, 3, 3}});
        card_data_serve(cards);
        // The battle's texts read their numbers, in place of the match's plain ones.
        cdload_module.cdload_free(TEXT_FILE + records_language);
        battle_file_serve(TEXT_FILE + records_language, screen_numbered_texts());
        card_drawing_on();
        screen_font_show();
    }
    // One frame of the turn step, then the screen with its text windows as the game's loop runs
    // them. With a chooser mode, the chooser's per-frame routine runs in the turn step's place.
    void frame(int32_t chooser_mode = -1) {
        card_pad(0);
        gfx_module.frame_ticks = 1;
        if (chooser_mode < 0) card_turn_step(state, screen);
        else card_choice_step(state, screen, chooser_mode, 0);
        card_drawing_frame_start();
        heap_objects.task_run(&screen->task);
    }
    // Three cards in each list of both sides, each of them choosable.
    void lists() {
        for (int32_t side = 0; side < 2; side++) {
            card_battle_player& p = state->players[side];
            for (int16_t i = 0; i < 3; i++) {
                const int16_t first = (int16_t)(side * CARD_SIDE1_FIRST_SLOT);
                state->slot_map[first + i] = state->slot_map[first + 20 + i] = state->slot_map[first + 37 + i] = 4;
                p.hand[i] = (int16_t)(first + i);
                p.discard[i] = (int16_t)(first + 20 + i);
                p.deck[37 + i] = (int16_t)(first + 37 + i);
            }
            p.hand_count = p.discard_count = p.deck_remaining = 3;
            p.deck_position = 37;
        }
        for (int32_t i = 0; i < 3; i++) state->work.choice_flags[i] = 1;
    }
    // Starts an action code for the player, with the entry being prepared also the player's.
    void start(int32_t code) {
        state->choice.depth = 1;
        state->stack[0].side = 0;
        state->stack[1].side = 0;
        state->stack[1].slot = 7;
        state->next_action = (uint8_t)code;
        state->action_status = CARD_STATUS_ACTION;
        state->current_command = 7;
    }
};

// Expects the caption to read its message number in two digit glyphs from the caption's place
// in the picture of video memory: a glyph of code c stands one pixel right of the pen, c - 2
// pixels wide and 8 lines high. The picture widens each 5-bit channel by 3 bits.
void expect_caption(const std::string& path, int32_t message, const std::string& what) {
    const ppm_picture p = read_ppm(path);
    ASSERT_EQ(p.width, 320) << path;
    int32_t pen = CAPTION_X;
    const int32_t digits[2] = {message / 10, message % 10};
    for (int32_t k = 0; k < 2; k++) {
        const int32_t code = GLYPH_MAIN_FIRST + digits[k];
        std::vector<int> want = screen_glyph_rgb(code, 0);
        for (int& channel : want) channel >>= 3;
        const std::pair<int32_t, int32_t> corners[] = {{pen + 1, CAPTION_Y}, {pen + code - 2, CAPTION_Y + 7}};
        for (const auto& [x, y] : corners) {
            std::vector<int> at = p.at(x, y);
            for (int& channel : at) channel >>= 3;
            EXPECT_EQ(at, want) << what << ": the caption's digit " << k << " at (" << x << ", " << y << "), " << path;
        }
        pen += code - 1;
    }
}

TEST_F(CardListCaption, EachKindOfListShowsItsOwnCaption) {
    struct {
        const char* what;
        int32_t code; // the action the player runs, or 0: the chooser run on side 1's discard list
        int32_t kind, caption;
    } cases[] = {
        {"side 0's hand (action 170)", 170, CARD_CHOICE_HAND_0, 25},
        {"side 0's deck (action 172)", 172, CARD_CHOICE_DECK_0, 26},
        {"side 0's discard list (action 171)", 171, CARD_CHOICE_DISCARD_0, 27},
        {"side 1's hand (action 169)", 169, CARD_CHOICE_HAND_1, 28},
        {"side 1's deck (action 173)", 173, CARD_CHOICE_DECK_1, 29},
        // The rules give side 1's own discard list to the computer's choice; the player's
        // chooser run over it alone (no turn step lays the row out) shows side 1's hand's caption.
        {"side 1's discard list", 0, CARD_CHOICE_DISCARD_1, 28},
    };
    for (const auto& c : cases) {
        SetUp();
        lists();
        int32_t mode = -1;
        if (c.code) {
            start(c.code);
        } else {
            card_choice_open(state, screen, 1, CARD_CHOICE_OF_DISCARD);
            mode = CARD_CHOICE_RULE;
        }
        int32_t n = 0;
        for (; n < 300 && !(state->work.step == 2 && state->work.pending_step == 0); n++) frame(mode);
        ASSERT_LT(n, 300) << c.what << ": the chooser never waits for the player";
        ASSERT_EQ(state->work.mode, c.kind) << c.what;
        for (int32_t k = 0; k < 4; k++) frame(mode);
        // The screen area of the frame drawn, cut from video memory.
        card_drawing_picture("card_list_caption_vram");
        const std::string path = make_scratch_dir() + "/card_list_caption_" + std::to_string(c.kind) + ".ppm";
        ASSERT_TRUE(gpu_vram_picture_write(0, gfx_module.drawing_index == 1 ? 256 : 0, 320, 240, path)) << path;
        std::fprintf(stderr, "picture: %s\n", path.c_str());
        expect_caption(path, c.caption, c.what);
        TearDown();
    }
}

}} // namespace
