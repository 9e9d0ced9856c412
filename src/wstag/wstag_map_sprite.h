// The set-up of a sprite drawn from the map's banks on the special maps: the banks' texture page
// and an entry of the layer's ordering table.
#pragma once
#include <cstdint>

struct gfx_layer;

// Binds the current sprite to entry ot_entry of layer and to the banks' texture page.
void wstag_map_sprite_bind(gfx_layer* layer, int32_t ot_entry);
// Draws image of the stage's sprite bank at (x, y) with palette row `row` through entry ot_entry
// of layer, leaving the current sprite as it was.
void wstag_stage_sprite_draw(gfx_layer* layer, int32_t ot_entry, int32_t row, int32_t image, int32_t x, int32_t y);
// The set-up on the field's map layer with the scene bank's 8-bit palette, for the figure scene and
// the swelling sprite of map 0x2D7; returns the scene bank.
const uint8_t* wstag780_scene_sprite_bind(int32_t ot_entry);
