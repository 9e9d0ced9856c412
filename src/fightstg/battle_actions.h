// The battle's action tasks as the event flow starts them: the party's item and technique
// turns and the enemy flows of battle kinds 5 and 6.
#pragma once
#include <cstdint>

#include "src/main/task.h"

// The party's turn that uses an item.
task_object* battle_turn_new(int32_t item);
// A side's turn that uses a technique.
task_object* battle_turn2_new(int32_t side, int32_t technique);
// The enemy's flow in battle kind 5.
task_object* battle_flow2_new();
// The enemy's flow in battle kind 6.
task_object* battle_flow3_new(int32_t a, int32_t b);
