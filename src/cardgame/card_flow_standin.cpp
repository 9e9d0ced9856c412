// Stand-in of the turn flow's neighbours (bouts and scoring, the deck menu, and the computer's
// evaluation slot of the match record): each counts its call and answers with the result set
// in card_standin.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

int32_t card_eval_combo(card_battle_state*, int32_t side, int32_t mask) {
    if (side != 1) return 0;
    for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
        if (mask == 1 << k) return card_standin.combo_scores[k];
    return 0;
}
