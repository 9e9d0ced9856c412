// The end of a battle: the results, the party's hit points and gauges handed back to the game,
// the fade to black and the next map.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t {
    BATTLE_END_FLED = 0,
    BATTLE_END_WON = 1,
    BATTLE_END_LOST = 2,
    BATTLE_MAP_REPORT = 0x1400,
    BATTLE_MAP_REPORT_LAST = 0x0E0B, // a win in battle kind 6
    BATTLE_MAP_TITLE = 0x0E00,
    BATTLE_END_FADE_STEPS = 10,
};

// The handler of event code 1, stepped by the battle main task's step word; the outcome is
// the argument of the code-1 event.
void wfightmn_800A7C00(task_object* task, void* work);
