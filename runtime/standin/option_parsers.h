// Stand-in for the option parsers that start-up hands to the video options and the save
// states: filters, scaling, screenshot schedules and scheduled saves. Replaced whole by them.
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

// Width or height 0: the natural size. Paths point into the option's text, which must live
// for the whole run (argv does).
struct screenshot_request {
    int64_t frame;
    const char* path;
};

struct gpu_screenshot_request {
    int64_t frame;
    int32_t width;
    int32_t height;
    const char* path;
};

// frame 0: a checkpoint entry, due when the input script reaches the named checkpoint.
struct state_save_request {
    int64_t frame;
    char checkpoint[64];
    const char* path;
};

enum : int {
    SCREENSHOT_REQUESTS_MAX = 64,
    STATE_SAVE_REQUESTS_MAX = 16,
};

// NAME[:KEY=V,...] over the set's current values; 1, or 0 with a message in err.
int filter_option(const char* text, filter_params* out, char* err, size_t err_size);
// The 2D set used when no settings file gives one: smooth, 50, 30, 0.
void video_default_filter(const filter_params* set3d, filter_params* set2d);
// 0 fit, 1 integer, 2 stretch; -1 for any other text.
int scaling_option(const char* text);

// FRAME:PATH; 1 when added, 0 when refused.
int screenshot_option(const char* arg);
// FRAME[@WxH]:PATH; 1 when added, 0 when refused.
int gpu_screenshot_option(const char* arg);
// FRAME:FILE or CHECKPOINT:FILE; 1 when added, 0 when refused.
int state_parse_save_option(const char* arg);

int screenshot_count();
const screenshot_request* screenshot_at(int i);
int gpu_screenshot_count();
const gpu_screenshot_request* gpu_screenshot_at(int i);
int state_save_count();
const state_save_request* state_save_at(int i);

// Empties the three request tables.
void option_parsers_reset();
