// The battle overlay's own copy of the game core's fade task, always on layer 0x1006 above the
// battle's pictures: the core's fade (steps through the fast-transitions setting) under the
// overlay's names.
#include "src/fightstg/battle_scripts.h"
#include "src/main/fade.h"

void fightstg_8008A83C(task_object* fade, int32_t direction, int32_t steps) { fade_start(fade, direction, steps); }

void fightstg_8008A8C4(fade_task_record* fade) { fade_draw(fade); }

void fightstg_8008AA08(task_object* task, void* work) { fade_task(task, work); }

task_object* battle_effect2_new() {
    task_object* task = fade_new(BATTLE_FADE_LAYER);
    task->main_fn = fightstg_8008AA08;
    ((fade_task_record*)task)->fade_start = fightstg_8008A83C;
    return task;
}
