// Line stepping and drawing: both end points included, drawn from the end with the smaller
// major coordinate, flat or gouraud, never dithered or textured. The general loop clips and
// shades pixel by pixel; the specialised loops clip the segment once and walk video memory.
#include "runtime/gpu/rasterise_line.h"

#include "runtime/gpu/pixel_pipeline.h"
#include "runtime/gpu/rasterise_span.h"

// How a segment is stepped: from S to E over n + 1 pixels along the major axis, the minor
// offset at step i being floor((h + i x m) / n), inside an inclusive clip.
struct line_geometry {
    const gpu_vertex *s, *e;
    int32_t n, m, h, minor_dir;
    bool x_major;
    int32_t left, right, top, bottom;
};

// False for a segment too long to draw.
static bool line_geometry_of(const gpu_vertex* a, const gpu_vertex* b, line_geometry& l) {
    const int32_t dx = b->x - a->x, dy = b->y - a->y;
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx > 1023 || ady > 511) return false;
    l.x_major = adx >= ady;
    const bool from_b = l.x_major ? b->x < a->x : b->y < a->y;
    l.s = from_b ? b : a;
    l.e = from_b ? a : b;
    l.n = l.x_major ? adx : ady;
    l.m = l.x_major ? ady : adx;
    l.minor_dir = l.x_major ? (l.e->y < l.s->y ? -1 : 1) : (l.e->x < l.s->x ? -1 : 1);
    if (l.n == 0) l.h = 0;
    else if (l.x_major) l.h = (l.n + l.m - 1) >> 1;
    else l.h = l.e->x > l.s->x ? (l.n - 1) >> 1 : l.n >> 1;

    // A line with both deltas non-zero stops one short of the area's right and bottom edges.
    const gpu_state& g = gpu_core;
    const int32_t diag = dx != 0 && dy != 0;
    l.left = (int32_t)g.area_left;
    l.right = (int32_t)g.area_right - diag;
    l.top = (int32_t)g.area_top;
    l.bottom = (int32_t)g.area_bottom - diag;
    return true;
}

// A colour channel stepped by the exact rational (end - start) / n, rounded down.
struct line_channel {
    int32_t value, rem, step, step_rem;
};

static line_channel channel_setup(int32_t start, int32_t end, int32_t n) {
    const int32_t delta = end - start;
    int32_t q = delta / n;
    if (delta % n != 0 && delta < 0) q--;
    return {start, 0, q, delta - q * n};
}

static void channel_step(line_channel& c, int32_t n) {
    c.value += c.step;
    c.rem += c.step_rem;
    if (c.rem >= n) {
        c.rem -= n;
        c.value++;
    }
}

// The reference walk: every step of the segment, each pixel tested against the clip.
template <class Visit>
static void step_line(const line_geometry& l, const gpu_vertex* a, int gouraud, Visit visit) {
    const gpu_vertex *s = l.s, *e = l.e;
    const int32_t n = l.n, m = l.m;
    if (n == 0) {
        if (s->x >= l.left && s->x <= l.right && s->y >= l.top && s->y <= l.bottom) visit(s->x, s->y, s->r, s->g, s->b);
        return;
    }
    int32_t minor = l.h / n, minor_rem = l.h % n;
    line_channel r = {a->r, 0, 0, 0}, gr = {a->g, 0, 0, 0}, bl = {a->b, 0, 0, 0};
    if (gouraud) {
        r = channel_setup(s->r, e->r, n);
        gr = channel_setup(s->g, e->g, n);
        bl = channel_setup(s->b, e->b, n);
    }
    for (int32_t i = 0; i <= n; i++) {
        const int32_t x = l.x_major ? s->x + i : s->x + l.minor_dir * minor;
        const int32_t y = l.x_major ? s->y + l.minor_dir * minor : s->y + i;
        if (x >= l.left && x <= l.right && y >= l.top && y <= l.bottom) visit(x, y, r.value, gr.value, bl.value);
        minor_rem += m;
        if (minor_rem >= n) {
            minor_rem -= n;
            minor++;
        }
        if (gouraud) {
            channel_step(r, n);
            channel_step(gr, n);
            channel_step(bl, n);
        }
    }
}

