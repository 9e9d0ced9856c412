// Stand-in of the card rules' handlers of strikes, totals and the bout-end actions: entries and
// per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_attack_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_merge_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_swap_totals_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_round_end_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_totals_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
// The step's own arguments are dropped. The result is looked up by state->current_action, not by
// which of these functions was called, so a test must set it under the action code that is
// running.
int32_t card_attack_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_merge_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_swap_totals_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_round_end_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_totals_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
