// The enemy's turns of the scripted battle kinds: the fixed attack of kind 5 that leaves the
// party's fighter at 1 hit point and leads to kind 6, and the enemy's attack of kind 6 with its
// full turn and the short turn that answers the party at once.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_FLOW_PLACES = 1,
    BATTLE_FLOW3_FULL = 1,  // the states the enemy-attack flow enters: entry + 1
    BATTLE_FLOW3_SHORT = 2,
};

struct battle_flow2_record {
    task_object task;
    int32_t caption_args[2]; // the second word holds the technique
};

struct battle_flow3_record {
    task_object task;
    int32_t caption_args[3];
    int32_t move;
    int32_t entry; // the first state minus 1
    int32_t no_down_event;
    int32_t gauge_reset;
    int32_t status12_flag; // the party's fighter had status 12 when the turn began
};

void battle_flow2_task(task_object* task, void* work);
void battle_flow3_task(task_object* task, void* work);
