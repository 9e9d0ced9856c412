// The icon task: the opening images, the image of its kind and the closing images, drawn on the
// map layer 24 pixels over the actor it follows.
#include "src/wstag/wstag_icon.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace {

enum : int32_t {
    SHOWING = 1,
    OPENING_STEPS = 3, // sub-states 0 to 2 show the opening images
    FIRST_OPENING_IMAGE = 0x32,
    PLAIN_IMAGE = 0x35,
    KIND_2_IMAGE = 0x3C,
    KIND_3_IMAGE = 0x3D,
    FIRST_CLOSING_IMAGE = 0x36,
    CLOSING_STEPS = 2,
    ICON_OT_ENTRY = 2,
    TEXTURE_X = 320,
    TEXTURE_Y = 256,
};

// An icon without an actor to stand over is logged once per visit of the map.
GAME_BSS(wstag785) int32_t logged_without_actor;

void draw(wstag785_icon* icon, int32_t image) {
    if (!icon->actor) {
        // Without an actor the icon has no position: nothing is drawn.
        if (!logged_without_actor) port_log("wstag: object %d has no actor to stand over: it is not drawn", (int)icon->task.cls);
        logged_without_actor = 1;
        return;
    }
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(FIELD_LAYER_MAP, ICON_OT_ENTRY);
    sprite_set_texture(TEXTURE_X, TEXTURE_Y);
    sprite_draw(cdload_module.cdload_get_entry(field_stage_info.sprites_entry), image, icon->actor->x >> 8,
                (icon->actor->y >> 8) - WSTAG_ICON_ABOVE);
    sprite_make_current(previous);
}

// The counter adds the frame time; true when it has passed the image's time (the sub-state then
// moves on).
bool image_done(task_object* task) {
    task->counter += gfx_module.frame_ticks;
    if (task->counter <= WSTAG_ICON_FRAME_UNITS) return false;
    task->next_substate(task);
    return true;
}

int32_t kind_image(int32_t kind) { return kind == 2 ? KIND_2_IMAGE : kind == 3 ? KIND_3_IMAGE : PLAIN_IMAGE; }

} // namespace

void wstag785_icon_task(task_object* task, void*) {
    auto* icon = (wstag785_icon*)task;
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case SHOWING:
        if (task->substate < OPENING_STEPS) {
            draw(icon, FIRST_OPENING_IMAGE + task->substate);
            image_done(task);
        } else {
            draw(icon, kind_image(icon->kind));
        }
        break;
    case WSTAG_ICON_CLOSING:
        draw(icon, FIRST_CLOSING_IMAGE + task->substate);
        if (image_done(task) && task->substate == CLOSING_STEPS) task->next_state(task);
        break;
    default: break;
    }
}

task_object* wstag785_icon_new(int32_t id) { return task_create_registered(wstag785_icon_task, WSTAG_ICON_BYTES, 0, id); }

void wstag785_icon_command(task_object* task, int32_t a, int32_t b) {
    if (!task) return;
    auto* icon = (wstag785_icon*)task;
    switch (a) {
    case WSTAG_ICON_KIND_2:
    case WSTAG_ICON_KIND_3:
        icon->kind = a == WSTAG_ICON_KIND_2 ? 2 : 3;
        icon->actor = (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, b);
        break;
    case WSTAG_ICON_CLOSE: task->set_state(task, WSTAG_ICON_CLOSING); break;
    default: break;
    }
}
