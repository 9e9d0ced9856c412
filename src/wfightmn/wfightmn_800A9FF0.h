// WFIGHTMN's entry, the battle proper, and the battle kind that the battle's set-up decides.
#pragma once
#include <cstdint>

struct task_object;

// The battle main task (registered, class 12, eight child places), with the battle record and
// the battle results zeroed.
task_object* wfightmn_800A9FF0();
// Sets battle_kind from the map the battle was entered from and the battle id.
void battle_kind_start();
