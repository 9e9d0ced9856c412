// The field's random encounters and battle requests: the encounter areas and battle lists of
// a map, the field's battle table, and the function table 2 (the step costs by rate class and
// the battle requests) that the story flags, the map's small games and the player call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/records.h"

struct task_object;

enum : int32_t {
    FIELD_BATTLES = 335,            // battle ids 0 to 334
    FIELD_RATE_CLASSES = 6,
    FIELD_ENCOUNTER_AREAS = 3,      // area numbers 1 to 3
    FIELD_AREA_ENTRIES = 8,
    FIELD_BATTLE_ENEMIES = 3,
    FIELD_BATTLE_FIVE_ENTRY = 5,
    FIELD_BATTLE_FIVE_FLAG = 0x0F,
    FIELD_BATTLE_MAP = 0x600,       // the battle stage
    FIELD_BATTLE_MAP_43 = 0xE0A,    // where a battle leads in game mode 43
    FIELD_GAME_MODE_43 = 43,
    FIELD_SPECIAL_FIRST = 457,      // first enemy ids of the special group
    FIELD_SPECIAL_LAST = 464,
    FIELD_COUNTER_DRAW = 2304,
    FIELD_COUNTER_HALVED = 256,     // drawn values from here on are halved toward 1279
};

// A battle entry of an area or of the map's battle list.
struct field_battle_entry {
    int32_t battle_id;
    int32_t params[2]; // the battle record's arena id and battle music
};
static_assert(sizeof(field_battle_entry) == 12);

// An encounter area: its rate class (0 to 5) and the eight battles drawn from.
struct field_encounter_area {
    int32_t rate_class;
    int32_t pad;
    const field_battle_entry* entries[FIELD_AREA_ENTRIES];
};

// The map's battle list as the import keeps it. On the disc it is a word of 8 bytes followed by
// the entry pointers, with no count: the import counts the entries up to the next table and keeps
// its holes (null entries).
struct field_battle_list {
    int32_t count;
    const field_battle_entry* const* entries; // entry n at entries[n]; null where the list has none
};

// The map's encounter record (the `encounter_areas` of the stage info).
struct field_encounter_record {
    uint8_t unread_0[4];
    int32_t key; // the gate value a stage init picks the record by
    uint8_t unread_8[8];
    const field_encounter_area* areas[FIELD_ENCOUNTER_AREAS];
    const field_battle_list* battle_list;
};
static_assert(sizeof(field_encounter_record) == 48);
static_assert(offsetof(field_encounter_record, key) == 4);
static_assert(offsetof(field_encounter_record, areas) == 16);
static_assert(offsetof(field_encounter_record, battle_list) == 40);

// A battle of the field's battle table: its enemies and settings.
struct field_battle_record {
    const records_enemy_entry* enemies[FIELD_BATTLE_ENEMIES];
    uint16_t setting;
    uint8_t settings_8[8];
    uint8_t settings_4[4];
    uint8_t settings_2[2]; // not read by the field
};
static_assert(sizeof(field_battle_record) == 40);
static_assert(offsetof(field_battle_record, setting) == 24);

// The field's function table 2.
struct field_encounter_table {
    int32_t step_costs[FIELD_RATE_CLASSES];
    void (*field_encounter_start)();
    void (*field_battle_start)(int32_t n);
    void (*field_encounter_step)();
};

extern field_encounter_table field_encounter_funcs;
// The game's data: filled by the import, tests and fixture providers.
extern field_battle_record field_battles[FIELD_BATTLES];
// The enemy records the imported battle table points at, one per battle and enemy.
extern records_enemy_entry field_battle_enemies[FIELD_BATTLES][FIELD_BATTLE_ENEMIES];

// One counted step of the running player.
void field_encounter_step();
// A random battle of the area under the player.
void field_encounter_start();
// Battle entry n of the map's battle list.
void field_battle_start(int32_t n);
// The battle request: the battle record filled and the field main task leaving for battle.
void field_battle(int32_t battle_id);
// An event constructor: battle entry 5, then story flag 0x0F set; no task, so the event ends.
task_object* field_battle_five(task_object* event);
