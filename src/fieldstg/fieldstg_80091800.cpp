// The sprite effects of a gate exit: the gate effect plays four animation lists at the
// player's place; the arrival effect uploads its picture, plays its sound and three lists
// while the map is gone, and is done after 160 clock units.
#include "src/fieldstg/fieldstg_80091800.h"

#include "runtime/core/game_sections.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/sound.h"

// Until the disc's lists are taken, every list ends at once: the effects show nothing.
#define FIELD_EFFECT_ENDED {{FIELD_EFFECT_END, 0}}
GAME_DATA(fieldstg) field_effect_frame gate_effect_lists[FIELD_EFFECT_KINDS][GATE_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES] = {
    {FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED},
    {FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED}};
GAME_DATA(fieldstg) field_effect_frame arrival_effect_lists[FIELD_EFFECT_KINDS][ARRIVAL_EFFECT_CHANNELS][FIELD_EFFECT_FRAMES] = {
    {FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED}, {FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED, FIELD_EFFECT_ENDED}};
#undef FIELD_EFFECT_ENDED

namespace {

enum : int32_t {
    GATE_SPRITES = 0x1600001, // entry 1 of file 0x160
    GATE_TEXTURE_X = 576,
    GATE_TEXTURE_Y = 256,
    GATE_ENTRY = 0,
};

const int32_t arrival_files[FIELD_EFFECT_KINDS] = {0x88C, 0x88D};
const uint32_t arrival_sounds[FIELD_EFFECT_KINDS] = {0x40018, 0x40003};

enum : int32_t {
    ARRIVAL_TEXTURE_X = 640,
    ARRIVAL_TEXTURE_Y = 0,
    ARRIVAL_PALETTE_X = 0,
    ARRIVAL_PALETTE_Y = 240,
    ARRIVAL_ENTRY = 7,
    ARRIVAL_TICKS = 160,
    TICKS_MAX = 4,
};

// Kinds other than 1 play kind 0's lists.
int32_t kind_index(int32_t kind) { return kind == 1 ? 1 : 0; }

void channel_start(field_effect_channel* c, const field_effect_frame* list) {
    c->list = list;
    c->index = list[0].id == FIELD_EFFECT_END ? FIELD_EFFECT_FRAMES : 0;
    c->remaining = list[0].duration;
}

bool channel_ended(const field_effect_channel* c) { return c->index >= FIELD_EFFECT_FRAMES; }

// Counts the shown record down; at 0 the next starts, so a record shows for its duration. A list without its end record ends
// with its last record.
void channel_step(field_effect_channel* c, int32_t ticks, bool restarts) {
    if (channel_ended(c)) return;
    c->remaining -= ticks;
    if (c->remaining > 0) return;
    int32_t next = c->index + 1;
    if (restarts && next < FIELD_EFFECT_FRAMES && c->list[next].id == FIELD_EFFECT_RESTART)
        next = c->list[next].duration;
    if (next < 0 || next >= FIELD_EFFECT_FRAMES || c->list[next].id == FIELD_EFFECT_END) {
        c->index = FIELD_EFFECT_FRAMES;
        return;
    }
    c->index = next;
    c->remaining = c->list[next].duration;
}

void channel_draw(const field_effect_channel* c, const uint8_t* bank, int32_t x, int32_t y) {
    if (channel_ended(c) || !bank) return;
    int32_t id = c->list[c->index].id;
    if (id == FIELD_EFFECT_NOTHING) return;
    sprite_current->sprite_draw(bank, id, x, y);
}

// The entry belongs to the ordering table of the frame being built, which alternates from
// frame to frame: the sprite is bound to it anew every frame. False without the map layer.
bool bind_map_entry(int32_t entry) {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (layer) sprite_bind_layer_object(layer, entry);
    return layer != nullptr;
}

// The gate effect's lists count at most 4 clock units a frame.
int32_t gate_frame_ticks() {
    int32_t ticks = gfx_module.gfx_frame_ticks();
    return ticks < TICKS_MAX ? ticks : TICKS_MAX;
}

} // namespace

task_object* gate_effect_new(int32_t x, int32_t y, int32_t kind) {
    auto* e = (field_gate_effect*)task_create(gate_effect_task, sizeof(field_gate_effect), 0);
    e->x = x;
    e->y = y;
    e->kind = kind;
    for (int32_t n = 0; n < GATE_EFFECT_CHANNELS; n++)
        channel_start(&e->channels[n], gate_effect_lists[kind_index(kind)][n]);
    sprite_init(&e->sprite);
    sprite_set_texture(GATE_TEXTURE_X, GATE_TEXTURE_Y);
    sprite_set_palette_row(0);
    return &e->task;
}

void gate_effect_task(task_object* task, void*) {
    auto* e = (field_gate_effect*)task;
    if (task->state != 0) return;
    sprite_make_current(&e->sprite);
    const uint8_t* bank = bind_map_entry(GATE_ENTRY) ? cdload_module.cdload_get_entry(GATE_SPRITES) : nullptr;
    int32_t ticks = gate_frame_ticks();
    bool playing = false;
    for (field_effect_channel& c : e->channels) {
        channel_draw(&c, bank, e->x, e->y);
        channel_step(&c, ticks, false);
        playing = playing || !channel_ended(&c);
    }
    if (!playing) task->set_state(task, TASK_STATE_END);
}

task_object* arrival_effect_new(int32_t kind) {
    auto* e = (field_arrival_effect*)task_create(arrival_effect_task, sizeof(field_arrival_effect), 0);
    e->kind = kind_index(kind);
    e->file = arrival_files[e->kind];
    for (int32_t n = 0; n < ARRIVAL_EFFECT_CHANNELS; n++)
        channel_start(&e->channels[n], arrival_effect_lists[e->kind][n]);
    return &e->task;
}

void arrival_effect_task(task_object* task, void*) {
    auto* e = (field_arrival_effect*)task;
    if (task->state == 0) {
        tim_init(&e->tim);
        tim_set_image_pos(ARRIVAL_TEXTURE_X, ARRIVAL_TEXTURE_Y);
        tim_set_palette_pos(ARRIVAL_PALETTE_X, ARRIVAL_PALETTE_Y);
        if (const uint8_t* images = cdload_module.cdload_get_entry(e->file << 16 | 1)) tim_upload_file(images);
        sound_module.sound_play(arrival_sounds[e->kind]);
        sprite_init(&e->sprite);
        sprite_set_texture(ARRIVAL_TEXTURE_X, ARRIVAL_TEXTURE_Y);
        sprite_set_palette8(ARRIVAL_PALETTE_X, ARRIVAL_PALETTE_Y);
        sprite_set_follow_scroll(0); // the arrival plays on the screen, not on the map
        task->next_state(task);
    }
    if (task->state != 1) return;
    sprite_make_current(&e->sprite);
    const uint8_t* bank = bind_map_entry(ARRIVAL_ENTRY) ? cdload_module.cdload_get_entry(e->file << 16) : nullptr;
    int32_t ticks = gfx_module.gfx_frame_ticks();
    for (field_effect_channel& c : e->channels) {
        channel_draw(&c, bank, 0, 0);
        channel_step(&c, ticks, true);
    }
    e->ticks += ticks;
    if (e->ticks > ARRIVAL_TICKS) task->set_state(task, ARRIVAL_EFFECT_DONE);
}
