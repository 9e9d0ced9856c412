// The portrait camera of the battle menus' portrait window: the fighter's own 3D view on the
// portrait layer, built and applied by its main.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/main/task.h"

struct battle_portrait_camera {
    task_object task;
    int32_t fighter;               // the fighter (species) id
    battle_model_control* viewport; // the party model's place: its idle word picks the view
    battle_view view;
    int32_t apply_count;
};

void battle_portrait_camera_task(task_object* task, void* work);
// A portrait camera (no child places) on the fighter, whose place in the scene is viewport.
battle_portrait_camera* battle_portrait_camera_new(int32_t fighter, battle_model_control* viewport);
// Builds the portrait view from the fighter's record: its view 6, or 7 in the second idle pose.
void battle_portrait_camera_setup(battle_portrait_camera* camera);
// Hands the portrait view to the 3-D library and the portrait layer.
void battle_portrait_camera_apply(battle_portrait_camera* camera);
