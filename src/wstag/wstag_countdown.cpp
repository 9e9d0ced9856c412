// The countdown counts the game state's three digits down by the frame time while nothing else
// holds the field, draws them where the screen shows them, and starts its map's event at zero.
// The switch shows its lever closed or opening and, once open, its light.
#include "src/wstag/wstag_countdown.h"

#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_list_forms.h"

namespace {

// TICK is the byte right after the three digits in the same array. Image 2 is the digit 0, so a 7
// is image 9.
enum : int32_t {
    COUNTING = 1,
    LABEL_IMAGE = 1,
    LABEL_X = 224,
    LABEL_Y = 22,
    DIGIT_Y = 25,
    DIGIT_IMAGE_BASE = 2,
    TEXTURE_X = 320,
    TEXTURE_Y = 256,
    PALETTE_Y = 0x1F0,
    SWITCH_CLOSED = 1,
    SWITCH_OPEN = 2,
    DIGITS = 3,
    TICK = 3,
};

// The countdown task returns early on this, so a hold both stops the time and leaves the digits
// undrawn.
bool held() {
    return !gamestate_flags.gamestate_flag_test(WSTAG_COUNTDOWN_FLAG, 1) || field_stage_info.screen_open ||
           field_stage_info.transition_running || field_stage_info.event_running || field_stage_info.special_move;
}

void draw_digits() {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    const uint8_t* bank = cdload_module.cdload_get_entry(wstag_current()->init.sprites_entry);
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer_object(layer, 0);
    sprite_set_texture(TEXTURE_X, TEXTURE_Y);
    sprite_set_palette8(0, PALETTE_Y);
    // Adding the layer's position cancels its scrolling, so label and digits keep their place on
    // the screen.
    int32_t pos[2] = {0, 0};
    layer->get_pos(layer, pos);
    sprite_draw(bank, LABEL_IMAGE, pos[0] + LABEL_X, pos[1] + LABEL_Y);
    for (int32_t k = 0; k < DIGITS; k++)
        sprite_draw(bank, gamestate_data.countdown[k] + DIGIT_IMAGE_BASE, pos[0] + wstag800_digit_x[k], pos[1] + DIGIT_Y);
    sprite_make_current(previous);
}

// The tick byte and the digits count as unsigned bytes: a wrap below 0 reads as above the top.
void count_down() {
    uint8_t* d = gamestate_data.countdown;
    // A unit ends when the byte drops below 0, not when it reaches 0. With 1 left and a frame of 3
    // ticks it wraps to 254; adding WSTAG_COUNTDOWN_TICKS then leaves that number less 2, so the
    // overshoot is charged to the next unit.
    d[TICK] = (uint8_t)(d[TICK] - gfx_module.frame_ticks);
    if (d[TICK] <= WSTAG_COUNTDOWN_TICKS) return;
    d[TICK] = (uint8_t)(d[TICK] + WSTAG_COUNTDOWN_TICKS);
    d[2]--;
    sound_module.sound_play(WSTAG_COUNTDOWN_SOUND);
    // Borrows from right to left: 1 0 0 becomes 1 0 255, then 1 255 9, then 0 9 9. The first digit
    // has nothing to borrow from; it does not wrap because the task stops calling this at 0 0 0.
    for (int32_t k = 2; k > 0; k--) {
        if (d[k] <= 9) break;
        d[k] = 9;
        d[k - 1]--;
    }
}

// A missing piece is skipped, so the switch task can run on a map that lacks one.
void show(map_piece* p, int32_t frame, int32_t row) {
    if (!p) return;
    p->visible = 1;
    p->frame = (uint8_t)frame;
    p->palette_row = (uint8_t)row;
}

// The lever takes the map piece of type 1 and the light that of type 2. Both lists are reset even
// when a piece is missing.
void bind(wstag800_switch* s) {
    wstag_channel_bind(&s->lever, 1, nullptr);
    wstag_channel_bind(&s->light, 2, nullptr);
    frame_list_reset_bytes(&s->lever.state, wstag800_switch_idle);
    frame_list_reset_bytes(&s->light.state, wstag800_switch_light);
    // The switch is left alone rather than written through a missing piece.
    if (!s->lever.piece || !s->light.piece) port_log("wstag: the switch's map has no piece of type 1 or 2");
}

} // namespace

