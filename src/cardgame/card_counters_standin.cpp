// Stand-in of the card rules' handlers of the counter actions: entries and per-frame routines
// stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_points_change_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_points_drain_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
int32_t card_points_change_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_points_drain_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
