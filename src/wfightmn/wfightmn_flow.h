// The battle main task of WFIGHTMN: its record, its main routine and the end of a party
// fighter's special form, which the end of the battle calls.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_MAIN_PLACES = 8,
    BATTLE_MAIN_SCENE = 5,   // the battle scene
    BATTLE_MAIN_EFFECT = 6,  // the opening camera sweep, later the defeat animation
    BATTLE_MAIN_HANDLER = 7, // the child of the running event handler
};

// The registered class-12 task that runs the battle.
struct wfightmn_main_record {
    task_object task;
    int32_t caption_args[3];
    int32_t scratch[2];
    int32_t status11_music; // 1 while the status-11 music plays
};

void wfightmn_main_task(task_object* task, void* work);
// Ends the party's current fighter's special form state.
void wfightmn_800A7328();
