// The field's built-in stage (map 0x210: its scene chain, the two-way choice prompt and its
// answers) and the field's own script objects: the marks over actors (803 to 806, and class 6
// for the map objects' marks), the map effects (813) and the lift (826).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"

struct field_actor;
struct field_actor_placement;
struct map_piece;

enum : int32_t {
    FIELD_BUILTIN_MAP = 0x210,
    FIELD_BUILTIN_SCENES = 16,
    FIELD_BUILTIN_EVENTS = 3 + 4 * FIELD_BUILTIN_SCENES + 1, // the end record included
    FIELD_BUILTIN_PLACES = 2, // 0 the lift, 1 the running event
    FIELD_BUILTIN_TASK_BYTES = 136,
    FIELD_CHOICE_PLACES = 5, // the question window, the two answers, the cursor, the answer event
    FIELD_MARK_CLASS = 6,
    FIELD_MARK_DISAPPEAR = 2,
    FIELD_MARK_BYTES = 160,
    FIELD_MARK_STYLES = 11,
    FIELD_OBJECT_MARK_FIRST = 803,
    FIELD_OBJECT_MARK_LAST = 806,
    FIELD_OBJECT_EFFECTS = 813,
    FIELD_OBJECT_LIFT = 826,
    FIELD_EFFECTS_BYTES = 128,
    FIELD_LIFT_BYTES = 168,
    FIELD_LIFT_RISE = 127,     // pixels
    FIELD_LIFT_UP_FLAG = 0x1C3D,
    FIELD_BUILTIN_POOL_BYTES = 8 * 1024, // the built-in stage's map tables imported from the disc
};

// What the built-in init stores into field_stage_info (the start in pixels; the text file is
// records_language + its base; the scene music while game_mode is a scene's) and the map-data
// slots it sets.
enum : int32_t {
    FIELD_BUILTIN_TILES_FILE = 428,
    FIELD_BUILTIN_SPRITES_ENTRY = 0x1AD0000,
    FIELD_BUILTIN_TEXTURE_FILE = 812,
    FIELD_BUILTIN_START_X = 103,
    FIELD_BUILTIN_START_Y = 291,
    FIELD_BUILTIN_TINT = 128, // red, green and blue; off
    FIELD_BUILTIN_SOUND_BANK = 66,
    FIELD_BUILTIN_TEXT_FILE_BASE = 232,
    FIELD_BUILTIN_MAP_DATA_WALK = 0x1AD0002,     // slot 0
    FIELD_BUILTIN_MAP_DATA_SLOT_1 = 0x1AD0003,   // slot 1
    FIELD_BUILTIN_MAP_DATA_OBJECTS = 0x1AD0001,  // slot 7
};
enum : uint32_t {
    FIELD_BUILTIN_MUSIC = 0x61080002,
    FIELD_BUILTIN_SCENE_MUSIC = 0x61080000,
};

// A scene of the built-in stage, ended by game mode -1.
struct field_builtin_scene {
    int32_t game_mode;
    uint16_t clear_flag, zero_a;
    uint16_t set_flag, zero_b;
    int16_t first_event, follow_event;
};
static_assert(sizeof(field_builtin_scene) == 16);

// The choice prompt of a kind: its text entry (file 281, base language) and the events of
// its two answers.
struct field_choice_record {
    uint32_t text_entry;
    int16_t events[2];
};
static_assert(sizeof(field_choice_record) == 8);

// The built-in stage's data from file 477 and the field's data, as the import, tests and
// fixture providers place it: the map pieces, map objects, characters and sprite sheets, and
// the scripts and text entries of its events (index i of field_builtin_events).
struct field_builtin_data_record {
    uint8_t* map_sprites;
    const uint8_t* map_objects;
    int32_t map_object_records; // of an imported table, which the map objects read no further than; 0: not counted
    const field_actor_placement* const* actors;
    const uint8_t* sprite_sheets;
    uint32_t sprite_sheet_records; // of an imported table, which actors bound their sheets by; 0: not counted
    const int16_t* scripts[FIELD_BUILTIN_EVENTS];
    uint32_t text_entries[FIELD_BUILTIN_EVENTS];
};

