// The placing of side 1's chosen deck card: the deck the player browsed sorted by card index goes
// back to the order the computer plans with, and the chosen card moves to the deck's tail.
#include "src/cardgame/cardgame_80085DE8.h"

#include <utility>

namespace {

void exchange(card_battle_state* state, int32_t i, int32_t j) {
    std::swap(state->players[1].deck[i], state->players[1].deck[j]);
    std::swap(state->deck_order[i], state->deck_order[j]);
}

} // namespace

void cardgame_80085DE8(card_battle_state* state) {
    int32_t start = state->players[1].deck_position;
    if (start < 0) start = 0;
    for (int32_t i = start; i < CARD_DECK_CARDS; i++)
        for (int32_t j = i + 1; j < CARD_DECK_CARDS; j++)
            if (state->deck_order[j].position < state->deck_order[i].position) exchange(state, i, j);
    int32_t chosen = state->work.selection_result;
    int32_t tail = state->deck_tail;
    // A tail of 40 is no card: the chosen card stays and answers its own position.
    if (chosen < 0 || chosen >= CARD_DECK_CARDS || tail >= CARD_DECK_CARDS) return;
    exchange(state, chosen, tail);
    state->work.selection_result = tail;
}
