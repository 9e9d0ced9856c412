// The swelling sprite of map 0x2D7 (script object 802): a sprite that grows, holds and shrinks
// once, then ends.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG780_SWELL_OBJECT = 802,
    WSTAG780_SWELL_BYTES = 136,
    WSTAG780_SWELL_SMALLEST = 12,
    WSTAG780_SWELL_LARGEST = 28,
};

struct wstag780_swell {
    task_object task;
    int32_t size; // the image drawn is size / 4
};
static_assert(sizeof(wstag780_swell) <= WSTAG780_SWELL_BYTES);

void wstag780_swell_task(task_object* task, void* work);
// Constructor of object 802.
task_object* wstag780_swell_new(int32_t id);
