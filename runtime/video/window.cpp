// The window and the per-vsync present: the display area converted once per present, the due
// screenshots, the VRAM check, then SDL's 2D renderer or the hardware renderer shows the picture.
#include "runtime/video/window.h"

#include <SDL3/SDL.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/game_view.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/core/tick.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/filters.h"
#include "runtime/gpu_hw/subpixel_draw.h"
#include "runtime/gpu_hw/widescreen.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/textures/texture_dump.h"
#include "runtime/video/ppm.h"

// Turns the emulated display area into 32-bit pixels once per vsync at most and sends them to the
// window, to screenshot files or to both. video_present drives each vsync: it updates the scene
// kind, submits hardware drawing, runs the optional memory check, and converts only when a present
// or a screenshot is due. Picture size and pixels pass through display_pic; settings, window
// handles and counters live in video_st. video_open_window chooses the hardware path or SDL's
// renderer, and video_shutdown releases what was opened.
video_state video_st;
// The one converted picture, shared by presents and screenshots; its converted_at tells for which
// vsync it was made.
display_picture display_pic;

// The 24-bit conversion reads video memory's 16-bit words as their bytes, low byte first.
static_assert(std::endian::native == std::endian::little);

namespace {

enum : int32_t { VRAM_CHECK_WORDS = 1024 * 512, TITLE_SIZE = 96 };

// One mebibyte, kept static rather than on the stack.
uint16_t vram_check_buffer[VRAM_CHECK_WORDS];

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 255, 16 becomes
// 132 and 0 stays 0.
uint32_t expand5(uint32_t c) { return (c << 3) | (c >> 2); }

const char* scene_word(int is_2d) { return is_2d ? "2d" : "3d"; }

uint64_t display_origin() {
    // Packs y into the high half and x into the low half. Going through uint32_t keeps a negative
    // x from spreading its sign bits over y.
    return (uint64_t)(uint32_t)display_pic.origin_y << 32 | (uint32_t)display_pic.origin_x;
}

// The width handed to the hardware renderer, with the picture aspect set to match: a widened
// 15-bit picture keeps its pixels square in integer mode, else takes the widescreen aspect.
int gpu_picture_width(uint64_t origin) {
    int w = display_pic.width;
    video_st.aspect_w = 4;
    video_st.aspect_h = 3;
    // Width and aspect fall back to plain 4:3 here and when the renderer reports no widening,
    // which also undoes an aspect left by an earlier widened frame.
    if (!display_pic.is_15bit) return w;
    int widened = gpu_widescreen_width(origin, display_pic.width, display_pic.height);
    if (widened <= 0) return w;
    if (video_st.scaling == SCALING_INTEGER) {
        // The aspect grows by the same factor as the columns. For 320 widened to 427 it is
        // 1708:960, so 240 lines come out exactly 427 wide and pixels keep the shape they had at
        // 4:3.
        video_st.aspect_w = 4 * widened;
        video_st.aspect_h = 3 * display_pic.width;
    } else {
        video_st.aspect_w = video_st.widescreen_aspect_w;
        video_st.aspect_h = video_st.widescreen_aspect_h;
    }
    return widened;
}

void present_gpu() {
    uint64_t origin = display_origin();
    int width = gpu_picture_width(origin);
    // The aspect set by gpu_picture_width just above is what the viewport callback reads, so the
    // order matters. The origin goes along only for 15-bit pictures.
    if (gpu_present(display_pic.pixels, width, display_pic.height, display_pic.is_15bit ? &origin : nullptr,
                    present_viewport_cb))
        video_st.presented++;
}

void scene_step() {
    int is_2d = game_scene_is_2d();
    // Logging and the filter switch happen only when the scene kind changes.
    if (is_2d == video_st.scene_2d) return;
    if (gpu_has_device())
        port_log("renderer: gpu: scene %s (filter %s), vsync %ld", scene_word(is_2d),
                 gpu_filter_name(is_2d ? video_st.filter_2d.filter : video_st.filter_3d.filter), (long)port_frames);
    else
        port_log("video: scene %s, vsync %ld", scene_word(is_2d), (long)port_frames);
    video_st.scene_2d = is_2d;
    gpu_filter_scene(is_2d);
}

void vram_check() {
    // A negative period means the environment has not been read yet. An unset variable gives 0,
    // which turns the check off.
    if (video_st.vram_check_period < 0) {
        const char* text = getenv("QLM_PORT_GPU_VRAM_CHECK");
        video_st.vram_check_period = text ? strtoll(text, nullptr, 0) : 0;
    }
    // With a period of 60 the check runs at vsyncs 60, 120 and so on.
    if (video_st.vram_check_period <= 0 || port_frames % video_st.vram_check_period != 0) return;
    if (!gpu_active() || !gpu_vram_readback(vram_check_buffer)) return;
    video_st.vram_checks++;
    int differ = 0, first = 0;
    for (int i = 0; i < VRAM_CHECK_WORDS; i++)
        if (vram_check_buffer[i] != gpu_vram[i] && differ++ == 0) first = i;
    if (differ == 0) return;
    video_st.vram_checks_with_differences++;
    port_log("gpu vram check: frame %ld: %d pixels differ, the first at %d,%d (software %04x, gpu %04x)",
             (long)port_frames, differ, first % 1024, first / 1024, gpu_vram[first], vram_check_buffer[first]);
}

bool screenshot_due() {
    for (int i = 0; i < video_st.screenshots_used; i++)
        if (video_st.screenshots[i].frame == port_frames) return true;
    for (int i = 0; i < video_st.gpu_screenshots_used; i++)
        if (video_st.gpu_screenshots[i].frame == port_frames) return true;
    return false;
}

void convert_if_stale() {
    // video_present skips the conversion when nothing is due, so a screenshot asked for at another
    // moment may find an older picture.
    if (display_pic.converted_at != port_frames) video_display_rgb();
}

// The hardware renderer's picture of out_w x out_h (0: the natural size times the renderer's
// scale) into a new buffer: its size, or nullptr without a device or when it fails.
uint32_t* gpu_picture(int out_w, int out_h, bool fitted, int* width, int* height) {
    if (!gpu_has_device()) return nullptr;
    uint64_t origin = display_origin();
    // Called for its side effect too: a fitted picture gets its aspect from the fields set here.
    int w = gpu_picture_width(origin);
    // Only 15-bit pictures are enlarged by the renderer's scale. A 320x240 one at scale 4 gives
    // 1280x960, a 24-bit one stays 320x240.
    int factor = display_pic.is_15bit ? gpu_scale() : 1;
    *width = out_w ? out_w : w * factor;
    *height = out_h ? out_h : display_pic.height * factor;
    auto* buffer = (uint32_t*)malloc((size_t)*width * (size_t)*height * 4);
    if (!buffer) return nullptr;
    // The fitted form places the picture inside the requested size by the window's scaling rules;
    // otherwise no viewport is passed.
    if (!gpu_readback(display_pic.pixels, w, display_pic.height, display_pic.is_15bit ? &origin : nullptr, *width,
                      *height, fitted ? present_viewport_cb : nullptr, buffer)) {
        free(buffer);
        return nullptr;
    }
    // The buffer belongs to the caller, who frees it.
    return buffer;
}

void write_due_screenshots() {
    for (int i = 0; i < video_st.screenshots_used; i++) {
        screenshot_request& r = video_st.screenshots[i];
        if (r.frame != port_frames) continue;
        // Set before the attempt, so a request skipped below is not also reported at shutdown as a
        // frame that never came.
        r.written = 1;
        char why[256];
        // A file that cannot be written ends the run.
        if (!ppm_write(r.path, display_pic.pixels, display_pic.width, display_pic.height, why, sizeof why))
            port_fatal("screenshot: cannot write %s: %s", r.path, why);
        port_log("screenshot: frame %ld, %dx%d -> %s", (long)port_frames, display_pic.width, display_pic.height,
                 r.path);
    }
    for (int i = 0; i < video_st.gpu_screenshots_used; i++) {
        gpu_screenshot_request& r = video_st.gpu_screenshots[i];
        if (r.frame != port_frames) continue;
        r.written = 1;
        int w = 0, h = 0;
        uint32_t* picture = gpu_picture(r.width, r.height, r.width != 0, &w, &h);
        if (!picture) {
            port_log("gpu screenshot: frame %ld skipped (no GPU device) -> %s", (long)port_frames, r.path);
            continue;
        }
        char why[256];
        int ok = ppm_write(r.path, picture, w, h, why, sizeof why);
        // Freed before the result is looked at, so both outcomes release it.
        free(picture);
        if (!ok) port_fatal("gpu screenshot: cannot write %s: %s", r.path, why);
        port_log("gpu screenshot: frame %ld, %dx%d -> %s", (long)port_frames, w, h, r.path);
    }
}

void ensure_texture() {
    // The texture is reused until the picture size changes, for example when the game switches
    // display modes.
    if (video_st.texture && video_st.texture_width == display_pic.width &&
        video_st.texture_height == display_pic.height)
        return;
    if (video_st.texture) SDL_DestroyTexture(video_st.texture);
    // XRGB8888 matches the 0xFFRRGGBB words of display_pic, so uploading needs no conversion.
    video_st.texture = SDL_CreateTexture(video_st.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         display_pic.width, display_pic.height);
    if (!video_st.texture)
        port_fatal("SDL_CreateTexture %dx%d: %s", display_pic.width, display_pic.height, SDL_GetError());
    video_st.texture_width = display_pic.width;
    video_st.texture_height = display_pic.height;
    SDL_SetTextureScaleMode(video_st.texture, SDL_SCALEMODE_NEAREST);
}

[[noreturn]] void readback_failed() {
    port_fatal("QLM_PORT_PRESENT_READBACK: cannot read back or write %s: %s", video_st.readback_path, SDL_GetError());
}

// The whole render output, as the window will show it, written as PPM.
void write_readback() {
    SDL_Surface* shot = SDL_RenderReadPixels(video_st.renderer, nullptr);
    if (!shot) readback_failed();
    int w = shot->w, h = shot->h;
    // The surface may have a format and pitch of its own; the pixels are converted into tightly
    // packed words, which is the layout ppm_write expects.
    auto* pixels = (uint32_t*)malloc((size_t)w * (size_t)h * 4);
    bool ok = pixels && SDL_ConvertPixels(w, h, shot->format, shot->pixels, shot->pitch, SDL_PIXELFORMAT_XRGB8888,
                                          pixels, w * 4);
    SDL_DestroySurface(shot);
    ok = ok && ppm_write(video_st.readback_path, pixels, w, h);
    free(pixels);
    if (!ok) readback_failed();
    port_log("present readback: frame %ld, %dx%d -> %s", (long)port_frames, w, h, video_st.readback_path);
}

void readback_step() {
    // Read from the environment once: negative means not yet read, and 0 means off, which no
    // request can collide with because frame numbers start at 1.
    if (video_st.readback_frame < 0) {
        int64_t frame;
        const char* path;
        if (present_readback_parse(getenv("QLM_PORT_PRESENT_READBACK"), &frame, &path)) {
            video_st.readback_frame = frame;
            // The path points into the environment's own string and is not copied.
            video_st.readback_path = path;
        } else {
            video_st.readback_frame = 0;
        }
    }
    if (video_st.readback_frame > 0 && port_frames == video_st.readback_frame) write_readback();
}

void set_title() {
    if (!video_st.window) return;
    char title[TITLE_SIZE];
    window_title_text(title, sizeof title, video_st.title_paused, video_st.title_suffix);
    SDL_SetWindowTitle(video_st.window, title);
}

} // namespace

