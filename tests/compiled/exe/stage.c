/* Loading the stages' overlays and the root task. */
#include "stage.h"

#include "cdload.h"
#include "gamestate.h"
#include "library.h"

/* Copies stage code from disc files into two fixed memory slots and runs the root task that starts
   the stage. The high byte of the current map is the stage, so map 0x20A belongs to stage 2. The
   instruction cache is flushed after each copy, or the processor could run the old overlay's code. */
static void overlay_copy(uint32_t slot, const uint8_t *file, int32_t sectors) {
    memcpy((uint8_t *)slot, file, (size_t)sectors * 2048);
    FlushCache();
}

static void overlay_load_stage(void) {
    int32_t stage = gamestate_data.current_map >> 8, file;
    if (stage == overlay_module.stage) return;
    overlay_module.stage = stage;
    /* A new stage forgets the tier-2 file, so the next request copies it again even if it is the
       same one. */
    overlay_module.tier2_file = -1;
    file = overlay_stage_files[stage];
    overlay_copy(TIER1_SLOT, cdload_module.cdload_load_file(file), filetable_sectors[file]);
}

static void overlay_load_file(int32_t file) {
    if (file == overlay_module.tier2_file) return;
    overlay_module.tier2_file = file;
    overlay_copy(TIER2_SLOT, cdload_module.cdload_load_file(file), filetable_sectors[file]);
}

static void overlay_root_task(struct task_object *task, void *work) {
    (void)work;
    switch (task->state) {
    default:
        overlay_load_stage();
        /* The entry is called only after its overlay is in place. */
        TASK_PLACES(task)[0] = overlay_stage_entries[gamestate_data.current_map >> 8]();
        task->next_state(task);
        break;
    case 1:
        if (gamestate_data.funcs.gamestate_has_pending_map()) task->set_state(task, 3);
        break;
    case 2:
    case 3:
        break;
    }
}

struct task_object *overlay_create_root(void) { return task_create(overlay_root_task, sizeof(struct task_object), 8); }

struct overlay_module_record overlay_module PINNED(overlay_module) = {0, 0, overlay_load_stage, overlay_load_file};
