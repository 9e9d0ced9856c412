// The scene actor of map 0x255 (WSTAG620, script object 849): four map pieces, each played
// through a small table of modes in which a one-shot list names the mode that follows it.
#pragma once
#include <cstdint>

#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG620_ACTOR_BYTES = 224,
    WSTAG620_SLOTS = 4,
    WSTAG620_MODES = 4,         // rows per slot in the mode table
    WSTAG620_HIDDEN_FRAME = 300, // a list entry that hides the piece
    WSTAG620_SOUND_IMAGE = 52,   // the image at which an armed slot plays its sound
};
enum : uint32_t { WSTAG620_SOUND = 0x540001 };

// A row of the mode table (row = slot x 4 + mode): its list (null: unused), whether it plays
// once, and the mode that follows a one-shot list (0: the slot ends).
struct wstag620_mode_row {
    const frame_list_entry* list;
    int16_t once;
    int16_t then;
};
// In the overlay's data, so each load of the map starts from it.
extern wstag620_mode_row wstag620_modes[WSTAG620_SLOTS * WSTAG620_MODES];

struct wstag620_slot {
    int16_t mode;       // 0: ended
    uint8_t sound_armed;
    uint8_t writes_image; // the list's values go to the piece's image byte, else to its palette row
    map_piece* piece;
    frame_list_state state;
};

struct wstag620_actor {
    task_object task;
    wstag620_slot slots[WSTAG620_SLOTS];
};
static_assert(sizeof(wstag620_actor) <= WSTAG620_ACTOR_BYTES);

void wstag620_scene_actor(task_object* task, void* work);
// The constructor of object 849: registered under the id and kept by the stage task, so that its
// loops run until the map is left.
task_object* wstag620_spawn_actor(int32_t id);
