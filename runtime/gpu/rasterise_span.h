// Span writers of the triangle and rectangle rasterisers: the general per-pixel loop and the
// loops specialised by shading, depth, dither and blending. Not for coverage or clipping.
#pragma once
#include <cstdint>

#include "runtime/gpu/gpu_state.h"

enum : int { GPU_ATTR_R, GPU_ATTR_G, GPU_ATTR_B, GPU_ATTR_U, GPU_ATTR_V, GPU_ATTR_COUNT };

// An attribute along a span: its value at the current pixel, plus the exact rational
// step per pixel kept as a whole part and a remainder 0 <= rem < d.
struct gpu_attr {
    int32_t value, rem, step, step_rem;
};

struct gpu_span_attrs {
    gpu_attr a[GPU_ATTR_COUNT];
    int32_t d; // common positive denominator
};

// Writes pixels x to x + n - 1 of line y, stepping the attributes once per pixel.
typedef void (*gpu_span_fn)(const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s);

// The reference: every rule per pixel, mask check included.
void gpu_general_span(const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s);

// Flat-shaded textured or semi-transparent spans (mask check off); variant = 8 x tex_depth + s,
// s = 0 textured opaque at colour 128, 1 textured opaque modulated, 2 + semi_mode blending.
void gpu_blend_span(int variant, const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s);
int gpu_blend_variant(const gpu_raster_ctx& c, int r, int g, int b);

// The span writer for a primitive with context c and colour (r, g, b) when flat: a
// specialised loop, or the general one while mask check or the reference switch is on.
gpu_span_fn gpu_choose_span(const gpu_raster_ctx& c, int r, int g, int b);

// While on, every triangle and rectangle is drawn by the general loop (for comparing paths).
void gpu_set_reference_spans(int on);
int gpu_reference_spans();
