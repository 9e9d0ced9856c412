// The field's records: the stage info that a map's stage script fills, the map tables, events
// and script objects, the field main task and the function tables that stage overlays call.
// Not the actors, camera, transitions or map data (their own headers).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/flags.h"
#include "src/main/heap.h"
#include "src/main/task.h"

struct field_actor;
struct field_actor_placement;

enum : uint32_t {
    FIELD_MAP_RECORDS = 240,    // 239 maps and the end record
    FIELD_MAP_RECORDS_45 = 56,  // the table of game mode 45: 55 maps and the end record
    FIELD_SCRIPT_OBJECTS = 56,  // ids 800 to 855
    FIELD_EVENT_ACTORS = 30,
    FIELD_MAP_DATA_SLOTS = 8,
    FIELD_ACTOR_PLACES = 15,    // places 11 to 25
};

enum : int32_t {
    FIELD_MAIN_CLASS = 7,
    FIELD_MAIN_LEAVING = 2, // the field main task's state while it leaves for the next map
    FIELD_ACTOR_CLASS = 5,
    FIELD_GAME_MODE_45 = 45,
    FIELD_LAYER_BACK = 0x1000,
    FIELD_LAYER_UNDER = 0x1001,
    FIELD_LAYER_MAP = 0x1002,
    FIELD_LAYER_FRONT = 0x1003,
    FIELD_LAYER_WINDOWS = 0x1004,
    FIELD_MAP_DATA_ENCOUNTERS = 4,
};

// The places of the field main task's work area.
enum : int32_t {
    FIELD_PLACE_GATE_EFFECT = 0,
    FIELD_PLACE_GATE_FADE = 1,
    FIELD_PLACE_ARRIVAL = 2,
    FIELD_PLACE_EVENT = 3, // the event of a story flag of group 72
    FIELD_PLACE_LOADER = 4, // the map loader, later a field screen
    FIELD_PLACE_TITLE = 5,
    FIELD_PLACE_PLAYER = 6,
    FIELD_PLACE_PARTNERS = 7, // to 9
    FIELD_PLACE_CAMERA = 10,
    FIELD_PLACE_ACTORS = 11, // to 25
    FIELD_PLACE_OBJECTS = 26,
    FIELD_PLACE_STAGE = 27,
    FIELD_PLACE_TILES = 28,
    FIELD_PLACE_MENU = 29,
    FIELD_PLACE_PIECES = 30,
    FIELD_MAIN_PLACES = 31,
};

struct field_event_record;

// What differs from map to map. The scalar fields keep the console's offsets from 0x80099D80
// in their order (the runtime's game view maps them); pointers into the stage overlay's data
// are native.
struct field_stage_info_record {
    int32_t script_file;   // tier-2 disc file of the map's stage script; 0: none
    uint64_t script_entry; // its stage_entry: a console address or a native function; 0: none
    int32_t tiles_file;
    int32_t sprites_entry;
    const uint8_t* map_sprites;
    const uint8_t* map_objects;
    int32_t texture_entry;
    int32_t texture_file;
    const uint8_t* encounter_areas;
    const field_event_record* events;
    const uint8_t* sprite_sheets;
    int32_t start_x, start_y; // pixels x 256
    int32_t start_dir;
    uint8_t tint[4]; // red, green, blue, on
    int32_t sound_bank;
    int32_t music;
    int32_t text_file;
    int32_t event_text; // entry id of the running event's texts, language applied
    const field_actor_placement* const* actors; // null-terminated
    int32_t screen_open;
    int32_t transition_running;
    int32_t event_running;
    int32_t battle_pending;
    int32_t special_move;
    // The arrival point on the next map: kept when a map is looked up.
    int32_t entry_x, entry_y;
    int32_t entry_dir;
};

// A map and its stage script; a map id of 0 ends a table.
struct field_map_record {
    int32_t map;
    int32_t file;
    uint64_t entry; // console address of the overlay's stage_entry, or a native function
};
static_assert(sizeof(field_map_record) == 16);

using field_event_constructor = task_object* (*)(task_object* event);

// An event of a map's table; an id of -1 ends the table.
struct field_event_record {
    int32_t id;
    int32_t pad;
    const int16_t* script; // null for a constructor event
    uint32_t text_entry;   // in the base language's numbering; 0: no texts
    int32_t pad2;
    field_event_constructor constructor;
    void (*completion)();
};
static_assert(sizeof(field_event_record) == 40);

using field_object_constructor = task_object* (*)(int32_t id);
using field_object_handler = void (*)(task_object* object, int32_t a, int32_t b);

