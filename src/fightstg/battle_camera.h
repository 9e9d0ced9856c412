// The battle camera as the battle main task starts it.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// The camera task of a layer key.
task_object* battle_camera_new(int32_t key);
