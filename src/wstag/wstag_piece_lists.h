// The stage scripts' list animators of map pieces: the image animator of the type-1 pieces (maps
// 0x22B and 0x29A), the one-shot piece animation with its sound (script object 828 of map 0x235)
// and the sub-list animator of the piece types 1 to 5 (maps 0x23A and 0x2A7).
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_IMAGE_TASK_BYTES = 136,
    WSTAG_ONCE_TASK_BYTES = 144,
    WSTAG_ONCE_OBJECT = 828,
    WSTAG_SUB_LIST_TASK_BYTES = 168,
};
enum : uint32_t { WSTAG_ONCE_SOUND = 0x8004213E };

struct wstag405_image_animator {
    task_object task;
    frame_list_state stepper;
};
static_assert(sizeof(wstag405_image_animator) <= WSTAG_IMAGE_TASK_BYTES);

// The bound piece (null when the map has no type-1 piece) and its stepper.
struct wstag455_piece_once {
    task_object task;
    wstag_channel channel;
};
static_assert(sizeof(wstag455_piece_once) <= WSTAG_ONCE_TASK_BYTES);

// Where one piece type stands in its list: the sub-list, the step within it and the time left.
struct wstag_sub_list_state {
    int16_t sub_list;
    int16_t step;
    int32_t remaining;
};
static_assert(sizeof(wstag_sub_list_state) == 8);

struct wstag480_sub_list_animator {
    task_object task;
    wstag_sub_list_state states[WSTAG_SUB_LIST_TYPES];
};
static_assert(sizeof(wstag480_sub_list_animator) <= WSTAG_SUB_LIST_TASK_BYTES);

void wstag405_image_task(task_object* task, void* work);
task_object* wstag405_image_animator_new();
void wstag455_piece_once_task(task_object* task, void* work);
// The constructor of object 828: registered under the id.
task_object* wstag455_piece_once_new(int32_t id);
void wstag480_sub_list_task(task_object* task, void* work);
task_object* wstag480_sub_list_animator_new();
// One step of a sub-list stepper on its list: the frame time taken off, and while none is left
// the next step (after a last step the next sub-list's first, after the last sub-list the first
// sub-list's). The step it stands on after; null when the list has no step.
const wstag_sub_step* wstag_sub_list_step(wstag_sub_list_state* state, const wstag_sub_step* const* list);
