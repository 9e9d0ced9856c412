// Fades and window animations: the fade task that darkens or brightens the whole screen by
// subtracting a grey quad, and the window animation record's start and step. Not the field's
// title card, iris or battle transition (fieldstg_80098000).
#include <algorithm>

#include "port/game/patches.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/draw_objects.h"
#include "src/main/fade.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"

namespace {

enum : int32_t {
    FADE_WIDTH = 320,
    FADE_HEIGHT = 256,
    SUBTRACT = 2,     // semi-transparency rate: back minus front
    MODE_PAGE_X = 320, // the draw-mode word's texture page, as the game sets it
};

// A count of frames of at least one: a count of 0 would divide by zero.
int32_t frames_of(int32_t n) { return n < 1 ? 1 : n; }

void anim_start(window_anim* anim, int32_t open, int32_t frames) {
    // At most one frame per unit of the value: a longer animation's step would truncate to 0,
    // and the step's sign is what tells an opening from a closing.
    frames = std::min(frames_of(frames), (int32_t)WINDOW_ANIM_OPEN);
    anim->running = 1;
    if (open) {
        sound_module.sound_play(WINDOW_ANIM_OPEN_SOUND);
        anim->value = 0;
        anim->step = WINDOW_ANIM_OPEN / frames;
    } else {
        sound_module.sound_play(WINDOW_ANIM_CLOSE_SOUND);
        anim->value = WINDOW_ANIM_OPEN;
        // Closing takes half the frames; the division truncates before the doubling.
        anim->step = 2 * (-WINDOW_ANIM_OPEN / frames);
    }
}

} // namespace

task_object* fade_new(int32_t layer_key) {
    auto* fade = (fade_task_record*)task_create(fade_task, (int32_t)sizeof(fade_task_record), 0);
    fade->layer_key = layer_key;
    fade->ot_entry = 0;
    fade->fade_start = ::fade_start;
    return &fade->task;
}

void fade_start(task_object* task, int32_t direction, int32_t n) {
    auto* fade = (fade_task_record*)task;
    n = frames_of(patch_fade_steps(n));
    task->set_state(task, FADE_RUNNING);
    task->set_substate(task, 1);
    fade->direction = direction;
    if (direction == 0) {
        fade->level = 0;
        fade->step = FADE_LEVEL_FULL / n;
    } else {
        fade->level = FADE_LEVEL_FULL;
        fade->step = -FADE_LEVEL_FULL / n;
    }
}

void fade_task(task_object* task, void*) {
    auto* fade = (fade_task_record*)task;
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case FADE_RUNNING:
        if (task->substate == 0) break;
        fade->level += fade->step;
        if (fade->direction == 0 && fade->level > FADE_LEVEL_FULL) {
            fade->level = FADE_LEVEL_FULL;
            task->set_state(task, FADE_DONE);
        } else if (fade->direction != 0 && fade->level < 0) {
            fade->level = 0;
            task->set_state(task, FADE_DONE);
        }
        fade_draw(fade);
        break;
    case FADE_DONE: fade_draw(fade); break;
    default: break;
    }
}

void fade_draw(fade_task_record* fade) {
    gfx_layer* layer = gfx_module.gfx_find_layer(fade->layer_key);
    if (!layer) return;
    ot_tag* entry = layer->ot_entry(layer, fade->ot_entry);
    auto grey = (uint8_t)(fade->level >> 8);
    // The draw mode makes the grey quad subtract.
    draw_flat_quad(entry, grey, grey, grey, vram_rect{0, 0, FADE_WIDTH, FADE_HEIGHT}, 1,
                   gpu_tpage_word(0, SUBTRACT, MODE_PAGE_X, 0));
}

void window_anim_start(void* record, int32_t open) {
    auto* anim = (window_anim*)record;
    anim_start(anim, open, anim->frames);
}

void window_anim_start_fade_steps(void* record, int32_t open) {
    auto* anim = (window_anim*)record;
    anim_start(anim, open, patch_fade_steps(anim->frames));
}

int32_t window_anim_step(void* record) {
    auto* anim = (window_anim*)record;
    if (!anim->running) return 1;
    anim->value += anim->step;
    if (anim->step >= 0) {
        if (anim->value < WINDOW_ANIM_OPEN) return 0;
        anim->value = WINDOW_ANIM_OPEN;
    } else {
        if (anim->value > 0) return 0;
        anim->value = 0;
    }
    anim->running = 0;
    return 1;
}
