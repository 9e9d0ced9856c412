// Widescreen for the hardware renderer: a widened copy of each shown display buffer in the
// target's extra columns (x 1024..1535), into which every primitive drawn into the display is
// drawn again with the drawing area stretched. Not the aspect setting (the widescreen mod).
#pragma once
#include <cstdint>

#include "runtime/gpu_hw/hw_shared.h"

// One widened copy. It spans x wx - cols .. wx + dw + cols - 1, y wy .. wy + dh - 1 of the
// target and keeps the display's position modulo 4 (the dither pattern stays put).
struct widescreen_buffer {
    int32_t used;
    int32_t x, y;   // the display origin it copies
    int32_t wx, wy; // where the display's own content sits in the target
    int64_t presented; // frame counter when last presented
};

struct widescreen_state {
    int32_t enabled;
    int32_t aspect_width, aspect_height; // width 0 or less: 16:9
    int32_t active;
    int64_t frame;
    int32_t dw, dh, cols; // display geometry in use
    widescreen_buffer buffers[2]; // rows 0..255 and 256..511
};

// Where the copies' units go: the device's fill, copy and redraw by default.
struct widescreen_units {
    void (*fill)(int x, int y, int width, int height, uint16_t colour);
    void (*copy)(int src_x, int src_y, int dst_x, int dst_y, int width, int height);
    void (*redraw)(const gpu_prim_event* event, int left);
};

void gpu_widescreen_enable();
void gpu_widescreen_aspect(int width, int height);
// Once per presented frame: the display geometry, and a copy for the shown display buffer.
void gpu_widescreen_frame(int on);
// Extra columns per side; 0 when inactive or the display does not qualify.
int gpu_widescreen_columns();
// For the presenter: the widened width of a display-sized picture with a copy, else 0.
int gpu_widescreen_width(uint64_t origin, int width, int height);

// The steps of gpu_widescreen_frame with the renderer's state given (tests run without one).
void widescreen_frame_step(int on, int renderer_active);
// The copy for display origin (x, y): its index, or -1 when it cannot be placed.
int gpu_widescreen_buffer(int x, int y);
// Copies the part of a rectangle inside each copy's display into that copy.
void gpu_widescreen_mirror(int x, int y, int width, int height);

// Pure decisions.
// Extra columns per side of a display dw wide at aspect a:b (16:9 when a <= 0); 0 or less
// for an aspect not wider than 4:3.
int widescreen_cols(int dw, int aspect_width, int aspect_height);
int widescreen_qualifies(int dw, int dh, int cols);
// Which buffer a new display origin at line y takes (state as it is).
int widescreen_choose(const widescreen_state* s, int y);
// Index of the used buffer whose display holds the rectangle, else -1 (buffer 0 first).
int widescreen_holding(const widescreen_state* s, int left, int top, int right, int bottom);
// The copy of a triangle or rectangle drawn into buffer k, and its span-start left.
int widescreen_widen(const widescreen_state* s, int k, const gpu_prim_event* event, gpu_prim_event* out);

const widescreen_state* widescreen_get();
// Off, 16:9, no buffers (tests).
void widescreen_reset();
// Null restores the device's units.
void widescreen_set_units(const widescreen_units* units);
