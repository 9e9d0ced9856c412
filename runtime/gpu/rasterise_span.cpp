// Span loops: one general loop that applies every pixel rule, and loops specialised at
// compile time that give exactly its pixels with mask check off.
#include "runtime/gpu/rasterise_span.h"

#include <emmintrin.h>

#include <cstring>

#include "runtime/gpu/pixel_pipeline.h"

static int reference_spans;

void gpu_set_reference_spans(int on) { reference_spans = on; }
int gpu_reference_spans() { return reference_spans; }

// Branch-free: the carry of a gouraud step is as good as random to a branch predictor.
GPU_INLINE void attr_step(gpu_attr& a, int32_t d) {
    a.rem += a.step_rem;
    const int32_t carry = a.rem >= d;
    a.value += a.step + carry;
    a.rem -= d & -carry;
}

void gpu_general_span(const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s) {
    uint16_t* row = gpu_vram + y * GPU_VRAM_WIDTH;
    const bool textured = c.tex_depth != 0;
    const int semi = c.semi_transparent ? c.semi_mode : -1;
    const uint16_t mask_set = gpu_core.mask_set;
    const bool mask_check = gpu_core.mask_check != 0;
    for (const int end = x + n; x < end; x++) {
        uint16_t& dst = row[x];
        if (!(mask_check && (dst & 0x8000))) {
            const uint16_t texel =
                textured ? gpu_texel(c.tex_depth, c, s.a[GPU_ATTR_U].value, s.a[GPU_ATTR_V].value) : 0;
            if (!textured || texel)
                dst = gpu_shade(textured, semi, c.gouraud, c.dither, gpu_dither_matrix[y & 3][x & 3],
                                s.a[GPU_ATTR_R].value, s.a[GPU_ATTR_G].value, s.a[GPU_ATTR_B].value, texel,
                                dst, mask_set);
        }
        for (gpu_attr& a : s.a) attr_step(a, s.d);
    }
}

// Flat opaque untextured: one colour.
static void fill_span(const gpu_raster_ctx&, int y, int x, int n, gpu_span_attrs& s) {
    const uint16_t colour = gpu_flat_colour(s.a[GPU_ATTR_R].value, s.a[GPU_ATTR_G].value,
                                            s.a[GPU_ATTR_B].value) |
                            gpu_core.mask_set;
    gpu_fill_row(gpu_vram + y * GPU_VRAM_WIDTH + x, n, colour);
}

// The specialised loops step attributes in 64-bit fixed point with 36 fraction bits instead of
// whole part and remainder. Started at most 1025 units above the exact value (and above it by
// at least one unit for the at most 1024 steps of a span, each step rounded down by under one
// unit), the fixed value stays within 1025 x 2^-36 < 2^-22 above the exact rational value,
// while the exact value, a multiple of 1/d with d < 2^21, is at least 1/d below the next
// integer: the floor is exactly the same.
enum : int { FIX_BITS = 36 };

struct fixed_attr {
    int64_t x, step;
};

// 0 <= rem, step_rem < d < 2^21: the numerators stay below 2^57.
GPU_INLINE fixed_attr to_fixed(const gpu_attr& a, const gpu_divider& d) {
    const int64_t one = (int64_t)1 << FIX_BITS;
    return {(int64_t)a.value * one + (int64_t)gpu_divide(d, (uint64_t)a.rem << FIX_BITS) + 1025,
            (int64_t)a.step * one + (int64_t)gpu_divide(d, (uint64_t)a.step_rem << FIX_BITS)};
}

GPU_INLINE int fixed_value(const fixed_attr& f) { return (int)(f.x >> FIX_BITS); }

// The divider of a span's denominator: a triangle's spans share one, and its 64-bit division
// costs as much as a short span's pixels.
static const gpu_divider& divider_of(int32_t d) {
    static gpu_divider last = gpu_divider_of(1);
    if (last.d != (uint64_t)d) last = gpu_divider_of(d);
    return last;
}

// True when [x, x + n) of line y holds texels or CLUT entries the span may read: then each
// texel must be read just before its pixel is written, never eight ahead.
static bool span_reads_own_pixels(const gpu_raster_ctx& c, int y, int x, int n) {
    if (!c.tex_depth) return false;
    const auto overlaps = [x, n](int first, int count) { // [first, first + count) wraps at 1024
        const int end = first + count;
        if (end <= GPU_VRAM_WIDTH) return x < end && first < x + n;
        return x < end - GPU_VRAM_WIDTH || first < x + n;
    };
    const int page_words = c.tex_depth == 1 ? 64 : c.tex_depth == 2 ? 128 : 256;
    if (((y - c.tpage_y) & 1023) < 256 && overlaps(c.tpage_x, page_words)) return true;
    return c.tex_depth != 3 && y == c.clut_y && overlaps(c.clut_x, c.tex_depth == 1 ? 16 : 256);
}

