// Stand-ins of the animation-script task, the defeat animation and the scene's pose method:
// recorded, each doing the least that a battle needs. An animation task and the defeat animation
// end on their first frame.
#include "src/fightstg/battle_scripts.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_scene_pose_call battle_scene_pose_last;

namespace {

void anim_end(task_object* task, void*) { task->set_state(task, TASK_STATE_END); }

} // namespace

battle_anim_task* battle_anim_new() {
    standin_call("battle_anim_new");
    return (battle_anim_task*)task_create(anim_end, (int32_t)sizeof(battle_anim_task),
                                          BATTLE_ANIM_PLACES * (int32_t)TASK_PLACE_SIZE);
}

task_object* battle_anim2_new() {
    standin_call("battle_anim2_new");
    return task_create(anim_end, (int32_t)sizeof(task_object), 0);
}

void battle_scene_pose(task_object* scene, int32_t key, int32_t pose) {
    standin_call("battle_scene_pose", "%d, %d", key, pose);
    battle_scene_pose_last = {scene, key, pose};
}
