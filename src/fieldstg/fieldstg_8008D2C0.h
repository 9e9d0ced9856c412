// The field's map objects: the zones of the map-object map that the player walks into or
// confirms in front of (declared in field_map_tasks.h).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"

struct field_actor;

enum : int32_t {
    MAP_OBJECT_BYTES = 24,
    MAP_OBJECT_SLOT = 7,      // the map-data slot of the map-object map
    MAP_OBJECT_INDEX = 0x1F,  // attribute bits 0 to 4; bits 5 to 7 the facing class
    MAP_OBJECT_NO_FLAG = 0xFFFF,
    MAP_OBJECT_CONFIRM = 1 << 13,
    MAP_OBJECT_MOVE_ENDED = 4, // the player's sub-state once its move has ended
    MAP_OBJECT_LEAVE_DELAY = 60,
    MAP_OBJECT_TABLES = 2, // a stage's map-object tables, chosen by game mode
};

// A map object: two story-flag conditions, its kind and seven parameters.
struct map_object {
    uint16_t flag_a, value_a;
    uint16_t flag_b, value_b;
    uint16_t kind;
    uint16_t p[7];
};
static_assert(sizeof(map_object) == MAP_OBJECT_BYTES);

// The objects task's own fields.
struct field_objects {
    task_object task;
    const map_object* table;
    field_actor* player;
    int32_t index;
    int32_t facing_class;
    const map_object* record;
};

// The map-object tables the stage data gives with their record counts (entering a stage overlay,
// or the built-in stage's init, fills them): an index at or past a listed table's records names
// no object.
extern field_entry_table field_object_tables[MAP_OBJECT_TABLES];
// The records of a map-object table: a listed table's count, else all that the index can name.
int32_t field_object_records(const uint8_t* table);

void field_objects_task(task_object* task, void* work);
