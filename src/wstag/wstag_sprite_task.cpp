// The sprite tasks of the stage scripts: the looping sprite with its palette cycle and the
// flame that plays once above it, drawn through the map layer's call list.
#include "src/wstag/wstag_sprite_task.h"

#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"
#include "src/wstag/wstag.h"

namespace {

enum : int32_t {
    SUBSTATE_RESET = 0,
    SUBSTATE_PLAYING = 1,
    SPRITE_BOX = 32,       // the on-screen margin, and how far above the sprite the flame is drawn
    SECOND_KEY_BELOW = 18, // the flame sorts this far below the sprite
    SPRITE_TEXTURE_X = 320,
    SPRITE_TEXTURE_Y = 256,
    FIRST_OT_ENTRY = 6,
    SECOND_OT_ENTRY = 4,
    LATE_PRESENCE = 2,
    LATE_MODE_ABOVE = 39,
    BURST_BASE = 20,
    BURST_X = 620,
    BURST_Y = 252,
    OBJECT_838_BASE = 42,
    OBJECT_838_X = 271,
    OBJECT_838_Y = 411,
};
enum : uint32_t { SPRITE_SOUND = 0x4001D };

// Which list a sprite plays, and what it does when its flame ends.
struct sprite_lists {
    const frame_list_entry* palette;
    const frame_list_entry* flame;
    int32_t state_after;
};

sprite_lists lists_of(const task_object* task) {
    if (task->cls == WSTAG_BURST_OBJECT)
        return {wstag_list_of(WSTAG_LIST_BURST_PALETTE), wstag_list_of(WSTAG_LIST_BURST_FLAME), TASK_STATE_END};
    return {wstag310_palette_list, wstag_list_of(WSTAG_LIST_FLAME), 1};
}

bool on_screen(const wstag310_sprite* s, gfx_layer* layer, int32_t which) {
    vram_rect r;
    layer->get_rect(layer, &r);
    int32_t top = which == 2 ? s->y - SPRITE_BOX : s->y;
    return r.x <= s->x + SPRITE_BOX && s->x <= r.x + r.w && r.y <= s->y + SPRITE_BOX && top <= r.y + r.h;
}

void draw_sprite(void* object, gfx_layer* layer, int32_t which) {
    auto* s = (wstag310_sprite*)object;
    if (s->task.cls == WSTAG_BURST_OBJECT && s->task.state != 1) return;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_set_texture(SPRITE_TEXTURE_X, SPRITE_TEXTURE_Y);
    sprite_bind_layer_object(layer, which == 1 ? FIRST_OT_ENTRY : SECOND_OT_ENTRY);
    sprite_set_palette_row(which == 1 ? s->palette1 : s->palette2);
    const uint8_t* bank = cdload_module.cdload_get_entry(field_stage_info.sprites_entry);
    if (which == 1)
        sprite_draw(bank, s->image1, s->x, s->y);
    else
        sprite_draw(bank, s->image2, s->x, s->y - SPRITE_BOX);
    sprite_make_current(previous);
}

void queue(wstag310_sprite* s) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    if (s->image1 && on_screen(s, layer, 1)) layer->list_insert(layer, draw_sprite, s, s->y, 1);
    if (s->image2 && on_screen(s, layer, 2)) layer->list_insert(layer, draw_sprite, s, s->y + SECOND_KEY_BELOW, 2);
}

void start(wstag310_sprite* s, const sprite_lists& l) {
    frame_list_reset(&s->palette, l.palette);
    frame_list_reset(&s->flame, l.flame);
}

// The flame over the sprite, once; at its end the task goes to the lists' next state. A list the
// overlay's data lacks counts as ended at once, so a move waiting for the flame goes on.
void play(wstag310_sprite* s, const sprite_lists& l) {
    task_object* task = &s->task;
    if (!l.palette || !l.flame) {
        s->image2 = 0;
        task->set_state(task, l.state_after);
        return;
    }
    if (task->substate == SUBSTATE_RESET) {
        start(s, l);
        task->set_substate(task, SUBSTATE_PLAYING);
    }
    s->image1 = (int16_t)s->base_image;
    s->palette1 = (int16_t)frame_list_step(&s->palette, l.palette);
    int32_t flame = frame_list_step_once(&s->flame, l.flame);
    if (flame == FRAME_LIST_END) {
        s->image2 = 0;
        task->set_state(task, l.state_after);
    } else {
        s->image2 = flame == WSTAG_SPRITE_NO_IMAGE ? 0 : (int16_t)(flame + s->base_image);
    }
    queue(s);
}

