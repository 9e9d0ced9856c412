// Stand-in of the card rules' handlers of the computer's picks inside the rules: entries and per-
// frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

int32_t card_ai_select_plays(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_by_value(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_own_deck(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_opponent_deck(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
