// The glide of a model place to a target position and the timed sound of the animation scripts.
// Both run on the battle clock, so a paused clock holds the glide and keeps the sound going.
#include "src/fightstg/fightstg_8009B4EC.h"

#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_800A1E84.h"
#include "src/main/sound.h"

void battle_glide_task(task_object* task, void*) {
    auto* glide = (battle_glide*)task;
    switch (task->state) {
    case 2:
    case TASK_STATE_END:
        return;
    case TASK_STATE_START:
        // The first frame already shows one step of the way.
        glide->progress = battle_frame_step * glide->speed;
        task->next_state(task);
        break;
    default:
        break;
    }
    battle_camera_interp(glide->from, glide->to, glide->progress, glide->object->position);
    glide->progress += battle_frame_step * glide->speed;
    if (glide->progress > BATTLE_PROGRESS_FULL - 1) {
        for (int32_t n = 0; n < 3; n++) glide->object->position[n] = glide->to[n];
        task->set_state(task, TASK_STATE_END);
    }
}

void battle_sound_timer_task(task_object* task, void*) {
    auto* timer = (battle_sound_timer*)task;
    if (task->state == 2 || task->state == TASK_STATE_END) return;
    timer->remaining -= battle_frame_step;
    if (timer->remaining > 0) return;
    sound_module.sound_stop(timer->sound, timer->handle);
    task->set_state(task, TASK_STATE_END);
}
