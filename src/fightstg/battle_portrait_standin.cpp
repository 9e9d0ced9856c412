// A stand-in of the battle menus' portrait view: recorded on its first frame, it shows nothing
// until it is ended.
#include "src/fightstg/battle_scene.h"
#include "src/main/standin_calls.h"

void battle_portrait_view_task(task_object* task, void*) {
    if (task->state != 0) return;
    standin_call("battle_portrait_view_task");
    task->next_state(task);
}
