// The player's effect companion: a sprite over the player that stage scripts switch between
// four animations (its sub-states 0 to 3), following the player up and down walls. A sub-state
// set with set_substate (which zeroes the step) restarts the list. Its constructor and main are
// declared in field_actor.h.
#pragma once
#include <cstdint>

#include "src/fieldstg/field_actor.h"
#include "src/main/task.h"

enum : int32_t {
    FIELD_COMPANION_CLASS = 22,
    FIELD_COMPANION_BYTES = 160,
    FIELD_COMPANION_LISTS = 4,
    FIELD_COMPANION_JUMP = 0xFF, // a frame that goes on at the entry its ticks name
    FIELD_COMPANION_PATH = 15,   // the offsets of the climb over a wall's top
};

// One entry of a companion list: a frame of sprite bank entry 0x1600000 and its ticks.
struct field_companion_frame {
    uint8_t frame;
    uint8_t ticks;
};

struct field_companion {
    task_object task;
    field_actor* player;
    int32_t frame;
    int32_t index;
    int32_t ticks;
    const field_companion_frame* list;
};
static_assert(sizeof(field_companion) <= FIELD_COMPANION_BYTES);

// The lists of sub-states 0 to 3 and the climb path's (dx, dy) offsets.
extern const field_companion_frame* const field_companion_lists[FIELD_COMPANION_LISTS];
extern const int8_t field_companion_path[FIELD_COMPANION_PATH][2];
