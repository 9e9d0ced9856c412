// Static game records: the species, item and technique tables with their lookups, the battle
// set-up record, and the language and 50/60 Hz words. The tables are the executable's data
// and come from the disc; each table's count says how much of it holds records.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    RECORDS_SPECIES = 52,
    RECORDS_SPECIES_BYTES = 88,
    RECORDS_FIRST_SPECIES = 383, // the first record's id
    RECORDS_ITEMS = 402,         // ids 1 to 402
    RECORDS_CATEGORIES = 5,
    RECORDS_EQUIPMENT_BYTES = 402 * 64, // room for the items' equipment data
    RECORDS_CATEGORY_IDS = 5 * 403,     // room for the category lists with their ends
    // The most ids one category's list holds: the status screen's and the battle's item menus
    // take a list's owned items into buffers of that many.
    RECORDS_CATEGORY_LIST_MOST = 404,
    // The longest list that room holds: all of it but its own end and the other lists' ends.
    RECORDS_LIST_MOST = RECORDS_CATEGORY_IDS - RECORDS_CATEGORIES,
    RECORDS_ICONS = 256, // by item type
    RECORDS_OWNED_EQUIPPED = 0x80000000u, // records_list_owned also lists what is only worn
};

// The offsets of a species record that the game state reads.
enum : uint32_t {
    SPECIES_ID = 0x00,
    SPECIES_STATS_6 = 0x02,  // i16[8]: stats 6 to 13
    SPECIES_STATS_14 = 0x12, // i16[4]: stats 14 to 17
    SPECIES_STAT_18 = 0x1A,
    SPECIES_HP = 0x3F,
    SPECIES_MP = 0x40,
    SPECIES_NAME_TEXT = 0x55,
};

// An item: its equipment data (none for an item that is not worn), its own two values, kind
// and type (2 to 14, 15 to 20 and 21 to 24 the three equipment groups).
struct records_item_record {
    const uint8_t* equipment;
    uint16_t value0, value1;
    uint8_t kind;
    uint8_t type;
};

// An enemy of the encounter: its species id or enemy-table key, level word, hit points,
// gauge and the scale of its table stats (16 = as in the table).
struct records_enemy_entry {
    int32_t species;
    int16_t stat0;
    uint16_t hp;
    uint16_t gauge;
    int16_t scale;
};
static_assert(sizeof(records_enemy_entry) == 12);

// The encounter record: what the field's battle request leaves for the battle. The console
// offsets of its 104 bytes are noted; its first 84 bytes are laid as on the console, natively
// the function slot is wider.
struct records_state_record {
    int32_t encounters_on;           // 0
    int32_t debug_values[2];         // 4, 8: the stage select's; -1 = none
    int32_t arena_id;                // 12: the battle entry's first parameter
    int32_t battle_music;            // 16: a sound_id, also the sound of battle effect 90
    int32_t battle_id;               // 20
    records_enemy_entry enemies[3];  // 24, 36, 48
    uint8_t surprise;                // 60: the field's u16 setting, low byte
    uint8_t encounter_byte;          // 61: its high byte, enemy condition 13
    uint8_t restrictions[12];        // 62 to 73: the field's 8- and 4-byte settings
    int32_t forced_drop;             // 76: 1 = the special group's drop is forced
    int32_t forced_item;             // 80
    void (*records_clear_choice)();  // 84
    int16_t form_gauges[8];          // 88: by creature index, 0 to 1000 in battle
};
static_assert(offsetof(records_state_record, encounters_on) == 0);
static_assert(offsetof(records_state_record, debug_values) == 4);
static_assert(offsetof(records_state_record, arena_id) == 12);
static_assert(offsetof(records_state_record, battle_music) == 16);
static_assert(offsetof(records_state_record, battle_id) == 20);
static_assert(offsetof(records_state_record, enemies) == 24);
static_assert(offsetof(records_state_record, surprise) == 60);
static_assert(offsetof(records_state_record, encounter_byte) == 61);
static_assert(offsetof(records_state_record, restrictions) == 62);
static_assert(offsetof(records_state_record, forced_drop) == 76);
static_assert(offsetof(records_state_record, forced_item) == 80);
static_assert(offsetof(records_state_record, records_clear_choice) % alignof(void (*)()) == 0);

struct records_funcs_record {
    records_item_record* (*records_item)(int32_t id);
    int32_t (*records_char_table)(int32_t id);
    int32_t (*records_item_is)(int32_t id, int32_t kind);
    int32_t (*records_list_owned)(int32_t category, uint16_t* out);
};

extern records_state_record records_state;
extern uint8_t records_battle_results[20];
extern records_funcs_record records_funcs;
extern uint8_t records_techniques[7974];
extern uint8_t* (*records_get_vexling_func)(int32_t species);
extern int32_t records_language;
extern int32_t records_60hz; // set by the runtime before the game starts when the rate is 60 Hz
extern int32_t main_screen_pos;
extern int32_t records_field_menu_choice[2];

extern uint8_t records_species[RECORDS_SPECIES][RECORDS_SPECIES_BYTES];
extern uint32_t records_species_count;
extern records_item_record records_items[RECORDS_ITEMS]; // item id n at n - 1
extern uint32_t records_item_count;
extern uint8_t records_equipment[RECORDS_EQUIPMENT_BYTES]; // the equipment data the items point into
extern uint16_t records_category_ids[RECORDS_CATEGORY_IDS]; // the lists records_categories point into
extern const uint16_t* records_categories[RECORDS_CATEGORIES]; // item ids ended by 0
extern uint8_t records_icons[RECORDS_ICONS];                   // glyph codes by item type
extern uint32_t records_icon_count;

void records_clear_choice();
records_item_record* records_item(int32_t id);
int32_t records_char_table(int32_t id);
int32_t records_item_is(int32_t id, int32_t kind);
int32_t records_list_owned(int32_t category, uint16_t* out);
// records_list_owned into a buffer of most ids: the first most of the owned items, their count.
int32_t records_list_owned_within(int32_t category, uint16_t* out, int32_t most);
// The species' 88-byte record, or null; callers reach it through records_get_vexling_func.
uint8_t* records_get_vexling(int32_t species);
int32_t records_species_index(int32_t species);
