// A stand-in of the battle camera: recorded; the camera ends on its first frame.
#include "src/fightstg/battle_camera.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

task_object* battle_camera_new(int32_t key) {
    standin_call("battle_camera_new", "0x%X", (unsigned)key);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}
