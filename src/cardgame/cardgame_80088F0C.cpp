// The tally after the set phase (action 158): side 1's played cards are turned over one after
// the other, then both sides' two totals count up on the panels, and the panels leave after a
// wait or a press.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_800860D4.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    TURN_TICKS = 6,
    TURN_EXTRA = 18,
    COUNT_FRAMES = 60,
    WAIT_FRAMES = 90,
    TOTALS = 4, // side 0's first and second, side 1's first and second
    PANEL_FIRST_TOTAL = 8,
    PANEL_SECOND_TOTAL = 9,
};
enum : uint8_t { STEP_READY = 1, STEP_TURN = 2, STEP_COUNT = 3, STEP_WAIT = 4, STEP_LEAVE = 5 };
enum : uint32_t { SOUND_COUNT = 0x800452C6 };

int32_t target(const card_battle_state* state, int32_t n) {
    const card_battle_player& p = state->players[n / 2];
    return n % 2 ? p.second_total : p.first_total;
}

void show_totals(card_battle_state* state, card_screen* screen) {
    for (int32_t n = 0; n < TOTALS; n++)
        screen->card_screen_set_panel_value(screen, n / 2, n % 2 ? PANEL_SECOND_TOTAL : PANEL_FIRST_TOTAL,
                                            state->work.words[n]);
}

void start_count(card_action_work& w) {
    w.timer = 0;
    for (int32_t& v : w.words) v = 0;
    w.step = STEP_COUNT;
}

// One frame of the count-up: → whether a value still grew.
bool count_up(card_battle_state* state) {
    bool grew = false;
    for (int32_t n = 0; n < TOTALS; n++) {
        int32_t goal = target(state, n);
        int32_t& shown = state->work.words[n];
        if (shown >= goal) continue;
        int32_t step = goal / COUNT_FRAMES;
        shown += step > 0 ? step : 1;
        if (shown > goal) shown = goal;
        grew = true;
    }
    return grew;
}

} // namespace

void card_tally_start(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    screen->card_screen_panels_reset(screen);
    screen->card_screen_panels_in(screen);
    state->work.step = STEP_READY;
    state->work.selection_result = 0;
    state->view_request = CARD_VIEW_SHOW;
    // Side 1's records come in face down; every dim flag is cleared.
    state->view_flag = 1;
    state->dim_request = CARD_DIM_CLEAR;
}

int32_t card_tally_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    const card_side_records* records = state->records;
    switch (w.step) {
    case STEP_READY: {
        // The records' view takes its request in a later frame: until then it has not begun.
        if (screen->panels[0].done != CARD_PANEL_ENTERED || state->view_request != 0 || state->view_state != 0) return 0;
        int32_t most = records[0].count > records[1].count ? records[0].count : records[1].count;
        if (most == 0) {
            start_count(w);
            return 0;
        }
        w.timer = 0;
        w.words[0] = w.words[1] = 0;
        w.mode = TURN_TICKS * most + TURN_EXTRA;
        w.step = STEP_TURN;
        return 0;
    }
    case STEP_TURN: {
        int32_t ticks = card_ticks();
        w.timer += ticks;
        w.words[0] += ticks;
        if (w.words[0] >= TURN_TICKS) {
            w.words[0] -= TURN_TICKS;
            if (w.words[1] < records[1].count && w.words[1] < CARD_RECORDS_PER_SIDE)
                screen->card_screen_flip_card(screen, CARD_PLACE_SIDE1 + w.words[1]);
            w.words[1]++;
        }
        if (w.timer > w.mode) start_count(w);
        return 0;
    }
    case STEP_COUNT:
        w.timer++;
        if (w.timer > COUNT_FRAMES) {
            for (int32_t n = 0; n < TOTALS; n++) w.words[n] = target(state, n);
            show_totals(state, screen);
            w.timer = 0;
            w.step = STEP_WAIT;
            return 0;
        }
        if (count_up(state)) sound_module.sound_play(SOUND_COUNT);
        show_totals(state, screen);
        return 0;
    case STEP_WAIT:
        w.timer++;
        if (card_confirm_or_cancel() || w.timer >= WAIT_FRAMES) {
            screen->card_screen_panels_out(screen);
            w.step = STEP_LEAVE;
        }
        return 0;
    case STEP_LEAVE: return screen->panels[0].done == 0 && state->view_state == 0 ? 1 : 0;
    default: return 0;
    }
}
