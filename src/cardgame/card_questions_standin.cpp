// Stand-in of the card rules' handlers of the question and card list, the play-record panels and
// tally: entries and per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_list_start(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_list_start_count(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
int32_t card_list_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