// The built-in stage task; place 0 holds the lift, place 1 the running event.
struct field_builtin_stage {
    task_object task;
    int32_t follow_event; // 0: none
};

// The choice prompt task.
struct field_choice {
    task_object task;
    int32_t kind;
    int32_t cursor;
    window_anim anim;
    const field_choice_record* record; // its question and answers
    sprite_object sprite; // of its frame
};

// A mark over an actor.
struct field_mark {
    task_object task;
    field_actor* target;
    int32_t thresholds[3]; // appear start, appear end, disappear end
    int32_t ticks;
    int16_t list_index;
    int16_t duration;
    int32_t wanted_kind; // the kind a command attached it to; -1: the player
};

// The lift: its two pieces (types 3 and 2), direction (0 up, 1 down), ticks and step of its
// run, the positions saved at the run's start and the pieces' rest positions.
struct field_lift {
    task_object task;
    map_piece* pieces[2];
    int16_t direction;
    int16_t ticks;
    int16_t step;
    int16_t up; // story flag 0x1C3D at creation
    int16_t saved_y[2];
    int32_t player_saved_y;
    int16_t rest_y[2];
    int16_t player_saved; // a player was there at the run's start: it rides along
};

extern const field_builtin_scene field_builtin_scenes[FIELD_BUILTIN_SCENES + 1];
// The story flag each scene's answer sets.
extern const uint16_t field_scene_flags[FIELD_BUILTIN_SCENES];
extern const field_choice_record field_choice_records[FIELD_BUILTIN_SCENES];
extern field_event_record field_builtin_events[FIELD_BUILTIN_EVENTS];
extern field_builtin_data_record field_builtin_data;
// The tables field_builtin_data points at, as the import converted them: in the field's data, so
// every load of the field starts from them.
extern uint8_t field_builtin_pool[FIELD_BUILTIN_POOL_BYTES];

// The stage entry of map 0x210 (its map-table row names it), its init and task.
task_object* field_builtin_stage_entry(task_object* main);
void field_builtin_stage_init();
void field_builtin_stage_task(task_object* task, void* work);
// The event constructor of the prompts: the kind follows from the event's id.
task_object* field_choice_new(task_object* event);
// A choice prompt with the question and answers of a record (a stage script's own prompts).
task_object* field_choice_open(const field_choice_record* record);
void field_choice_task(task_object* task, void* work);

// The field's window sprites (entry 0x2860000) as its boxes draw them: the sprite object made
// current, bound to the map layer's ordering-table entry 2, fixed on the screen, its picture at
// (320, 0). Null, with nothing changed, without the map layer or the bank.
const uint8_t* field_window_sprites(sprite_object* sprite);
// Image of the window sprites at (x, y) as a box that opens and closes with its animation:
// nothing while the value is 0, x scaled by the value about the pivot while it is below open.
void field_window_box(const uint8_t* bank, const window_anim& anim, int32_t image, int32_t x, int32_t y,
                      int32_t pivot_x, int32_t pivot_y);

// A mark over the player (class 6; its registry id holds the style), shown again in a style,
// or made to disappear and end.
task_object* field_mark_new(int32_t style);
void field_mark_restart(task_object* mark, int32_t style);
void field_mark_disappear(task_object* mark);
void field_mark_task(task_object* task, void* work);

// The script objects' constructors and command handlers (the script-object table names them).
task_object* field_mark_object_new(int32_t id);
void field_mark_object_command(task_object* object, int32_t code, int32_t argument);
task_object* field_effects_new(int32_t id);
void field_effects_command(task_object* object, int32_t code, int32_t argument);
void field_effects_task(task_object* task, void* work);
task_object* field_lift_new(int32_t id);
void field_lift_command(task_object* object, int32_t code, int32_t argument);
void field_lift_task(task_object* task, void* work);
