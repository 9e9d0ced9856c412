// The battle's sprite sets as the scene's tasks start them.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// A sprite set of a key at a scene position (three i16).
task_object* fightstg_80089BE4(int32_t key, const int16_t* position);
// The image set of a sprite key: its image entry, a second entry and a position.
void fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int16_t* position);
