// The shared record of the card battle's stand-in handlers.
#include "src/cardgame/card_standin.h"

#include "runtime/core/game_sections.h"

namespace {

// Lets any card action finish in one step with a result taken from a shared table, which starts
// with every result at 1 and no hooks set.
constexpr card_standin_record initial_standin() {
    card_standin_record r{};
    for (int32_t& result : r.results) result = 1;
    return r;
}

} // namespace

GAME_DATA(cardgame) card_standin_record card_standin = initial_standin();

void card_standin_open(card_battle_state* state, int32_t a, int32_t b) {
    card_standin.open_args[0] = a;
    card_standin.open_args[1] = b;
    if (card_standin.on_open) card_standin.on_open(state);
}

int32_t card_standin_step(card_battle_state* state) {
    // Read before on_step, which may change current_action; the log, selection and result all
    // belong to the code the step began with.
    uint8_t code = state->current_action;
    if (card_standin.on_step) card_standin.on_step(state);
    if (card_standin.code_count < CARD_STANDIN_LOG) card_standin.codes[card_standin.code_count] = code;
    card_standin.code_count++;
    // Must precede the table lookups, which end at CARD_ACTION_LAST.
    if (code > CARD_ACTION_LAST) return 1;
    if (card_standin.sets_selection[code]) state->work.selection_result = card_standin.selections[code];
    return card_standin.results[code];
}
