// Stand-in for the hardware renderer: no device, so callers fall back to the software path.
#include "runtime/standin/gpu_hw.h"

#include <cstdio>

// Answers each request for the hardware renderer with failure, zero or nothing, so a caller that
// tries to open a device gets 0 and a message and has no GPU object to work with. The two creating
// calls fill err within err_size. No state is kept, so the order of calls makes no difference.
int gpu_device_open(SDL_Window*, char* err, size_t err_size) {
    snprintf(err, err_size, "the hardware renderer is not built yet");
    return 0;
}
int gpu_targets_create(int, char* err, size_t err_size) {
    snprintf(err, err_size, "no device");
    return 0;
}
void gpu_submit() {}
int gpu_present(const uint32_t*, int, int, const uint64_t*, gpu_viewport_fn) { return 0; }
// Returns 0 without writing to out, so the caller's buffer keeps its earlier contents.
int gpu_readback(const uint32_t*, int, int, const uint64_t*, int, int, gpu_viewport_fn, uint32_t*) { return 0; }
int gpu_vram_readback(uint16_t*) { return 0; }
void gpu_shutdown() {}
int gpu_has_device() { return 0; }
SDL_GPUDevice* gpu_device() { return nullptr; }
const char* gpu_renderer_text() { return ""; }
int gpu_scale() { return 1; }
int gpu_active() { return 0; }

void gpu_filter_select(const filter_params*, const filter_params*) {}
void gpu_filter_scene(int) {}
void gpu_subpixel_mode(int) {}

void gpu_widescreen_enable() {}
void gpu_widescreen_aspect(int, int) {}
void gpu_widescreen_frame(int) {}
int gpu_widescreen_columns() { return 0; }
int gpu_widescreen_width(uint64_t, int, int) { return 0; }
