// The choice flags by category: which cards of a hand, deck or discard list, and which play
// records, a rule lets a side choose. Both routines are card_actions.h's per-frame handlers.
#pragma once
#include <cstdint>

// The zones of card_mark_list_by_category, whose second argument is zone << 8 | mask.
enum : int32_t { CARD_ZONE_HAND = 2, CARD_ZONE_DECK = 3, CARD_ZONE_DISCARD = 4 };

// List masks: bit 0 numbered cards, bit 1 the others; bits 2 to 7 categories 1 to 6.
// Play-record masks: bit 8 the given side's own row, bit 9 the other row; bits 2 to 7 categories.
enum : int32_t {
    CARD_MASK_NUMBERED = 0x1,
    CARD_MASK_NOT_NUMBERED = 0x2,
    CARD_MASK_OWN_ROW = 0x100,
    CARD_MASK_OTHER_ROW = 0x200,
};

// Bits of the chooser byte that card_mark_field_by_category sets: the rows it examined.
enum : uint8_t { CARD_CHOOSER_ROW_0 = 1, CARD_CHOOSER_ROW_1 = 2 };
