// Rectangles and sprites: flat-shaded, never dithered; rows drawn from cached CLUT-decoded
// texel runs where that gives the same pixels as fetching each texel, else per pixel.
#include "runtime/gpu/rasterise_rect.h"

#include <algorithm>
#include <cstring>

#include "runtime/gpu/pixel_pipeline.h"
#include "runtime/gpu/rasterise_span.h"

gpu_tex_cache_entry gpu_tex_cache[GPU_TEX_CACHE_ENTRIES];

void gpu_tex_cache_void() {
    // Keys go too: after a wrap a stamp of 0 would otherwise pass for valid against the
    // cleared block stamps even when the entry was stale before the wrap.
    for (gpu_tex_cache_entry& e : gpu_tex_cache) e.key = e.stamp = 0;
}

template <int S>
static void rect_span(uint16_t* dst, int n, const uint16_t* texels, int r, int g, int b) {
    const uint16_t mask_set = gpu_core.mask_set;
    const gpu_lanes zero = {}, lr = zero + (int16_t)r, lg = zero + (int16_t)g, lb = zero + (int16_t)b;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        gpu_lanes t, d;
        std::memcpy(&t, texels + i, sizeof t);
        std::memcpy(&d, dst + i, sizeof d);
        if constexpr (S == 0) d = t == zero ? d : t | (zero + (int16_t)mask_set);
        else d = gpu_shade8<true, S - 2, false, false>(zero, lr, lg, lb, t, d, mask_set);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < n; i++) {
        const uint16_t texel = texels[i];
        if (!texel) continue;
        if constexpr (S == 0) dst[i] = texel | mask_set;
        else dst[i] = gpu_shade(true, S - 2, false, false, 0, r, g, b, texel, S >= 2 ? dst[i] : 0, mask_set);
    }
}

typedef void (*rect_span_fn)(uint16_t*, int, const uint16_t*, int, int, int);
static const rect_span_fn rect_spans[8] = {rect_span<0>, rect_span<1>, rect_span<2>, rect_span<3>,
                                           rect_span<4>, rect_span<5>, nullptr, nullptr};

void gpu_rect_span(int variant, uint16_t* dst, int count, const uint16_t* texels, int r, int g, int b) {
    rect_spans[variant & 7](dst, count, texels, r, g, b);
}

static uint32_t newest_stamp(int line, int first_x, int last_x) {
    const uint32_t* row = gpu_block_stamp + line * GPU_BLOCKS_PER_LINE;
    uint32_t newest = 0;
    for (int blk = first_x >> 6; blk <= last_x >> 6; blk++) newest = std::max(newest, row[blk]);
    return newest;
}

// The 64 decoded texels of run `run` of texture line `line`; callers have checked that the
// run's words and the CLUT lie within x < 1024.
static const uint16_t* cached_run(const gpu_raster_ctx& c, int line, int run) {
    const bool four_bit = c.tex_depth == 1;
    const int words = four_bit ? 16 : 32;
    const int clut_size = four_bit ? 16 : 256;
    const int first = c.tpage_x + run * words;
    const uint64_t key = 1u | (uint64_t)c.tex_depth << 1 | (uint64_t)(c.clut_x >> 4) << 3 | (uint64_t)c.clut_y << 9 |
                         (uint64_t)line << 18 | (uint64_t)(c.tpage_x >> 6) << 28 | (uint64_t)run << 32;
    // Lines keep their order (a sprite's rows walk the cache in strides), moved by a hash of the
    // CLUT: the same line through another CLUT lands elsewhere.
    const int moved = (line + c.clut_y * 613 + (c.clut_x >> 4) * 389 + c.tex_depth * 512) & 1023;
    gpu_tex_cache_entry& e = gpu_tex_cache[((moved * 16) + (c.tpage_x >> 6)) * 4 + run];
    if (e.key == key && e.stamp >= newest_stamp(line, first, first + words - 1) &&
        e.stamp >= newest_stamp(c.clut_y, c.clut_x, c.clut_x + clut_size - 1))
        return e.texels;
    const uint32_t stamp = gpu_next_stamp();
    const uint16_t* src = gpu_vram + line * GPU_VRAM_WIDTH + first;
    const uint16_t* clut = gpu_vram + c.clut_y * GPU_VRAM_WIDTH + c.clut_x;
    for (int i = 0; i < GPU_TEX_CACHE_RUN; i++) {
        const int index = four_bit ? (src[i >> 2] >> ((i & 3) * 4)) & 0xF : (src[i >> 1] >> ((i & 1) * 8)) & 0xFF;
        e.texels[i] = clut[index];
    }
    e.key = key;
    e.stamp = stamp;
    return e.texels;
}

