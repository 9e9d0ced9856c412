// A stand-in of the battle camera and the menus' idle camera: recorded; the camera ends on its
// first frame, the idle camera idles until it is ended.
#include "src/fightstg/battle_camera.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

namespace {

void idle(task_object*, void*) {}

} // namespace

task_object* battle_camera_new(int32_t key) {
    standin_call("battle_camera_new", "0x%X", (unsigned)key);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* fightstg_80087B84() {
    standin_call("fightstg_80087B84");
    return task_create(idle, (int32_t)sizeof(task_object), 0);
}
