// The swelling sprite of map 0x2D7.
#include "src/wstag/wstag_swelling_sprite.h"

#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag_map_sprite.h"

namespace {

// The two ABOVE values are passed, not reached: growth ends at 28 or more, and the hold ends when
// the counter is at 140 or more.
enum : int32_t {
    GROWING = 0, // sub-states of state 1
    HOLDING = 1,
    SHRINKING = 2,
    GROWN_ABOVE = 27,
    HELD_ABOVE = 139,
    LATE_MODE = 39, // the game mode with its own sound
    OT_ENTRY = 7,
    X = 218,
    Y = 71,
};
enum : uint32_t { LATE_SOUND = 0x80A4203C, SOUND = 0xA40004 };

// The sprite lives on the stack, so the previous current sprite must be restored before returning;
// otherwise sprite_current could point at a dead object. Sizes 12 to 28 give images 3 to 7, each
// lasting four ticks.
void draw(const wstag780_swell* s) {
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_draw(wstag780_scene_sprite_bind(OT_ENTRY), s->size / 4, X, Y);
    sprite_make_current(previous);
}

// At one tick a frame, growth from 12 to 28 takes 16 frames, and so does the way back.
void run(wstag780_swell* s) {
    task_object* task = &s->task;
    const int32_t ticks = gfx_module.gfx_frame_ticks();
    switch (task->substate) {
    case GROWING:
        s->size += ticks;
        if (s->size > GROWN_ABOVE) {
            // A long frame can overshoot, for example 26 + 4 = 30, so the size is clamped to keep
            // the image at 7 or below.
            s->size = WSTAG780_SWELL_LARGEST;
            task->next_substate(task);
        }
        break;
    case HOLDING:
        task->counter += ticks;
        if (task->counter > HELD_ABOVE) task->next_substate(task);
        break;
    case SHRINKING:
        s->size -= ticks;
        if (s->size <= WSTAG780_SWELL_SMALLEST) {
            s->size = WSTAG780_SWELL_SMALLEST;
            task->set_state(task, TASK_STATE_END);
        }
        break;
    default: break;
    }
    // Drawing follows the update, so the smallest image is still drawn in the frame that ends the
    // task.
    draw(s);
}

} // namespace

void wstag780_swell_task(task_object* task, void*) {
    auto* s = (wstag780_swell*)task;
    switch (task->state) {
    case TASK_STATE_START:
        s->size = WSTAG780_SWELL_SMALLEST;
        sound_module.sound_play(gamestate_data.game_mode == LATE_MODE ? LATE_SOUND : SOUND);
        task->next_state(task);
        break;
    case 1: run(s); break;
    default: break;
    }
}

task_object* wstag780_swell_new(int32_t id) {
    return task_create_registered(wstag780_swell_task, WSTAG780_SWELL_BYTES, 0, id);
}
