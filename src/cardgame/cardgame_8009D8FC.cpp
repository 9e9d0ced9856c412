// The computer's deck order: its deck keeps the order of its record, and each deck position has
// an availability; in bout b a position counts as available when its availability is at most
// 2b + 2, 7 marks a card that never becomes available.
#include <algorithm>
#include <utility>

#include "src/cardgame/card_actions.h"

namespace {

enum : uint8_t { NEVER_AVAILABLE = 7 };

int32_t available_limit(const card_battle_state* state) { return 2 * state->bout_number + 2; }

// The plan of a side-1 card slot; a slot outside side 1's deck has none.
struct plan_key {
    int32_t group, priority;
};
plan_key plan_of(const card_battle_state* state, int16_t slot) {
    int32_t k = slot - CARD_SIDE1_FIRST_SLOT;
    if (k < 0 || k >= CARD_DECK_CARDS) return {0, 0};
    return {state->plan[k].group, state->plan[k].priority};
}

} // namespace

void card_order_hand(card_battle_state* state) {
    card_battle_player& p = state->players[1];
    for (int32_t i = 0; i < p.hand_count - 1; i++) {
        for (int32_t k = i + 1; k < p.hand_count; k++) {
            plan_key a = plan_of(state, p.hand[i]);
            plan_key b = plan_of(state, p.hand[k]);
            if (b.group < a.group || (b.group == a.group && b.priority < a.priority)) std::swap(p.hand[i], p.hand[k]);
        }
    }
}

void card_count_available(card_battle_state* state) {
    int32_t position = state->players[1].deck_position;
    int32_t end = position;
    if (position < CARD_DECK_CARDS) {
        end = CARD_DECK_CARDS;
        for (int32_t p = position; p < CARD_DECK_CARDS; p++) {
            if (state->deck_order[p].availability > available_limit(state)) {
                end = p;
                break;
            }
        }
    }
    state->available_end = (uint8_t)end;
    int32_t tail = 0;
    for (int32_t p = 0; p < CARD_DECK_CARDS; p++)
        if (state->deck_order[p].availability != NEVER_AVAILABLE) tail = p + 1;
    state->deck_tail = (uint8_t)tail;
}

void card_return_hand(card_battle_state* state) {
    card_battle_player& p = state->players[1];
    // The hand came out of the deck, so it fits above the deck position; a card that would not
    // fit is dropped rather than written before the deck list.
    for (int32_t j = p.hand_count - 1; j >= 0 && p.deck_position > 0; j--) {
        p.deck_position--;
        p.deck[p.deck_position] = p.hand[j];
        state->deck_order[p.deck_position].availability = (uint8_t)(2 * state->bout_number + 1);
        p.deck_remaining++;
    }
    p.hand_count = 0;
    int32_t at = p.deck_position;
    int32_t last = std::min<int32_t>(state->deck_tail, CARD_DECK_CARDS) - 1;
    for (int32_t n = 0; n < CARD_DECK_CARDS && at < CARD_DECK_CARDS; n++) {
        if (state->deck_order[at].availability > available_limit(state)) break;
        int16_t card = p.deck[at];
        auto order = state->deck_order[at];
        for (int32_t k = at; k < last; k++) {
            p.deck[k] = p.deck[k + 1];
            state->deck_order[k] = state->deck_order[k + 1];
        }
        int32_t to = last > at ? last : at;
        p.deck[to] = card;
        order.availability = NEVER_AVAILABLE;
        state->deck_order[to] = order;
    }
}
