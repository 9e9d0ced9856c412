// The scene task of the screen overlays, the display set-up of a new visit, the look-up of
// their picture files.
#include "src/screens/screen_scene.h"

#include "runtime/core/log.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"

// Gives a screen overlay its scene task, display and picture-file entries through the graphics and
// file-cache modules. Layers are added in array order, all over the full screen.
task_object* screen_scene_new(task_main_fn scene_main, int32_t places) {
    return task_create(scene_main, SCREEN_SCENE_BYTES, places * (int32_t)TASK_PLACE_SIZE);
}

void screen_display_setup(const screen_display_spec& spec) {
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(spec.buffer_bytes);
    gfx_module.gfx_init_display(SCREEN_W, SCREEN_H, 0, 0);
    const vram_rect screen = {0, 0, SCREEN_W, SCREEN_H};
    for (int32_t i = 0; i < spec.layer_count; i++) {
        gfx_layer* layer = gfx_module.gfx_add_layer(&screen, spec.layers[i].cls, spec.layers[i].key);
        // The clear colour belongs to the first layer alone; later layers cover the same
        // rectangle.
        if (i == 0) layer->set_background(layer, spec.clear_r, spec.clear_g, spec.clear_b);
    }
}

const uint8_t* screen_entry(const char* overlay, int32_t entry, const char* undone) {
    const uint8_t* bytes = cdload_module.cdload_get_entry(entry);
    // The log splits the packed id: 646 << 16 prints as file 0x0286 entry 0.
    if (!bytes)
        port_log("%s: file 0x%04X entry %d cannot be read, %s", overlay, (uint32_t)entry >> 16, entry & 0xFFFF,
                 undone);
    return bytes;
}
