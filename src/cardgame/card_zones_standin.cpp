// Stand-in of the card rules' handlers of moving chosen cards between hand, deck and discard list, drawing and recycling: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_discard_chosen_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_take_chosen_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_discard_hand_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_recycle_discard_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_draw_count_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_draw_marked_open(card_battle_state*, card_screen*, int32_t, int32_t) {}
int32_t card_discard_chosen_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_take_chosen_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_discard_hand_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_recycle_discard_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_draw_mark(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_draw_marked_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
