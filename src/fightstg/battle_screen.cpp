// The battle's screen and images, set up alike by the battle and the battle viewer.
#include "src/fightstg/battle_screen.h"

#include "runtime/core/game_sections.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"

namespace {

enum : int32_t {
    DISPLAY_W = 320,
    DISPLAY_H = 240,
};

struct layer_row {
    int32_t cls;
    int16_t offset_x, offset_y;
    int32_t list; // the call list's size; 0 for none, -1 for the caller's
};

// Row i becomes layer BATTLE_LAYER_FIRST + i, so the row order fixes the layer keys: row 4 is
// 0x1004. An offset of 160, 120 puts a layer's origin at the centre of the 320 by 240 screen; 0, 0
// leaves it at the top left corner.
const layer_row layer_rows[BATTLE_LAYERS] = {
    {1, 160, 120, 0}, {1, 160, 120, 100}, {8, 160, 120, 40}, {1, 160, 120, 100},
    {12, 160, 120, 100}, {1, 0, 0, 0}, {1, 0, 0, -1},
};

struct image_row {
    int32_t file;
    int16_t x, y;
};

// Image 0 is the image file's entry 1 with its palette, entry 0; the others are whole files.
const image_row image_rows[BATTLE_IMAGES] = {
    {1110, 512, 0}, {1950, 320, 256}, {1966, 448, 256}, {2017, 512, 256}, {2019, 576, 256},
};
const int16_t palette_x = 0, palette_y = 244;

GAME_DATA(fightstg) vram_rect battle_screen_rect = {0, 0, DISPLAY_W, DISPLAY_H};

// The file number goes in the high half of the key and the entry number in the low half. An entry
// that is not found uploads nothing.
void upload_entry(int32_t file, int32_t n, int32_t x, int32_t y) {
    tim_set_image_pos(x, y);
    if (const uint8_t* entry = cdload_module.cdload_get_entry(file << 16 | n)) tim_upload(entry);
}

} // namespace

void battle_screen_build(int32_t top_list) {
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(BATTLE_SCREEN_BUFFER_BYTES);
    gfx_module.gfx_init_display(DISPLAY_W, DISPLAY_H, 0, 0);
    for (int32_t i = 0; i < BATTLE_LAYERS; i++) {
        const layer_row& row = layer_rows[i];
        gfx_layer* layer = gfx_module.gfx_add_layer(&battle_screen_rect, row.cls, BATTLE_LAYER_FIRST + i);
        layer->set_draw_offset(layer, row.offset_x, row.offset_y);
        // Only a negative size takes top_list, here row 6 (0x1006); a size of 0, from the table or
        // the caller, leaves the layer without a call list.
        int32_t list = row.list < 0 ? top_list : row.list;
        if (list) layer->list_create(layer, list);
    }
}

int32_t battle_image_file(int32_t n) { return image_rows[n].file; }

void battle_image_upload(tim_object* tim, int32_t n) {
    const image_row& row = image_rows[n];
    // The uploads work on the current TIM object, so the caller's is kept here and put back at the
    // end.
    tim_object* previous = tim_module;
    tim_make_current(tim);
    if (n == 0) {
        upload_entry(row.file, 1, row.x, row.y);
        upload_entry(row.file, 0, palette_x, palette_y);
    } else {
        tim_set_image_pos(row.x, row.y);
        tim_upload_file(cdload_module.cdload_load_file(row.file));
    }
    tim_make_current(previous);
}

void battle_images_free() {
    // Image 0's two entries share one file, so one free per row covers both.
    for (const image_row& row : image_rows) cdload_module.cdload_free(row.file);
}
