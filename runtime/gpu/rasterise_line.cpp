// Line stepping and drawing: both end points included, drawn from the end with the smaller
// major coordinate, flat or gouraud, never dithered or textured.
#include "runtime/gpu/rasterise_line.h"

#include "runtime/gpu/pixel_pipeline.h"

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

template <class Visit>
static void step_line(const gpu_vertex* a, const gpu_vertex* b, int gouraud, Visit visit) {
    const int32_t dx = b->x - a->x, dy = b->y - a->y;
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx > 1023 || ady > 511) return;
    const bool x_major = adx >= ady;
    const bool from_b = x_major ? b->x < a->x : b->y < a->y;
    const gpu_vertex* s = from_b ? b : a;
    const gpu_vertex* e = from_b ? a : b;
    const int32_t n = x_major ? adx : ady, m = x_major ? ady : adx;
    const int32_t minor_dir = x_major ? (e->y < s->y ? -1 : 1) : (e->x < s->x ? -1 : 1);

    // A line with both deltas non-zero stops one short of the area's right and bottom edges.
    const gpu_state& g = gpu_core;
    const int32_t diag = dx != 0 && dy != 0;
    const int32_t left = (int32_t)g.area_left, right = (int32_t)g.area_right - diag;
    const int32_t top = (int32_t)g.area_top, bottom = (int32_t)g.area_bottom - diag;

    if (n == 0) {
        if (s->x >= left && s->x <= right && s->y >= top && s->y <= bottom) visit(s->x, s->y, s->r, s->g, s->b);
        return;
    }
    int32_t h = x_major ? (n + m - 1) >> 1 : e->x > s->x ? (n - 1) >> 1 : n >> 1;
    int32_t minor = h / n, minor_rem = h % n;
    line_channel r = {a->r, 0, 0, 0}, gr = {a->g, 0, 0, 0}, bl = {a->b, 0, 0, 0};
    if (gouraud) {
        r = channel_setup(s->r, e->r, n);
        gr = channel_setup(s->g, e->g, n);
        bl = channel_setup(s->b, e->b, n);
    }
    for (int32_t i = 0; i <= n; i++) {
        const int32_t x = x_major ? s->x + i : s->x + minor_dir * minor;
        const int32_t y = x_major ? s->y + minor_dir * minor : s->y + i;
        if (x >= left && x <= right && y >= top && y <= bottom) visit(x, y, r.value, gr.value, bl.value);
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

void gpu_draw_line(const gpu_raster_ctx* ctx, const gpu_vertex* a, const gpu_vertex* b, int gouraud) {
    gpu_prim_event e;
    gpu_prim_event_init(&e, GPU_PRIM_LINE, ctx);
    e.gouraud = gouraud ? 1 : 0;
    e.vertex[0] = *a;
    e.vertex[1] = *b;
    e.vertex[0].u = e.vertex[0].v = e.vertex[1].u = e.vertex[1].v = 0;
    e.vertex[0].sub_x = e.vertex[0].sub_y = e.vertex[1].sub_x = e.vertex[1].sub_y = -1;
    gpu_emit(&e);

    const int semi = ctx->semi_transparent ? ctx->semi_mode : -1;
    const uint16_t mask_set = gpu_core.mask_set;
    const bool mask_check = gpu_core.mask_check != 0;
    step_line(a, b, gouraud, [&](int x, int y, int r, int g, int bl) {
        uint16_t& dst = gpu_vram[y * GPU_VRAM_WIDTH + x];
        if (!(mask_check && (dst & 0x8000))) dst = gpu_shade(false, semi, false, false, 0, r, g, bl, 0, dst, mask_set);
        gpu_block_stamp[y * GPU_BLOCKS_PER_LINE + (x >> 6)] = gpu_stamp_counter;
    });
}

void gpu_walk_line(const gpu_vertex* a, const gpu_vertex* b, int gouraud, gpu_line_visitor visit, void* user) {
    step_line(a, b, gouraud, [&](int x, int y, int r, int g, int bl) { visit(user, x, y, r, g, bl); });
}