void display_convert(const gpu_disp_state* d, const uint16_t* vram, display_picture* out) {
    // Sizes are capped at the maximum, and a missing size becomes 320x240, so even a disabled
    // display yields a picture that can be shown.
    int width = d->w > DISPLAY_MAX_WIDTH ? DISPLAY_MAX_WIDTH : d->w <= 0 ? 320 : d->w;
    int height = d->h > DISPLAY_MAX_HEIGHT ? DISPLAY_MAX_HEIGHT : d->h <= 0 ? 240 : d->h;
    out->width = width;
    out->height = height;
    out->origin_x = d->x;
    out->origin_y = d->y;
    uint32_t* to = out->pixels;
    if (!(d->enabled && d->w > 0 && d->h > 0)) {
        out->is_15bit = 0;
        // Opaque black while the display is off or has no size. Video memory is not read.
        for (int i = 0; i < width * height; i++) to[i] = 0xFF000000u;
        return;
    }
    out->is_15bit = d->isrgb24 == 0;
    for (int r = 0; r < height; r++, to += width) {
        // The conversion wraps at 512 lines even when video memory has 1024.
        const uint16_t* line = vram + ((d->y + r) & 511) * GPU_VRAM_WIDTH;
        if (out->is_15bit) {
            for (int j = 0; j < width; j++) {
                uint32_t p = line[(d->x + j) & 1023];
                // Red sits in the low five bits and blue in the high ones, so they swap places:
                // 0x7C1F becomes 0xFFFF00FF.
                to[j] = 0xFF000000u | expand5(p & 31) << 16 | expand5((p >> 5) & 31) << 8 | expand5((p >> 10) & 31);
            }
        } else {
            // 24-bit: the line as bytes (low byte of each column first), three per pixel; byte q
            // lies in column q / 2, so wrapping the byte index at 2048 wraps the column at 1024.
            const auto* bytes = (const uint8_t*)line;
            // From column 1023 the first pixel takes bytes 2046, 2047 and then 0, continuing at
            // the start of the same line.
            int q = 2 * (d->x & 1023);
            for (int j = 0; j < width; j++, q += 3)
                to[j] = 0xFF000000u | (uint32_t)bytes[q & 2047] << 16 | (uint32_t)bytes[(q + 1) & 2047] << 8 |
                        bytes[(q + 2) & 2047];
        }
    }
}

