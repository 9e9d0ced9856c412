// The far-sprite task: the current overlay's far-sprite table drawn every frame on the map layer.
#include "src/wstag/wstag_far_sprites.h"

#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/wstag/wstag.h"

namespace {

// The table and layer checks come before any sprite set-up, so an early return leaves the current
// sprite as it was. The drawing helpers act on the current sprite, here a local one, so the
// previous sprite must be current again before this returns.
void draw_far_sprites(uint32_t bank_entry) {
    const wstag_tables& t = *wstag_current()->data;
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!wstag_table_present(WSTAG_TABLE_FAR_SPRITES, t.far_sprites, "far-sprite table") || !layer) return;
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(FIELD_LAYER_MAP, WSTAG_FAR_OT_ENTRY);
    sprite_set_texture(WSTAG_FAR_TEXTURE_X, WSTAG_FAR_TEXTURE_Y);
    sprite_set_palette8(WSTAG_FAR_PALETTE_X, WSTAG_FAR_PALETTE_Y);
    int32_t position[2];
    layer->get_pos(layer, position);
    // Arithmetic shifts: left of or above the origin the share rounds down.
    const int32_t dx = (position[0] - WSTAG_FAR_ORIGIN_X) >> WSTAG_FAR_SHIFT;
    // At layer position (784, 632) dx is 80 >> 3 = 10 and dy is -8 >> 3 = -1.
    const int32_t dy = (position[1] - WSTAG_FAR_ORIGIN_Y) >> WSTAG_FAR_SHIFT;
    const uint8_t* bank = cdload_module.cdload_get_entry(bank_entry);
    for (int32_t i = 0; i < t.far_sprite_count; i++) sprite_draw(bank, 0, t.far_sprites[i].x + dx, t.far_sprites[i].y + dy);
    sprite_make_current(previous);
}

// The call that finds the start state only moves it on; drawing begins with a later call.
void far_sprite_task(task_object* task, uint32_t bank_entry) {
    switch (task->state) {
    case TASK_STATE_START: task->next_state(task); break;
    case 1: draw_far_sprites(bank_entry); break;
    default: break;
    }
}

} // namespace

// A task function has no parameter for the bank, so each map has its own wrapper that fixes it.
void wstag375_far_sprite_task(task_object* task, void*) { far_sprite_task(task, WSTAG_FAR_BANK); }
task_object* wstag375_far_sprites_new() { return task_create(wstag375_far_sprite_task, WSTAG_FAR_TASK_BYTES, 0); }

void wstag949_far_layer(task_object* task, void*) { far_sprite_task(task, WSTAG949_FAR_BANK); }
task_object* wstag949_far_layer_new() { return task_create(wstag949_far_layer, WSTAG_FAR_TASK_BYTES, 0); }
