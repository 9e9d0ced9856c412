// Stand-in of the card rules' handlers of cancelling, the remembered card, the banners and the
// table view: entries and per-frame routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

void card_panel_hide_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_panel_show_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_banner_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
void card_cancel_open(card_battle_state* state, card_screen*, int32_t a, int32_t b) { card_standin_open(state, a, b); }
int32_t card_note_special(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_panel_hide_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_panel_show_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_banner_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_cancel_step(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
