// The card conditions of the resolution step: tests of the hands, decks, discard lists and play
// records that make the card on top of the play stack fail before its script runs.
#include "src/cardgame/cardgame_800954F8.h"

#include "src/cardgame/card_screen.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/cardgame/cardgame_8009F998.h"
#include "src/main/draw_objects.h"

namespace {

// The undealt cards of a side's deck, as a range of its deck list.
int32_t deck_end(const card_battle_player& p) {
    int32_t end = p.deck_position + p.deck_remaining;
    return end < CARD_DECK_CARDS ? end : CARD_DECK_CARDS;
}

} // namespace

// The sides are taken from the stack as the interpreter takes them: no top entry reads side 0.
int32_t card_fail_test(card_battle_state* state, card_screen* screen, int32_t condition) {
    int32_t acting = card_acting_side(state);
    int32_t other = acting ^ 1;
    const card_battle_player& me = state->players[acting];
    const card_battle_player& them = state->players[other];
    const card_stack_entry* top = card_top_entry(state);
    uint8_t chosen = top ? top->chosen : 0;
    switch (condition) {
    case 1: return them.hand_count <= 0;
    case 2:
        for (int32_t i = 0; i < them.hand_count && i < CARD_HAND_SLOTS; i++) {
            if (card_slot_data_byte(state, them.hand[i], 0) == 6 &&
                card_slot_data_byte(state, them.hand[i], CARD_CLASS_BYTE) == CARD_CLASS_NUMBERED)
                return 0;
        }
        return 1;
    case 3:
        for (int32_t i = 0; i < them.hand_count && i < CARD_HAND_SLOTS; i++)
            if (card_slot_data_byte(state, them.hand[i], 0) != 5) return 0;
        return 1;
    case 4: return me.discard_count <= 0;
    case 5: return me.deck_remaining <= 0;
    case 6: return them.deck_remaining <= 0;
    case 7:
        for (int32_t i = me.deck_position; i < deck_end(me); i++)
            if (card_slot_data_byte(state, me.deck[i], CARD_CLASS_BYTE) == CARD_CLASS_NUMBERED) return 0;
        return 1;
    case 8:
        for (int32_t i = me.deck_position; i < deck_end(me); i++)
            if (card_slot_data_byte(state, me.deck[i], CARD_CLASS_BYTE) != CARD_CLASS_NUMBERED) return 0;
        return 1;
    case 9: {
        int32_t found = 0;
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            const card_side_records& rs = state->records[side];
            for (int32_t k = 0; k < CARD_RECORDS_PER_SIDE; k++) {
                state->work.marks[side * CARD_RECORDS_PER_SIDE + k] = 0;
                if (k < rs.count && (uint8_t)rs.records[k].serial == chosen) found = 1;
            }
        }
        return !found;
    }
    case 10: {
        int32_t kind = top ? top->kind : 0;
        for (int32_t side = 0; side < CARD_SIDES; side++) {
            const card_side_records& rs = state->records[side];
            for (int32_t k = 0; k < rs.count && k < CARD_RECORDS_PER_SIDE; k++)
                if (card_kind_targets(screen, kind, side, acting, rs.records[k].slot)) return 0;
        }
        return 1;
    }
    case 11:
        for (int32_t i = 0; i < me.hand_count && i < CARD_HAND_SLOTS; i++)
            if ((uint8_t)me.hand[i] == chosen) return 0;
        return 1;
    default: return 0;
    }
}
