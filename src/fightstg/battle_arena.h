// What the battle's arena offers the battle stage.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// A random arena id, 1 to 27.
int32_t battle_set_random();

// The arena object of an arena id, faded in over fade_in.
task_object* battle_object_new(int32_t arena, int32_t fade_in);
