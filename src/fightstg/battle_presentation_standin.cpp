// Stand-ins of what the battle scene's tasks call of the arena object's change, the fighters'
// models and the sprite sets: recorded. A fighter's model is a registered class-17 task that
// plays whatever its owner asks for and reports it finished at once, a sprite set ends on its
// first frame and its image set names no file.
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_presentation_standin.h"
#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

GAME_BSS(fightstg) battle_arena_call battle_arena_last;

namespace {

void model_task(task_object* task, void*) {
    auto* model = (battle_model*)task;
    if (task->state == TASK_STATE_END) return;
    model->sequence = model->control->requested;
    model->control->finished = 1;
}

} // namespace

void battle_set_change(task_object* arena, int32_t id, int32_t fade_out, int32_t fade_in) {
    standin_call("battle_set_change", "%p, %d, %d, %d", (void*)arena, id, fade_out, fade_in);
    battle_arena_last = {id, fade_out, fade_in};
}

battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control) {
    standin_call("battle_model_new_fighter", "0x%08X, 0x%08X, %d", header, sequences, texture_x);
    auto* model = (battle_model*)task_create_registered(model_task, (int32_t)sizeof(battle_model), 0,
                                                        BATTLE_TASK_CLASS_MODEL);
    model->variant = 1;
    model->control = control;
    model->texture_x = texture_x;
    model->texture_entry = header;
    model->sequences_entry = sequences;
    model->sequence = control->requested;
    return model;
}

task_object* fightstg_80089BE4(int32_t key, const int16_t* position) {
    standin_call("fightstg_80089BE4", "%d, %d, %d, %d", key, position[0], position[1], position[2]);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

void fightstg_80089978(int32_t key, uint32_t* image, uint32_t* second, int16_t* position) {
    standin_call("fightstg_80089978", "%d", key);
    *image = 0;
    *second = 0;
    position[0] = position[1] = position[2] = 0;
}
