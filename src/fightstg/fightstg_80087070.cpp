// The battle stage task: on its first frame it loads WFIGHTMN (or WFIGHTTS for a scene change
// with a parameter) into the tier-2 slot and keeps that overlay's task as its child; from then
// on it only advances the battle clock. It goes with the stage when the next map is applied.
#include "src/fightstg/fightstg_80087070.h"

#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/main/stage.h"
#include "src/main/task.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightts/wfightts_800A67B8.h"

void battle_stage_task(task_object* task, void* work) {
    switch (task->state) {
    case 1:
        battle_clock_tick();
        return;
    case 2:
    case 3:
        return;
    default:
        break;
    }
    task_object* child;
    if (gamestate_data.funcs.gamestate_scene_param() != 0) {
        overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_VIEWER);
        records_state.arena_id = battle_set_random();
        child = wfightts_800A7A60();
    } else {
        overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_MAIN);
        child = wfightmn_800A9FF0();
    }
    ((task_object**)work)[0] = child;
    battle_clock_set_mode(0);
    task->next_state(task);
}

task_object* fightstg_entry() { return task_create(battle_stage_task, (int32_t)sizeof(task_object), TASK_PLACE_SIZE); }
