// A whole card match played through the turn step from the deck menu to its result, with every
// rule action real: the player's saved deck of numbered category-1 cards of cost 0, the
// computer's deck all in plan group 5 (it never plays). The player confirms the deck and every
// notice, answers no in every choice phase, puts down one card in each set phase and confirms
// through the bouts; or quits from the battle menu at the first question.
#include <gtest/gtest.h>

#include <vector>

#include "game/card_fixtures.h"
#include "src/cardgame/card_battle.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800A1AF8.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"

namespace { namespace QLM_UNIT {

enum : int32_t { QUESTION = 152, PUT_DOWN = 154, LIST_WAITS = 3 };

class CardMatch : public CardActionTest {
protected:
    void SetUp() override {
        CardActionTest::SetUp();
        std::vector<std::pair<int32_t, card_data_bytes>> cards;
        for (int32_t number = 1; number <= 320; number++) cards.push_back({number, {1, 10, 5, 16, 0, 0}});
        card_data_serve(cards);
        gamestate_deck& saved = gamestate_data.decks[0];
        for (int32_t i = 0; i < CARD_DECK_CARDS; i++) saved.cards[i] = (int16_t)(1 + i);
        for (auto& p : state->plan) p.group = 5;
        state->current_command = 1;
    }
    // What the player presses this frame (on every other frame only).
    uint16_t answer(int32_t n) {
        if (n % 2) return 0;
        bool acting = state->action_status == CARD_STATUS_ACTION;
        if (acting && state->current_action == QUESTION && screen->banner.state == CARD_RECORD_OPEN)
            return quit ? (uint16_t)PAD_TRIANGLE : (uint16_t)PAD_CROSS;
        if (acting && state->current_action == PUT_DOWN && state->work.step == LIST_WAITS)
            return state->work.selection_count == 0 ? (uint16_t)PAD_CIRCLE : (uint16_t)PAD_SQUARE;
        return PAD_CIRCLE;
    }
    // Frames until the turn step reports the match over; → the frames, or -1.
    int32_t play(int32_t limit = 40000) {
        for (int32_t n = 0; n < limit; n++) {
            if (state->action_status == CARD_STATUS_MENU && quit) {
                // The battle menu: row 4 (up from row 0) and yes.
                return quit_from_menu(n) ? n : -1;
            }
            if (frame(answer(n))) return n;
            most_bouts = std::max<int32_t>(most_bouts, state->bout_number);
        }
        return -1;
    }
    bool quit_from_menu(int32_t n) {
        for (int32_t k = 0; k < 60 && screen->title.state != CARD_RECORD_OPEN; k++) frame();
        frame();
        frame(PAD_UP);
        frame();
        if (state->menu.row != 4) return false;
        frame(PAD_CIRCLE);
        for (int32_t k = 0; k < 400; k++, n++)
            if (frame(k % 2 ? 0 : (screen->banner.state == CARD_RECORD_OPEN ? PAD_CIRCLE : 0))) return true;
        return false;
    }
    bool quit = false;
    int32_t most_bouts = 0;
};

TEST_F(CardMatch, APlayerWhoseCardsAreNeverAnsweredWinsTheMatch) {
    int32_t frames = play();
    ASSERT_GT(frames, 0) << "the match ends; command " << (int)state->current_command << " action "
                         << (int)state->current_action;
    EXPECT_EQ(state->player_lost, 0);
    EXPECT_EQ(state->players[0].bouts_won, 2);
    EXPECT_EQ(state->players[1].bouts_won, 0);
    EXPECT_EQ(most_bouts, 1) << "two bouts";
}

TEST_F(CardMatch, QuittingAtTheFirstQuestionEndsTheMatchThere) {
    quit = true;
    ASSERT_GT(play(), 0);
    EXPECT_EQ(state->current_command, 5) << "in the first choice phase";
    EXPECT_EQ(screen->banner.message, 44) << "the quit question";
    EXPECT_EQ(state->players[0].bouts_won, 0);
    EXPECT_EQ(state->players[1].bouts_won, 0);
    EXPECT_EQ(most_bouts, 0);
}

}} // namespace
