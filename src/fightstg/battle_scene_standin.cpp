// A stand-in of the battle scene, its lights, the attack flow, the entrances, the hit reaction
// and the transformation effect: recorded; the scene idles and answers one model record for
// every key, an entrance has entered at once, the others end on their first frame (the
// transformation asking its model for the transformed sequence as it ends).
#include "src/fightstg/battle_scene.h"

#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_model_control battle_scene_standin_model;

namespace {

enum : int32_t { ENTRANCE_PLACES = 3 };

void scene_idle(task_object*, void*) {}

void transformed(task_object* task, void*) {
    battle_scene_standin_model.requested = BATTLE_MODEL_TRANSFORMED;
    task->set_state(task, TASK_STATE_END);
}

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

battle_model_control* battle_scene_find(int32_t key) {
    standin_call("battle_scene_find", "%d", key);
    return &battle_scene_standin_model;
}

battle_entrance* battle_music_new(int32_t species, int32_t side_flag, int32_t weak) {
    standin_call("battle_music_new", "%d, %d, %d", species, side_flag, weak);
    auto* entrance = (battle_entrance*)battle_standin_task((int32_t)sizeof(battle_entrance), ENTRANCE_PLACES);
    entrance->entered = 1;
    entrance->species = species;
    entrance->side = side_flag ? 16 : 0;
    entrance->weak = weak;
    return entrance;
}

task_object* battle_scene_task_new(int32_t reaction) {
    standin_call("battle_scene_task_new", "%d", reaction);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* battle_effect_new(int32_t species, int32_t flag) {
    standin_call("battle_effect_new", "%d, %d", species, flag);
    return task_create(transformed, (int32_t)sizeof(task_object), 0);
}
