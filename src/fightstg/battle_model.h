// A battle model as its owners and its texture animation see it: the model task's record up to
// its sequence words, and the constructor of a fighter's model.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_TASK_CLASS_MODEL = 17,
    BATTLE_MODEL_STEPS = 1600, // of a sequence
};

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
    int32_t position;     // step index
    int32_t frame;        // the key frame shown, or a blend's target
    int32_t idle_pose[2]; // the first frames of sequences 1 and 2
    int32_t blend_target; // the last blend set up
    int32_t blending;
    int32_t weight; // of a blend, 0 to 4096
    int32_t ends_idle;
    int32_t steps;
    int16_t step_a[BATTLE_MODEL_STEPS];
    int16_t step_b[BATTLE_MODEL_STEPS];
    int16_t step_from[BATTLE_MODEL_STEPS];
    void (*play)(battle_model* model, int32_t s, int32_t force);
    int32_t (*is_done)(battle_model* model);
    void (*tint)(battle_model* model, int32_t on, const uint8_t* rgb);
    void (*part_always)(battle_model* model, int32_t k, int32_t on);
};

// A fighter's model from its header and sequence-table entries, its texture at x, steered by
// control.
battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control);
// A model without idle poses (the arena's and the scene's other models).
battle_model* battle_model_new(uint32_t header, uint32_t sequences, int32_t texture_x, battle_model_control* control);
// Builds the steps of sequence s; a sequence already playing is built again only when forced (1).
void battle_model_play(battle_model* model, int32_t s, int32_t force);
int32_t battle_model_is_done(battle_model* model);
// Sets every part's tint switch and, when rgb is given, its tint.
void battle_model_tint(battle_model* model, int32_t on, const uint8_t* rgb);
// Part k (from 1) is drawn even when its bounding points are out of view.
void battle_model_part_always(battle_model* model, int32_t k, int32_t on);
