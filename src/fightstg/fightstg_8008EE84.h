// The counter task: a fighter that has just been hit strikes back at once, when its charged
// technique, its gear or (for an enemy) its record's counter rule lets it.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_COUNTER_PLACES = 1,
    BATTLE_COUNTER_NONE = 2, // the state in which the fighter does not strike back
};

struct battle_counter_record {
    task_object task;
    int32_t caption_args[2];
    uint8_t side;          // of the fighter that strikes back
    int32_t received;      // the damage it has just taken; 0 means no counter
    int32_t move;          // the technique of the counter
    int32_t hit;
    int32_t damage;        // to the other side's current fighter
    int32_t no_down_event; // a target brought to 0 gets no fighter-down event
};

void battle_technique_task(task_object* task, void* work);
