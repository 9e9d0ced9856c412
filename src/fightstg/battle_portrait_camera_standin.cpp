// A stand-in of the portrait camera: recorded on its first frame with its fighter, then idles
// until its owner ends it.
#include "src/fightstg/battle_portrait_camera.h"

#include "src/main/standin_calls.h"

void battle_portrait_camera_task(task_object* task, void*) {
    if (task->state != TASK_STATE_START) return;
    auto* camera = (battle_portrait_camera*)task;
    standin_call("battle_portrait_camera_task", "%d", camera->fighter);
    task->next_state(task);
}