// A gouraud colour's next eight values on 16-bit lanes, its fixed-point sums kept on 64-bit
// lanes: pixels 0 and 1 in low, 2 and 3 in high, 4 to 7 four steps on. Colours lie in 0..255
// (between their vertices' bytes), so a logical shift and a signed pack give them exactly.
struct fixed_eight {
    __m128i low, high, step4;
};

GPU_INLINE fixed_eight to_eight(const fixed_attr& f) {
    const __m128i low = _mm_set_epi64x(f.x + f.step, f.x);
    return {low, _mm_add_epi64(low, _mm_set1_epi64x(2 * f.step)), _mm_set1_epi64x(4 * f.step)};
}

GPU_INLINE __m128i low_words(__m128i pair_a, __m128i pair_b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(pair_a, FIX_BITS)),
                                           _mm_castsi128_ps(_mm_srli_epi64(pair_b, FIX_BITS)), _MM_SHUFFLE(2, 0, 2, 0)));
}

GPU_INLINE gpu_lanes next_eight(fixed_eight& e) {
    const __m128i low4 = _mm_add_epi64(e.low, e.step4), high4 = _mm_add_epi64(e.high, e.step4);
    const __m128i first = low_words(e.low, e.high), second = low_words(low4, high4);
    e.low = _mm_add_epi64(low4, e.step4);
    e.high = _mm_add_epi64(high4, e.step4);
    return (gpu_lanes)_mm_packs_epi32(first, second);
}

// A texture coordinate's next eight values on 16-bit lanes, from its fixed-point sums on
// 64-bit lanes as for the colours. Only the low bits count (the window keeps 8), so they are
// taken as they are: negative or large values lose nothing to the signed pack.
GPU_INLINE gpu_lanes next_eight_low_bits(fixed_eight& e) {
    const __m128i low15 = _mm_set1_epi32(0x7FFF);
    const __m128i low4 = _mm_add_epi64(e.low, e.step4), high4 = _mm_add_epi64(e.high, e.step4);
    const __m128i first = _mm_and_si128(low_words(e.low, e.high), low15);
    const __m128i second = _mm_and_si128(low_words(low4, high4), low15);
    e.low = _mm_add_epi64(low4, e.step4);
    e.high = _mm_add_epi64(high4, e.step4);
    return (gpu_lanes)_mm_packs_epi32(first, second);
}

// Eight texels at those offsets, in two halves that load side by side.
template <typename Offsets>
GPU_INLINE gpu_lanes gather(const uint16_t* at, const Offsets& offset) {
    __m128i low = _mm_cvtsi32_si128(at[offset[0]]);
    __m128i high = _mm_cvtsi32_si128(at[offset[4]]);
    low = _mm_insert_epi16(low, at[offset[1]], 1);
    high = _mm_insert_epi16(high, at[offset[5]], 1);
    low = _mm_insert_epi16(low, at[offset[2]], 2);
    high = _mm_insert_epi16(high, at[offset[6]], 2);
    low = _mm_insert_epi16(low, at[offset[3]], 3);
    high = _mm_insert_epi16(high, at[offset[7]], 3);
    return (gpu_lanes)_mm_unpacklo_epi64(low, high);
}

// The next eight texels of a 15-bit page: their offsets from the page's first line worked out
// on lanes (line x 1024 + column), then read one by one.
struct direct_texels {
    fixed_eight u, v;
    gpu_lanes and_u, or_u, and_v, or_v, page_x;
    bool level;      // v does not change along the span: all texels lie on one line
    int line_offset; // that line's, from the page's first

    direct_texels(const gpu_raster_ctx& c, const fixed_attr& fu, const fixed_attr& fv)
        : u(to_eight(fu)), v(to_eight(fv)), and_u(gpu_lanes{} + (int16_t)c.win_and_u),
          or_u(gpu_lanes{} + (int16_t)c.win_or_u), and_v(gpu_lanes{} + (int16_t)c.win_and_v),
          or_v(gpu_lanes{} + (int16_t)c.win_or_v), page_x(gpu_lanes{} + (int16_t)c.tpage_x), level(fv.step == 0),
          line_offset(((fixed_value(fv) & c.win_and_v) | c.win_or_v) * GPU_VRAM_WIDTH) {}

