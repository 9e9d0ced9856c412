// The per-pixel rules all rasterisers share: texel fetch, modulation, blending, dithering and
// the written mask bit. Not for coverage or stepping, which each primitive does itself.
#pragma once
#include <cstdint>

#include "runtime/gpu/gpu_state.h"

#define GPU_INLINE inline __attribute__((always_inline))

// Added at 8-bit precision before truncating to 5 bits; row y AND 3, column x AND 3.
inline constexpr int8_t gpu_dither_matrix[4][4] = {
    {-4, 0, -3, 1},
    {2, -2, 3, -1},
    {-3, 1, -4, 0},
    {3, -1, 2, -2},
};

GPU_INLINE int gpu_clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The texel at texture coordinates (u, v) after the window; depth 1 4-bit, 2 8-bit, 3 15-bit.
GPU_INLINE uint16_t gpu_texel(int depth, const gpu_raster_ctx& c, int u, int v) {
    const int uu = (u & c.win_and_u) | c.win_or_u;
    const int vv = (v & c.win_and_v) | c.win_or_v;
    const uint16_t* row = gpu_vram + ((vv + c.tpage_y) & 1023) * GPU_VRAM_WIDTH;
    const uint16_t* clut = gpu_vram + c.clut_y * GPU_VRAM_WIDTH;
    if (depth == 1) {
        const int index = (row[((uu >> 2) + c.tpage_x) & 1023] >> ((uu & 3) * 4)) & 0xF;
        return clut[(c.clut_x + index) & 1023];
    }
    if (depth == 2) {
        const int index = (row[((uu >> 1) + c.tpage_x) & 1023] >> ((uu & 1) * 8)) & 0xFF;
        return clut[(c.clut_x + index) & 1023];
    }
    return row[(uu + c.tpage_x) & 1023];
}

// gpu_texel for the specialised loops, what does not change along a span worked out once. A
// page's lines never wrap (v + page y <= 255 + 768); neither do a 4-bit page's columns
// ((u >> 2) + page x <= 63 + 960) nor its 16-entry CLUT (CLUT x <= 1008).
template <int Depth>
struct gpu_texel_fetch {
    const uint16_t* page; // the page's first line
    const uint16_t* clut; // the CLUT's line
    int page_x, clut_x, and_u, or_u, and_v, or_v;

    explicit gpu_texel_fetch(const gpu_raster_ctx& c)
        : page(gpu_vram + c.tpage_y * GPU_VRAM_WIDTH), clut(gpu_vram + c.clut_y * GPU_VRAM_WIDTH), page_x(c.tpage_x),
          clut_x(c.clut_x), and_u(c.win_and_u), or_u(c.win_or_u), and_v(c.win_and_v), or_v(c.win_or_v) {}

    GPU_INLINE uint16_t operator()(int u, int v) const {
        const int uu = (u & and_u) | or_u;
        const uint16_t* row = page + ((v & and_v) | or_v) * GPU_VRAM_WIDTH;
        if constexpr (Depth == 1) return clut[clut_x + ((row[(uu >> 2) + page_x] >> ((uu & 3) * 4)) & 0xF)];
        if constexpr (Depth == 2) return clut[(clut_x + ((row[((uu >> 1) + page_x) & 1023] >> ((uu & 1) * 8)) & 0xFF)) & 1023];
        return row[(uu + page_x) & 1023];
    }
};

// One 5-bit output channel from colour byte c, texel channel t and destination channel dst.
// blend is the semi mode when this pixel blends, else -1. Modulated sources are not clamped
// before blending (a texel of 31 at colour 255 gives 61), and mode 3 quarters a flat
// modulated texel before modulating but a gouraud one after.
GPU_INLINE int gpu_shade_channel(bool textured, int blend, bool gouraud, bool dither, int d, int c,
                                 int t, int dst) {
    if (dither) {
        int v = textured ? (t * c) >> 4 : c;
        if (blend >= 0) {
            const int b8 = dst << 3;
            v = blend == 0 ? (b8 + v) >> 1 : blend == 1 ? b8 + v : blend == 2 ? b8 - v : b8 + (v >> 2);
            v = gpu_clamp(v, 0, 255);
        }
        return gpu_clamp(v + d, 0, 255) >> 3;
    }
    const int f = textured ? (t * c) >> 7 : c >> 3;
    if (blend < 0) return f < 31 ? f : 31;
    int v;
    if (blend == 0) v = (dst + f) >> 1;
    else if (blend == 1) v = dst + f;
    else if (blend == 2) v = dst - f;
    else v = dst + (!textured ? f >> 2 : gouraud ? (t * c) >> 9 : ((t >> 2) * c) >> 7);
    return gpu_clamp(v, 0, 31);
}

