// WFIGHTMN's entry, the battle proper, and the battle kind that the battle's set-up decides.
#pragma once
#include <cstdint>

struct task_object;

enum : int32_t {
    BATTLE_KIND_DUEL_557 = 1, // 1 to 3: a battle id entered from its map
    BATTLE_KIND_DUEL_570 = 2,
    BATTLE_KIND_DUEL_626 = 3,
    BATTLE_KIND_324 = 4, // battle id 324 from any map
    BATTLE_KIND_LAST = 6, // set during a battle by its last phase
};

// The battle main task (registered, class 12, eight child places), with the battle record and
// the battle results zeroed.
task_object* wfightmn_800A9FF0();
// Sets battle_kind from the map the battle was entered from and the battle id.
void battle_kind_start();
