// A battle model as its owners and its texture animation see it: the model task's record up to
// its sequence words, and the constructor of a fighter's model.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t { BATTLE_TASK_CLASS_MODEL = 17 };

struct battle_model {
    task_object task;
    int32_t count; // coordinate records
    void* coordinates;
    int16_t displacement[3];
    int32_t variant; // 1 for fighters
    battle_model_control* control;
    int32_t texture_x;
    int32_t texture_y;
    uint32_t texture_entry;
    uint32_t sequences_entry;
    int32_t sequence; // being played
    int32_t done;
};

// A fighter's model from its header and sequence-table entries, its texture at x, steered by
// control.
battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control);
