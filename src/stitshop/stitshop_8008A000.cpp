// The item shop's equipment rules and the comparison's totals and colours.
#include "src/stitshop/stitshop_8008A000.h"

#include "src/main/records.h"

namespace {

// Decides where an item is worn, what it displaces and how the change looks in the comparison. The
// rules read the item's data block and the creature's six slots in the game state: item_equip_slot
// picks a slot without changing anything, and item_equip then writes the slots and, if asked, the
// bag and equipped counts. A two-handed item is stored in both hand slots, which is why taking off
// and putting on treat the hands as a pair. The remaining functions turn totals taken before and
// after such a change into a choice of stats and colours.
enum : int32_t {
    SLOT_WEAPON = 2,
    SLOT_SECOND_HAND = 3,
    SLOT_ACCESSORY = 4,
    SLOT_SECOND_ACCESSORY = 5,
    TYPE_WEAPON_FIRST = 2,
    TYPE_WEAPON_LAST = 14,
    TYPE_SHIELD = 20,
};

// Returns a pointer into the live game state, so writes through it change the creature; null for a
// creature out of range.
int16_t* equipment_of(int32_t creature) {
    if (creature < 0 || creature >= (int32_t)GAMESTATE_CREATURES) return nullptr;
    return gamestate_data.creatures[creature].vexling.equipped;
}

int32_t item_type(int32_t item) {
    const records_item_record* r = records_funcs.records_item(item);
    return r ? r->type : -1;
}

bool weapon_type(int32_t item) {
    int32_t type = item_type(item);
    return type >= TYPE_WEAPON_FIRST && type <= TYPE_WEAPON_LAST;
}

int32_t data_u16(int32_t item, int32_t offset) {
    const uint8_t* d = item_data(item);
    // The low byte comes first: bytes 0x2C and 0x01 give 0x012C, which is 300. An item without
    // data reads as 0.
    return d ? d[offset] | d[offset + 1] << 8 : 0;
}

// The cast brings the sign back: bytes 0xFF and 0xFF give -1, not 65535.
int32_t data_i16(int32_t item, int32_t offset) { return (int16_t)data_u16(item, offset); }

bool same_charm(int32_t worn, int32_t sub_kind) {
    const uint8_t* d = item_data(worn);
    return d && d[ITEM_BYTE_CATEGORY] == ITEM_CATEGORY_CHARM && d[ITEM_BYTE_SUB_KIND] == sub_kind;
}

int32_t accessory_slot(const int16_t* e) {
    if (e[SLOT_ACCESSORY] == 0) return SLOT_ACCESSORY;
    if (e[SLOT_SECOND_ACCESSORY] == 0) return SLOT_SECOND_ACCESSORY;
    // With both slots full the item of lower order gives way: orders 3 and 10 choose slot 4. Equal
    // orders choose slot 5.
    return data_i16(e[SLOT_ACCESSORY], ITEM_BYTE_ORDER) < data_i16(e[SLOT_SECOND_ACCESSORY], ITEM_BYTE_ORDER)
               ? SLOT_ACCESSORY
               : SLOT_SECOND_ACCESSORY;
}

int32_t one_handed_slot(const int16_t* e) {
    if (e[SLOT_WEAPON] == 0) return SLOT_WEAPON;
    if (e[SLOT_SECOND_HAND] == 0) return SLOT_SECOND_HAND;
    // A two-handed item fills both slots, so the new weapon goes to the main hand. A shield in the
    // second hand is kept and the main hand's weapon is replaced.
    if (item_category(e[SLOT_WEAPON]) == ITEM_CATEGORY_TWO_HANDS || item_type(e[SLOT_SECOND_HAND]) == TYPE_SHIELD)
        return SLOT_WEAPON;
    if (!weapon_type(e[SLOT_WEAPON]) || !weapon_type(e[SLOT_SECOND_HAND])) return -1;
    // The weaker of two weapons gives way: strengths 40 and 30 choose slot 3, and 30 and 40 choose
    // slot 2. A tie replaces the second hand.
    return data_u16(e[SLOT_WEAPON], ITEM_BYTE_STRENGTH) >= data_u16(e[SLOT_SECOND_HAND], ITEM_BYTE_STRENGTH)
               ? SLOT_SECOND_HAND
               : SLOT_WEAPON;
}

void count_off(int32_t item, int32_t move_counts) {
    // The item id indexes both arrays, so ids outside them are not counted.
    if (!move_counts || item <= 0 || item >= (int32_t)GAMESTATE_ITEMS) return;
    gamestate_data.equipped[item]--;
    gamestate_data.bag[item]++;
}

// Takes off the slot's item; a two-handed one empties both hands.
void take_off(int16_t* e, int32_t slot, int32_t move_counts) {
    int32_t worn = e[slot];
    if (worn == 0) return;
    count_off(worn, move_counts);
    // A two-handed item stands in both slots but is one item. Clearing both here, after a single
    // count, keeps a later call for the other hand from counting it again.
    if (item_category(worn) == ITEM_CATEGORY_TWO_HANDS) e[SLOT_WEAPON] = e[SLOT_SECOND_HAND] = 0;
    else e[slot] = 0;
}

} // namespace

