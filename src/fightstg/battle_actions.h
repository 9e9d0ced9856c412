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
// The enemy's flow in battle kind 6: entry 0 the full turn, 1 the short turn; with
// no_down_event the party's fighter brought to 0 gets no fighter-down event in the short turn.
task_object* battle_flow3_new(int32_t entry, int32_t no_down_event);
// The counter task: the current fighter of side, just hit for received, strikes back; with
// no_down_event its target gets no fighter-down event.
task_object* battle_technique_new(int32_t side, int32_t received, int32_t no_down_event);
// The after-hit task: applies the side effects of side's technique in technique_result.
task_object* fightstg_80091B54(int32_t side);
// The one child place of an action task.
inline task_object*& battle_action_child(task_object* task) { return *(task_object**)task->work; }
