// The arena object as the scene's tasks reach it: its registered class and its change method.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_ARENA = 21,
    BATTLE_ARENA_CHANGING = 2, // its state while a change fades the old arena out
};

// Changes the arena object to another arena, fading out and in over the frames given.
void battle_set_change(task_object* arena, int32_t id, int32_t fade_out, int32_t fade_in);
