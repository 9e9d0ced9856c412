// The entry of WFIGHTMN: a battle begins with an empty battle record and empty results, and its
// set-up decides the battle kind of the special encounters.
#include "src/wfightmn/wfightmn_800A9FF0.h"

#include <cstring>

#include "src/fightstg/battle.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

struct kind_row {
    int32_t previous_map;
    int32_t battle_id;
    int16_t kind;
};

const kind_row kind_rows[] = {
    {0x022D, 323, BATTLE_KIND_FLOOR_A},
    {0x023A, 11, BATTLE_KIND_FLOOR_B},
    {0x0272, 30, BATTLE_KIND_UNHURT},
};

enum : int32_t { BATTLE_ID_KIND_4 = 324 };

} // namespace

task_object* wfightmn_800A9FF0() {
    task_object* task = task_create_registered(wfightmn_main_task, (int32_t)sizeof(wfightmn_main_record),
                                               BATTLE_MAIN_PLACES * (int32_t)TASK_PLACE_SIZE, BATTLE_TASK_CLASS_MAIN);
    memset(&battle, 0, sizeof battle);
    memset(records_battle_results, 0, sizeof records_battle_results);
    return task;
}

void battle_kind_start() {
    int32_t previous = gamestate_data.funcs.gamestate_previous_map();
    int32_t id = records_state.battle_id;
    battle.battle_kind = 0;
    for (const kind_row& row : kind_rows)
        if (previous == row.previous_map && id == row.battle_id) battle.battle_kind = row.kind;
    if (id == BATTLE_ID_KIND_4) {
        battle.battle_kind = BATTLE_KIND_LEARNS;
        battle.kind_word = 0;
        battle.kind_flag = 0;
    }
}
