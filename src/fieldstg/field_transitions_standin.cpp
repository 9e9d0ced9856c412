// Stand-in of the field's transitions: the title card is shown in its first frame and ends
// when asked to open the screen, fades end in their first frame, the closing iris requests the
// next map at once and the battle transition is only recorded.
#include "src/fieldstg/field_transitions.h"

#include "src/fieldstg/field.h"
#include "src/main/gamestate.h"
#include "src/main/standin_calls.h"

namespace {

enum : int32_t { TITLE_CLASS = 9 };

void title_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, FIELD_TITLE_SHOWN);
    if (task->state == FIELD_TITLE_SHOWN && task->substate == 1) {
        field_stage_info.transition_running = 0;
        task->set_state(task, TASK_STATE_END);
    }
}

void fade_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->set_state(task, FADE_DONE);
}

} // namespace

task_object* field_transition_new(int32_t kind) {
    standin_call("field_transition_new", "%d", kind);
    field_stage_info.transition_running = 1;
    return task_create_registered(title_task, sizeof(task_object), 0, TITLE_CLASS);
}

void field_exit_iris(field_main* main) {
    if (main->iris_level) return; // the next map is requested once
    standin_call("field_exit_iris", "0x%X, %d", (uint32_t)main->next_map, main->scene_param);
    main->iris_level = 1;
    gamestate_data.funcs.gamestate_set_pending_map(main->next_map, main->scene_param);
}

void field_battle_transition(field_main* main, void*) {
    if (main->iris_level) return;
    standin_call("field_battle_transition");
    main->iris_level = 1;
}

task_object* fade_new(int32_t layer_key) {
    standin_call("fade_new", "0x%X", (uint32_t)layer_key);
    return task_create(fade_task, sizeof(task_object), 0);
}

void fade_start(task_object* fade, int32_t out, int32_t steps) {
    standin_call("fade_start", "%d, %d", out, steps);
    fade->set_state(fade, TASK_STATE_START);
}

void window_anim_start(void*, int32_t open) { standin_call("window_anim_start", "%d", open); }

int32_t window_anim_step(void*) {
    standin_call("window_anim_step");
    return 1;
}
