// The computer's picks inside the rules: which hand cards side 1 puts on the table in the set
// phase, and which card it takes when a card script makes it choose from a hand, a discard list
// or a deck. Each is made at once, in the frame its action starts.
#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_80085F38.h"
#include "src/cardgame/cardgame_8008BAA4.h"
#include "src/cardgame/cardgame_800A36E4.h"

namespace {

enum : int32_t {
    PLAYS_MAX = 6,
    GROUP_KEPT = 5, // never put on the table
    // Used as the starting key of a strict comparison, so a card whose key is 400 or more never
    // displaces the default pick.
    KEY_TAKEN_BELOW = 400,
    LAST_DECK_POSITION = CARD_DECK_CARDS - 1,
};

struct card_list {
    const int16_t* cards;
    int32_t length;
};

// Clamps a count to 0 up to room, so a negative count or room gives an empty list: bounded(7, 5)
// is 5, bounded(-2, 5) is 0.
int32_t bounded(int32_t n, int32_t room) {
    if (n > room) n = room;
    return n > 0 ? n : 0;
}

// The list that the mode word names, from its first list position.
card_list list_of_mode(const card_battle_state* state) {
    // Kinds 5, 7 and 9 read side 0, while 11, 13 and 15 read side 1.
    int32_t kind = state->work.mode;
    const card_battle_player& p = state->players[kind >= CARD_CHOICE_HAND_1 ? 1 : 0];
    switch (kind) {
    case CARD_CHOICE_HAND_0:
    case CARD_CHOICE_HAND_1: return {p.hand, bounded(p.hand_count, CARD_LIST_POSITIONS)};
    case CARD_CHOICE_DECK_0:
    case CARD_CHOICE_DECK_1:
        if (p.deck_position < 0 || p.deck_position >= CARD_DECK_CARDS) return {nullptr, 0};
        // List position 0 is the card at deck_position, which keeps positions in step with
        // choice_flags: with deck_position 10, position 3 is deck[13].
        return {p.deck + p.deck_position, bounded(p.deck_remaining, CARD_DECK_CARDS - p.deck_position)};
    case CARD_CHOICE_DISCARD_0:
    case CARD_CHOICE_DISCARD_1: return {p.discard, bounded(p.discard_count, CARD_DECK_CARDS)};
    default: return {nullptr, 0};
    }
}

} // namespace

// Takes cards greedily in hand order without comparing them. Each cost is paid at once, so the
// checks for later cards run on the lowered counters.
int32_t card_ai_select_plays(card_battle_state* state, card_screen* screen, int32_t, int32_t) {
    card_battle_player& p = state->players[1];
    card_action_work& w = state->work;
    int32_t n = bounded(p.hand_count, CARD_LIST_POSITIONS);
    for (int32_t i = 0; i < n; i++) {
        w.marks[i] = 0;
        // The count is not reset here, so cards counted before the call use up the limit: starting
        // at 4, two more fit. The marks of the unvisited cards must still be cleared.
        if (w.selection_count >= PLAYS_MAX) {
            for (int32_t rest = i; rest < n; rest++) w.marks[rest] = 0;
            return 1;
        }
        int16_t slot = p.hand[i];
        if (!cardgame_80085FD0(state, &p, slot) || card_plan_group(state, slot) == GROUP_KEPT) continue;
        // A category-6 card costs no counter.
        uint8_t* counter = card_cost_counter(state, &p, slot);
        if (counter) {
            *counter = (uint8_t)(*counter - card_slot_data_byte(state, slot, CARD_DATA_COST));
            int32_t category = card_slot_data_byte(state, slot, CARD_DATA_CATEGORY);
            screen->card_screen_set_panel_value(screen, p.side, category - 1, *counter);
        }
        w.marks[i] = 1;
        w.selection_count++;
    }
    return 1;
}

// Leaves a list position in selection_result, or -1 when no card is flagged. Ties go to the first
// card when lowest is set, otherwise to the last: keys 7, 4, 7 give position 2.
int32_t card_ai_pick_by_value(card_battle_state* state, card_screen*, int32_t lowest, int32_t) {
    card_action_work& w = state->work;
    card_list list = list_of_mode(state);
    int32_t pick = -1, pick_key = 0;
    for (int32_t i = 0; i < list.length; i++) {
        if (!w.choice_flags[i]) continue;
        int32_t key = card_computer_key(state, list.cards[i]);
        if (pick < 0 || (lowest ? key < pick_key : key >= pick_key)) {
            pick = i;
            pick_key = key;
        }
    }
    w.selection_result = pick;
    return 1;
}

// The result is a deck position, while choice_flags counts from deck_position: with d at 10, flag
// 2 stands for deck position 12.
int32_t card_ai_pick_own_deck(card_battle_state* state, card_screen*, int32_t, int32_t) {
    card_action_work& w = state->work;
    int32_t d = state->players[1].deck_position;
    int32_t end = state->available_end < CARD_DECK_CARDS ? state->available_end : (int32_t)CARD_DECK_CARDS;
    int32_t pick = -1;
    for (int32_t p = d; p < end && pick < 0; p++)
        if (p >= 0 && p - d < CARD_LIST_POSITIONS && w.choice_flags[p - d]) pick = p;
    // Reached only when nothing before end was flagged; searches from the bottom of the deck
    // upwards.
    for (int32_t p = LAST_DECK_POSITION; p > d && pick < 0; p--)
        if (p - d < CARD_LIST_POSITIONS && w.choice_flags[p - d]) pick = p;
    // With no flagged card at all, the top card is taken.
    if (pick < 0) pick = d < LAST_DECK_POSITION ? d : (int32_t)LAST_DECK_POSITION;
    w.selection_result = pick;
    if (pick >= 0) w.marks[pick] = 1;
    return 1;
}

// Picks the lowest key from side 0's deck_position to the deck's end, ignoring choice_flags. Keys
// 450, 420, 380, 380 give the third card; 450, 420 alone leave the top card.
int32_t card_ai_pick_opponent_deck(card_battle_state* state, card_screen*, int32_t, int32_t) {
    const card_battle_player& p = state->players[0];
    int32_t pick = p.deck_position, pick_key = KEY_TAKEN_BELOW;
    for (int32_t at = p.deck_position; at >= 0 && at < CARD_DECK_CARDS; at++) {
        int32_t key = card_computer_key(state, p.deck[at]);
        if (key < pick_key) {
            pick = at;
            pick_key = key;
        }
    }
    state->work.selection_result = pick;
    return 1;
}
