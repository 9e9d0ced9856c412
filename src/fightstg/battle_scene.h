// The battle scene and what the battle main task starts of it: the scene object with the
// fighters' models, the lights and a side's attack flow.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t { BATTLE_TASK_CLASS_SCENE = 20 };

// The registered class-20 scene that holds the fighters' models.
task_object* battle_scene_new();
// Adds the model of a species for a side key (0 the party, 16 the enemy).
void battle_scene_add(int32_t key, int32_t species, int32_t flag);
// Places the model of a side key at its position.
void battle_scene_place(int32_t key);
// The lighting task of a layer key.
task_object* battle_lights_new(int32_t key);
// The attack flow of a side.
task_object* battle_flow_new(int32_t side);
