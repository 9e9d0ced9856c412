// The textured floor of map 0x2D7 (script object 801): 40 textured quadrilaterals built every
// frame into the map layer, whose textures two channels of byte-pair sequences animate.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG780_FLOOR_OBJECT = 801,
    WSTAG780_FLOOR_BYTES = 168,
    WSTAG780_FLOOR_QUADS = 40,
    WSTAG780_FLOOR_CHANNELS = 2,
    WSTAG780_FLOOR_CODE = 802,
    WSTAG780_FLOOR_OT_ENTRY = 2,
};

struct wstag780_floor_channel {
    int32_t sequence;
    int32_t last; // the sequence the channel was last restarted on
    int32_t index;
    int32_t frame;
    int32_t remaining;
};
struct wstag780_floor {
    task_object task;
    wstag780_floor_channel channels[WSTAG780_FLOOR_CHANNELS];
};
static_assert(sizeof(wstag780_floor) <= WSTAG780_FLOOR_BYTES);

void wstag780_floor_task(task_object* task, void* work);
// Constructor of object 801.
task_object* wstag780_floor_new(int32_t id);
// Command handler of object 801: code 802 moves the channels to sequences 2 and 5 with a sound.
void wstag780_floor_command(task_object* task, int32_t a, int32_t b);
