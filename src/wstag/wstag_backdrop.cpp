// The backdrop of map 0x2DE.
#include "src/wstag/wstag_backdrop.h"

#include "src/fieldstg/field.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"

namespace {

// The two images share a column and stand 256 rows apart. Each palette lies 240 rows below the top
// of its own image: 0 + 240 and 256 + 240 = 496.
enum : int32_t {
    UPPER_FILE = 0x775,
    LOWER_FILE = 0x898,
    UPPER_ENTRY = 0x7760002, // file 0x776, entries 2 and 3
    LOWER_ENTRY = 0x7760003,
    IMAGE_X = 640,
    LOWER_IMAGE_Y = 256,
    PALETTE_X = 0,
    UPPER_PALETTE_Y = 240,
    LOWER_PALETTE_Y = 496,
    OT_ENTRY = 7,
    LOWER_BELOW = 256, // the lower image is drawn this far below the upper
};

// The positions go to the current tim object and must be set before the upload that uses them, so
// a caller needs its own tim current.
void upload(int32_t image_y, int32_t palette_y, int32_t file) {
    tim_set_image_pos(IMAGE_X, image_y);
    tim_set_palette_pos(PALETTE_X, palette_y);
    tim_upload_file(cdload_module.cdload_load_file(file));
}

void draw() {
    gfx_layer* layer = gfx_module.gfx_find_layer(FIELD_LAYER_MAP);
    if (!layer) return;
    int32_t pos[2];
    layer->get_pos(layer, pos);
    const int32_t x = wstag815_backdrop_at(pos[0]), y = wstag815_backdrop_at(pos[1]);
    // The sprite calls act on the current object. The one below lives on the stack, so the
    // previous one must be current again before returning.
    sprite_object* previous = sprite_current;
    sprite_object sprite;
    sprite_init(&sprite);
    sprite_bind_layer(FIELD_LAYER_MAP, OT_ENTRY);
    sprite_set_texture(IMAGE_X, 0);
    sprite_set_palette8(PALETTE_X, UPPER_PALETTE_Y);
    sprite_draw(cdload_module.cdload_get_entry(UPPER_ENTRY), 0, x, y);
    sprite_set_texture(IMAGE_X, LOWER_IMAGE_Y);
    sprite_set_palette8(PALETTE_X, LOWER_PALETTE_Y);
    sprite_draw(cdload_module.cdload_get_entry(LOWER_ENTRY), 0, x, y + LOWER_BELOW);
    sprite_make_current(previous);
}

} // namespace

// Multiplying first keeps the fraction: 300 gives 76800 / 384 = 200, while 300 / 384 would already
// be 0. Positions -1, 0 and 1 all give 0.
int32_t wstag815_backdrop_at(int32_t layer_pos) { return layer_pos * 256 / 384; }

// The first step only uploads; drawing starts with the next one, in state 1, and goes on as long
// as the task lives.
void wstag815_backdrop_task(task_object* task, void*) {
    switch (task->state) {
    case TASK_STATE_START: {
        tim_object* previous = tim_module;
        tim_object tim;
        tim_init(&tim);
        upload(0, UPPER_PALETTE_Y, UPPER_FILE);
        upload(LOWER_IMAGE_Y, LOWER_PALETTE_Y, LOWER_FILE);
        tim_make_current(previous);
        task->next_state(task);
        break;
    }
    case 1: draw(); break;
    default: break;
    }
}

task_object* wstag815_backdrop_new() { return task_create(wstag815_backdrop_task, WSTAG815_BACKDROP_BYTES, 0); }