void video_display_rgb() {
    gpu_disp_state d;
    gpu_get_disp_state(&d);
    display_convert(&d, gpu_vram, &display_pic);
    // Marks the picture as belonging to this vsync, which convert_if_stale relies on.
    display_pic.converted_at = port_frames;
}

viewport_rect viewport_compute(int ww, int wh, int picture_h, int aw, int ah, int scaling) {
    if (scaling == SCALING_STRETCH) return viewport_rect{0, 0, (float)ww, (float)wh};
    if (scaling == SCALING_INTEGER && picture_h > 0) {
        // Tries the largest whole multiple of the height first, going down until the width fits
        // too. For 240 lines at 4:3 in 1920x1080, n is 4, which gives 1280x960 at 320,60. If not
        // even n = 1 fits, the fit rule below takes over.
        for (int64_t n = wh / picture_h; n >= 1; n--) {
            int64_t h = n * picture_h;
            int64_t width = (h * aw + ah - 1) / ah;
            if (width <= ww) return viewport_rect{(float)((ww - width) / 2), (float)((wh - h) / 2), (float)width, (float)h};
        }
    }
    int64_t w64 = ww, h64 = wh;
    // Cross multiplication compares the two aspects without fractions, in 64 bits. A 600x800
    // window at 4:3 is too tall: the height becomes 1802 / 4 = 450, with 175 lines above.
    if (ah * w64 < aw * h64) {
        int64_t h = (w64 * ah + aw / 2) / aw;
        return viewport_rect{0, (float)((h64 - h) / 2), (float)ww, (float)h};
    }
    // The window is as wide as the picture or wider, so the full height is used: 1920x1080 at 4:3
    // gives 1440 columns starting at 240.
    int64_t w = (h64 * aw + ah / 2) / ah;
    return viewport_rect{(float)((w64 - w) / 2), 0, (float)w, (float)wh};
}

