// The frame for a box whose own frame is not known: the prompt box stretched over it.
#include "src/screens/window_frame.h"

#include "src/main/cdload.h"
#include "src/main/gfx.h"

void window_frame_draw(sprite_object* sprite, int32_t layer_key, int32_t depth, const screen_box& box,
                       int32_t palette_row) {
    gfx_layer* layer = gfx_module.gfx_find_layer(layer_key);
    if (!layer || box.w <= 0 || box.h <= 0) return;
    const uint8_t* bank = cdload_module.cdload_get_entry(WINDOW_FRAME_FILE << 16);
    int32_t w, h;
    if (!bank || !sprite_frame_size(bank, WINDOW_FRAME_LEFT, &w, &h)) return;
    sprite_object* previous = sprite_current;
    sprite_init(sprite);
    sprite_set_texture(WINDOW_FRAME_X, WINDOW_FRAME_Y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    // Both halves are drawn from the box's corner and scaled about it, so together they span it.
    sprite_set_scale(box.w * DRAW_SCALE_ONE / WINDOW_FRAME_SPAN, box.h * DRAW_SCALE_ONE / h, DRAW_SCALE_ONE);
    sprite_set_pivot(box.x, box.y);
    sprite_draw(bank, WINDOW_FRAME_LEFT, box.x, box.y);
    sprite_draw(bank, WINDOW_FRAME_RIGHT, box.x, box.y);
    sprite_make_current(previous);
}
