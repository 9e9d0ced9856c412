// Stand-in of the frame module: it sets both display areas, installs the vsync callback that
// flips a finished frame and ticks the sound library, and makes each frame end wait for that
// flip. No buffers, layers or clocks.
#include "runtime/core/game_sections.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/libsnd_seq.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gfx.h"
#include "src/main/standin_calls.h"

// Paces the program by one shared flag: gfx_end_frame raises gfx_frame_pending and waits, and
// gfx_vsync_callback lowers it. gfx_install_vsync_callback therefore has to run before the first
// gfx_end_frame, or nothing here ends the wait. The layer functions answer null or 0, so drawing
// code that looks up a layer has to cope with finding none.
GAME_DATA(main) gfx_module_record gfx_module = {
    nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, {}, 0, 0, 0, {}, {}, {},
    gfx_reset, gfx_create_buffers, gfx_packet_ptr, gfx_set_packet_ptr, gfx_free_buffers,
    gfx_install_vsync_callback, gfx_end_frame, gfx_add_layer, gfx_remove_layer, gfx_init_display,
    gfx_set_display_area, gfx_find_layer, gfx_move_layer, gfx_frame_clock, gfx_clock, gfx_frame_ticks,
};
GAME_BSS(main) int32_t gfx_initialized;
GAME_BSS(main) int32_t gfx_frame_pending;

void gfx_reset() {
    standin_call("gfx_reset");
    gfx_initialized = 1;
}

void gfx_create_buffers(int32_t size) { standin_call("gfx_create_buffers", "%d", size); }

// gfx_set_packet_ptr drops its argument, so a pointer handed to it does not come back from here.
uint8_t* gfx_packet_ptr() {
    standin_call("gfx_packet_ptr");
    return gfx_module.packet;
}

void gfx_set_packet_ptr(uint8_t*) { standin_call("gfx_set_packet_ptr"); }
void gfx_free_buffers() { standin_call("gfx_free_buffers"); }

void gfx_install_vsync_callback() {
    standin_call("gfx_install_vsync_callback");
    VSyncCallback(gfx_vsync_callback);
}

void gfx_end_frame(int32_t run) {
    // The log shows run as 0 or 1, and the wait below happens for both.
    standin_call("gfx_end_frame", "%d", run != 0);
    // Raised just before the loop, so a vsync that came earlier does not count and the frame ends
    // on a later one.
    gfx_frame_pending = 1;
    while (gfx_frame_pending) port_wait();
}

gfx_layer* gfx_add_layer(const vram_rect*, int32_t cls, int32_t key) {
    standin_call("gfx_add_layer", "%d, 0x%X", cls, key);
    return nullptr;
}

int32_t gfx_remove_layer(int32_t key) {
    standin_call("gfx_remove_layer", "0x%X", key);
    return 0;
}

void gfx_init_display(int32_t w, int32_t h, int32_t double_buffer, int32_t rgb24) {
    standin_call("gfx_init_display", "%d, %d, %d, %d", w, h, double_buffer, rgb24);
    SetDefDispEnv(&gfx_module.display[0], 0, 0, w, h);
    // The second area lies beside the first with double_buffer and 256 lines below it without: for
    // w = 320 its origin is (320, 0) or (0, 256).
    SetDefDispEnv(&gfx_module.display[1], double_buffer ? w : 0, double_buffer ? 0 : 256, w, h);
}

void gfx_set_display_area(int32_t x, int32_t y, int32_t w, int32_t h) {
    standin_call("gfx_set_display_area", "%d, %d, %d, %d", x, y, w, h);
}

gfx_layer* gfx_find_layer(int32_t key) {
    standin_call("gfx_find_layer", "0x%X", key);
    return nullptr;
}

void gfx_move_layer(int32_t key, int32_t target, int32_t offset) {
    standin_call("gfx_move_layer", "0x%X, 0x%X, %d", key, target, offset);
}

int32_t gfx_frame_clock() { return gfx_module.frame_clock; }
int32_t gfx_clock() { return gfx_module.clock; }
int32_t gfx_frame_ticks() { return gfx_module.frame_ticks; }

void gfx_vsync_callback() {
    // The tick comes with each vsync callback, whether or not a frame is waiting.
    snd_tick();
    gfx_frame_pending = 0;
}