void present_viewport(int window_w, int window_h, float* x, float* y, float* w, float* h) {
    // Uses the height and aspect of the current picture, so the conversion and the aspect must be
    // settled before this is called.
    viewport_rect r = viewport_compute(window_w, window_h, display_pic.height, video_st.aspect_w, video_st.aspect_h,
                                       video_st.scaling);
    *x = r.x;
    *y = r.y;
    *w = r.w;
    *h = r.h;
}

void present_viewport_cb(int width, int height, int* x, int* y, int* w, int* h) {
    float fx, fy, fw, fh;
    present_viewport(width, height, &fx, &fy, &fw, &fh);
    *x = (int)fx;
    *y = (int)fy;
    *w = (int)(fw + 0.5f);
    *h = (int)(fh + 0.5f);
}

int present_readback_parse(const char* value, int64_t* frame, const char** path) {
    if (!value) return 0;
    const char* end = frame_number_parse(value, frame);
    // The frame may already have been stored when this refuses, so callers should use it only
    // after a 1.
    if (!end || end[0] != ':' || end[1] == '\0') return 0;
    *path = end + 1;
    return 1;
}

void video_open_window(int scale, int fullscreen) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD))
        port_fatal("SDL_Init: %s (a host without a display: SDL_VIDEO_DRIVER=offscreen)", SDL_GetError());
    // Covers runs that end through exit without reaching video_shutdown; calling SDL_Quit twice is
    // allowed.
    atexit(SDL_Quit);
    // Asks for the chosen renderer rather than video_st.gpu, because the device is opened with
    // this window and so cannot exist yet.
    int width = video_st.widescreen && video_st.renderer_gpu ? (3840 * scale + 8) / 9 : 320 * scale;
    int height = 240 * scale;
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    video_st.window = SDL_CreateWindow("quilmo", width, height, flags);
    if (!video_st.window) port_fatal("SDL_CreateWindow: %s", SDL_GetError());

    char err[256];
    if (video_st.renderer_gpu) {
        if (!gpu_device_open(video_st.window, err, sizeof err)) {
            // A missing device is not fatal: video_st.gpu stays unset and SDL's renderer is
            // created below.
            port_log("renderer: gpu unavailable (%s); software", err);
        } else {
            video_st.gpu = 1;
            if (!gpu_targets_create(video_st.internal_scale, err, sizeof err))
                port_log("renderer: gpu: no rasteriser (%s); the software image through SDL_GPU", err);
        }
    }
    if (video_st.gpu) {
        gpu_filter_select(&video_st.filter_3d, &video_st.filter_2d);
        // The menu is tied to whichever renderer was opened, so this comes after the device and
        // the software branch sets it up after its renderer.
        game_menu().init_gpu(video_st.window, gpu_device());
    } else {
        filters_log_unfiltered(&video_st.filter_3d, &video_st.filter_2d);
        video_st.renderer = SDL_CreateRenderer(video_st.window, nullptr);
        if (!video_st.renderer) port_fatal("SDL_CreateRenderer: %s", SDL_GetError());
        game_menu().init_renderer(video_st.window, video_st.renderer);
    }
    video_st.window_open = 1;
    video_st.scale = scale;
    video_st.start_ns = SDL_GetTicksNS();

    int v = SDL_GetVersion();
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL packs its version into one number, which these divisions take apart: 3001002 reads as
    // 3.1.2.
    port_log("window: SDL %d.%d.%d, video driver %s, renderer %s%s%s, %dx%d%s", v / 1000000, v / 1000 % 1000,
             v % 1000, driver ? driver : "", video_st.gpu ? "gpu (" : SDL_GetRendererName(video_st.renderer),
             video_st.gpu ? gpu_renderer_text() : "", video_st.gpu ? ")" : "", width, height,
             fullscreen ? " (fullscreen)" : "");
}

