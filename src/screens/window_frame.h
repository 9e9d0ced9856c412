// The frame the menu screens draw round a window or box whose own frame on the disc is not
// known: the game's message-window frame, the prompt box's two halves (sprites 9 and 8 of the
// window sprite bank, file 646 entry 0, on the picture at (320, 0)) stretched over the box. Not
// the screens' own frames, which their sheets hold.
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

// The box scaled by (scale_x, scale_y) / 4096 about the pivot: a window animation's look.
screen_box screen_box_scaled(const screen_box& box, int32_t scale_x, int32_t scale_y, int32_t pivot_x,
                             int32_t pivot_y);
// Draws the frame over the box into the layer at depth with the palette row, through the
// caller's sprite object; nothing for a box without width or height, nor while the bank or the
// layer is missing.
void window_frame_draw(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                       int32_t palette_row = 0);
// As a window animation shows the frame: nothing while value is 0 or below, narrowed to
// value / 4096 of its width about pivot_x while below 4096 (4096: open).
void window_frame_draw_opening(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                               int32_t value, int32_t pivot_x, int32_t palette_row = 0);
