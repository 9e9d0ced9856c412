// The living scenes of maps 0x236 (WSTAG460) and 0x2AE (WSTAG526): a controller, registered as a
// script object, owns props bound to map pieces and wanderers (flyers, or walkers with shadows)
// that roam around their home points; its command sends them all away after their own delays.
// One mechanism with each map's counts and constants; not the direction it steers by
// (wstag_heading.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_SCENE_CONTROLLER_BYTES = 128,
    WSTAG_SCENE_PROP_BYTES = 152, // a prop of one piece; each further piece adds its channel
    WSTAG_SCENE_FLYER_BYTES = 184,  // a wanderer without a shadow
    WSTAG_SCENE_WALKER_BYTES = 200, // a wanderer with its shadow
    WSTAG_SCENE_PARTS_MOST = 2,
    WSTAG_SCENE_HIDDEN_IMAGE = 300, // a leaving list's entry that hides its piece
    WSTAG_SCENE_HOME_REACH = 30,    // pixels (summed) from home within which a wanderer roams at random
    WSTAG_SCENE_PERIOD = 40,        // time units between re-aims
    WSTAG_SCENE_SHADOW_TYPES = 9,   // a walker's shadow is the piece of its type + 9
    WSTAG460_SCENE_OBJECT = 830,
    WSTAG460_SCENE_COMMAND = 844,
    WSTAG460_SCENE_MODES_BELOW = 15, // the stage task creates the controller below this game mode
    WSTAG460_SCENE_IMAGES = 4,       // the pair's image bytes: each prop's idle and closing image
    WSTAG526_SCENE_OBJECT = 829,
    WSTAG526_SCENE_COMMAND = 843,
    WSTAG526_SCENE_MODES_BELOW = 30,
};

// What a prop or wanderer is doing.
enum wstag_scene_mode : int16_t {
    WSTAG_SCENE_GONE = 0,    // hidden
    WSTAG_SCENE_IDLE = 1,
    WSTAG_SCENE_DELAY = 2,   // idle while its delay runs
    WSTAG_SCENE_SLOWING = 3, // a wanderer losing speed before it leaves
};

struct wstag_scene_prop {
    task_object task;
    int16_t mode;     // wstag_scene_mode
    int16_t delay;    // frames
    wstag_channel parts[WSTAG_SCENE_PARTS_MOST]; // only the prop's own pieces lie in its record
};
static_assert(offsetof(wstag_scene_prop, parts) + sizeof(wstag_channel) == WSTAG_SCENE_PROP_BYTES);

struct wstag_scene_wanderer {
    task_object task;
    int16_t mode;     // wstag_scene_mode
    uint8_t type;     // of its body piece
    uint8_t group;    // which speed it has
    int32_t phase;    // where a walker's idle lists start, and its first re-aim's head start
    int32_t delay;    // frames
    int32_t home_x, home_y; // pixels
    int32_t x, y;           // 1/256 pixel
    int16_t current_x, current_y; // pixels
    wstag_channel body;
    int16_t timer, period, speed;
    int16_t heading;      // 1/4096 turn
    wstag_channel shadow; // only a walker's record holds it
};
static_assert(offsetof(wstag_scene_wanderer, shadow) == WSTAG_SCENE_FLYER_BYTES);
static_assert(sizeof(wstag_scene_wanderer) == WSTAG_SCENE_WALKER_BYTES);

// The piece a flyer of map 0x236 binds when the map has none of its type: it moves, but no map
// table holds it, so nothing shows.
extern map_piece wstag460_spare_piece;

// WSTAG526's lists, as its overlay holds them.
extern const frame_list_entry wstag526_piece21_idle[], wstag526_piece21_leaving[];
extern const frame_list_entry wstag526_piece19_idle[], wstag526_piece20_idle[];
extern const frame_list_entry wstag526_piece19_leaving[], wstag526_piece20_leaving[], wstag526_piece22_leaving[];
extern const frame_list_entry wstag526_walker_idle[], wstag526_walker_leaving[];

// The tasks of map 0x236's scene: the controller, its props and its flyers.
void wstag460_scene_task(task_object* task, void* work);
void wstag460_single_prop(task_object* task, void* work);
void wstag460_pair_prop(task_object* task, void* work);
void wstag460_flyer_task(task_object* task, void* work);
// The tasks of map 0x2AE's scene: the controller, its props and its walkers.
void wstag526_scene_controller(task_object* task, void* work);
void wstag526_piece21_task(task_object* task, void* work);
void wstag526_piece19_task(task_object* task, void* work);
void wstag526_piece22_task(task_object* task, void* work);
void wstag526_walker(task_object* task, void* work);

// The controllers, registered under the id; the commands send everything away (another value or
// a null task does nothing).
task_object* wstag460_spawn_controller(int32_t id);
void wstag460_controller_command(task_object* task, int32_t a, int32_t b);
task_object* wstag526_spawn_controller(int32_t id);
void wstag526_controller_command(task_object* task, int32_t a, int32_t b);
