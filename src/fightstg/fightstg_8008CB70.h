// The plain attack of either side: its record; its constructor battle_flow_new is declared in
// battle_scene.h.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct battle_attack_flow {
    task_object task;
    uint8_t side;
    int32_t technique;
    int32_t amount; // taken from the target
    int32_t status12_flag; // 1: the target had status 12 when the attack began
    int32_t caption_args[3];
    int32_t resolved; // 1 once the attack's technique is resolved
};

void fightstg_8008CB70(task_object* task, void* work);
