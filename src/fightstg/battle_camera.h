// The battle camera as the battle main task starts it, and the camera drift of the battle menus.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// The camera task of a layer key.
task_object* battle_camera_new(int32_t key);
// The menus' idle camera: a task without child places that the menu dispatcher creates and ends.
task_object* fightstg_80087B84();
