// The two swinging prop actors of map 0x219 (script objects 831 and 832): six map pieces each,
// two swing slots that open and close once and four that stand while the prop is steady.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_PROP_BYTES = 232,
    WSTAG_PROP_SLOTS = 6,
    WSTAG_PROP_A = 831,
    WSTAG_PROP_B = 832,
    WSTAG_PROP_CLOSE = 857, // the command that starts the closing
};

enum wstag_prop_mode : int32_t { WSTAG_PROP_OFF, WSTAG_PROP_OPENING, WSTAG_PROP_STEADY, WSTAG_PROP_CLOSING };

struct wstag310_prop {
    task_object task;
    int32_t mode; // wstag_prop_mode
    // Slots 0 to 3 step their lists; slots 4 and 5 only show their piece.
    wstag_channel slots[WSTAG_PROP_SLOTS];
};
static_assert(sizeof(wstag310_prop) <= WSTAG_PROP_BYTES);

void wstag310_prop_actor(task_object* task, void* work);
// The constructor of objects 831 and 832: registered under the id, steady.
task_object* wstag310_prop_new(int32_t id);
// Command 857 starts the closing; other commands and a null task do nothing.
void wstag310_prop_command(task_object* task, int32_t a, int32_t b);
