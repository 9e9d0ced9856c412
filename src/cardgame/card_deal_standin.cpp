// Stand-in of the card rules' handlers of the deal and the presentation of a played card: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_show_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_deal_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
int32_t card_show_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_deal_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
