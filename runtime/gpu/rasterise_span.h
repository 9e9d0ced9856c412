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

// Exact floors of quotients by one divisor through its reciprocal: a 64-bit division costs
// as much as the rest of a short row, and every row needs several with the same divisor.
struct gpu_divider {
    uint64_t d, inverse; // inverse = floor((2^64 - 1) / d)
};

inline gpu_divider gpu_divider_of(int64_t d) { return {(uint64_t)d, ~(uint64_t)0 / (uint64_t)d}; } // d > 0

// floor(n / d) for 0 <= n < 2^63: the reciprocal's product falls short of the quotient by
// less than n / 2^64 < 1, so one correction gives it exactly.
inline uint64_t gpu_divide(const gpu_divider& v, uint64_t n) {
    uint64_t q = (uint64_t)(((unsigned __int128)n * v.inverse) >> 64);
    if ((q + 1) * v.d <= n) q++;
    return q;
}

// floor(n / d) for |n| < 2^62, rounding towards minus infinity.
inline int64_t gpu_floor_div(const gpu_divider& v, int64_t n) {
    if (n >= 0) return (int64_t)gpu_divide(v, (uint64_t)n);
    return -(int64_t)gpu_divide(v, (uint64_t)(-n) + v.d - 1);
}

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
// colours_step: a gouraud primitive's colour changes across it.
gpu_span_fn gpu_choose_span(const gpu_raster_ctx& c, int r, int g, int b, bool colours_step = false);

// While on, every triangle, rectangle and line is drawn by the general loop (for comparing paths).
void gpu_set_reference_spans(int on);
int gpu_reference_spans();
