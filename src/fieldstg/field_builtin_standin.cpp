// Stand-in of the field's built-in stage: its init is only recorded; a mark is a registered
// task that keeps its style and state and draws nothing.
#include "src/fieldstg/field_builtin.h"

#include "src/main/standin_calls.h"
#include "src/main/task.h"

namespace {

enum : int32_t { MARK_BYTES = 160 };

void mark_task(task_object*, void*) {}

} // namespace

void field_builtin_stage_init() { standin_call("field_builtin_stage_init"); }

task_object* field_mark_new(int32_t style) {
    standin_call("field_mark_new", "%d", style);
    task_object* mark = task_create_registered(mark_task, MARK_BYTES, 0, FIELD_MARK_CLASS);
    mark->id = style;
    return mark;
}

void field_mark_restart(task_object* mark, int32_t style) {
    standin_call("field_mark_restart", "%d", style);
    mark->id = style;
    mark->set_state(mark, TASK_STATE_START);
}

void field_mark_disappear(task_object* mark) {
    standin_call("field_mark_disappear", "%d", mark->id);
    mark->set_state(mark, FIELD_MARK_DISAPPEAR);
}
