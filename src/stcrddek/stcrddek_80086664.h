// Five small functions of the deck editor overlay that nothing calls: an empty function, a
// sprite layer setter on a temporary sprite, and a task on the screen's layer that ends when
// cancel is pressed.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct stcrddek_idle_task {
    task_object task;
    int32_t layer_key;
    int32_t depth;
};

void stcrddek_80086664();
void stcrddek_8008666C(int32_t layer_key, int32_t depth);
void stcrddek_800866A8(task_object* task);
void stcrddek_8008671C(task_object* task, void* work);
task_object* stcrddek_800867A0();
