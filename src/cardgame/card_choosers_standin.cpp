// Stand-in of the card rules' handlers of the card list choice and the play confirmation: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_choice_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_choice_open_hand(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_confirm_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_counter_confirm_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_target_confirm_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
int32_t card_choice_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_counter_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_target_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