// The written pixel for colour (r, g, b), texel (textured only, non-zero) over destination
// dst; semi is the semi mode of a semi-transparent primitive, else -1. A textured pixel
// blends only when its texel has bit 15 set, and keeps that bit.
GPU_INLINE uint16_t gpu_shade(bool textured, int semi, bool gouraud, bool dither, int d, int r, int g,
                              int b, uint16_t texel, uint16_t dst, uint16_t mask_set) {
    const int blend = textured && !(texel & 0x8000) ? -1 : semi;
    const int ro = gpu_shade_channel(textured, blend, gouraud, dither, d, r, texel & 31, dst & 31);
    const int go = gpu_shade_channel(textured, blend, gouraud, dither, d, g, (texel >> 5) & 31, (dst >> 5) & 31);
    const int bo = gpu_shade_channel(textured, blend, gouraud, dither, d, b, (texel >> 10) & 31, (dst >> 10) & 31);
    return (uint16_t)(ro | go << 5 | bo << 10 | (textured ? texel & 0x8000 : 0) | mask_set);
}

// The 15-bit colour of an untextured opaque flat primitive.
GPU_INLINE uint16_t gpu_flat_colour(int r, int g, int b) {
    return (uint16_t)((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
}

// n pixels of one colour from p on: eight a store, then the rest one by one. The loop the
// compiler would write for this stores one pixel at a time.
GPU_INLINE void gpu_fill_row(uint16_t* p, int n, uint16_t colour) {
    typedef uint16_t eight __attribute__((vector_size(16)));
    const eight v = eight{} + colour;
    int i = 0;
    for (; i + 8 <= n; i += 8) __builtin_memcpy(p + i, &v, sizeof v);
    for (; i < n; i++) p[i] = colour;
}

// Eight pixels at once on 16-bit lanes: every intermediate of the rules above stays below
// 2^15 (at most 31 x 255 = 7905), so the lanes compute exactly what gpu_shade does.
typedef int16_t gpu_lanes __attribute__((vector_size(16)));

GPU_INLINE gpu_lanes gpu_lanes_clamp(gpu_lanes v, int lo, int hi) {
    const gpu_lanes l = gpu_lanes{} + (int16_t)lo, h = gpu_lanes{} + (int16_t)hi;
    v = v < l ? l : v;
    return v > h ? h : v;
}

// One channel of gpu_shade_channel; blend_lanes is all ones in lanes that blend.
template <bool Textured, int Semi, bool Gouraud, bool Dither>
GPU_INLINE gpu_lanes gpu_shade_channel8(gpu_lanes d, gpu_lanes c, gpu_lanes t, gpu_lanes dst, gpu_lanes blend_lanes) {
    if constexpr (Dither) {
        gpu_lanes v = Textured ? (t * c) >> 4 : c;
        if constexpr (Semi >= 0) {
            const gpu_lanes b8 = dst << 3;
            gpu_lanes bl;
            if constexpr (Semi == 0) bl = (b8 + v) >> 1;
            else if constexpr (Semi == 1) bl = b8 + v;
            else if constexpr (Semi == 2) bl = b8 - v;
            else bl = b8 + (v >> 2);
            v = blend_lanes ? gpu_lanes_clamp(bl, 0, 255) : v;
        }
        return gpu_lanes_clamp(v + d, 0, 255) >> 3;
    } else {
        const gpu_lanes f = Textured ? (t * c) >> 7 : c >> 3;
        const gpu_lanes top = gpu_lanes{} + 31;
        const gpu_lanes opaque = f < top ? f : top;
        if constexpr (Semi < 0) return opaque;
        gpu_lanes bl;
        if constexpr (Semi == 0) bl = (dst + f) >> 1;
        else if constexpr (Semi == 1) bl = dst + f;
        else if constexpr (Semi == 2) bl = dst - f;
        else bl = dst + (!Textured ? f >> 2 : Gouraud ? (t * c) >> 9 : ((t >> 2) * c) >> 7);
        return blend_lanes ? gpu_lanes_clamp(bl, 0, 31) : opaque;
    }
}

// gpu_shade for eight pixels; lanes whose texel is 0 (textured) keep the destination.
template <bool Textured, int Semi, bool Gouraud, bool Dither>
GPU_INLINE gpu_lanes gpu_shade8(gpu_lanes d, gpu_lanes r, gpu_lanes g, gpu_lanes b, gpu_lanes texel, gpu_lanes dst,
                                uint16_t mask_set) {
    const gpu_lanes zero = {};
    const gpu_lanes blend_lanes = Textured ? texel < zero : zero - 1;
    const gpu_lanes c31 = zero + 31;
    const gpu_lanes ro = gpu_shade_channel8<Textured, Semi, Gouraud, Dither>(d, r, texel & c31, dst & c31, blend_lanes);
    const gpu_lanes go = gpu_shade_channel8<Textured, Semi, Gouraud, Dither>(d, g, (texel >> 5) & c31, (dst >> 5) & c31,
                                                                            blend_lanes);
    const gpu_lanes bo = gpu_shade_channel8<Textured, Semi, Gouraud, Dither>(d, b, (texel >> 10) & c31,
                                                                            (dst >> 10) & c31, blend_lanes);
    gpu_lanes out = ro | go << 5 | bo << 10 | (gpu_lanes{} + (int16_t)mask_set);
    if constexpr (Textured) out = texel == zero ? dst : out | (texel & (zero + (int16_t)0x8000));
    return out;
}
