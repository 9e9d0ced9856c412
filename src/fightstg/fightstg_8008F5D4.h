// A side's technique turn: the revival of a party fighter that support techniques use, the
// turn task that announces, animates, resolves and applies a technique, and its constructor
// (battle_turn2_new, declared in battle_actions.h).
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct battle_technique_turn {
    task_object task;
    uint8_t side;
    int32_t technique;
    int32_t dealt; // damage dealt (or another amount shown)
    int32_t heal;
    int32_t target_had_status12; // 1: the target had status 12 when the turn began
    int32_t caption_words[3];
};

// Party fighter f back at its max_hp without a status, its stat 2 raised by technique t.
void battle_revive(int32_t t, int32_t f);
// Status 12 of fighter x of side o broken: the status cleared and its queued event dropped.
void battle_status12_break(int32_t o, int32_t x);
void battle_turn2_task(task_object* task, void* work);
