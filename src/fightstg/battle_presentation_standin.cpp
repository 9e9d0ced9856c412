// Stand-ins of the fighters' models, the sprite sets and the effect models: recorded. A model is
// a registered class-17 task that plays whatever its owner asks for and reports it finished at
// once (its tint and always-drawn switches are kept and do nothing); a sprite set and an effect
// model end on their first frame, and their image sets and files name no file.
#include "src/fightstg/battle_effects.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_motion.h"
#include "src/fightstg/battle_standin_task.h"
#include "src/main/standin_calls.h"

namespace {

void model_task(task_object* task, void*) {
    auto* model = (battle_model*)task;
    if (task->state == TASK_STATE_END) return;
    if (task->state == TASK_STATE_START) task->next_state(task);
    model->sequence = model->control->requested;
    model->control->finished = 1;
}

battle_model* standin_model(uint32_t header, uint32_t sequences, int32_t texture_x, battle_model_control* control,
                            int32_t variant) {
    auto* model = (battle_model*)task_create_registered(model_task, (int32_t)sizeof(battle_model), 0,
                                                        BATTLE_TASK_CLASS_MODEL);
    model->variant = variant;
    model->control = control;
    model->texture_x = texture_x;
    model->texture_entry = header;
    model->sequences_entry = sequences;
    model->sequence = control->requested;
    return model;
}

} // namespace

battle_model* battle_model_new_fighter(uint32_t header, uint32_t sequences, int32_t texture_x,
                                       battle_model_control* control) {
    standin_call("battle_model_new_fighter", "0x%08X, 0x%08X, %d", header, sequences, texture_x);
    return standin_model(header, sequences, texture_x, control, 1);
}

battle_model* battle_model_new(uint32_t header, uint32_t sequences, int32_t texture_x, battle_model_control* control) {
    standin_call("battle_model_new", "0x%08X, 0x%08X, %d", header, sequences, texture_x);
    return standin_model(header, sequences, texture_x, control, 0);
}

void battle_model_tint(battle_model* model, int32_t on, const uint8_t*) {
    standin_call("battle_model_tint", "%p, %d", (void*)model, on);
}

void battle_model_part_always(battle_model* model, int32_t k, int32_t on) {
    standin_call("battle_model_part_always", "%p, %d, %d", (void*)model, k, on);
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

task_object* fightstg_80089844(int32_t key, const int16_t* position, const int16_t* rotation) {
    standin_call("fightstg_80089844", "%d, %d, %d, %d, %d, %d, %d", key, position[0], position[1], position[2],
                 rotation[0], rotation[1], rotation[2]);
    return battle_standin_task((int32_t)sizeof(task_object), 0);
}

int32_t fightstg_800897F8(int32_t key) {
    standin_call("fightstg_800897F8", "%d", key);
    return 0;
}