// The lists of the overlay's data are looked up where they are stepped: play resets them on its
// first frame.
void sprite_start(wstag310_sprite* s) {
    task_object* task = &s->task;
    task->kind = s->x;
    task->id = s->y;
    frame_list_reset(&s->palette, wstag310_palette_list);
    s->flame = {};
    task->next_state(task);
}

// The record table last named for having more records than places, so each visit does not log it again.
const wstag_sprite_record* logged_records;

task_object* playing_object(int32_t id, int32_t base, int32_t x, int32_t y, task_main_fn main) {
    auto* s = (wstag310_sprite*)task_create_registered(main, WSTAG_SPRITE_TASK_BYTES, 0, id);
    s->base_image = base;
    s->x = x;
    s->y = y;
    sound_module.sound_play(SPRITE_SOUND);
    return &s->task;
}

} // namespace

const frame_list_entry wstag310_palette_list[] = {{0, 6}, {1, 6}, {2, 68}, {1, 4}, {0, 4}, {FRAME_LIST_END, 0}};

void wstag310_sprite_task(task_object* task, void*) {
    auto* s = (wstag310_sprite*)task;
    switch (task->state) {
    case TASK_STATE_START: sprite_start(s); break;
    case 1:
        s->image1 = (int16_t)s->base_image;
        s->palette1 = (int16_t)frame_list_step(&s->palette, wstag310_palette_list);
        s->image2 = 0;
        if (s->base_image) queue(s);
        break;
    case WSTAG_SPRITE_PLAYING: play(s, lists_of(task)); break;
    default: break;
    }
}

void wstag310_burst_task(task_object* task, void*) {
    auto* s = (wstag310_sprite*)task;
    switch (task->state) {
    case TASK_STATE_START: sprite_start(s); break;
    case 1: play(s, lists_of(task)); break;
    default: break;
    }
}

wstag310_sprite* wstag310_sprite_new(int32_t cls, int32_t base_image, int32_t x, int32_t y) {
    task_object* task = cls ? task_create_registered(wstag310_sprite_task, WSTAG_SPRITE_TASK_BYTES, 0, cls)
                            : task_create(wstag310_sprite_task, WSTAG_SPRITE_TASK_BYTES, 0);
    auto* s = (wstag310_sprite*)task;
    s->base_image = base_image;
    s->x = x;
    s->y = y;
    return s;
}

void wstag_sprite_records_create(task_object* stage, int32_t first_place, int32_t cls, wstag_presence presence) {
    // The records' places run up to the event's, the stage task's last.
    wstag_sprite_records_create_before(stage, first_place, stage->places - 1, cls, presence);
}

void wstag_sprite_records_create_before(task_object* stage, int32_t first_place, int32_t end_place, int32_t cls,
                                        wstag_presence presence) {
    const wstag_desc& d = *wstag_current();
    const wstag_tables& t = *d.data;
    if (!t.sprite_records) return;
    // A table with more records than places before end_place has its extra ones left out rather
    // than written past the work area or over the places of the stage task's other children.
    int32_t room = end_place - first_place;
    int32_t count = t.sprite_record_count;
    if (count > room) {
        if (logged_records != t.sprite_records)
            port_log("wstag: %s has %d sprite records, room for %d: the rest are left out", d.name, (int)count,
                     (int)(room > 0 ? room : 0));
        logged_records = t.sprite_records;
        count = room;
    }
    for (int32_t n = 0; n < count; n++) {
        const wstag_sprite_record& r = t.sprite_records[n];
        bool present = r.presence == 0 || (presence == WSTAG_PRESENT_LATE_AT_2 && r.presence == LATE_PRESENCE &&
                                           gamestate_data.game_mode > LATE_MODE_ABOVE);
        if (present) field_place(stage, first_place + n) = &wstag310_sprite_new(cls, r.base_image, r.x, r.y)->task;
    }
}

task_object* wstag310_burst_new(int32_t id) {
    return playing_object(id, BURST_BASE, BURST_X, BURST_Y, wstag310_burst_task);
}

task_object* wstag311_object_838_new(int32_t id) {
    task_object* task = playing_object(id, OBJECT_838_BASE, OBJECT_838_X, OBJECT_838_Y, wstag310_sprite_task);
    task->set_state(task, WSTAG_SPRITE_PLAYING);
    return task;
}
