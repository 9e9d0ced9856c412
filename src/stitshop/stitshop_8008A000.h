// The item shop's equipment rules: who may wear an item, the slot it goes to, putting it on,
// and the stat totals and colours of the details panel's comparison. The status screens keep
// their own equipping (another overlay's routine).
#pragma once
#include <cstdint>

#include "src/main/gamestate.h"

enum : int32_t {
    ITEM_EQUIP_SLOTS = 6,
    ITEM_DISPLAYED_STATS = 13, // stats 6 to 18
    ITEM_DISPLAYED_FIRST = 6,
    ITEM_FURTHER_STATS = 4,
    ITEM_COLOUR_PLAIN = 0,
    ITEM_COLOUR_RISE = 1,
    ITEM_COLOUR_FALL = 5,
    ITEM_COLOUR_MARKED = 6,
    ITEM_COLOUR_UNAVAILABLE = 7,
};

// The item data's bytes the shop reads (records_item's data pointer).
enum : int32_t {
    ITEM_BYTE_CATEGORY = 2,
    ITEM_BYTE_SUB_KIND = 3,
    ITEM_BYTE_USERS = 4,
    ITEM_BYTE_ORDER = 6,    // i16: which of two full accessory slots gives way
    ITEM_BYTE_BONUS = 8,    // an accessory's bonus kind
    ITEM_BYTE_STRENGTH = 10, // u16: which of two one-handed weapons gives way
    ITEM_CATEGORY_ONE_HANDED = 3,
    ITEM_CATEGORY_RING = 6,
    ITEM_CATEGORY_TWO_HANDS = 7,
    ITEM_CATEGORY_CHARM = 8,
};

// The item's data block, or null for an id without a record or data.
const uint8_t* item_data(int32_t item);
// The item's category (data byte 2), -1 without data.
int32_t item_category(int32_t item);

// 1 when bit (creature) of the item's users byte is set.
int32_t item_usable_by(int32_t creature, int32_t item);
// The slot 0-5 the item goes to on the creature, -1 when it cannot be worn.
int32_t item_equip_slot(int32_t creature, int32_t item);
// Puts the item on in the slot (item 0 only takes off), taking off what it displaces; with
// move_counts each item taken off goes back to the bag and the new one leaves it. A slot outside
// 0-5 changes nothing.
void item_equip(int32_t creature, int32_t slot, int32_t item, int32_t move_counts);
// The creature's 19 stats and three reductions with its equipment's bonuses, as the game's
// totals without the bonus of a matched equipment set.
void item_compare_totals(int32_t creature, int16_t* out);

// The displayed stats (0-12: stats 6-18) that a row compares for an item going to the slot, the
// item's type and its bonus kind (data byte 8); their count, 1 or 2.
int32_t item_compared_stats(int32_t slot, int32_t type, int32_t bonus_kind, int32_t* out);
// The colour of a before value, or of an after value equal to it: 6 for displayed stats 0, 1 and
// 4 while the before totals' matching reduction is not 0, else 0.
int32_t item_plain_colour(int32_t displayed, const int16_t* before);
// The colour of an after value: 1 above the before value, 5 below, else the plain colour.
int32_t item_after_colour(int32_t displayed, const int16_t* before, const int16_t* after);
// The displayed stats other than the compared ones whose after value differs, in order, at most
// four; their count.
int32_t item_further_stats(const int32_t* compared, int32_t compared_count, const int16_t* before,
                           const int16_t* after, int32_t* out);
