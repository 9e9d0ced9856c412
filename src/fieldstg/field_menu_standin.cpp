// Stand-in of the field menu and field screens: tasks that stay open until their owner or a
// test ends them.
#include "src/fieldstg/field_transitions.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

void open_task(task_object*, void*) {}

} // namespace

task_object* fieldmenu_open(int32_t layer_key, int32_t cursor) {
    standin_call("fieldmenu_open", "0x%X, %d", (uint32_t)layer_key, cursor);
    return task_create(open_task, sizeof(task_object), 0);
}

task_object* fieldscreen_open(int32_t layer_key, int32_t b) {
    standin_call("fieldscreen_open", "0x%X, %d", (uint32_t)layer_key, b);
    return task_create(open_task, sizeof(task_object), 0);
}
