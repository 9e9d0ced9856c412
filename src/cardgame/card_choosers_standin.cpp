// Stand-in of the card rules' handlers of the card list choice and the play confirmation: entries
// and per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_choice_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_choice_open_hand(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_confirm_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_counter_confirm_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_target_confirm_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
int32_t card_choice_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_counter_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_target_confirm_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