const uint8_t* item_data(int32_t item) {
    const records_item_record* r = records_funcs.records_item(item);
    return r ? r->equipment : nullptr;
}

int32_t item_category(int32_t item) {
    const uint8_t* d = item_data(item);
    return d ? d[ITEM_BYTE_CATEGORY] : -1;
}

int32_t item_usable_by(int32_t creature, int32_t item) {
    const uint8_t* d = item_data(item);
    // The users byte has eight bits, so a creature from 8 up has none.
    if (!d || creature < 0 || creature >= 8) return 0;
    // A users byte of 0x05 lets creatures 0 and 2 use the item.
    return d[ITEM_BYTE_USERS] >> creature & 1;
}

int32_t item_equip_slot(int32_t creature, int32_t item) {
    const int16_t* e = equipment_of(creature);
    const uint8_t* d = item_data(item);
    if (!e || !d) return -1;
    switch (d[ITEM_BYTE_CATEGORY]) {
    case 1:
    case ITEM_CATEGORY_TWO_HANDS: return SLOT_WEAPON;
    case 2: return SLOT_SECOND_HAND;
    case ITEM_CATEGORY_ONE_HANDED: return one_handed_slot(e);
    case 4: return 0;
    case 5: return 1;
    case ITEM_CATEGORY_RING: return accessory_slot(e);
    case ITEM_CATEGORY_CHARM:
        // An empty slot comes first even if the other one holds a charm of the same sub-kind;
        // item_equip then takes that charm off. With both slots full, a charm of the same sub-kind
        // is replaced before the order decides.
        if (e[SLOT_ACCESSORY] == 0) return SLOT_ACCESSORY;
        if (e[SLOT_SECOND_ACCESSORY] == 0) return SLOT_SECOND_ACCESSORY;
        if (same_charm(e[SLOT_ACCESSORY], d[ITEM_BYTE_SUB_KIND])) return SLOT_ACCESSORY;
        if (same_charm(e[SLOT_SECOND_ACCESSORY], d[ITEM_BYTE_SUB_KIND])) return SLOT_SECOND_ACCESSORY;
        return accessory_slot(e);
    default: return -1;
    }
}

// Changed from the console, which wrote before the creature's slots for slot -1 (an item that
// cannot be worn): a slot outside 0-5 changes nothing.
void item_equip(int32_t creature, int32_t slot, int32_t item, int32_t move_counts) {
    int16_t* e = equipment_of(creature);
    if (!e || slot < 0 || slot >= ITEM_EQUIP_SLOTS) return;
    // If the slot holds a two-handed item, this empties both hands, so putting a shield over it
    // leaves the main hand empty.
    take_off(e, slot, move_counts);
    if (item <= 0) return;
    int32_t category = item_category(item);
    if (category == ITEM_CATEGORY_TWO_HANDS) {
        // One hand was emptied above, so this clears the other. With a sword in slot 2 and a
        // shield in slot 3, the sword is already gone and the shield comes off here; if both hands
        // are empty, it does nothing.
        take_off(e, e[SLOT_WEAPON] != 0 ? SLOT_WEAPON : SLOT_SECOND_HAND, move_counts);
    } else if (category == ITEM_CATEGORY_CHARM) {
        // The data pointer needs no test, because a category other than -1 is only returned for an
        // item that has data.
        int32_t sub_kind = item_data(item)[ITEM_BYTE_SUB_KIND];
        for (int32_t s = SLOT_ACCESSORY; s <= SLOT_SECOND_ACCESSORY; s++) {
            const uint8_t* worn = e[s] != 0 ? item_data(e[s]) : nullptr;
            // The target slot is already empty, so only the other accessory slot can match. This
            // keeps two charms of one sub-kind from being worn together.
            if (worn && worn[ITEM_BYTE_SUB_KIND] == sub_kind) take_off(e, s, move_counts);
        }
    }
    if (move_counts && item < (int32_t)GAMESTATE_ITEMS) {
        gamestate_data.equipped[item]++;
        gamestate_data.bag[item]--;
    }
    if (category == ITEM_CATEGORY_TWO_HANDS) e[SLOT_WEAPON] = e[SLOT_SECOND_HAND] = (int16_t)item;
    else e[slot] = (int16_t)item;
}

