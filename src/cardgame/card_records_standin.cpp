// Stand-in of the card rules' handlers of the play records' values, leaving and entering the
// table: entries and per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

// Stands in for the actions that change, remove, add and copy play records, without editing a
// record here. An entry passes the state and its two arguments to card_standin_open; the per-frame
// routine that follows passes only the state to card_standin_step and returns its answer as its
// own. The screen is dropped in both, so nothing is shown through it.
void card_field_flash_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_stat_change_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_field_clear_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_field_remove_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_field_leave_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_summon_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
// Like card_summon_open, it is followed by card_field_enter_step, so that routine cannot tell from
// its own code which of the two entries ran.
void card_play_chosen_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_copy_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
// The per-frame half of card_field_flash_open; it counts no ticks itself and drops its arguments,
// so card_standin_step alone decides when the wait ends.
int32_t card_wait_ticks(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
// This and card_field_sync_stats have no entry routine of their own.
int32_t card_mark_targets_by_kind(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_field_sync_stats(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_stat_change_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_field_clear_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_field_remove_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_field_leave_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_field_enter_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_copy_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