static void general_line(const line_geometry& l, const gpu_vertex* a, int gouraud, int semi) {
    const uint16_t mask_set = gpu_core.mask_set;
    const bool mask_check = gpu_core.mask_check != 0;
    step_line(l, a, gouraud, [&](int x, int y, int r, int g, int bl) {
        uint16_t& dst = gpu_vram[y * GPU_VRAM_WIDTH + x];
        if (!(mask_check && (dst & 0x8000))) dst = gpu_shade(false, semi, false, false, 0, r, g, bl, 0, dst, mask_set);
        gpu_block_stamp[y * GPU_BLOCKS_PER_LINE + (x >> 6)] = gpu_stamp_counter;
    });
}

// The steps first..last (0 <= first <= last <= n) whose pixels lie inside the clip: the major
// coordinate grows by one a step and the minor offset never falls, so they are one run found by
// division. False when there are none.
static bool clip_steps(const line_geometry& l, int32_t& first, int32_t& last) {
    const gpu_vertex* s = l.s;
    const int32_t major = l.x_major ? s->x : s->y, minor = l.x_major ? s->y : s->x;
    const int32_t major_lo = l.x_major ? l.left : l.top, major_hi = l.x_major ? l.right : l.bottom;
    const int32_t minor_lo = l.x_major ? l.top : l.left, minor_hi = l.x_major ? l.bottom : l.right;
    first = major_lo - major > 0 ? major_lo - major : 0;
    last = major_hi - major < l.n ? major_hi - major : l.n;
    // The offsets inside the clip, lo to hi; the offset runs from 0 at step 0 to m at step n.
    const int32_t lo = l.minor_dir > 0 ? minor_lo - minor : minor - minor_hi;
    const int32_t hi = l.minor_dir > 0 ? minor_hi - minor : minor - minor_lo;
    if (lo > l.m || hi < 0) return false;
    if (lo > 0) { // the first step with h + i x m >= lo x n (m > 0 here)
        const int32_t i = (lo * l.n - l.h + l.m - 1) / l.m;
        if (i > first) first = i;
    }
    if (hi < l.m) { // the last step with h + i x m < (hi + 1) x n
        const int32_t i = ((hi + 1) * l.n - 1 - l.h) / l.m;
        if (i < last) last = i;
    }
    return first <= last;
}

// The specialised loops carry each colour as a 32-bit number with 21 fraction bits: at step i,
// start x 2^21 + 1024 + i x floor((end - start) x 2^21 / n). That lies above 2^21 times the
// exact value start + i x (end - start) / n by more than 0 (i < 1024 steps each rounded down by
// under one unit) and at most 1024, less than 2^21 / n, while the exact value, a multiple of
// 1 / n, is at least 1 / n below the next integer: the integer part is the reference's colour.
enum : int { LINE_FIX_BITS = 21 };

struct line_fixed {
    int32_t value, step;
};

static line_fixed fixed_channel(int32_t start, int32_t end, int32_t n, int32_t i) {
    const int64_t delta = (int64_t)(end - start) * ((int64_t)1 << LINE_FIX_BITS);
    int64_t step = delta / n;
    if (delta % n != 0 && delta < 0) step--;
    return {(int32_t)(((int64_t)start << LINE_FIX_BITS) + 1024 + i * step), (int32_t)step};
}

// A clipped run of a segment: its first pixel's index in video memory, the pixel count, the
// minor stepping (remainder rem of h + i x m by n) and the colours.
struct line_run {
    int32_t index, count;
    int32_t rem, m, n;
    int32_t major_step, minor_step; // index steps: 1 and +-1024 for x-major, 1024 and +-1 for y-major
    line_fixed r, g, b;
    uint16_t mask_set;
};

typedef void (*line_fn)(const line_run& run);

// Steps: the colour changes along the segment; Semi: the semi mode, or -1 when opaque.
template <bool Steps, int Semi, bool MaskCheck>
static void line_loop(const line_run& run) {
    uint16_t* const vram = gpu_vram;
    uint32_t* const stamps = gpu_block_stamp;
    const uint32_t stamp = gpu_stamp_counter;
    const int32_t m = run.m, n = run.n;
    const ptrdiff_t major_step = run.major_step, minor_step = run.minor_step;
    const uint16_t mask_set = run.mask_set;
    int32_t r = run.r.value, g = run.g.value, b = run.b.value;
    // rem - n: the minor coordinate moves when it reaches 0.
    int32_t error = run.rem - n;
    ptrdiff_t index = run.index;
    for (int32_t k = run.count; k > 0; k--) {
        uint16_t& dst = vram[index];
        // Masked to the byte they already lie in (between the end points' colours), the colours
        // let the compiler drop the clamps they never reach.
        const uint16_t out = gpu_shade(false, Semi, false, false, 0, (r >> LINE_FIX_BITS) & 0xFF,
                                       (g >> LINE_FIX_BITS) & 0xFF, (b >> LINE_FIX_BITS) & 0xFF, 0,
                                       Semi >= 0 || MaskCheck ? dst : 0, mask_set);
        if constexpr (MaskCheck) dst = dst & 0x8000 ? dst : out;
        else dst = out;
        // A line's pixel index over 64 is its block's: line x 16 + column / 64.
        stamps[index >> 6] = stamp;
        // Branch-free: whether the minor coordinate moves follows no pattern a predictor learns.
        error += m;
        const int32_t moves = ~(error >> 31);
        error -= n & moves;
        index += major_step + (minor_step & moves);
        if constexpr (Steps) {
            r += run.r.step;
            g += run.g.step;
            b += run.b.step;
        }
    }
}

