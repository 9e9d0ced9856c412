// Actions 77 and 78: every marked play record's card leaves the table, one after the other, for
// its owner's discard list (77) or hand (78). The records stay in their rows until action 76.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_8008D938.h"

namespace {

enum : uint8_t { STEP_NEXT = 1, STEP_LEAVE = 2, STEP_DONE = 3 };
enum : int32_t { TO_HAND = 1 };

} // namespace

void card_field_leave_open(card_battle_state* state, card_screen*, int32_t, int32_t) {
    state->work.words[0] = 0;
    state->work.step = STEP_NEXT;
}

int32_t card_field_leave_step(card_battle_state* state, card_screen* screen, int32_t to_hand, int32_t) {
    card_action_work& w = state->work;
    if (w.step == STEP_NEXT) {
        w.step = STEP_DONE;
        for (int32_t place = w.words[0]; place < CARD_RECORD_PLACES; place++) {
            if (!w.marks[place]) continue;
            w.words[0] = place;
            w.words[1] = place >= CARD_RECORDS_PER_SIDE ? 1 : 0;
            w.words[2] = place % CARD_RECORDS_PER_SIDE;
            w.timer = 0;
            w.step = STEP_LEAVE;
            break;
        }
    }
    if (w.step == STEP_LEAVE) {
        int32_t left = to_hand == TO_HAND ? cardgame_8008DD38(state, screen, w.words[1], w.words[2])
                                          : cardgame_8008DAF4(state, screen, w.words[1], w.words[2]);
        if (left) {
            w.words[0]++;
            w.step = STEP_NEXT;
        }
    }
    return w.step == STEP_DONE ? 1 : 0;
}
