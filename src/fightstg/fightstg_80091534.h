// The after-hit task: the side effects of a technique that dealt damage, applied one by one
// from technique_result with a caption each, and its constructor (fightstg_80091B54, declared
// in battle_actions.h).
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    // The positions the task walks: the effect bytes, then one more (see battle_after_hit_entry).
    AFTER_HIT_ENTRIES = 37,
};

struct battle_after_hit {
    task_object task;
    uint8_t side; // that acted
    int32_t caption_words[3];
};

// Position e of the walk: the effect byte e, or at 36 the low byte of second_damage[0].
uint8_t battle_after_hit_entry(int32_t e);
void battle_after_hit_task(task_object* task, void* work);