#define LINE_SEMIS(steps, check)                                                                      \
    {line_loop<steps, -1, check>, line_loop<steps, 0, check>, line_loop<steps, 1, check>,             \
     line_loop<steps, 2, check>, line_loop<steps, 3, check>}

// [colours step][mask check][opaque, then semi modes 0-3]
static const line_fn line_loops[2][2][5] = {
    {LINE_SEMIS(false, false), LINE_SEMIS(false, true)},
    {LINE_SEMIS(true, false), LINE_SEMIS(true, true)},
};

static void fast_line(const line_geometry& l, const gpu_vertex* a, int gouraud, int semi) {
    int32_t first, last;
    if (!clip_steps(l, first, last)) return;
    const gpu_vertex *s = l.s, *e = l.e;
    const int32_t n = l.n > 0 ? l.n : 1; // a one-pixel line never steps
    line_run run;
    const int32_t t = l.h + first * l.m;
    const int32_t offset = t / n;
    run.rem = t % n;
    run.m = l.m;
    run.n = n;
    const int32_t x = l.x_major ? s->x + first : s->x + l.minor_dir * offset;
    const int32_t y = l.x_major ? s->y + l.minor_dir * offset : s->y + first;
    run.index = y * GPU_VRAM_WIDTH + x;
    run.count = last - first + 1;
    run.major_step = l.x_major ? 1 : GPU_VRAM_WIDTH;
    run.minor_step = l.x_major ? l.minor_dir * GPU_VRAM_WIDTH : l.minor_dir;
    if (gouraud) {
        run.r = fixed_channel(s->r, e->r, n, first);
        run.g = fixed_channel(s->g, e->g, n, first);
        run.b = fixed_channel(s->b, e->b, n, first);
    } else {
        run.r = fixed_channel(a->r, a->r, n, 0);
        run.g = fixed_channel(a->g, a->g, n, 0);
        run.b = fixed_channel(a->b, a->b, n, 0);
    }
    run.mask_set = gpu_core.mask_set;
    const bool steps = (run.r.step | run.g.step | run.b.step) != 0;
    line_loops[steps][gpu_core.mask_check != 0][semi + 1](run);
}

void gpu_draw_line(const gpu_raster_ctx* ctx, const gpu_vertex* a, const gpu_vertex* b, int gouraud) {
    if (gpu_hook) {
        gpu_prim_event e;
        gpu_prim_event_init(&e, GPU_PRIM_LINE, ctx);
        e.gouraud = gouraud ? 1 : 0;
        e.vertex[0] = *a;
        e.vertex[1] = *b;
        e.vertex[0].u = e.vertex[0].v = e.vertex[1].u = e.vertex[1].v = 0;
        e.vertex[0].sub_x = e.vertex[0].sub_y = e.vertex[1].sub_x = e.vertex[1].sub_y = -1;
        gpu_emit(&e);
    }
    line_geometry l;
    if (!line_geometry_of(a, b, l)) return;
    const int semi = ctx->semi_transparent ? ctx->semi_mode : -1;
    if (gpu_reference_spans()) general_line(l, a, gouraud, semi);
    else fast_line(l, a, gouraud, semi);
}

void gpu_walk_line(const gpu_vertex* a, const gpu_vertex* b, int gouraud, gpu_line_visitor visit, void* user) {
    line_geometry l;
    if (!line_geometry_of(a, b, l)) return;
    step_line(l, a, gouraud, [&](int x, int y, int r, int g, int bl) { visit(user, x, y, r, g, bl); });
}
