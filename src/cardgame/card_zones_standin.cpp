// Stand-in of the card rules' handlers of moving chosen cards between hand, deck and discard list,
// drawing and recycling: entries and per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

// Passes every entry's state and two arguments to card_standin_open and answers every per-frame
// call with the result of card_standin_step, so which side, list or count was asked for makes no
// difference to the stepping. The screen is unused throughout, and the per-frame routines ignore
// their two arguments as well. The signatures have to match the entry and step pointers in the
// interpreter's action table, which runs an entry once and then its step each frame.
void card_discard_chosen_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_take_chosen_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_discard_hand_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_recycle_discard_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_draw_count_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_draw_marked_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
int32_t card_discard_chosen_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_take_chosen_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_discard_hand_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_recycle_discard_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
// Despite its name this is a per-frame routine: codes 69 to 71 pair it with card_draw_count_open.
int32_t card_draw_mark(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_draw_marked_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
