// Stand-in of the turn flow's neighbours (bouts and scoring, the deck menu, and the computer's
// evaluation slot of the match record): each counts its call and answers with the result set
// in card_standin.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

int32_t card_grow_values(card_battle_state*, card_screen*) {
    card_standin_flow("card_grow_values");
    return card_standin.grow_change;
}
void card_next_bout(card_battle_state*, card_screen*) { card_standin_flow("card_next_bout"); }
int32_t card_battle_step(card_battle_state*, card_screen*) {
    card_standin_flow("card_battle_step");
    return card_standin.battle_result;
}
int32_t card_set_step(card_battle_state*, card_screen*) {
    card_standin_flow("card_set_step");
    return card_standin.set_result;
}
int32_t card_command_menu(card_battle_state*, card_screen*) {
    card_standin_flow("card_command_menu");
    return card_standin.menu_result;
}
int32_t card_eval_combo(card_battle_state*, int32_t side, int32_t mask) {
    if (side != 1) return 0;
    for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
        if (mask == 1 << k) return card_standin.combo_scores[k];
    return 0;
}
