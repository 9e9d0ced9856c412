// The choice flags by category: a marking rule flags the cards of a side's hand, deck or discard
// list, or the play records, whose category (and for lists whether they are numbered) its mask
// allows, before a side chooses among them.
#include "src/cardgame/cardgame_8008EC44.h"

#include "runtime/core/game_sections.h"
#include "src/cardgame/card_actions.h"
#include "src/cardgame/cardgame_80083F48.h"
#include "src/main/draw_objects.h"

namespace {

enum : int32_t { CATEGORIES = 6, FIELD_PLACES = 15 };

// The mask bit of each category 1 to 6.
GAME_DATA(cardgame) int16_t card_category_bits[CATEGORIES] = {0x4, 0x8, 0x10, 0x20, 0x40, 0x80};

// Whether the mask allows the category; a byte outside 1 to 6 names no category.
bool category_allowed(int32_t category, int32_t mask) {
    return category >= 1 && category <= CATEGORIES && (mask & card_category_bits[category - 1]) != 0;
}

// The zone's list, from its first position on, and its length: at most the 40 list positions.
struct zone_list {
    const int16_t* cards;
    int32_t length;
};

zone_list list_of(const card_battle_player& p, int32_t zone) {
    int32_t length = 0;
    const int16_t* cards = nullptr;
    switch (zone) {
    case CARD_ZONE_HAND:
        cards = p.hand;
        length = p.hand_count < (int32_t)CARD_HAND_SLOTS ? p.hand_count : (int32_t)CARD_HAND_SLOTS;
        break;
    case CARD_ZONE_DECK: {
        if (p.deck_position < 0 || p.deck_position >= CARD_DECK_CARDS) return {nullptr, 0};
        cards = p.deck + p.deck_position;
        int32_t room = CARD_DECK_CARDS - p.deck_position;
        length = p.deck_remaining < room ? p.deck_remaining : room;
        break;
    }
    case CARD_ZONE_DISCARD:
        cards = p.discard;
        length = p.discard_count < (int32_t)CARD_DECK_CARDS ? p.discard_count : (int32_t)CARD_DECK_CARDS;
        break;
    default: return {nullptr, 0};
    }
    return {cards, length > 0 ? length : 0};
}

} // namespace

int32_t card_mark_list_by_category(card_battle_state* state, card_screen*, int32_t side, int32_t zone_mask) {
    int32_t zone = zone_mask >> 8 & 0xFF;
    int32_t mask = zone_mask & 0xFF;
    zone_list list = list_of(state->players[side & 1], zone);
    if (list.length == 0) return 0;
    card_action_work& w = state->work;
    int32_t any = 0;
    for (int32_t i = 0; i < list.length; i++) {
        w.choice_flags[i] = 0;
        const uint8_t* data = card_slot_data(state->slot_map, list.cards[i]);
        if (!data) continue;
        bool numbered = data[CARD_CLASS_BYTE] == CARD_CLASS_NUMBERED;
        bool counts;
        if (mask & CARD_MASK_NOT_NUMBERED) counts = !numbered || (mask & CARD_MASK_NUMBERED);
        else if (mask & CARD_MASK_NUMBERED) counts = numbered;
        else counts = false;
        if (counts && category_allowed(data[0], mask)) {
            w.choice_flags[i] = 1;
            any = 1;
        }
    }
    return any;
}

int32_t card_mark_field_by_category(card_battle_state* state, card_screen*, int32_t side, int32_t mask) {
    card_action_work& w = state->work;
    w.chooser = 0;
    for (int32_t i = 0; i < FIELD_PLACES; i++) w.choice_flags[i] = 0;
    // Row r is side r's records: the own row when r is the side, the other row else.
    bool examined[CARD_SIDES];
    for (int32_t row = 0; row < CARD_SIDES; row++) {
        examined[row] = (mask & (row == side ? CARD_MASK_OWN_ROW : CARD_MASK_OTHER_ROW)) != 0;
        if (examined[row]) w.chooser |= row == 0 ? CARD_CHOOSER_ROW_0 : CARD_CHOOSER_ROW_1;
    }
    int32_t any = 0;
    for (int32_t row = 0; row < CARD_SIDES; row++) {
        if (!examined[row]) continue;
        const card_side_records& rs = state->records[row];
        for (int32_t k = 0; k < rs.count && k < CARD_RECORDS_PER_SIDE; k++) {
            if (!category_allowed(card_slot_data_byte(state, rs.records[k].slot, 0), mask)) continue;
            w.choice_flags[row * CARD_RECORDS_PER_SIDE + k] = 1;
            any = 1;
        }
    }
    return any;
}