    GPU_INLINE gpu_lanes next(const uint16_t* page) {
        const gpu_lanes columns = (((next_eight_low_bits(u) & and_u) | or_u) + page_x) & (gpu_lanes{} + 1023);
        if (level) {
            return gather(page + line_offset, columns);
        }
        const gpu_lanes lines = (next_eight_low_bits(v) & and_v) | or_v;
        const __m128i line_step = _mm_set1_epi32(1024 << 16 | 1);
        alignas(16) int32_t offset[8];
        _mm_store_si128((__m128i*)offset,
                        _mm_madd_epi16(_mm_unpacklo_epi16((__m128i)columns, (__m128i)lines), line_step));
        _mm_store_si128((__m128i*)(offset + 4),
                        _mm_madd_epi16(_mm_unpackhi_epi16((__m128i)columns, (__m128i)lines), line_step));
        return gather(page, offset);
    }
};

// Gouraud spans, and flat textured spans that modulate or blend. Gouraud is a template
// parameter for mode 3, which quarters a flat texel before modulating it; Steps is false for
// a gouraud primitive whose vertices share one colour, which keeps its colour along the span.
template <int Depth, bool Gouraud, bool Dither, int Semi, bool Steps = Gouraud>
static void shaded_span(const gpu_raster_ctx& context, int y, int x, int n, gpu_span_attrs& s) {
    // A copy the compiler keeps in registers: stores to video memory cannot reach it.
    const gpu_raster_ctx c = context;
    const gpu_texel_fetch<Depth> texel_at(c);
    uint16_t* row = gpu_vram + y * GPU_VRAM_WIDTH;
    const uint16_t mask_set = gpu_core.mask_set;
    const int8_t* dm = gpu_dither_matrix[y & 3];
    const gpu_divider by = divider_of(s.d);
    fixed_attr r = to_fixed(s.a[GPU_ATTR_R], by), g = to_fixed(s.a[GPU_ATTR_G], by);
    fixed_attr b = to_fixed(s.a[GPU_ATTR_B], by);
    fixed_attr u = to_fixed(s.a[GPU_ATTR_U], by), v = to_fixed(s.a[GPU_ATTR_V], by);
    gpu_lanes d = {};
    for (int k = 0; k < 8; k++) d[k] = dm[(x + k) & 3];
    gpu_lanes lr = gpu_lanes{} + (int16_t)fixed_value(r), lg = gpu_lanes{} + (int16_t)fixed_value(g);
    gpu_lanes lb = gpu_lanes{} + (int16_t)fixed_value(b);
    const int end = x + n;
    // Eight pixels at a time: texels one by one (a 15-bit page's addresses in lanes), colours and
    // their arithmetic in lanes.
    const int lanes_end = span_reads_own_pixels(c, y, x, n) ? x : end - 7;
    if (x < lanes_end) {
        [[maybe_unused]] fixed_eight er = to_eight(r), eg = to_eight(g), eb = to_eight(b);
        [[maybe_unused]] direct_texels direct(c, u, v);
        for (; x < lanes_end; x += 8) {
            if constexpr (Steps) {
                lr = next_eight(er);
                lg = next_eight(eg);
                lb = next_eight(eb);
                r.x += 8 * r.step;
                g.x += 8 * g.step;
                b.x += 8 * b.step;
            }
            gpu_lanes lt = {};
            if constexpr (Depth == 3) {
                lt = direct.next(texel_at.page);
                u.x += 8 * u.step;
                v.x += 8 * v.step;
            } else if constexpr (Depth != 0) {
                uint16_t texels[8];
                for (int k = 0; k < 8; k++) {
                    texels[k] = texel_at(fixed_value(u), fixed_value(v));
                    u.x += u.step;
                    v.x += v.step;
                }
                std::memcpy(&lt, texels, sizeof lt);
            }
            gpu_lanes dst;
            std::memcpy(&dst, row + x, sizeof dst);
            dst = gpu_shade8<Depth != 0, Semi, Gouraud, Dither>(d, lr, lg, lb, lt, dst, mask_set);
            std::memcpy(row + x, &dst, sizeof dst);
        }
    }
    for (; x < end; x++) {
        uint16_t texel = 0;
        if constexpr (Depth != 0) texel = texel_at(fixed_value(u), fixed_value(v));
        if (Depth == 0 || texel)
            row[x] = gpu_shade(Depth != 0, Semi, Gouraud, Dither, Dither ? dm[x & 3] : 0, fixed_value(r),
                               fixed_value(g), fixed_value(b), texel, Semi >= 0 ? row[x] : 0, mask_set);
        if constexpr (Steps) {
            r.x += r.step;
            g.x += g.step;
            b.x += b.step;
        }
        if constexpr (Depth != 0) {
            u.x += u.step;
            v.x += v.step;
        }
    }
}

