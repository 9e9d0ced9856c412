// Rectangles and sprites (GP0 0x60-0x7F): decoding, clipping, per-row fast paths and the
// cache of CLUT-decoded texel runs. Not for triangles or lines.
#pragma once
#include <cstdint>

#include "runtime/gpu/gpu_state.h"

enum : int { GPU_TEX_CACHE_ENTRIES = 65536, GPU_TEX_CACHE_RUN = 64 };

// 64 texels of a 4-bit or 8-bit page line, already looked up through their CLUT.
struct gpu_tex_cache_entry {
    // 1 | tex_depth << 1 | (clut_x >> 4) << 3 | clut_y << 9 | line << 18 | (tpage_x >> 6) << 28 |
    // run << 32; 0 never matches
    uint64_t key;
    uint32_t stamp; // stamp counter value taken when filled
    uint16_t texels[GPU_TEX_CACHE_RUN];
};

// Entry of (texture line moved by a hash of its CLUT, page x, run): ((moved line x 16) +
// (tpage_x >> 6)) x 4 + (u >> 6), so that one texture line drawn through several CLUTs (text in
// several colours) keeps an entry for each.
extern gpu_tex_cache_entry gpu_tex_cache[GPU_TEX_CACHE_ENTRIES];

// Draws the rectangle command held in the intake's words.
void gpu_draw_rect();

// Writes count pixels from decoded texels (mask check off); variant as gpu_blend_span's,
// only its low 3 bits used.
void gpu_rect_span(int variant, uint16_t* dst, int count, const uint16_t* texels, int r, int g, int b);

// Empties the cache; the stamp counter's wrap calls it, since old stamps no longer order.
void gpu_tex_cache_void();
