// The shops' item icons.
#include "src/screens/item_icon.h"

#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/records.h"

// Draws one icon with the caller's sprite object as the current sprite, then puts the earlier
// sprite back. The sheet and layer are looked up before the switch, so the early return leaves the
// current sprite as it was. The sheet's file number goes in the upper 16 bits of the entry id,
// with entry 0 below it.
void shop_icon_draw(sprite_object* sprite, int32_t layer_key, int32_t item, int32_t x, int32_t y, int32_t depth) {
    const uint8_t* bank = cdload_module.cdload_get_entry(ITEM_ICON_FILE << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!bank || !layer) return;
    sprite_object* previous = sprite_current;
    sprite_init(sprite);
    sprite_set_texture(ITEM_ICON_X, ITEM_ICON_Y);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(DRAW_SCALE_ONE, DRAW_SCALE_ONE, DRAW_SCALE_ONE);
    sprite_set_pivot(x, y);
    sprite_draw(bank, records_funcs.records_char_table(item), x, y);
    sprite_make_current(previous);
}