// A script object: constructor and handler by console address in the current stage overlay
// (or native functions of the field); 0: none. An id of 0 ends the table.
struct field_script_object {
    int32_t id;
    int32_t pad;
    uint64_t constructor;
    uint64_t handler;
};
static_assert(sizeof(field_script_object) == 24);

struct field_event_actor {
    int32_t number; // the actor's kind; 0 ends the used part
    field_actor* actor;
};

// The event task: an event's script or constructor, and the actors it holds.
struct field_event {
    task_object task;
    int32_t id;
    const int16_t* cursor;
    field_event_constructor constructor;
    void (*completion)();
    int32_t wait; // 0: no wait in progress
    field_event_actor actors[FIELD_EVENT_ACTORS];
};

enum : int32_t {
    FIELD_EVENT_PLACES = 14, // 0 the constructor's task, n + 1 the balloon of slot n, 4 to 13 objects
    FIELD_EVENT_SLOTS = 13,
    FIELD_OBJECT_PLACE_FIRST = 4,
};

// The field main task.
struct field_main {
    task_object task;
    int32_t iris_level, iris_width, iris_height; // the closing iris's own words
    int32_t next_map;
    int32_t scene_param;
    void* reserved; // the block kept at the top of the heap while the map loads
    int32_t leave_delay; // 1/60 s
    int32_t player_seen;
    int32_t gate_effect;
    int32_t gate_x, gate_y; // pixels
    const int16_t* gate_record;
};

// The field main task, or null when the field is not running.
inline field_main* field_main_find() {
    return (field_main*)heap_objects.heap_objects_find(FIELD_MAIN_CLASS, -1, -1);
}

// The field's function tables, which stage overlays call instead of linking against the field.
struct field_map_funcs_record {
    void (*field_set_map_data)(int32_t slot, int32_t value);
    uint8_t (*field_load_map_data)(int32_t slot, const int32_t* point);
    void (*field_walk_vector)(const int32_t* point, int32_t speed, int32_t facing, int32_t* out);
    void (*field_dir_vector)(int32_t speed, int32_t facing, int32_t* out);
    int32_t (*field_map_is_new)(int32_t slot);
    void (*field_set_walk_slot)(int32_t slot);
    int32_t (*field_npc_collision)(const int32_t* point);
};

struct field_lookup_funcs_record {
    void (*field_stage_of_map)();
    int32_t (*field_actor_sprite_entry)(int32_t kind);
    int32_t (*field_actor_size)(int32_t kind);
    const uint8_t* (*field_find_entry)(const uint8_t* table, int32_t key);
};

struct field_builtin_funcs_record {
    void (*field_builtin_stage_init)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
};

extern field_stage_info_record field_stage_info;
extern int32_t field_map_data[FIELD_MAP_DATA_SLOTS];
extern field_map_record field_map_table[FIELD_MAP_RECORDS];
extern field_map_record field_map_table_45[FIELD_MAP_RECORDS_45];
extern field_script_object field_script_objects[FIELD_SCRIPT_OBJECTS];
extern int16_t field_event_ids[FLAGS_FIELD_EVENT_IDS];
extern field_map_funcs_record field_map_funcs;
extern field_lookup_funcs_record field_lookup_funcs;
extern field_builtin_funcs_record field_builtin_funcs;

// Map table and map data.
void field_stage_of_map();
void field_set_map_data(int32_t slot, int32_t value);
int32_t field_map_is_new(int32_t slot);
void field_set_walk_slot(int32_t slot);

// Events.
field_event* field_event_new(int32_t id);
void field_event_task(task_object* task, void* work);
void field_event_by_id(int32_t b);

// The stage and its main task.
task_object* field_stage_entry();
void field_stage_task(task_object* task, void* work);
field_main* field_start();
void field_main_task(task_object* task, void* work);
void field_leave(int32_t map, int32_t parameter, int32_t x, int32_t y, int32_t dir);
void field_open_screen(int32_t b);
// The gate operation: the field main task leaves through the gate exit record.
void field_enter_gate(int32_t effect, int32_t x, int32_t y, const int16_t* record);

// The child place n of a task's work area.
inline task_object*& field_place(task_object* task, int32_t n) { return ((task_object**)task->work)[n]; }

// The task the map's stage_entry returned, which lives until the map is left; null when no map
// runs.
inline task_object* field_map_stage() {
    field_main* main = field_main_find();
    return main ? field_place(&main->task, FIELD_PLACE_STAGE) : nullptr;
}
