// The battle stage: FIGHTSTG's entry and the stage task that loads the battle or the battle
// viewer beside it and advances the battle clock.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t {
    BATTLE_OVERLAY_FILE_MAIN = 520,   // WFIGHTMN, the battle
    BATTLE_OVERLAY_FILE_VIEWER = 521, // WFIGHTTS, chosen by a non-zero scene parameter
};

void battle_stage_task(task_object* task, void* work);
// The stage-6 entry: a new stage task with one child place.
task_object* fightstg_entry();
