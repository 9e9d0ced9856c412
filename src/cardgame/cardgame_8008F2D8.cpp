// The counter actions: a card script adds to or takes from one counter of a side, one step in the
// middle of every period with a sound, or empties every counter of both sides, while the
// changed counters are marked on the panels.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    WORD_HELD = 0,   // cleared with the timer at every period
    WORD_PERIOD = 2,
    WORD_AMOUNT = 3, // still to apply: above 0 to add, below 0 to take
    DRAIN_PERIOD = 16,
    DRAIN_UNUSED = -128,
    ALL_MARKS = 0x3FF,
};
enum : uint8_t { STEP_RUN = 1, STEP_DONE = 2 };
enum : uint32_t { SOUND_STEP = 0x800452C6 };

// The pending step's start: marks shown and a new period, or the marks cleared at the end.
void take_pending(card_screen* screen, card_action_work& w, int32_t marks) {
    if (w.pending_step == STEP_RUN) {
        screen->card_screen_set_marks(screen, marks);
        w.timer = 0;
        w.words[WORD_HELD] = 0;
        w.step = STEP_RUN;
    } else if (w.pending_step == STEP_DONE) {
        screen->card_screen_clear_marks(screen);
        w.step = STEP_DONE;
    } else if (w.pending_step) {
        w.step = w.pending_step;
    }
    w.pending_step = 0;
}

} // namespace

void card_points_change_open(card_battle_state* state, card_screen*, int32_t amount, int32_t period) {
    card_action_work& w = state->work;
    w.words[WORD_PERIOD] = period;
    w.words[WORD_AMOUNT] = amount;
    w.pending_step = STEP_RUN;
}

int32_t card_points_change_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t counter) {
    card_action_work& w = state->work;
    take_pending(screen, w, 1 << (2 * counter) << side);
    if (w.step == STEP_DONE) return 1;
    if (w.step != STEP_RUN) return 0;
    uint8_t& value = state->players[side].counters[counter];
    int32_t period = w.words[WORD_PERIOD];
    int32_t& amount = w.words[WORD_AMOUNT];
    if (w.timer == period / 2) {
        if (amount > 0) {
            if (value != CARD_COUNTER_MAX) value++;
            amount--;
        } else {
            if (value != 0) value--;
            amount++;
        }
        sound_module.sound_play(SOUND_STEP);
        screen->card_screen_set_panel_value(screen, side, counter, value);
    }
    w.timer++;
    if (w.timer > period) w.pending_step = amount != 0 && value != 0 ? STEP_RUN : STEP_DONE;
    return 0;
}

void card_points_drain_open(card_battle_state* state, card_screen*, int32_t, int32_t) {
    card_action_work& w = state->work;
    w.pending_step = STEP_RUN;
    w.mode = 0;
    w.words[WORD_PERIOD] = DRAIN_PERIOD;
    w.words[WORD_AMOUNT] = DRAIN_UNUSED;
}

int32_t card_points_drain_step(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    take_pending(screen, w, ALL_MARKS);
    if (w.step == STEP_DONE) return 1;
    if (w.step != STEP_RUN) return 0;
    bool left = false;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        for (int32_t c = 0; c < CARD_COUNTERS; c++) {
            uint8_t& value = state->players[side].counters[c];
            if (w.timer == w.words[WORD_PERIOD] / 2) {
                if (value != 0) value--;
                screen->card_screen_set_panel_value(screen, side, c, value);
            }
            left |= value > 0;
        }
    }
    w.timer++;
    if (w.timer > w.words[WORD_PERIOD]) w.pending_step = left ? STEP_RUN : STEP_DONE;
    return 0;
}
