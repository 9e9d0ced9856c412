// The static game records: lookups of items and species, the owned items of a category, and
// the shared words of the records' data group.
#include <algorithm>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"

// Items are found by position, id 1 being the first record, while species are found by scanning
// for the id stored inside each record. The icon and kind lookups go through records_item, so an
// id without a record makes them answer 0. Listing owned items walks a category's zero-terminated
// id list and checks each id against the bag and equipped arrays in gamestate_data. The tables
// start zeroed, so the lookups find nothing until they are filled.
GAME_DATA(main) records_state_record records_state = {
    0, {}, 0, 0, 0, {}, 0, 0, {}, 0, 0, records_clear_choice, {},
};
GAME_BSS(main) uint8_t records_battle_results[20];
GAME_DATA(main) records_funcs_record records_funcs = {records_item, records_char_table, records_item_is,
                                                       records_list_owned};
GAME_BSS(main) uint8_t records_techniques[7974];
GAME_DATA(main) uint8_t* (*records_get_vexling_func)(int32_t species) = records_get_vexling;
GAME_DATA(main) int32_t records_language = 2;
GAME_BSS(main) int32_t records_60hz;
GAME_BSS(main) int32_t main_screen_pos;
GAME_BSS(main) int32_t records_field_menu_choice[2];

GAME_BSS(main) uint8_t records_species[RECORDS_SPECIES][RECORDS_SPECIES_BYTES];
GAME_BSS(main) uint32_t records_species_count;
GAME_BSS(main) records_item_record records_items[RECORDS_ITEMS];
GAME_BSS(main) uint32_t records_item_count;
GAME_BSS(main) uint8_t records_equipment[RECORDS_EQUIPMENT_BYTES];
GAME_BSS(main) const uint16_t* records_categories[RECORDS_CATEGORIES];
GAME_BSS(main) uint16_t records_category_ids[RECORDS_CATEGORY_IDS];
GAME_BSS(main) uint8_t records_icons[RECORDS_ICONS];
GAME_BSS(main) uint32_t records_icon_count;

namespace {

// A count larger than the table is cut to RECORDS_SPECIES, so a scan cannot run off its end.
uint32_t species_count() { return records_species_count < RECORDS_SPECIES ? records_species_count : RECORDS_SPECIES; }

uint16_t species_id(uint32_t index) {
    // The id is stored low byte first in a byte table, so it is put together by hand: 0x2C, 0x01
    // gives 0x012C, or 300.
    return (uint16_t)(records_species[index][SPECIES_ID] | records_species[index][SPECIES_ID + 1] << 8);
}

} // namespace

// Changed from the console, which read past the table: ids above the item count answer null
// as ids of 0 and below do.
records_item_record* records_item(int32_t id) {
    if (id <= 0 || (uint32_t)id > records_item_count || (uint32_t)id > RECORDS_ITEMS) return nullptr;
    return &records_items[id - 1];
}

// Callers pass ids of real items; anything else has no icon and answers 0.
int32_t records_char_table(int32_t id) {
    const records_item_record* item = records_item(id);
    if (!item) return 0;
    if (item->type >= records_icon_count) {
        port_log("records: item %d: type %u has no icon", id, item->type);
        return 0;
    }
    return records_icons[item->type];
}

int32_t records_item_is(int32_t id, int32_t kind) {
    const records_item_record* item = records_item(id);
    return item && item->kind == kind ? 1 : 0;
}

int32_t records_list_owned(int32_t category, uint16_t* out) {
    // The equipped flag travels inside category and must be masked off before the rest serves as
    // an index.
    uint32_t list = (uint32_t)category & ~RECORDS_OWNED_EQUIPPED;
    if (list >= RECORDS_CATEGORIES || !records_categories[list]) return 0;
    bool worn_too = ((uint32_t)category & RECORDS_OWNED_EQUIPPED) != 0;
    int32_t count = 0;
    for (const uint16_t* id = records_categories[list]; *id; id++) {
        if (*id >= GAMESTATE_ITEMS) continue; // no bag place: not an item
        // An item both in the bag and equipped is listed once. No ending 0 is written: the caller
        // goes by the returned count and must give out enough room.
        if (gamestate_data.bag[*id] || (worn_too && gamestate_data.equipped[*id])) out[count++] = *id;
    }
    return count;
}

int32_t records_list_owned_within(int32_t category, uint16_t* out, int32_t most) {
    uint16_t owned[RECORDS_LIST_MOST];
    // The whole list is built in the local array first, so a category may yield at most
    // RECORDS_LIST_MOST items; only then is it cut to most.
    const int32_t count = std::min(records_funcs.records_list_owned(category, owned), most);
    std::copy_n(owned, count, out);
    return count;
}

uint8_t* records_get_vexling(int32_t species) {
    int32_t index = records_species_index(species);
    return index < 0 ? nullptr : records_species[index];
}

int32_t records_species_index(int32_t species) {
    for (uint32_t i = 0; i < species_count(); i++)
        if (species_id(i) == species) return (int32_t)i;
    return -1;
}

void records_clear_choice() {
    for (int16_t& gauge : records_state.form_gauges) gauge = 0;
}
