// Stand-in for the option parsers that start-up hands to the video options: filters,
// scaling and screenshot schedules. Replaced whole by them.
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

enum : int {
    SCREENSHOT_REQUESTS_MAX = 64,
};

// NAME[:KEY=V,...] over the set's current values; 1, or 0 with a message in err.
int filter_option(const char* text, filter_params* out, char* err, size_t err_size);
// The filter index of an exact name; -1 otherwise.
int filter_from_name(const char* name);
// The five names in index order, ", " between and " or " before the last; quoted puts
// each in double quotes.
const char* filter_names_text(int quoted);
// 0 fit, 1 integer, 2 stretch; -1 for any other text.
int scaling_option(const char* text);

// FRAME:PATH; 1 when added, 0 when refused.
int screenshot_option(const char* arg);
// FRAME[@WxH]:PATH; 1 when added, 0 when refused.
int gpu_screenshot_option(const char* arg);

int screenshot_count();
const screenshot_request* screenshot_at(int i);
int gpu_screenshot_count();
const gpu_screenshot_request* gpu_screenshot_at(int i);

// Empties the two request tables.
void option_parsers_reset();
