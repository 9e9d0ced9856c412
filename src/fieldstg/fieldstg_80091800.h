// The two sprite effects of a gate exit: the gate effect at the player's place and the arrival
// effect that plays while the map is gone (declared for the field main task in field_map_tasks.h).
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    FIELD_EFFECT_KINDS = 2,
    FIELD_EFFECT_FRAMES = 16, // records of one animation list
    GATE_EFFECT_CHANNELS = 4,
    ARRIVAL_EFFECT_CHANNELS = 3,
    FIELD_EFFECT_END = 255,     // a sprite id that ends a list
    FIELD_EFFECT_NOTHING = 300, // a sprite id that shows nothing for its duration
    FIELD_EFFECT_RESTART = -1,  // in the arrival lists: go on at the index its duration gives
    ARRIVAL_EFFECT_DONE = 2,    // the arrival effect's state once it has played
};

// One record of an animation list.
struct field_effect_frame {
    int16_t id;
    int16_t duration;
};
static_assert(sizeof(field_effect_frame) == 4);

// The effects' animation lists (the game's data), by effect kind.
extern field_effect_frame gate_effect_lists[FIELD_EFFECT_KINDS][GATE_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES];
extern field_effect_frame arrival_effect_lists[FIELD_EFFECT_KINDS][ARRIVAL_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES];

// A channel of an effect: its list, the record shown and the ticks it still shows.
struct field_effect_channel {
    const field_effect_frame* list;
    int32_t index; // FIELD_EFFECT_FRAMES once the list has ended
    int32_t remaining;
};

struct field_gate_effect {
    task_object task;
    int32_t x, y; // pixels on the map
    int32_t kind;
    field_effect_channel channels[GATE_EFFECT_CHANNELS];
    sprite_object sprite;
};

struct field_arrival_effect {
    task_object task;
    int32_t kind;
    int32_t file;
    int32_t ticks;
    field_effect_channel channels[ARRIVAL_EFFECT_CHANNELS];
    sprite_object sprite;
    tim_object tim;
};

void gate_effect_task(task_object* task, void* work);
void arrival_effect_task(task_object* task, void* work);
