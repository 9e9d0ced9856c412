// The distant sprites of map 0x226 and of its game-mode-45 counterpart 0x295: each entry of the
// overlay's far-sprite table drawn on the map layer at an eighth of the layer's scroll from a
// fixed point, so that with the scroll taken off at drawing they move more slowly than the map.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG_FAR_TASK_BYTES = 128,
    WSTAG_FAR_OT_ENTRY = 12,
    WSTAG_FAR_ORIGIN_X = 704, // the layer position at which an entry stands at its own place
    WSTAG_FAR_ORIGIN_Y = 640,
    WSTAG_FAR_SHIFT = 3,      // an eighth of the layer's way
    WSTAG_FAR_TEXTURE_X = 320,
    WSTAG_FAR_TEXTURE_Y = 256,
    WSTAG_FAR_PALETTE_X = 0,
    WSTAG_FAR_PALETTE_Y = 496,
    WSTAG_FAR_BANK = 0x1BF0000, // map 0x226's sprite bank entry, image 0 of it
    WSTAG949_FAR_BANK = 0x9190000, // the same on map 0x295
    WSTAG_FAR_SPRITES = 36,     // entries of the far-sprite table
};

void wstag375_far_sprite_task(task_object* task, void* work);
task_object* wstag375_far_sprites_new();
// The same task on map 0x295, drawing from that map's bank.
void wstag949_far_layer(task_object* task, void* work);
task_object* wstag949_far_layer_new();
