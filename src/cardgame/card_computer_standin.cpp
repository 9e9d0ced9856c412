// Stand-in of the card rules' handlers of the computer's picks inside the rules, of its card
// choice in the choice phase and of the match record's evaluation slot: entries and per-frame
// routines stand in as card_standin.h says.
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_standin.h"

int32_t card_ai_select_plays(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_by_value(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_own_deck(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }
int32_t card_ai_pick_opponent_deck(card_battle_state* state, card_screen*, int32_t, int32_t) { return card_standin_step(state); }

int32_t card_check_hand(card_battle_state* state, card_screen*) {
    card_standin_flow("card_check_hand");
    const card_battle_player& p = state->players[1];
    for (int32_t i = 0; i < p.hand_count && i < CARD_LIST_POSITIONS; i++) state->work.marks[i] = 0;
    int32_t position = card_standin.check_hand_position;
    if (position < 0 || position >= p.hand_count || position >= CARD_LIST_POSITIONS) return 0;
    state->work.marks[position] = 1;
    int8_t depth = state->choice.depth;
    if (depth >= 0 && depth < CARD_STACK_ENTRIES) state->stack[depth].chosen = card_standin.check_hand_chosen;
    return 1;
}

int32_t card_eval_combo(card_battle_state*, int32_t side, int32_t mask) {
    if (side != 1) return 0;
    for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++)
        if (mask == 1 << k) return card_standin.combo_scores[k];
    return 0;
}
