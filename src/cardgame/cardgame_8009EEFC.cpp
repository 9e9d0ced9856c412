// Two function slots of the match record: sorting a list of card slots by card index, and
// shuffling a part of side 0's deck.
#include <utility>

#include "runtime/core/log.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/main/pad.h"

namespace {

// Both functions rearrange their list in place and only by swaps, so no entry is lost or doubled
// whatever range they get. The sort can carry two parallel arrays along with the list; the shuffle
// moves deck entries alone. Each shortens and logs a range that runs past its end, and leaves
// early when fewer than two entries remain.
enum : int32_t { SHUFFLE_EXCHANGES = 40 };
enum : int32_t { SORT_ORDER_PAIRS = 1, SORT_CHOICE_FLAGS = 2 };

static_assert(CARD_LIST_POSITIONS <= CARD_DECK_CARDS, "the deck order pairs cover every list position");

} // namespace

void card_sort_range(card_battle_state* state, int16_t* list, int32_t range, int32_t flags) {
    // The range packs the start in the low half and the exclusive end in the high half, so
    // hand_count << 16 sorts the whole hand.
    int32_t start = range & 0xFFFF;
    int32_t end = (range >> 16) & 0xFFFF;
    if (end > CARD_LIST_POSITIONS) {
        port_log("cardgame: sort range %d to %d passes the %d list positions: ended there", start, end,
                 (int)CARD_LIST_POSITIONS);
        end = CARD_LIST_POSITIONS;
    }
    if (start >= end - 1) return;
    for (int32_t i = start; i < end - 1; i++) {
        for (int32_t k = i + 1; k < end; k++) {
            if (card_slot_index(state, list[i]) <= card_slot_index(state, list[k])) continue;
            std::swap(list[i], list[k]);
            if (flags & SORT_ORDER_PAIRS) std::swap(state->deck_order[i], state->deck_order[k]);
            // Choice flags count from the start of the range, deck order pairs from the list's
            // first position: with start 4, list[6] goes with flag 2 but pair 6.
            if (flags & SORT_CHOICE_FLAGS) std::swap(state->work.choice_flags[i - start], state->work.choice_flags[k - start]);
        }
    }
}

void card_shuffle_deck(card_battle_state* state, int32_t start, int32_t count) {
    if (start < 0 || start > CARD_DECK_CARDS) {
        port_log("cardgame: shuffle from deck position %d outside the %d cards: ignored", start, (int)CARD_DECK_CARDS);
        return;
    }
    if (count > CARD_DECK_CARDS - start) {
        port_log("cardgame: shuffle of %d cards from deck position %d passes the %d cards: ended there", count, start,
                 (int)CARD_DECK_CARDS);
        count = CARD_DECK_CARDS - start;
    }
    // This also turns away a negative count and keeps the modulo below from dividing by zero.
    if (count < 2) return;
    int16_t* deck = state->players[0].deck;
    for (int32_t n = 0; n < SHUFFLE_EXCHANGES; n++) {
        int32_t a = start + pad_random.pad_random_next() % count;
        int32_t b = start + pad_random.pad_random_next() % count;
        std::swap(deck[a], deck[b]);
    }
}
