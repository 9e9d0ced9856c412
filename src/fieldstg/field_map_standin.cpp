// Stand-in of the hidden spots and the gauge game: the spots task idles, the gauge game ends
// on its first frame.
#include "src/fieldstg/field_map_tasks.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

enum : int32_t { SPOTS_CLASS = 11 };

void idle_task(task_object*, void*) {}

void end_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, TASK_STATE_END);
}

} // namespace

task_object* field_spots_new() {
    standin_call("field_spots_new");
    return task_create_registered(idle_task, sizeof(task_object), 0, SPOTS_CLASS);
}

task_object* field_gauge_new(int32_t x, int32_t y) {
    standin_call("field_gauge_new", "%d, %d", x, y);
    return task_create(end_task, sizeof(task_object), 0);
}