void video_present() {
    scene_step();
    // The frame's hardware drawing is submitted before anything reads results back, in the check
    // or a screenshot.
    gpu_submit();
    texture_dump_tick();
    vram_check();
    bool due = screenshot_due();
    bool present = false;
    if (video_st.window_open) {
        uint64_t now = SDL_GetTicksNS();
        // A cap of 60 lets a present through once 16666666 ns have passed since the last one; 0 or
        // less means no cap. Only presents are held back: a due screenshot is still written.
        if (video_st.present_cap <= 0 || now - video_st.last_present_ns >= 1000000000ull / video_st.present_cap) {
            video_st.last_present_ns = now;
            present = true;
        }
    }
    // Skips the conversion for vsyncs nobody will see, which keeps capped fast forward cheap.
    if (!present && !due) return;
    video_display_rgb();
    if (due) write_due_screenshots();
    if (present) video_show();
}

void present_readback() {
    // This path shows the picture at 4:3, and the aspect fields are shared with the hardware path,
    // so they are set anew each time.
    video_st.aspect_w = 4;
    video_st.aspect_h = 3;
    ensure_texture();
    SDL_UpdateTexture(video_st.texture, nullptr, display_pic.pixels, 4 * display_pic.width);
    SDL_SetRenderDrawColor(video_st.renderer, 0, 0, 0, 255);
    // Clears to black so the borders around the picture hold nothing from earlier frames.
    SDL_RenderClear(video_st.renderer);
    int ow = 0, oh = 0;
    if (SDL_GetCurrentRenderOutputSize(video_st.renderer, &ow, &oh) && ow > 0 && oh > 0) {
        SDL_FRect dst;
        present_viewport(ow, oh, &dst.x, &dst.y, &dst.w, &dst.h);
        SDL_RenderTexture(video_st.renderer, video_st.texture, nullptr, &dst);
    }
    game_menu().render_renderer(video_st.renderer);
    // Has to come after the menu, so that the file includes it, and before the present, after
    // which SDL no longer guarantees the contents of the back buffer.
    readback_step();
    SDL_RenderPresent(video_st.renderer);
    video_st.presented++;
}

void video_show() {
    if (!video_st.window_open) return;
    if (video_st.gpu)
        present_gpu();
    else
        present_readback();
}

