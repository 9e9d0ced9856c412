// Stand-in of the card rules' handlers of first player and notices, the question and card list, the play-record panels and tally: entries do nothing,
// per-frame routines finish at once (card_standin.h).
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

// Lets the turn flow and the rules link and run without notices, questions, lists or tallies: the
// entries leave the match state and the screen untouched, and the per-frame routines hand the
// state alone to card_standin_step and return its answer.
void card_phase_notice_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_pick_first_player(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_ask_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_list_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
// Shares card_list_step with card_list_start. card_questions_standin.cpp defines these three
// functions too, so one program can link only one of the two files.
void card_list_start_count(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_record_pick_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_tally_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
void card_review_start(card_battle_state*, card_screen*, int32_t, int32_t) {}
// The entry wrote nothing, so the work area still holds what the previous action left when this
// first runs.
int32_t card_phase_notice_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_pick_first_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ask_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_list_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_record_pick_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_tally_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_review_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
