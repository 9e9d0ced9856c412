// The menu screens' frame for a window whose own frame is not known: the prompt box stretched.
#include "src/screens/window_frame.h"

#include "src/main/cdload.h"
#include "src/main/gfx.h"

// Draws a stretched two-part frame over a box, narrowed about a pivot while its window opens. The
// opening form turns the animation value into a narrower box and passes it to the plain form,
// which turns box sizes into sprite scales.
screen_box screen_box_scaled(const screen_box& box, int32_t scale_x, int32_t scale_y, int32_t pivot_x,
                             int32_t pivot_y) {
    // The product comes before the division to keep the fraction: x 60 and width 200 about pivot
    // 160 at scale 2048 give x 110 and width 100.
    return {pivot_x + (box.x - pivot_x) * scale_x / DRAW_SCALE_ONE,
            pivot_y + (box.y - pivot_y) * scale_y / DRAW_SCALE_ONE, box.w * scale_x / DRAW_SCALE_ONE,
            box.h * scale_y / DRAW_SCALE_ONE};
}

void window_frame_draw(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                       int32_t palette_row) {
    const uint8_t* bank = cdload_module.cdload_get_entry(WINDOW_FRAME_FILE << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    int32_t frame_w, frame_h;
    // The frame size is asked for last, once the bank is known to be there; its height is the
    // divisor of the vertical scale below.
    if (!bank || !layer || box.w <= 0 || box.h <= 0 || !sprite_frame_size(bank, WINDOW_FRAME_LEFT, &frame_w, &frame_h))
        return;
    sprite_object* previous = sprite_current;
    sprite_init(sprite);
    sprite_set_texture(WINDOW_FRAME_X, WINDOW_FRAME_Y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    // Both halves are drawn from the box's corner, scaled about it: together they span the box.
    sprite_set_scale(box.w * DRAW_SCALE_ONE / WINDOW_FRAME_SPAN, box.h * DRAW_SCALE_ONE / frame_h, DRAW_SCALE_ONE);
    sprite_set_pivot(box.x, box.y);
    sprite_draw(bank, WINDOW_FRAME_LEFT, box.x, box.y);
    sprite_draw(bank, WINDOW_FRAME_RIGHT, box.x, box.y);
    sprite_make_current(previous);
}

void window_frame_draw_opening(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                               int32_t value, int32_t pivot_x, int32_t palette_row) {
    if (value <= 0) return;
    // A value above 4096 draws the full box and no wider. Only the width follows the value; the
    // height stays whole throughout.
    const int32_t scale = value < DRAW_SCALE_ONE ? value : DRAW_SCALE_ONE;
    window_frame_draw(sprite, layer_key, depth, screen_box_scaled(box, scale, DRAW_SCALE_ONE, pivot_x, box.y),
                      palette_row);
}