const int16_t wstag800_digit_x[3] = {226, 253, 280};
// These values are palette rows: the closed lever keeps one image and only changes its colours.
const frame_list_entry wstag800_switch_idle[] = {{0, 8}, {1, 8}, {FRAME_LIST_END, 0}};
// These values are images, unlike those of the idle and light lists. Reaching the end mark tells
// the switch task that the opening is over.
const frame_list_entry wstag800_switch_opening[] = {{71, 4}, {72, 4}, {73, 4}, {74, 4}, {75, 4}, {76, 4}, {77, 4},
                                                    {78, 4}, {79, 4}, {80, 4}, {FRAME_LIST_END, 999}};
const frame_list_entry wstag800_switch_light[] = {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {FRAME_LIST_END, 0}};

// The first step goes straight on from the start state to counting. Digits are drawn before the
// test for zero, so 0 0 0 is seen once before the event starts.
void wstag800_countdown_task(task_object* task, void*) {
    if (task->state == TASK_STATE_START) task->next_state(task);
    if (task->state != COUNTING || held()) return;
    draw_digits();
    const uint8_t* d = gamestate_data.countdown;
    if (d[0] == 0 && d[1] == 0 && d[2] == 0) {
        // The event goes into the task's own place. The state after this has no branch, so it
        // starts only once and the digits disappear.
        field_place(task, 0) = &field_event_new(task->kind)->task;
        task->next_state(task);
        return;
    }
    count_down();
}

task_object* wstag800_countdown_new(int32_t event) {
    task_object* t = task_create(wstag800_countdown_task, WSTAG_COUNTDOWN_BYTES,
                                 WSTAG_COUNTDOWN_PLACES * (int32_t)TASK_PLACE_SIZE);
    t->kind = event; // not registered: the kind only holds the event
    return t;
}

void wstag800_switch_task(task_object* task, void*) {
    auto* s = (wstag800_switch*)task;
    switch (task->state) {
    case TASK_STATE_START:
        bind(s);
        // A switch that starts open goes directly to the open image, with no opening shown.
        if (s->start_open) {
            s->animating = 0;
            task->set_state(task, SWITCH_OPEN);
        } else {
            task->next_state(task);
        }
        break;
    case SWITCH_CLOSED:
        show(s->lever.piece, WSTAG_SWITCH_CLOSED_IMAGE, frame_list_step_bytes(&s->lever.state, wstag800_switch_idle, true));
        if (s->light.piece) s->light.piece->visible = 0;
        break;
    case SWITCH_OPEN: {
        // The open image is the default, so the step on which the opening list ends already shows
        // it and leaves no gap. The light is shown from the first step of the opening.
        int32_t image = WSTAG_SWITCH_OPEN_IMAGE;
        if (s->animating) {
            int32_t frame = frame_list_step_bytes(&s->lever.state, wstag800_switch_opening, false);
            if (frame == FRAME_LIST_END)
                s->animating = 0;
            else
                image = frame;
        }
        show(s->lever.piece, image, 0);
        show(s->light.piece, WSTAG_SWITCH_LIGHT_IMAGE,
             frame_list_step_bytes(&s->light.state, wstag800_switch_light, true));
        break;
    }
    default: break;
    }
}

// Only a switch created closed is registered under cls. start_open must be written before the
// task's first step, which reads it.
task_object* wstag800_switch_new(int32_t cls, bool open) {
    task_object* t = open ? task_create(wstag800_switch_task, WSTAG800_SWITCH_BYTES, 0)
                          : task_create_registered(wstag800_switch_task, WSTAG800_SWITCH_BYTES, 0, cls);
    ((wstag800_switch*)t)->start_open = open ? 1 : 0;
    return t;
}

void wstag800_switch_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG_SWITCH_OPEN_COMMAND) return;
    auto* s = (wstag800_switch*)task;
    s->animating = 1;
    // The lever's stepper was running the idle list, so it must be reset for the opening to begin
    // at image 71. A repeated command plays the opening again.
    frame_list_reset_bytes(&s->lever.state, wstag800_switch_opening);
    task->set_state(task, SWITCH_OPEN);
}
