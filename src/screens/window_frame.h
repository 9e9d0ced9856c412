// The frame drawn round a window or box whose own frame on the disc is not known: the game's
// message-window frame, the prompt box's two halves (sprites 9 and 8 of the window sprite bank,
// file 646 entry 0, on the picture at (320, 0)) stretched over the box. Not the screens' own
// frames, which their sheets hold.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"

enum : int32_t {
    WINDOW_FRAME_FILE = 646,
    WINDOW_FRAME_LEFT = 9,  // the prompt box's left half
    WINDOW_FRAME_RIGHT = 8, // its right half, drawn from the same place
    WINDOW_FRAME_X = 320,
    WINDOW_FRAME_Y = 0,
    WINDOW_FRAME_SPAN = 320, // the two halves together span the screen's width
};

struct screen_box {
    int32_t x, y, w, h;
};

// Draws the frame over the box into the layer at depth with the palette row, through the
// caller's sprite object (in the layer's scrolled coordinates); nothing for a box without width
// or height, nor while the bank or the layer is missing.
void window_frame_draw(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                       int32_t palette_row = 0);
