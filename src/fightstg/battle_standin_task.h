// The task that the battle's stand-in constructors return: it ends on its first frame, so its
// creator's wait for the child place goes on at once.
#pragma once
#include <cstdint>

#include "src/main/task.h"

inline void battle_standin_task_end(task_object* task, void*) { task->set_state(task, TASK_STATE_END); }

inline task_object* battle_standin_task(int32_t size, int32_t places) {
    return task_create(battle_standin_task_end, size, places * (int32_t)TASK_PLACE_SIZE);
}