// Flat untextured blending, eight pixels at a time.
template <int Mode>
static void flat_blend_untextured(const gpu_raster_ctx&, int y, int x, int n, gpu_span_attrs& s) {
    uint16_t* p = gpu_vram + y * GPU_VRAM_WIDTH + x;
    const int r = s.a[GPU_ATTR_R].value, g = s.a[GPU_ATTR_G].value, b = s.a[GPU_ATTR_B].value;
    const uint16_t mask_set = gpu_core.mask_set;
    const gpu_lanes zero = {}, lr = zero + (int16_t)r, lg = zero + (int16_t)g, lb = zero + (int16_t)b;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        gpu_lanes dst;
        std::memcpy(&dst, p + i, sizeof dst);
        dst = gpu_shade8<false, Mode, false, false>(zero, lr, lg, lb, zero, dst, mask_set);
        std::memcpy(p + i, &dst, sizeof dst);
    }
    for (; i < n; i++) p[i] = gpu_shade(false, Mode, false, false, 0, r, g, b, 0, p[i], mask_set);
}

// Flat textured: texels as they are at colour 128, else the shaded span.
template <int Depth, int S>
static void flat_blend_textured(const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s) {
    if constexpr (S != 0) {
        shaded_span<Depth, false, false, S - 2>(c, y, x, n, s);
    } else {
        uint16_t* row = gpu_vram + y * GPU_VRAM_WIDTH;
        const uint16_t mask_set = gpu_core.mask_set;
        const gpu_divider by = divider_of(s.d);
        const gpu_texel_fetch<Depth> texel_at(c);
        fixed_attr u = to_fixed(s.a[GPU_ATTR_U], by), v = to_fixed(s.a[GPU_ATTR_V], by);
        for (const int end = x + n; x < end; x++) {
            const uint16_t texel = texel_at(fixed_value(u), fixed_value(v));
            if (texel) row[x] = texel | mask_set;
            u.x += u.step;
            v.x += v.step;
        }
    }
}

static const gpu_span_fn blend_spans[32] = {
    nullptr, nullptr,
    flat_blend_untextured<0>, flat_blend_untextured<1>, flat_blend_untextured<2>, flat_blend_untextured<3>,
    nullptr, nullptr,
    flat_blend_textured<1, 0>, flat_blend_textured<1, 1>, flat_blend_textured<1, 2>,
    flat_blend_textured<1, 3>, flat_blend_textured<1, 4>, flat_blend_textured<1, 5>, nullptr, nullptr,
    flat_blend_textured<2, 0>, flat_blend_textured<2, 1>, flat_blend_textured<2, 2>,
    flat_blend_textured<2, 3>, flat_blend_textured<2, 4>, flat_blend_textured<2, 5>, nullptr, nullptr,
    flat_blend_textured<3, 0>, flat_blend_textured<3, 1>, flat_blend_textured<3, 2>,
    flat_blend_textured<3, 3>, flat_blend_textured<3, 4>, flat_blend_textured<3, 5>, nullptr, nullptr,
};

#define GOURAUD_SEMIS(depth, dither, steps)                                                    \
    {shaded_span<depth, true, dither, -1, steps>, shaded_span<depth, true, dither, 0, steps>,     \
     shaded_span<depth, true, dither, 1, steps>, shaded_span<depth, true, dither, 2, steps>,      \
     shaded_span<depth, true, dither, 3, steps>}
#define GOURAUD_DITHERS(depth, steps) {GOURAUD_SEMIS(depth, false, steps), GOURAUD_SEMIS(depth, true, steps)}
#define GOURAUD_DEPTHS(steps)                                                                    \
    {GOURAUD_DITHERS(0, steps), GOURAUD_DITHERS(1, steps), GOURAUD_DITHERS(2, steps), GOURAUD_DITHERS(3, steps)}

// [colours step][tex_depth][dither][opaque, then semi modes 0-3]
static const gpu_span_fn gouraud_spans[2][4][2][5] = {GOURAUD_DEPTHS(false), GOURAUD_DEPTHS(true)};

int gpu_blend_variant(const gpu_raster_ctx& c, int r, int g, int b) {
    int s = 1;
    if (c.semi_transparent) s = 2 + c.semi_mode;
    else if (r == 128 && g == 128 && b == 128) s = 0;
    return 8 * c.tex_depth + s;
}

void gpu_blend_span(int variant, const gpu_raster_ctx& c, int y, int x, int n, gpu_span_attrs& s) {
    blend_spans[variant & 31](c, y, x, n, s);
}

gpu_span_fn gpu_choose_span(const gpu_raster_ctx& c, int r, int g, int b, bool colours_step) {
    if (reference_spans || gpu_core.mask_check) return gpu_general_span;
    if (c.gouraud)
        return gouraud_spans[colours_step][c.tex_depth][c.dither][c.semi_transparent ? c.semi_mode + 1 : 0];
    if (!c.tex_depth && !c.semi_transparent) return fill_span;
    return blend_spans[gpu_blend_variant(c, r, g, b)];
}
