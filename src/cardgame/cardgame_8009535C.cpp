// Action 93, run after every resolved card: the numbers shown on the play records' cards count
// one a frame to the records' values; a record whose second value has counted down to 0 is
// marked, so that action 77 sends it away next.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/main/sound.h"

namespace {

enum : uint8_t { STEP_START = 1, STEP_COUNT = 2 };
enum : uint32_t { SOUND_COUNT = 0x800452C6 };
enum : int32_t { RESULT_RUNNING = 0, RESULT_DONE = 1, RESULT_DESTROYED = 2 };

// Moves a shown number one toward a value; → whether it moved. The values stay within the
// shown byte: a record's values come from card data bytes and change only within 0 to 99.
bool toward(uint8_t& shown, int32_t value) {
    if (shown < value) shown++;
    else if (shown > value) shown--;
    else return false;
    return true;
}

} // namespace

int32_t card_field_sync_stats(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_action_work& w = state->work;
    if (w.step == STEP_START) {
        for (int32_t place = 0; place < CARD_RECORD_PLACES; place++) w.marks[place] = 0;
        w.step = STEP_COUNT;
        w.mode = 0;
        return RESULT_RUNNING;
    }
    if (w.step != STEP_COUNT) return RESULT_RUNNING;
    bool moved = false;
    for (int32_t side = 0; side < CARD_SIDES; side++) {
        const card_side_records& rs = state->records[side];
        for (int32_t k = 0; k < rs.count && k < CARD_RECORDS_PER_SIDE; k++) {
            int32_t place = side * CARD_RECORDS_PER_SIDE + k;
            const card_play_record& r = rs.records[k];
            card_sprite& c = screen->cards[place];
            moved |= toward(c.left_number, r.first_value);
            if (toward(c.right_number, r.second_value)) {
                moved = true;
                if (r.second_value == 0) {
                    w.marks[place] = 1;
                    w.mode = 1;
                }
            }
        }
    }
    if (moved) {
        sound_module.sound_play(SOUND_COUNT);
        return RESULT_RUNNING;
    }
    return w.mode == 1 ? RESULT_DESTROYED : RESULT_DONE;
}
