// Actions 23 and 24: a whole row of play records leaves the table at the end of a battle, last
// card first, each to its owner's discard list; the row is then empty.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/cardgame_8008D938.h"

namespace {

enum : uint8_t { STEP_CARDS = 1, STEP_DONE = 2 };

} // namespace

void card_field_clear_open(card_battle_state* state, card_screen*, int32_t side, int32_t) {
    card_action_work& w = state->work;
    int32_t n = state->records[side & 1].count;
    w.timer = 0;
    w.step = STEP_CARDS;
    w.words[0] = (n < CARD_RECORDS_PER_SIDE ? n : (int32_t)CARD_RECORDS_PER_SIDE) - 1;
}

int32_t card_field_clear_step(card_battle_state* state, card_screen* screen, int32_t side, int32_t) {
    card_action_work& w = state->work;
    card_side_records& rs = state->records[side & 1];
    if (w.step == STEP_CARDS && rs.count == 0) w.step = STEP_DONE;
    if (w.step == STEP_CARDS && cardgame_8008DAF4(state, screen, side & 1, w.words[0])) {
        w.words[0]--;
        w.timer = 0;
        if (w.words[0] < 0) {
            w.step = STEP_DONE;
            rs.count = 0;
        }
    }
    return w.step == STEP_DONE ? 1 : 0;
}
