// Stages and scene changes: loading the current map's stage overlay and tier-2 overlays by
// disc file id, and the root task that starts each stage and ends the scene when a map is
// pending.
#include "src/main/stage.h"

#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/task.h"

GAME_DATA(main) overlay_module_record overlay_module = {0, 0, overlay_load_stage, overlay_load_file};

const int32_t overlay_stage_files[STAGE_COUNT] = {
    0, 0, 358, 358, 458, 518, 359, 353, 361, 360, 498, 354, 494, 492, 464, 517, 519, 0, 389, 462, 465, 388, 357, 0,
};

const uint32_t overlay_stage_entries[STAGE_COUNT] = {
    0,          0,          0x80087580, 0x80087580, 0x800832E8, 0x80083118, 0x80087160, 0x80095E2C,
    0x80084410, 0x80082E98, 0x80083AC0, 0x80083084, 0x80082DC8, 0x80083040, 0x80083028, 0x80083318,
    0x80083654, 0,          0x80083BD0, 0x80087CD4, 0x80082F6C, 0x80084A30, 0x80082E8C, 0,
};

namespace {

// The stage of the current map. Changed from the console, which read past its tables or
// called address 0 for a stage without an overlay: that ends the run.
int32_t stage_of_current_map() {
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    int32_t stage = map >> 8;
    if (stage < 0 || stage >= (int32_t)STAGE_COUNT || overlay_stage_entries[stage] == 0)
        port_fatal("stage: map 0x%04X: stage %d has no overlay", (uint32_t)map, stage);
    return stage;
}

uint32_t file_bytes(int32_t file) { return (uint32_t)filetable_funcs.filetable_sectors_of(file) * 2048; }

} // namespace

void overlay_load_stage() {
    int32_t stage = stage_of_current_map();
    if (stage == overlay_module.stage) return;
    overlay_module.stage = stage;
    overlay_module.tier2_file = -1; // the tier-1 load may cover the tier-2 area
    int32_t file = overlay_stage_files[stage];
    uint8_t* buffer = cdload_module.cdload_load_file(file);
    overlay_load(1, (uint32_t)file, S32_TO_PTR(STAGE_TIER1_SLOT), buffer, file_bytes(file));
}

void overlay_load_file(int32_t file) {
    if (file == overlay_module.tier2_file) return;
    overlay_module.tier2_file = file;
    uint8_t* buffer = cdload_module.cdload_load_file(file);
    overlay_load(2, (uint32_t)file, S32_TO_PTR(STAGE_TIER2_SLOT), buffer, file_bytes(file));
}

void overlay_root_task(task_object* task, void* work) {
    switch (task->state) {
    case 1:
        if (gamestate_data.funcs.gamestate_has_pending_map()) task->set_state(task, TASK_STATE_END);
        break;
    case 2:
    case 3:
        break;
    default: {
        overlay_module.overlay_load_stage();
        auto entry = (task_object * (*)()) overlay_resolve(1, overlay_stage_entries[stage_of_current_map()]);
        ((task_object**)work)[0] = entry();
        task->next_state(task);
        break;
    }
    }
}

task_object* overlay_create_root() { return task_create(overlay_root_task, sizeof(task_object), TASK_PLACE_SIZE); }
