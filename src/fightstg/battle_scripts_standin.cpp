// A stand-in of the scene's pose method: recorded, its last call kept.
#include "src/fightstg/battle_scripts.h"

#include "runtime/core/game_sections.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_scene_pose_call battle_scene_pose_last;

void battle_scene_pose(task_object* scene, int32_t key, int32_t pose) {
    standin_call("battle_scene_pose", "%d, %d", key, pose);
    battle_scene_pose_last = {scene, key, pose};
}
