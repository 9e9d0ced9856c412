// Pieces of the card battle's turn step: the panels with the table view, the flash and dim
// requests, and the command states that start the pick of who opens and the deal.
#include "src/cardgame/cardgame_8009DEC4.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800A2F00.h"

namespace {

enum : int32_t { FLASH_ROWS = 7, FIRST_DIM_FLAGS = 15 };
enum : int32_t { DEAL_GOES_ON = 0, DEAL_PLAYER_LOST = 1, DEAL_PLAYER_WON = 2, ACTION_WHO_STARTS = 167, ACTION_DEAL = 20 };

struct flash_row {
    uint8_t r, g, b, blend;
};
// Rows 1 to 6 of the screen flash; blend mode 2 darkens.
GAME_DATA(cardgame) flash_row card_flash_table[FLASH_ROWS] = {
    {0, 0, 0, 0},       {128, 128, 128, 1}, {0, 0, 128, 1},     {0, 128, 0, 1},
    {128, 0, 0, 1},     {128, 128, 128, 2}, {128, 128, 0, 1},
};

} // namespace

void card_start_action(card_battle_state* state, int32_t code) {
    state->next_action = (uint8_t)code;
    state->action_status = CARD_STATUS_ACTION;
}

void cardgame_8009DEC4(card_battle_state* state, card_screen* screen) {
    screen->card_screen_panels_out(screen);
    state->view_request = CARD_VIEW_HIDE;
}

void cardgame_8009E560(card_battle_state* state, card_screen*) {
    uint8_t row = state->flash_request;
    if (row == 0) return;
    if (row < FLASH_ROWS) {
        const flash_row& f = card_flash_table[row];
        card_fade* fade = card_fade_new(f.blend);
        card_game_place(state, CARD_CHILD_FADE) = &fade->task;
        fade->card_fade_set_colour(fade, f.r, f.g, f.b);
        fade->card_fade_start(fade, 0, 0, 0, f.blend == 2 ? CARD_FLASH_DARK_TICKS : CARD_FLASH_TICKS, 1);
    }
    state->flash_request = 0;
}

void cardgame_8009E62C(card_battle_state* state, card_screen*) {
    if (state->dim_request == 0) return;
    for (int32_t i = 0; i < FIRST_DIM_FLAGS; i++) state->dim_flags[i] = state->dim_request == CARD_DIM_SET ? 1 : 0;
    state->dim_request = 0;
}

int32_t cardgame_8009F8C0(card_battle_state* state, card_screen*) {
    if (state->command_substep == 0) {
        card_start_action(state, ACTION_WHO_STARTS);
        state->command_substep = 1;
        return 0;
    }
    state->opening_side = state->work.selection_result != 0 ? 1 : 0;
    return 1;
}

// 1 when the state is over; -1 lost and -2 won end the match.
int32_t cardgame_8009F910(card_battle_state* state, card_screen*) {
    if (state->command_substep == 0) {
        card_start_action(state, ACTION_DEAL);
        state->command_substep = 1;
        return 0;
    }
    switch (state->work.selection_result) {
    case DEAL_GOES_ON: return 1;
    case DEAL_PLAYER_LOST: state->player_lost = 1; return -1;
    case DEAL_PLAYER_WON: state->player_lost = 0; return -2;
    default: return 0;
    }
}

void cardgame_800A0F4C(card_battle_state* state, card_screen* screen) {
    screen->card_screen_panels_in(screen);
    state->dim_request = CARD_DIM_CLEAR;
    state->view_request = CARD_VIEW_SHOW;
    state->command_substep = 0;
}
