// The video settings and their option texts (renderer, scales, filters, screenshot schedules),
// their live re-apply, the headless renderer and the widescreen switches. Not the present (window.h).
#pragma once
#include <cstddef>
#include <cstdint>

// One filter set; the runtime keeps two, for 3D scenes and for 2D scenes.
struct filter_params {
    int32_t filter; // 0 none, 1 sharp, 2 scanlines, 3 crt, 4 smooth
    int32_t scanlines;
    int32_t mask;
    int32_t curvature; // each 0..100
};

// Width or height 0: the natural size. Paths are copies owned by the table. written: its
// frame came (a GPU one without a device is skipped with a line of its own).
struct screenshot_request {
    int64_t frame;
    char* path;
    int32_t written;
};

struct gpu_screenshot_request {
    int64_t frame;
    int32_t width;
    int32_t height;
    char* path;
    int32_t written;
};

enum : int32_t {
    SCREENSHOT_REQUESTS_MAX = 64,
    FILTER_NAME_MAX = 31,
    INTERNAL_SCALE_MAX = 8,
    GPU_SCREENSHOT_SIZE_MAX = 8192,
};

// "software" or "gpu" (gpu when the first letter is g): 1; any other text: 0, nothing changes.
int renderer_option(const char* text);
void internal_scale_set(int n); // clamped to 1..8
void scaling_set(int n);        // 0..2, else 0 (fit)
void subpixel_set(int n);       // to the hardware renderer, which clamps it to 0..2
void filter_set(const filter_params* set3d, const filter_params* set2d);
// The software path's note that a set's filter (the 2D one only when it differs) is not drawn.
void filters_log_unfiltered(const filter_params* set3d, const filter_params* set2d);
// The scene kind of the last present: 1 for a 2D scene.
int video_flag_get();

// 0, 1, 2 for "fit", "integer", "stretch"; -1 for any other text.
int scaling_option(const char* text);
// The filter index of an exact name; -1 otherwise.
int filter_from_name(const char* name);
// The five names in index order, ", " between and " or " before the last; quoted puts
// each in double quotes.
const char* filter_names_text(int quoted);
// NAME[:KEY=V,...] over the set's current values; 1, or 0 with a message in err.
int filter_option(const char* text, filter_params* set, char* err, size_t err_size);

// A frame number as the screenshot options take it: decimal, 0x hexadecimal or leading-zero
// octal, starting with a digit, at least 1. The character after it, or nullptr.
const char* frame_number_parse(const char* text, int64_t* out);
// FRAME:PATH; 1 when added, 0 when refused.
int screenshot_option(const char* text);
// FRAME[@WxH]:PATH; 1 when added, 0 when refused.
int gpu_screenshot_option(const char* text);
int screenshot_count();
const screenshot_request* screenshot_at(int i);
int gpu_screenshot_count();
const gpu_screenshot_request* gpu_screenshot_at(int i);
// Empties both tables (tests parse several command lines in one process).
void screenshot_requests_clear();

// After the in-game menu saved the settings: what may change while the game runs.
void video_apply_settings(int scale, int fullscreen, int scaling, const filter_params* set3d,
                          const filter_params* set2d, int subpixel);
// Without a window: opens the hardware renderer when a GPU screenshot or the renderer needs it.
void gpu_init();
int texture_dump_option(const char* dir); // 0 when the directory cannot be made
int texture_packs_start(const char* dir); // 0 when it is not a texture pack

void widescreen_enable();
// Once per tick from the widescreen mod: the aspect from the window, the renderer's widening.
void widescreen_apply(int on);
int widescreen_columns();
// The widescreen aspect for a window of w x h pixels (both positive), reduced.
void widescreen_aspect_of(int w, int h, int* aspect_w, int* aspect_h);
void video_enable_vram_ext();
int port_has_window();
