// The map-piece animator of maps 0x248 and 0x257 to 0x25A: every piece of types 1, 2 and 3 shows
// the current image of its type's looping list. Not the animators bound to one piece
// (wstag_piece_animators.h) or driven by the overlay's own lists (wstag_piece_lists.h).
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG555_TASK_BYTES = 144,
    WSTAG555_TYPES = 3, // piece types 1 to 3
};

struct wstag555_animator {
    task_object task;
    frame_list_state steppers[WSTAG555_TYPES];
};
static_assert(sizeof(wstag555_animator) <= WSTAG555_TASK_BYTES);

// The lists of piece types 1 to 3, the same in every overlay that has the animator.
extern const frame_list_entry* const wstag555_lists[WSTAG555_TYPES];

void wstag555_piece_animator(task_object* task, void* work);
task_object* wstag555_piece_animator_new();