int screenshot_write(const char* path, int* width, int* height) {
    convert_if_stale();
    // The sizes are handed out only when the file was written.
    if (!ppm_write(path, display_pic.pixels, display_pic.width, display_pic.height)) return 0;
    *width = display_pic.width;
    *height = display_pic.height;
    return 1;
}

int gpu_screenshot_write(const char* path, int* width, int* height) {
    // Tells a missing device (-1) apart from a picture or file that failed (0).
    if (!gpu_has_device()) return -1;
    convert_if_stale();
    int w = 0, h = 0;
    // Zero sizes ask for the natural size times the renderer's scale, without a viewport.
    uint32_t* picture = gpu_picture(0, 0, false, &w, &h);
    if (!picture) return 0;
    int ok = ppm_write(path, picture, w, h);
    free(picture);
    if (!ok) return 0;
    *width = w;
    *height = h;
    return 1;
}

void window_toggle_fullscreen() {
    if (!video_st.window) return;
    // Reads the present state from the window, so a change made elsewhere is followed.
    SDL_SetWindowFullscreen(video_st.window, !(SDL_GetWindowFlags(video_st.window) & SDL_WINDOW_FULLSCREEN));
}

void window_title_text(char* out, int size, int paused, const char* suffix) {
    bool has_suffix = suffix && suffix[0];
    // Both optional parts come in parentheses, the pause mark first; an empty or null suffix
    // leaves no empty pair. snprintf cuts the text to size.
    snprintf(out, (size_t)size, "quilmo%s%s%s%s", paused ? " (paused)" : "", has_suffix ? " (" : "",
             has_suffix ? suffix : "", has_suffix ? ")" : "");
}

void window_update_title(int paused) {
    // Pause state and suffix are each remembered, so changing one rebuilds the title with the
    // other intact.
    video_st.title_paused = paused;
    set_title();
}

void window_set_title_suffix(const char* suffix) {
    // The text is copied and cut to the field's size, so the caller's string need not outlive the
    // call.
    snprintf(video_st.title_suffix, sizeof video_st.title_suffix, "%s", suffix ? suffix : "");
    set_title();
}

void video_set_fast_forward(int presents_per_second) { video_st.present_cap = presents_per_second; }

void window_report() {
    // Must run before video_shutdown, which clears this flag.
    if (!video_st.window_open) return;
    double seconds = (double)(SDL_GetTicksNS() - video_st.start_ns) / 1e9;
    // 600 presents in 10 seconds give 60.00; a zero duration gives 0 instead of dividing by it.
    double rate = seconds > 0 ? (double)video_st.presented / seconds : 0;
    port_log("window: %ld frames presented in %.2f s (%.2f per second)", (long)video_st.presented, seconds, rate);
}

namespace {

// At the end of the run: each screenshot whose frame never came, which would else be missing
// without a word. A start refused before its first frame says nothing of its outputs.
void screenshots_report_unwritten() {
    if (!port_outputs_open) return;
    for (int i = 0; i < video_st.screenshots_used; i++) {
        const screenshot_request& r = video_st.screenshots[i];
        if (!r.written) port_log("screenshot: frame %ld never came: %s not written", (long)r.frame, r.path);
    }
    for (int i = 0; i < video_st.gpu_screenshots_used; i++) {
        const gpu_screenshot_request& r = video_st.gpu_screenshots[i];
        if (!r.written) port_log("gpu screenshot: frame %ld never came: %s not written", (long)r.frame, r.path);
    }
}

} // namespace

void video_shutdown() {
    // The report needs the request tables still filled.
    screenshots_report_unwritten();
    if (video_st.vram_checks > 0)
        port_log("gpu vram check: %ld checks, %ld with differences", (long)video_st.vram_checks,
                 (long)video_st.vram_checks_with_differences);
    // The menu was set up with the window and the device or renderer, so it shuts down before any
    // of them goes.
    game_menu().shutdown();
    texture_dump_finish();
    gpu_shutdown();
    // SDL_DestroyRenderer also frees the renderer's textures, so the texture has to go first; the
    // window comes last because the renderer draws into it.
    if (video_st.texture) SDL_DestroyTexture(video_st.texture);
    if (video_st.renderer) SDL_DestroyRenderer(video_st.renderer);
    if (video_st.window) SDL_DestroyWindow(video_st.window);
    // Cleared handles make later title, fullscreen and present calls return at their first test.
    video_st.texture = nullptr;
    video_st.renderer = nullptr;
    video_st.window = nullptr;
    video_st.window_open = 0;
    video_st.gpu = 0;
    SDL_Quit();
}
