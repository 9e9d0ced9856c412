// The three-piece prop of map 0x26D (script object 846): a command places the pieces of types 1
// to 3 at its spot, and each plays its one-shot list once.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_THREE_PIECE_BYTES = 184,
    WSTAG_THREE_PIECE_SLOTS = 3,
    WSTAG750_PROP_OBJECT = 846,
    WSTAG750_PROP_COMMAND = 821,
    WSTAG750_PROP_X = 320,
    WSTAG750_PROP_Y = 186,
    WSTAG_THREE_PIECE_HIDDEN = 300, // a frame that hides the piece
    // The prop's lists in map 0x26D's data, after the sprite task's flame: slots 0 to 2.
    WSTAG750_LIST_PROP = 1,
};
enum : uint32_t { WSTAG750_PROP_SOUND = 0x1000000 };

struct wstag750_prop {
    task_object task;
    int32_t x, y; // pixels
    wstag_channel slots[WSTAG_THREE_PIECE_SLOTS];
};
static_assert(sizeof(wstag750_prop) <= WSTAG_THREE_PIECE_BYTES);

// Per slot: what is added to y and to the sort depth.
extern const int8_t wstag750_prop_y_offsets[WSTAG_THREE_PIECE_SLOTS];
extern const int8_t wstag750_prop_depth_offsets[WSTAG_THREE_PIECE_SLOTS];

void wstag750_prop_task(task_object* task, void* work);
// Registered under class 846, waiting.
task_object* wstag750_prop_new();
// 821 places the prop at (320, 186) and starts it; other commands and a null task do nothing.
void wstag750_prop_command(task_object* task, int32_t a, int32_t b);
