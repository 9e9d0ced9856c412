// The backdrop of map 0x2DE: two images uploaded once and drawn every frame at two thirds of the
// map layer's position, so the backdrop scrolls slower than the map.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t { WSTAG815_BACKDROP_BYTES = 144 };

void wstag815_backdrop_task(task_object* task, void* work);
task_object* wstag815_backdrop_new();
// Where the backdrop is drawn for a layer position: position x 256 / 384, toward zero.
int32_t wstag815_backdrop_at(int32_t layer_pos);
