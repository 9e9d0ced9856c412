// Stand-in for the window and input side: headless only; no hotkey is ever pressed.
#include "runtime/standin/window.h"

#include <cstdint>
#include <cstdio>

#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/standin/option_parsers.h"

void input_load_bindings(const json_node*) {}
void renderer_option(const char*) {}
void internal_scale_set(int) {}
void scaling_set(int) {}
void subpixel_set(int) {}
void video_apply_settings(int, int, int, const filter_params*, const filter_params*, int) {}
void video_set_fast_forward(int) {}
void widescreen_enable() {}
void widescreen_apply(int) {}
int widescreen_columns() { return 0; }
void video_enable_vram_ext() {}

// A window run has no frame cap and could not be closed: refuse it instead of running blind.
void video_open_window(int, int) {
    port_unimplemented("the window (--window, --scale, --fullscreen, video.window) is not built yet");
}

void input_init(int) {}
void gpu_init() {
    if (screenshot_count() || gpu_screenshot_count()) port_unimplemented("screenshots (--screenshot) are not built yet");
}
int texture_dump_option(const char*) { return 1; }
int texture_packs_start(const char*) { return 1; }
void input_poll() {}
void input_test_live() {}
int input_action_pressed(int) { return 0; }

namespace {
int actions_added;
}

int input_action_add(const char*, const json_node*, const char*, const char*) { return actions_added++; }
void input_binding_check(const json_node*, const char*) {}
int input_action_held(int) { return 0; }
void video_present() {}
void video_show() {}
void window_update_title(int) {}
void window_set_title_suffix(const char*) {}
void window_report() {}

// Without presentation the display counts as off: an opaque black 320 x 240 picture.
int screenshot_write(const char* path, int* width, int* height) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    static const uint8_t black_row[320 * 3] = {};
    fprintf(f, "P6\n320 240\n255\n");
    for (int y = 0; y < 240; y++) fwrite(black_row, 1, sizeof black_row, f);
    if (fclose(f) != 0) return 0;
    *width = 320;
    *height = 240;
    return 1;
}
int gpu_screenshot_write(const char*, int*, int*) { return -1; }
void video_shutdown() {}
