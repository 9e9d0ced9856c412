// Stand-in of the card rules' handlers of the choice flags by category and the counter actions: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_points_change_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_points_drain_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
int32_t card_mark_list_by_category(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_mark_field_by_category(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_points_change_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_points_drain_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