// One textured row from decoded or direct texels; false when the row needs the per-pixel
// loop (texture or CLUT on the line drawn, a window on u, u wrapping, or runs past x 1023).
static bool textured_row_fast(const gpu_raster_ctx& c, int variant, int y, int x, int n, int u, int v, int r,
                              int g, int b) {
    if (c.win_and_u != 0xFF || c.win_or_u != 0) return false;
    u &= 0xFF;
    if (u + n > 256) return false;
    const int line = (((v & c.win_and_v) | c.win_or_v) + c.tpage_y) & 1023;
    if (line == y) return false;
    uint16_t* dst = gpu_vram + y * GPU_VRAM_WIDTH + x;
    if (c.tex_depth == 3) {
        if (c.tpage_x + u + n > GPU_VRAM_WIDTH) return false;
        gpu_rect_span(variant, dst, n, gpu_vram + line * GPU_VRAM_WIDTH + c.tpage_x + u, r, g, b);
        return true;
    }
    const int words = c.tex_depth == 1 ? 16 : 32;
    const int clut_size = c.tex_depth == 1 ? 16 : 256;
    if (c.clut_y == y || c.clut_x + clut_size > GPU_VRAM_WIDTH) return false;
    if (c.tpage_x + (((u + n - 1) >> 6) + 1) * words > GPU_VRAM_WIDTH) return false;
    while (n > 0) {
        const int take = std::min(n, GPU_TEX_CACHE_RUN - (u & 63));
        gpu_rect_span(variant, dst, take, cached_run(c, line, u >> 6) + (u & 63), r, g, b);
        dst += take;
        u += take;
        n -= take;
    }
    return true;
}

static void draw_rect_pixels(const gpu_raster_ctx& c, const gpu_vertex& v, int w, int h) {
    const gpu_state& g = gpu_core;
    const int x0 = std::max<int>(v.x, (int)g.area_left), x1 = std::min<int>(v.x + w, (int)g.area_right + 1);
    const int y0 = std::max<int>(v.y, (int)g.area_top), y1 = std::min<int>(v.y + h, (int)g.area_bottom + 1);
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    const gpu_span_fn span = gpu_choose_span(c, v.r, v.g, v.b);
    if (!c.tex_depth && !c.semi_transparent && span != gpu_general_span) {
        // One colour: the work is per row, the stores eight pixels at a time.
        const uint16_t colour = gpu_flat_colour(v.r, v.g, v.b) | gpu_core.mask_set;
        for (int y = y0; y < y1; y++) {
            gpu_fill_row(gpu_vram + y * GPU_VRAM_WIDTH + x0, n, colour);
            gpu_stamp_span(y, x0, x1 - 1);
        }
        return;
    }
    const bool fast_texels = c.tex_depth && span != gpu_general_span;
    const int variant = gpu_blend_variant(c, v.r, v.g, v.b);
    gpu_span_attrs s;
    std::memset(&s, 0, sizeof s);
    s.d = 1;
    s.a[GPU_ATTR_R].value = v.r;
    s.a[GPU_ATTR_G].value = v.g;
    s.a[GPU_ATTR_B].value = v.b;
    s.a[GPU_ATTR_U].step = 1;
    for (int y = y0; y < y1; y++) {
        const int u = v.u + (x0 - v.x), tv = v.v + (y - v.y);
        if (!fast_texels || !textured_row_fast(c, variant, y, x0, n, u, tv, v.r, v.g, v.b)) {
            s.a[GPU_ATTR_U].value = u;
            s.a[GPU_ATTR_V].value = tv;
            span(c, y, x0, n, s);
        }
        gpu_stamp_span(y, x0, x1 - 1);
    }
}

void gpu_draw_rect() {
    const gpu_state& g = gpu_core;
    const uint32_t w0 = g.words[0];
    const bool textured = (w0 >> 26) & 1;
    const bool raw = textured && ((w0 >> 24) & 1);
    gpu_vertex v;
    std::memset(&v, 0, sizeof v);
    v.sub_x = v.sub_y = -1;
    v.x = gpu_sign_extend_11((g.words[1] & 0x7FF) + (uint32_t)g.offset_x);
    v.y = gpu_sign_extend_11(((g.words[1] >> 16) & 0x7FF) + (uint32_t)g.offset_y);
    v.r = raw ? 128 : (int32_t)(w0 & 0xFF);
    v.g = raw ? 128 : (int32_t)((w0 >> 8) & 0xFF);
    v.b = raw ? 128 : (int32_t)((w0 >> 16) & 0xFF);

    gpu_raster_ctx c;
    std::memset(&c, 0, sizeof c);
    int next = 2;
    if (textured) {
        const uint32_t tw = g.words[next++];
        v.u = (int32_t)(tw & 0xFF);
        v.v = (int32_t)((tw >> 8) & 0xFF);
        c.clut_x = (int32_t)((tw >> 16) & 0x3F) * 16;
        c.clut_y = (int32_t)((tw >> 22) & (gpu_height - 1));
        c.tex_depth = 1;
        c.raw_texture = raw;
    }
    int w, h;
    switch ((w0 >> 27) & 3) {
    case 1: w = h = 1; break;
    case 2: w = h = 8; break;
    case 3: w = h = 16; break;
    default:
        w = (int)(g.words[next] & 0x3FF);
        h = (int)((g.words[next] >> 16) & 0x1FF);
        break;
    }
    c.semi_transparent = (w0 >> 25) & 1;
    gpu_decode_texpage(&c);

    gpu_prim_event e;
    gpu_prim_event_init(&e, GPU_PRIM_RECT, &c);
    e.vertex[0] = v;
    e.rect_x = (uint32_t)v.x;
    e.rect_y = (uint32_t)v.y;
    e.rect_w = (uint32_t)w;
    e.rect_h = (uint32_t)h;
    gpu_emit(&e);

    draw_rect_pixels(c, v, w, h);
}