void item_compare_totals(int32_t creature, int16_t* out) {
    const int16_t* e = equipment_of(creature);
    // For a creature out of range the totals are left unwritten, so the caller must not read them.
    if (!e) return;
    // The game's totals, less the matched set's bonus, which they add last.
    gamestate_data.funcs.gamestate_creature_totals(creature, out);
    bool matched = true;
    // A set counts as matched only when slots 0 to 3 all agree; the accessories play no part.
    for (int32_t k = 0; k < 4; k++) matched = matched && e[k] == gamestate_equipment_sets[creature][k];
    if (!matched) return;
    // The bonus covers totals 6 to 11. Without it, an item that breaks the set shows only the
    // change in equipment and not the lost bonus.
    for (int32_t i = 0; i < 6; i++) out[6 + i] = (int16_t)(out[6 + i] - gamestate_set_bonuses[creature][i]);
}

int32_t item_compared_stats(int32_t slot, int32_t type, int32_t bonus_kind, int32_t* out) {
    if (slot == SLOT_ACCESSORY || slot == SLOT_SECOND_ACCESSORY) {
        out[0] = 5;
        // Kinds 1 to 5 give stats 0 to 4 and kinds 8 to 14 give stats 6 to 12, so stat 5, already
        // in the first place, is not repeated: kind 3 gives 2 and kind 9 gives 7. Any other kind
        // returns 1 and leaves the second entry unwritten.
        if (bonus_kind >= 1 && bonus_kind <= 5) out[1] = bonus_kind - 1;
        else if (bonus_kind >= 8 && bonus_kind <= 14) out[1] = bonus_kind - 2;
        else return 1;
        return 2;
    }
    bool weapon = type >= TYPE_WEAPON_FIRST && type <= TYPE_WEAPON_LAST;
    // The conditional applies to the whole test: a weapon type going to a slot other than 1
    // compares stat 0, everything else stat 1.
    out[0] = slot != 1 && weapon ? 0 : 1;
    out[1] = 5;
    return 2;
}

int32_t item_plain_colour(int32_t displayed, const int16_t* before) {
    // The three reductions lie behind the stats in the totals and belong to displayed stats 0, 1
    // and 4; the other stats have none and stay plain.
    int32_t reduction = displayed == 0 ? 0 : displayed == 1 ? 1 : displayed == 4 ? 2 : -1;
    if (reduction < 0 || before[VEXLING_STATS + reduction] == 0) return ITEM_COLOUR_PLAIN;
    return ITEM_COLOUR_MARKED;
}

int32_t item_after_colour(int32_t displayed, const int16_t* before, const int16_t* after) {
    // Displayed numbers start at total 6, so displayed stat 5 is total 11.
    int32_t stat = ITEM_DISPLAYED_FIRST + displayed;
    if (after[stat] > before[stat]) return ITEM_COLOUR_RISE;
    if (after[stat] < before[stat]) return ITEM_COLOUR_FALL;
    return item_plain_colour(displayed, before);
}

int32_t item_further_stats(const int32_t* compared, int32_t compared_count, const int16_t* before,
                           const int16_t* after, int32_t* out) {
    int32_t n = 0;
    // Stops at four, which is the room in the caller's array, so lower-numbered stats win. With 0
    // and 5 compared and 0, 2, 5 and 7 changed, the result is 2 and 7.
    for (int32_t s = 0; s < ITEM_DISPLAYED_STATS && n < ITEM_FURTHER_STATS; s++) {
        bool shown = false;
        for (int32_t k = 0; k < compared_count; k++) shown = shown || compared[k] == s;
        if (!shown && after[ITEM_DISPLAYED_FIRST + s] != before[ITEM_DISPLAYED_FIRST + s]) out[n++] = s;
    }
    return n;
}
