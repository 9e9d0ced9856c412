// An item's icon as the shops draw it: the frame that records_char_table gives the item, of the
// icon sheet (file 646 entry 0) on the picture at (320, 0).
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"

enum : int32_t {
    ITEM_ICON_FILE = 646,
    ITEM_ICON_X = 320,
    ITEM_ICON_Y = 0,
};

// Draws the item's icon at (x, y) in the layer of layer_key at depth, with the caller's sprite
// object; nothing while the sheet or the layer is missing.
void shop_icon_draw(sprite_object* sprite, int32_t layer_key, int32_t item, int32_t x, int32_t y, int32_t depth);
