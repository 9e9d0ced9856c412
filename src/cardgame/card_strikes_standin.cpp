// Stand-in of the card rules' handlers of strikes, totals and the bout-end actions: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_attack_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_merge_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_swap_totals_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_round_end_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_totals_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
int32_t card_attack_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_merge_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_swap_totals_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_round_end_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_totals_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
