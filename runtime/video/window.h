// The window and each frame's present: the display area as a picture, screenshots, viewport,
// title, fullscreen and the exit. Not the option texts (video_options.h) nor input (runtime/input).
#pragma once
#include <cstdint>

#include "runtime/psyq/libgpu_types.h"
#include "runtime/video/video_options.h"

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_Texture SDL_Texture;

enum : int32_t {
    DISPLAY_MAX_WIDTH = 640,
    DISPLAY_MAX_HEIGHT = 576,
    SCALING_FIT = 0,
    SCALING_INTEGER = 1,
    SCALING_STRETCH = 2,
    TITLE_SUFFIX_MAX = 63,
};

// Opens SDL, the window and a renderer; fatal when SDL, the window or the 2D renderer fail.
void video_open_window(int scale, int fullscreen);
// The per-vsync step: scene kind, renderer submit, VRAM check, screenshots, present.
void video_present();
// The pause loop's present: the last picture again.
void video_show();
// The software path's present, with the QLM_PORT_PRESENT_READBACK picture.
void present_readback();
// The display area into display_pic.
void video_display_rgb();

// The picture's rectangle in a window of that size, for the current picture and settings.
void present_viewport(int window_w, int window_h, float* x, float* y, float* w, float* h);
// The same as integers: the fitting callback of the hardware renderer.
void present_viewport_cb(int width, int height, int* x, int* y, int* w, int* h);

struct viewport_rect {
    float x, y, w, h;
};
// The rule itself: a picture picture_h high with aspect aspect_w:aspect_h, in a window.
viewport_rect viewport_compute(int window_w, int window_h, int picture_h, int aspect_w, int aspect_h, int scaling);

// The current display picture as PPM: 1, or 0 when the file cannot be opened or closed.
int screenshot_write(const char* path, int* width, int* height);
// The hardware renderer's picture at its scale as PPM: -1 without a device, 0 on failure, 1.
int gpu_screenshot_write(const char* path, int* width, int* height);

void window_toggle_fullscreen();
void window_update_title(int paused);
void window_set_title_suffix(const char* suffix);
// "quilmo", " (paused)", " (suffix)" into out.
void window_title_text(char* out, int size, int paused, const char* suffix);
void video_set_fast_forward(int presents_per_second); // 0: no cap
void window_report();
void video_shutdown();

// A QLM_PORT_PRESENT_READBACK value: 1 with frame and path when it is N:PATH with N >= 1.
int present_readback_parse(const char* value, int64_t* frame, const char** path);

// The console's display area as 32-bit pixels 0xFFRRGGBB, H rows of W words.
struct display_picture {
    uint32_t pixels[DISPLAY_MAX_WIDTH * DISPLAY_MAX_HEIGHT];
    int32_t width, height;
    int32_t is_15bit; // shown, with a size, 15-bit: the renderer may draw it from its targets
    int32_t origin_x, origin_y;
    int64_t converted_at = -1; // port_frames of the last conversion
};
extern display_picture display_pic;

// The conversion rule over a display state and a 1024-column video memory (wraps at 1024
// columns and 512 lines).
void display_convert(const gpu_disp_state* disp, const uint16_t* vram, display_picture* out);

struct video_state {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int32_t texture_width, texture_height;
    int32_t window_open;
    int32_t gpu; // the hardware renderer's device is open on the window
    int32_t scale;
    int32_t scaling; // SCALING_*
    int32_t widescreen, widescreen_warned;
    int32_t widescreen_aspect_w = 16, widescreen_aspect_h = 9;
    int32_t aspect_w = 4, aspect_h = 3; // of the picture being presented
    int64_t presented;
    uint64_t start_ns;
    int32_t present_cap; // presents per second, 0 every vsync
    uint64_t last_present_ns;
    int32_t scene_2d;
    int32_t title_paused;
    char title_suffix[TITLE_SUFFIX_MAX + 1];
    int64_t vram_check_period = -1; // until read
    int64_t vram_checks, vram_checks_with_differences;
    int64_t readback_frame = -1; // until read; 0 disarmed
    const char* readback_path;
    screenshot_request screenshots[SCREENSHOT_REQUESTS_MAX];
    int32_t screenshots_used;
    gpu_screenshot_request gpu_screenshots[SCREENSHOT_REQUESTS_MAX];
    int32_t gpu_screenshots_used;
    int32_t renderer_gpu;    // the renderer asked for, whether or not its device opened
    int32_t internal_scale = 1; // 1..8
    filter_params filter_3d, filter_2d;
};
extern video_state video_st;
