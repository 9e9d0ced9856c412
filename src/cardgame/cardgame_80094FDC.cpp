// Banner messages that wait for the player, and the table view (records, stack and panels) taken
// off the screen before an interactive step of a card script and brought back afterwards. While
// the view changes the depth is one lower, so that the view lays out the stack without the card
// being resolved; the steps restore it. After a counter card has cancelled the card below it the
// two leave the stack together, so the view leaves out both.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"

namespace {

enum : uint8_t { STEP_WAIT = 1, STEP_DONE = 2 };

// Whether the view changes for this variant: always for variant 1, for variant 0 only when the
// card being resolved is side 0's.
bool view_changes(const card_battle_state* state, int32_t variant) { return variant == 1 || card_acting_side(state) == 0; }

// The stack entries that the view leaves out: the card being resolved, and the card it cancelled.
// Changed from the console, which lowered the depth by one only: after a counter card's cancel
// the view brought the cancelled card, already on its side's discard list, back to the table.
int8_t entries_left_out(const card_battle_state* state) { return (int8_t)(state->resolve.two_entries ? 2 : 1); }

} // namespace

void card_banner_open(card_battle_state* state, card_screen* screen, int32_t message, int32_t) {
    state->work.timer = 0;
    screen->card_screen_show_banner(screen, message, 0, 0, 1);
    state->work.step = 1;
}

int32_t card_banner_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    switch (w.step) {
    case 1:
        if (screen->banner.state == CARD_RECORD_OPEN) w.step = 2;
        return 0;
    case 2:
        if (card_confirm_or_cancel()) {
            screen->card_screen_hide_banner(screen);
            w.step = 3;
        }
        return 0;
    case 3:
        if (screen->banner.state == CARD_RECORD_IDLE) w.step = 4;
        return 0;
    default: return 1;
    }
}

void card_panel_hide_open(card_battle_state* state, card_screen* screen, int32_t variant, int32_t) {
    if (!view_changes(state, variant)) {
        state->work.step = STEP_DONE;
        return;
    }
    state->choice.depth = (int8_t)(state->choice.depth - entries_left_out(state));
    screen->card_screen_panels_out(screen);
    state->view_request = CARD_VIEW_HIDE;
    state->work.step = STEP_WAIT;
}

int32_t card_panel_hide_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    if (state->work.step != STEP_WAIT) return 1;
    if (screen->panels[0].state == CARD_PANEL_IDLE && state->view_state == 0) {
        state->choice.depth = (int8_t)(state->choice.depth + entries_left_out(state));
        state->work.step = STEP_DONE;
    }
    return 0;
}

void card_panel_show_open(card_battle_state* state, card_screen* screen, int32_t variant, int32_t) {
    if (!view_changes(state, variant)) {
        state->work.step = STEP_DONE;
        return;
    }
    screen->card_screen_panels_in(screen);
    state->choice.depth = (int8_t)(state->choice.depth - entries_left_out(state));
    state->dim_request = CARD_DIM_CLEAR;
    state->view_request = CARD_VIEW_SHOW;
    state->work.step = STEP_WAIT;
}

int32_t card_panel_show_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    if (state->work.step != STEP_WAIT) return 1;
    if (screen->panels[0].state == CARD_PANEL_AT_REST && state->view_state == 0) {
        state->choice.depth = (int8_t)(state->choice.depth + entries_left_out(state));
        state->work.step = STEP_DONE;
    }
    return 0;
}
