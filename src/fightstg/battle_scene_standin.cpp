// A stand-in of the battle scene, its lights and the attack flow: recorded; the scene idles,
// the lights and the flow end on their first frame.
#include "src/fightstg/battle_scene.h"

#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

namespace {

void scene_idle(task_object*, void*) {}

} // namespace

task_object* battle_scene_new() {
    standin_call("battle_scene_new");
    return task_create_registered(scene_idle, (int32_t)sizeof(task_object), 0, BATTLE_TASK_CLASS_SCENE);
}

void battle_scene_add(int32_t key, int32_t species, int32_t flag) {
    standin_call("battle_scene_add", "%d, %d, %d", key, species, flag);
}

void battle_scene_place(int32_t key) { standin_call("battle_scene_place", "%d", key); }

task_object* battle_lights_new(int32_t key) {
    standin_call("battle_lights_new", "0x%X", (unsigned)key);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* battle_flow_new(int32_t side) {
    standin_call("battle_flow_new", "%d", side);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}
