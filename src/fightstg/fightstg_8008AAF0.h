// The battle's lights: three flat lights and an ambient colour that the lighting task sets
// every frame and can blend to a new set, and the light sets of the arena table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/psyq/libgs.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_LIGHTS = 3,
    BATTLE_LIGHT_FILE = 459,
    BATTLE_LIGHT_RECORD_BYTES = 88,
    BATTLE_LIGHT_SET_AT = 24, // where a record's light set begins
    BATTLE_LIGHT_FULL = 4096,
};

// A light set as the arena table holds it: the three flat lights in the console's layout,
// then the ambient colour.
struct battle_light_set {
    gs_flat_light lights[BATTLE_LIGHTS];
    int32_t ambient[3];
};
static_assert(sizeof(gs_flat_light) == 16);
static_assert(offsetof(battle_light_set, ambient) == 48 && sizeof(battle_light_set) == 60);

struct battle_lights;
struct battle_lights {
    task_object task;
    int32_t layer; // the key of the layer whose 3D lighting it switches on
    battle_light_set from, to, current;
    int32_t progress; // of a blend; BATTLE_LIGHT_FULL when none runs
    int32_t step;     // progress per frame tick
    void (*set)(battle_lights* lights, const battle_light_set* set);
    void (*blend)(battle_lights* lights, const battle_light_set* set, int32_t n);
    const battle_light_set* (*lookup)(battle_lights* lights, int32_t n);
};

void fightstg_8008AAF0(task_object* task, void* work);
// Sets the lights at once.
void fightstg_8008AE9C(battle_lights* lights, const battle_light_set* set);
// Blends from the current lights to a set over n frame ticks.
void fightstg_8008AF10(battle_lights* lights, const battle_light_set* set, int32_t n);
// The light set of arena n in the arena table, or null when the table does not hold it.
const battle_light_set* fightstg_8008B06C(battle_lights* lights, int32_t n);
