// Five small functions of the deck editor overlay that nothing calls, kept so that their
// console addresses resolve.
#include "src/stcrddek/stcrddek_80086664.h"

#include "src/main/pad.h"
#include "src/main/draw_objects.h"
#include "src/stcrddek/stcrddek_80088B34.h"

namespace {

// The task steps from state 0 to state 1 on its first run and from then on polls cancel there.
// stcrddek_800867A0 fills in the layer key and this depth after creating it.
enum : int32_t { DEPTH = 6 };

} // namespace

void stcrddek_80086664() {}

void stcrddek_8008666C(int32_t layer_key, int32_t depth) {
    // The current sprite is saved first and restored last, so that sprite_current does not keep an
    // object that ends with this function.
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(layer_key, depth);
    sprite_make_current(previous);
}

void stcrddek_800866A8(task_object* task) {
    if (pad_action_pressed(DECK_EDIT_ACTION_CANCEL)) task->set_state(task, TASK_STATE_END);
}

void stcrddek_8008671C(task_object* task, void*) {
    if (task->state == 0) task->next_state(task);
    else if (task->state == 1) stcrddek_800866A8(task);
}

task_object* stcrddek_800867A0() {
    auto* t = (stcrddek_idle_task*)task_create(stcrddek_8008671C, (int32_t)sizeof(stcrddek_idle_task), 0);
    t->layer_key = DECK_EDIT_LAYER_KEY;
    t->depth = DEPTH;
    return &t->task;
}
