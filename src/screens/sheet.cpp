// The screens' sprite sheets: the picture's upload and the frames' drawing.
#include "src/screens/sheet.h"

#include "src/main/cdload.h"
#include "src/main/gfx.h"

// Uploads a sheet's picture and draws its frames through the picture and sprite modules' current
// objects. Both functions save the current object and put it back, so other users of those modules
// keep theirs.
void screen_sheet_upload(const screen_sheet& sheet) {
    const uint8_t* picture = cdload_module.cdload_get_entry(sheet.picture_file << 16);
    if (!picture) return;
    tim_object* previous = tim_module;
    tim_object tim;
    tim_init(&tim);
    // The temporary object lives on this function's stack, so the previous one must be current
    // again before the return.
    tim_set_image_pos(sheet.x, sheet.y);
    tim_upload(picture);
    tim_make_current(previous);
}

void screen_sheet_draw(const screen_sheet& sheet, sprite_object* sprite, int32_t n, int32_t x, int32_t y,
                       int32_t depth, int32_t palette_row, int32_t scale_x, int32_t scale_y, int32_t pivot_x,
                       int32_t pivot_y) {
    const uint8_t* bank = cdload_module.cdload_get_entry(sheet.frames_file << 16);
    gfx_layer* layer = gfx_module.gfx_find_layer(sheet.layer_key);
    if (!bank || !layer) return;
    sprite_object* previous = sprite_current;
    sprite_init(sprite);
    // The same place the upload used; the two must agree for the frames to find their picture.
    sprite_set_texture(sheet.x, sheet.y);
    sprite_set_palette_row(palette_row);
    sprite_bind_layer_object(layer, depth);
    sprite_set_scale(scale_x, scale_y, DRAW_SCALE_ONE);
    sprite_set_pivot(pivot_x, pivot_y);
    sprite_draw(bank, n, x, y);
    sprite_make_current(previous);
}
