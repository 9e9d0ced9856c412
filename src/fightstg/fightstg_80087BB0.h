// The battle scene's records that its tests and callers read; its functions are declared in
// battle_scene.h.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// The party fighter's hit reaction: its reaction number picks the script r + 1.
struct battle_hit_reaction {
    task_object task;
    int32_t reaction;
};
