// The battle's white flash: a full-screen additive quad whose grey level rises to full white,
// holds, and falls again once the flash is told to fade out. Not who asks for it: the entrances,
// the transformation and the animation scripts do.
#include <cstdint>

#include "src/fightstg/battle_status.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

namespace {

enum : int32_t {
    SCREEN_W = 320,
    SCREEN_H = 240,
    ADDITIVE_PAGE = 0xA0, // texture page word: additive semi-transparency
    FADING = 2,
};

// Changed from the console, which divided by the frame count as given: a script can ask for 0
// frames, and 0 or fewer now take one frame.
int32_t step_of(int32_t n) { return BATTLE_FLASH_FULL / (n > 0 ? n : 1); }

} // namespace

void battle_flash_draw(battle_flash* f) {
    gfx_layer* layer = gfx_module.gfx_find_layer(BATTLE_FLASH_LAYER);
    if (!layer) return;
    const uint8_t level = (uint8_t)f->level;
    draw_flat_quad(layer->ot_entry(layer, 0), level, level, level, {0, 0, SCREEN_W, SCREEN_H}, 1, ADDITIVE_PAGE);
}

void battle_flash_task(task_object* task, void*) {
    auto* f = (battle_flash*)task;
    int32_t ticks = gfx_module.gfx_frame_ticks();
    switch (task->state) {
    case 1:
        break;
    case FADING:
        f->level -= f->step * ticks;
        if (f->level < 0) {
            f->level = 0;
            task->set_state(task, TASK_STATE_END);
        }
        battle_flash_draw(f);
        return;
    case TASK_STATE_END:
        battle_flash_draw(f);
        return;
    default:
        task->next_state(task);
        f->level = 0;
        break;
    }
    if (task->substate == 0) {
        f->level += f->step * ticks;
        if (f->level > BATTLE_FLASH_FULL - 1) {
            f->level = BATTLE_FLASH_FULL;
            task->next_substate(task); // held at full white
        }
    }
    battle_flash_draw(f);
}

void battle_flash_out(battle_flash* f, int32_t n) {
    f->step = step_of(n);
    f->task.set_state(&f->task, FADING);
}

battle_flash* battle_flash_new(int32_t n) {
    auto* f = (battle_flash*)task_create(battle_flash_task, (int32_t)sizeof(battle_flash), 0);
    f->step = step_of(n);
    return f;
}
