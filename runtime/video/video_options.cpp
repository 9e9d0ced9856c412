// The video settings and their option texts, the live re-apply after the in-game menu, the
// headless hardware renderer and the widescreen switches. The present is window.cpp's.
#include "runtime/video/video_options.h"

#include <SDL3/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/filters.h"
#include "runtime/gpu_hw/subpixel_draw.h"
#include "runtime/gpu_hw/widescreen.h"
#include "runtime/textures/texture_dump.h"
#include "runtime/textures/texture_packs.h"
#include "runtime/video/window.h"

namespace {

// Parses the video options into video_st and later applies them to a running window or renderer.
// The option parsers run first, storing filter values and filling the two screenshot tables;
// gpu_init or the window opening then reads what they stored. video_apply_settings compares new
// settings with the stored ones, so that unchanged settings do not resize the window or reselect
// filters. The widescreen functions derive a picture aspect from the window and pass it to the
// hardware renderer.
struct filter_kind {
    const char* name;
    const char* keys; // the keys it takes, joined by ", "
};

// The position in this table is the filter number that filter_params stores, so the order must
// agree with the FILTER_ constants. The keys text is only shown in messages and tested for being
// empty; filter_key decides what is accepted, so a new key needs both.
const filter_kind filter_kinds[] = {
    {"none", ""}, {"sharp", ""}, {"scanlines", "scanlines"}, {"crt", "scanlines, mask, curvature"}, {"smooth", ""},
};
enum : int { FILTER_KINDS = 5, FILTER_NONE = 0, FILTER_SCANLINES = 2, FILTER_CRT = 3 };
// Indexed by the scaling value, both when scaling_option parses a name and when a change is
// logged.
const char* const scaling_names[] = {"fit", "integer", "stretch"};

int is_digit(char c) { return c >= '0' && c <= '9'; }

// The parameter a key names, when the filter takes that key.
int32_t* filter_key(filter_params* set, int kind, const char* key) {
    // The result points into the caller's set, so filter_value stores straight into it. A known
    // key on the wrong filter, such as mask on scanlines, gives nullptr just like an unknown one.
    if ((kind == FILTER_SCANLINES || kind == FILTER_CRT) && strcmp(key, "scanlines") == 0) return &set->scanlines;
    if (kind == FILTER_CRT && strcmp(key, "mask") == 0) return &set->mask;
    if (kind == FILTER_CRT && strcmp(key, "curvature") == 0) return &set->curvature;
    return nullptr;
}

// A strength value: decimal digits with an optional sign, up to "," or the end, 0..100.
// The character after it, or nullptr.
const char* filter_value(const char* v, int32_t* out) {
    // The sign is taken off first and applied after the digits, so "-0" passes as 0 while "-5"
    // fails the range test.
    int negative = *v == '-';
    if (*v == '-' || *v == '+') v++;
    const char* d = v;
    int64_t value = 0;
    for (; is_digit(*d); d++)
        if (value <= 100) value = value * 10 + (*d - '0'); // stays above 100 once there, without overflow
    if (negative) value = -value;
    // Refuses a value without digits, one followed by anything but a comma or the end, and one out
    // of range. The caller's field is untouched in these cases.
    if (d == v || (*d != ',' && *d != '\0') || value < 0 || value > 100) return nullptr;
    *out = (int32_t)value;
    return d;
}

// Decimal digits only, 1..max. The character after them, or nullptr.
const char* decimal_in_range(const char* s, int64_t max, int64_t* out) {
    int64_t value = 0;
    const char* d = s;
    for (; is_digit(*d); d++) {
        int digit = *d - '0';
        // Tests before multiplying, so value never passes max or overflows. With max 8192 and
        // value 819, a next digit 2 gives 8192, but for a 3 the limit is (8192 - 3) / 10 = 818 and
        // the number is refused.
        if (value > (max - digit) / 10) return nullptr;
        value = value * 10 + digit;
    }
    if (d == s || value < 1) return nullptr;
    *out = value;
    return d;
}

// The screenshot tables own these copies; screenshot_requests_clear frees them.
char* copy_path(const char* path) {
    char* copy = strdup(path);
    if (!copy) port_fatal("out of memory");
    return copy;
}

bool filters_equal(const filter_params& a, const filter_params& b) {
    return a.filter == b.filter && a.scanlines == b.scanlines && a.mask == b.mask && a.curvature == b.curvature;
}

// 240 lines at 16:9 need 426.67 columns, and adding 8 before dividing by 9 rounds up: scale 1
// gives 3848 / 9 = 427, scale 2 gives 854. The wide size is used only while the hardware renderer
// shows the window.
int widescreen_window_width(int scale) {
    return video_st.widescreen && video_st.gpu ? (3840 * scale + 8) / 9 : 320 * scale;
}

// Euclid's algorithm: 1280 and 800 go through 480, 320 and 160 and end at 160.
int gcd(int a, int b) {
    while (b) {
        int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

int renderer_option(const char* text) {
    if (strcmp(text, "software") != 0 && strcmp(text, "gpu") != 0) return 0;
    // Only the two exact words get this far, so the first letter tells them apart.
    video_st.renderer_gpu = text[0] == 'g';
    return 1;
}

// Only stored here. gpu_targets_create receives it when the device is opened, so it has to be set
// before gpu_init or video_open_window.
void internal_scale_set(int n) { video_st.internal_scale = n < 1 ? 1 : n > INTERNAL_SCALE_MAX ? INTERNAL_SCALE_MAX : n; }

void scaling_set(int n) { video_st.scaling = n >= SCALING_FIT && n <= SCALING_STRETCH ? n : SCALING_FIT; }

void subpixel_set(int n) { gpu_subpixel_mode(n); }

// Copies both sets but does not tell the renderer; a running one also needs gpu_filter_select, as
// video_apply_settings does.
void filter_set(const filter_params* set3d, const filter_params* set2d) {
    video_st.filter_3d = *set3d;
    video_st.filter_2d = *set2d;
}

int video_flag_get() { return video_st.scene_2d; }

void filters_log_unfiltered(const filter_params* set3d, const filter_params* set2d) {
    static const char line[] = "filter: %s needs the GPU renderer (--renderer gpu); the picture is unfiltered";
    if (set3d->filter != FILTER_NONE) port_log(line, gpu_filter_name(set3d->filter));
    if (set2d->filter != FILTER_NONE && set2d->filter != set3d->filter) port_log(line, gpu_filter_name(set2d->filter));
}

int scaling_option(const char* text) {
    for (int i = 0; i < 3; i++)
        if (strcmp(text, scaling_names[i]) == 0) return i;
    return -1;
}

int filter_from_name(const char* name) {
    for (int i = 0; i < FILTER_KINDS; i++)
        if (strcmp(filter_kinds[i].name, name) == 0) return i;
    return -1;
}

// The text is built on the first call for each form and kept in a static buffer, so the caller
// must not free it. A filled first character marks it as built.
const char* filter_names_text(int quoted) {
    static char plain[160];
    static char with_quotes[160];
    char* out = quoted ? with_quotes : plain;
    if (out[0]) return out;
    const char* q = quoted ? "\"" : "";
    size_t used = 0;
    for (int i = 0; i < FILTER_KINDS; i++) {
        const char* sep = i == 0 ? "" : i == FILTER_KINDS - 1 ? " or " : ", ";
        // Both buffers have the same size, so the size of plain bounds either one.
        used += (size_t)snprintf(out + used, sizeof plain - used, "%s%s%s%s", sep, q, filter_kinds[i].name, q);
    }
    return out;
}

int filter_option(const char* text, filter_params* set, char* err, size_t err_size) {
    const char* colon = strchr(text, ':');
    size_t name_len = colon ? (size_t)(colon - text) : strlen(text);
    // A longer name is cut to fit the buffer. It still matches no filter, since every known name
    // is far shorter, and the message shows the cut form.
    if (name_len > FILTER_NAME_MAX) name_len = FILTER_NAME_MAX;
    char name[FILTER_NAME_MAX + 1];
    memcpy(name, text, name_len);
    name[name_len] = '\0';

    int kind = filter_from_name(name);
    if (kind < 0) {
        snprintf(err, err_size, "%s, not \"%s\"", filter_names_text(0), name);
        return 0;
    }
    const char* keys = filter_kinds[kind].keys;
    if (!colon) {
        set->filter = kind;
        return 1;
    }
    for (const char* item = colon + 1;;) {
        // Tested before the item is read, so "none:" is refused even with nothing after the colon.
        if (!*keys) {
            snprintf(err, err_size, "%s takes no parameters", name);
            return 0;
        }
        const char* eq = strchr(item, '=');
        size_t key_len = eq ? (size_t)(eq - item) : 0;
        // The comma test catches an item without its own "=": in "mask,curvature=5" the first "="
        // belongs to the second item. An empty item after a trailing comma fails here too, as no
        // "=" is left.
        if (!eq || key_len == 0 || key_len > FILTER_NAME_MAX || memchr(item, ',', key_len)) {
            snprintf(err, err_size, "%s: KEY=V,... (%s)", name, keys);
            return 0;
        }
        char key[FILTER_NAME_MAX + 1];
        memcpy(key, item, key_len);
        key[key_len] = '\0';
        int32_t* field = filter_key(set, kind, key);
        if (!field) {
            snprintf(err, err_size, "%s takes %s, not %s", name, keys, key);
            return 0;
        }
        // Items before a failing one keep what they stored; the filter index waits for the end.
        const char* next = filter_value(eq + 1, field);
        if (!next) {
            snprintf(err, err_size, "%s: %s from 0 to 100", name, key);
            return 0;
        }
        if (*next == '\0') break;
        // Steps over the comma. For "crt:scanlines=40,mask=20" the first pass stores 40 and stops
        // at the comma, the second stores 20 and ends the loop.
        item = next + 1;
    }
    set->filter = kind;
    return 1;
}

const char* frame_number_parse(const char* text, int64_t* out) {
    if (!is_digit(*text)) return nullptr; // strtoll would also take blanks and a sign
    char* end;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    // Base 0 picks the notation from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
    long long value = strtoll(text, &end, 0);
    if (errno != 0 || value < 1) return nullptr;
    *out = value;
    return end;
}

int screenshot_option(const char* text) {
    int64_t frame;
    const char* end = frame_number_parse(text, &frame);
    // Everything, including room in the table, is checked before the path is copied, so a refusal
    // allocates nothing. The path is all that follows the first colon and may hold more colons.
    if (!end || end[0] != ':' || end[1] == '\0' || video_st.screenshots_used == SCREENSHOT_REQUESTS_MAX) return 0;
    video_st.screenshots[video_st.screenshots_used++] = screenshot_request{frame, copy_path(end + 1), 0};
    return 1;
}

int gpu_screenshot_option(const char* text) {
    // Without an @ part both sizes stay 0, which asks for the natural size.
    int64_t frame, width = 0, height = 0;
    const char* end = frame_number_parse(text, &frame);
    if (!end || video_st.gpu_screenshots_used == SCREENSHOT_REQUESTS_MAX) return 0;
    if (*end == '@') {
        // For "120@640x480:a.ppm" this reads 640 and must stop at the x; the next call reads 480
        // and stops at the colon. Each side must be 1 to 8192.
        end = decimal_in_range(end + 1, GPU_SCREENSHOT_SIZE_MAX, &width);
        if (!end || *end != 'x') return 0;
        end = decimal_in_range(end + 1, GPU_SCREENSHOT_SIZE_MAX, &height);
        if (!end) return 0;
    }
    if (end[0] != ':' || end[1] == '\0') return 0;
    video_st.gpu_screenshots[video_st.gpu_screenshots_used++] =
        gpu_screenshot_request{frame, (int32_t)width, (int32_t)height, copy_path(end + 1), 0};
    return 1;
}

int screenshot_count() { return video_st.screenshots_used; }
// The index is not checked: it must be from 0 to below the count. The pointer leads into the table
// itself, and its path lives until screenshot_requests_clear.
const screenshot_request* screenshot_at(int i) { return &video_st.screenshots[i]; }
int gpu_screenshot_count() { return video_st.gpu_screenshots_used; }
const gpu_screenshot_request* gpu_screenshot_at(int i) { return &video_st.gpu_screenshots[i]; }

void screenshot_requests_clear() {
    for (int i = 0; i < video_st.screenshots_used; i++) free(video_st.screenshots[i].path);
    for (int i = 0; i < video_st.gpu_screenshots_used; i++) free(video_st.gpu_screenshots[i].path);
    video_st.screenshots_used = 0;
    video_st.gpu_screenshots_used = 0;
}

void video_apply_settings(int scale, int fullscreen, int scaling, const filter_params* set3d,
                          const filter_params* set2d, int subpixel) {
    // Without a window nothing is stored either, not even the filters.
    if (!video_st.window) return;
    if (scaling != video_st.scaling) {
        scaling_set(scaling);
        port_log("window: scaling %s", scaling_names[video_st.scaling]);
    }
    int is_fullscreen = (SDL_GetWindowFlags(video_st.window) & SDL_WINDOW_FULLSCREEN) != 0;
    // Called only on a real change, judged by the window's own flag rather than a remembered
    // setting.
    if (is_fullscreen != (fullscreen != 0)) SDL_SetWindowFullscreen(video_st.window, fullscreen != 0);
    if (scale != video_st.scale) {
        video_st.scale = scale;
        // A window going fullscreen is not resized, but the new scale is still remembered.
        if (!fullscreen) SDL_SetWindowSize(video_st.window, widescreen_window_width(scale), 240 * scale);
        port_log("window: scale %d (%dx%d)", scale, 320 * scale, 240 * scale);
    }
    // Must be computed before filter_set overwrites the stored sets, or no change would ever be
    // seen.
    bool changed = !filters_equal(*set3d, video_st.filter_3d) || !filters_equal(*set2d, video_st.filter_2d);
    filter_set(set3d, set2d);
    if (changed) {
        if (video_st.gpu)
            gpu_filter_select(set3d, set2d);
        else
            filters_log_unfiltered(set3d, set2d);
    }
    subpixel_set(subpixel);
}

void gpu_init() {
    // An open device is kept, so a repeated call does nothing.
    if ((video_st.gpu_screenshots_used == 0 && !video_st.renderer_gpu) || gpu_has_device()) return;
    // SDL's video driver is the one the environment names: a host without a display names the
    // offscreen one (SDL_VIDEO_DRIVER=offscreen), as it does for a window.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        port_log("renderer: gpu unavailable (SDL_InitSubSystem: %s)", SDL_GetError());
        return;
    }
    char err[256];
    if (!gpu_device_open(nullptr, err, sizeof err)) {
        port_log("renderer: gpu unavailable (%s)", err);
        return;
    }
    // Failing to create the targets is not fatal: the device stays open and the filters are still
    // selected.
    if (!gpu_targets_create(video_st.internal_scale, err, sizeof err))
        port_log("renderer: gpu: no rasteriser (%s); the software image through SDL_GPU", err);
    port_log("renderer: gpu for the screenshots (%s)", gpu_renderer_text());
    // The options were parsed before there was a device, so the stored filters are handed over
    // now.
    gpu_filter_select(&video_st.filter_3d, &video_st.filter_2d);
}

int texture_dump_option(const char* dir) { return texture_dump_start(dir); }

int texture_packs_start(const char* dir) {
    // Only a note in the log; the pack is loaded all the same.
    if (!video_st.renderer_gpu && video_st.gpu_screenshots_used == 0)
        port_log("texture packs: drawn by the hardware renderer only (--renderer gpu)");
    return texture_packs_load(dir);
}

void widescreen_enable() {
    video_st.widescreen = 1;
    gpu_widescreen_enable();
}

void widescreen_aspect_of(int w, int h, int* aspect_w, int* aspect_h) {
    int64_t w64 = w, h64 = h;
    // Anything wider than 16:9, or at most one pixel narrower than its rounded width, counts as
    // 16:9. At height 240 that width is 3844 / 9 = 427, so 426 still qualifies. Windows narrower
    // than 4:3 are held at 4:3.
    if (9 * w64 > 16 * h64 || (16 * h64 + 4) / 9 - w64 <= 1) {
        *aspect_w = 16;
        *aspect_h = 9;
    } else if (3 * w64 < 4 * h64) {
        *aspect_w = 4;
        *aspect_h = 3;
    } else {
        // Between the two limits the window's own ratio is reduced: 1280x800 divides by 160 to
        // 8:5.
        int d = gcd(w, h);
        *aspect_w = w / d;
        *aspect_h = h / d;
    }
}

void widescreen_apply(int on) {
    if (!on) {
        gpu_widescreen_frame(0);
        return;
    }
    int w = 0, h = 0;
    // Without a usable window size the last aspect stays in force, and the frame is still widened.
    if (video_st.window && SDL_GetWindowSizeInPixels(video_st.window, &w, &h) && w > 0 && h > 0) {
        int aw, ah;
        widescreen_aspect_of(w, h, &aw, &ah);
        if (aw != video_st.widescreen_aspect_w || ah != video_st.widescreen_aspect_h)
            port_log("widescreen: %d:%d, the window's", aw, ah);
        video_st.widescreen_aspect_w = aw;
        video_st.widescreen_aspect_h = ah;
        gpu_widescreen_aspect(aw, ah);
    }
    gpu_widescreen_frame(1);
    // This runs every tick, so the flag keeps the warning to a single line.
    if (!gpu_active() && !video_st.widescreen_warned) {
        video_st.widescreen_warned = 1;
        port_log("widescreen: needs the GPU renderer (video.renderer gpu); the picture stays 4:3");
    }
}

int widescreen_columns() { return gpu_widescreen_columns(); }

void video_enable_vram_ext() { gpu_enable_vram_ext(); }

int port_has_window() { return 1; }
