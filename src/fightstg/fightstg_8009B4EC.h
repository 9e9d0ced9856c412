// The battle's two small timed tasks: the glide of a model place to a target position and the
// sound that stops after a time, both counting the battle clock's steps.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

enum : int32_t { BATTLE_PROGRESS_FULL = 4096 };

struct battle_glide {
    task_object task;
    battle_model_control* object; // its position moves
    int16_t from[3];
    int16_t to[3];
    int32_t progress; // BATTLE_PROGRESS_FULL: arrived
    int32_t speed;    // progress per step
};

struct battle_sound_timer {
    task_object task;
    uint32_t sound;
    int32_t handle; // of sound_play
    int32_t remaining; // battle clock steps
};

void battle_glide_task(task_object* task, void* work);
void battle_sound_timer_task(task_object* task, void* work);
