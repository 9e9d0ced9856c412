// Stand-ins of the glide, timed sound, motion and effect model constructors and the arena's and
// the effects' file look-ups: recorded with their last arguments. The tasks end on their first
// frame; a sound with frames returns such a task; the look-ups name no file.
#include "src/fightstg/battle_motion.h"

#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_motion_standin.h"
#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_motion_calls battle_motion_last;

task_object* battle_glide_new(battle_model_control*, const int16_t* target, int32_t frames) {
    standin_call("battle_glide_new", "%d, %d, %d, %d", target[0], target[1], target[2], frames);
    battle_motion_last.glide = {{target[0], target[1], target[2]}, frames};
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

task_object* battle_sound_new(int32_t effect, int32_t frames) {
    standin_call("battle_sound_new", "%d, %d", effect, frames);
    battle_motion_last.sound = {effect, frames};
    if (battle_motion_last.sound_count < 8) battle_motion_last.sound_effects[battle_motion_last.sound_count++] = effect;
    return frames ? battle_standin_task((int32_t)sizeof(task_object), 0) : nullptr;
}

task_object* battle_motion_new(battle_model_control*, int32_t kind, int32_t value) {
    standin_call("battle_motion_new", "%d, %d", kind, value);
    battle_motion_last.motion = {kind, value};
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

int32_t battle_set_field6(int32_t arena) {
    standin_call("battle_set_field6", "%d", arena);
    return 0;
}

task_object* fightstg_80089844(int32_t key, const int16_t* position, const int16_t* rotation) {
    standin_call("fightstg_80089844", "%d, %d, %d, %d, %d, %d, %d", key, position[0], position[1], position[2],
                 rotation[0], rotation[1], rotation[2]);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

int32_t fightstg_800897F8(int32_t key) {
    standin_call("fightstg_800897F8", "%d", key);
    return 0;
}
