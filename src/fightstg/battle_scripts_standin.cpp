// Stand-ins of the battle clock, the battle overlay's fade, the animation-script task, the
// defeat animation and the list cursor's bar hook: recorded, each doing the least that a battle
// needs. The clock steps as the frame time, the fade is done at once, an animation task, the
// defeat animation and the opening camera sweep end on their first frame, and the bar hook
// keeps the cursor it was called with and draws nothing.
#include "src/fightstg/battle_scripts.h"

#include "runtime/core/arena.h"
#include "runtime/core/game_sections.h"
#include "src/main/gfx.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) int32_t battle_frame_step;
GAME_BSS(fightstg) int32_t battle_clock_mode;
GAME_BSS(fightstg) battle_fade_call battle_fade_last;
GAME_BSS(fightstg) task_object* battle_cursor_bar_last;

namespace {

void fade_done(task_object*, void*) {}

void anim_end(task_object* task, void*) { task->set_state(task, TASK_STATE_END); }

} // namespace

void battle_clock_tick() {
    standin_call("battle_clock_tick");
    battle_frame_step = gfx_module.gfx_frame_ticks();
}

void battle_clock_set_mode(int32_t mode) {
    standin_call("battle_clock_set_mode", "%d", mode);
    battle_clock_mode = mode;
    battle_frame_step = gfx_module.gfx_frame_ticks();
}

task_object* battle_effect2_new() {
    standin_call("battle_effect2_new");
    return task_create(fade_done, (int32_t)sizeof(task_object), 0);
}

task_object* battle_effect3_new() {
    standin_call("battle_effect3_new");
    return task_create(anim_end, (int32_t)sizeof(task_object), 0);
}

void fightstg_8008A83C(task_object* fade, int32_t direction, int32_t steps) {
    standin_call("fightstg_8008A83C", "%d, %d", direction, steps);
    battle_fade_last = {direction, steps};
    fade->set_state(fade, BATTLE_FADE_DONE);
}

battle_anim_task* battle_anim_new() {
    standin_call("battle_anim_new");
    return (battle_anim_task*)task_create(anim_end, (int32_t)sizeof(battle_anim_task),
                                          BATTLE_ANIM_PLACES * (int32_t)TASK_PLACE_SIZE);
}

task_object* battle_anim2_new() {
    standin_call("battle_anim2_new");
    return task_create(anim_end, (int32_t)sizeof(task_object), 0);
}

void battle_cursor_bar_hook(int32_t cursor) {
    standin_call("battle_cursor_bar_hook", "0x%08X", (uint32_t)cursor);
    battle_cursor_bar_last = (task_object*)S32_TO_PTR((uint32_t)cursor);
}
