// Stand-in for the window and input side: headless only; no hotkey is ever pressed.
#include "runtime/standin/window.h"

#include "runtime/core/log.h"
#include "runtime/core/tick.h"
#include "runtime/standin/option_parsers.h"

void input_load_bindings(const json_node*) {}
void renderer_option(const char*) {}
void internal_scale_set(int) {}
void scaling_set(int) {}
void subpixel_set(int) {}

void video_open_window(int, int) {
    port_log("window: this build has no window yet: running headless");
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
void video_present() {}
void video_show() {}
void window_update_title(int) {}
void window_report() {}
void video_shutdown() {}
