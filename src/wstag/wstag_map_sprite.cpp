// The set-up of a sprite drawn from the map's banks on the special maps.
#include "src/wstag/wstag_map_sprite.h"

#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

namespace {

// Prepares the current sprite for drawing from fixed texture and palette positions. Both binding
// functions act on whichever sprite is current, so one must be set up before they are called.
enum : int32_t {
    TEXTURE_X = 320,
    TEXTURE_Y = 256,
    SCENE_BANK = 0x1C50000,
    SCENE_PALETTE8_X = 0,
    SCENE_PALETTE8_Y = 0x1F0,
};

} // namespace

void wstag_map_sprite_bind(gfx_layer* layer, int32_t ot_entry) {
    sprite_bind_layer_object(layer, ot_entry);
    sprite_set_texture(TEXTURE_X, TEXTURE_Y);
}

void wstag_stage_sprite_draw(gfx_layer* layer, int32_t ot_entry, int32_t row, int32_t image, int32_t x, int32_t y) {
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    wstag_map_sprite_bind(layer, ot_entry);
    sprite_set_palette_row(row);
    sprite_draw(cdload_module.cdload_get_entry(field_stage_info.sprites_entry), image, x, y);
    // The sprite is a local of this function, so the previous one is made current again before
    // returning; otherwise later drawing could use storage that no longer exists.
    sprite_make_current(previous);
}

const uint8_t* wstag780_scene_sprite_bind(int32_t ot_entry) {
    wstag_map_sprite_bind(gfx_module.gfx_find_layer(FIELD_LAYER_MAP), ot_entry);
    sprite_set_palette8(SCENE_PALETTE8_X, SCENE_PALETTE8_Y);
    return cdload_module.cdload_get_entry(SCENE_BANK);
}
