// Stand-in of the map tiles and the gate effects: the tiles task is ready in its first frame
// and the effects have played in theirs.
#include "src/fieldstg/field_map_tasks.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

void tiles_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, 1);
}

void effect_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, 2);
}

} // namespace

task_object* field_map_tiles_new(int32_t tiles_file) {
    standin_call("field_map_tiles_new", "%d", tiles_file);
    return task_create_registered(tiles_task, sizeof(task_object), 0, FIELD_TILES_CLASS);
}

task_object* gate_effect_new(int32_t kind, int32_t x, int32_t y) {
    standin_call("gate_effect_new", "%d, %d, %d", kind, x, y);
    return task_create(effect_task, sizeof(task_object), 0);
}

task_object* gate_arrival_new(int32_t kind) {
    standin_call("gate_arrival_new", "%d", kind);
    return task_create(effect_task, sizeof(task_object), 0);
}
