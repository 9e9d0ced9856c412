// Triangle setup and coverage: every pixel whose integer point lies inside the triangle or on
// its left or top edge, attributes sampled from the exact plane through the three vertices.
#include "runtime/gpu/rasterise_triangle.h"

#include <algorithm>
#include <utility>

#include "runtime/gpu/rasterise_span.h"

static int32_t ceil_div(int32_t a, int32_t b) { // b > 0
    const int32_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

static int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

static bool too_large(const gpu_vertex* p, const gpu_vertex* q) {
    return abs32(p->x - q->x) > 1023 || abs32(p->y - q->y) > 511;
}

static int32_t attr_of(const gpu_vertex* v, int k) {
    const int32_t values[GPU_ATTR_COUNT] = {v->r, v->g, v->b, v->u, v->v};
    return values[k];
}

// x where edge p-q (p above q) crosses line y, rounded up.
static int32_t edge_x(const gpu_vertex* p, const gpu_vertex* q, int32_t y) {
    return p->x + ceil_div((q->x - p->x) * (y - p->y), q->y - p->y);
}

void gpu_draw_triangle(const gpu_raster_ctx* ctx, const gpu_vertex* a, const gpu_vertex* b,
                       const gpu_vertex* c, int gouraud) {
    if (too_large(a, b) || too_large(b, c) || too_large(c, a)) return;

    // Scan order by y; ties keep the given order.
    const gpu_vertex *t = a, *m = b, *w = c;
    if (m->y < t->y) std::swap(t, m);
    if (w->y < m->y) {
        std::swap(m, w);
        if (m->y < t->y) std::swap(t, m);
    }
    int64_t s = (int64_t)(m->x - t->x) * (w->y - t->y) - (int64_t)(w->x - t->x) * (m->y - t->y);
    if (s == 0) return;

    gpu_raster_ctx cx = *ctx;
    cx.gouraud = gouraud ? 1 : 0;
    gpu_prim_event e;
    gpu_prim_event_init(&e, GPU_PRIM_TRIANGLE, &cx);
    e.vertex[0] = *a;
    e.vertex[1] = *b;
    e.vertex[2] = *c;
    gpu_emit(&e);

    cx.dither = cx.dither && gouraud;
    const bool textured = cx.tex_depth != 0;
    const bool raw = textured && cx.raw_texture;
    // With s > 0 the middle vertex lies right of the long edge T-W, so that edge is the left one.
    const bool long_left = s > 0;
    const int64_t sign = s < 0 ? -1 : 1;
    s *= sign;
    const int64_t d = 2 * s;

    const gpu_divider by = gpu_divider_of(d);
    gpu_span_attrs attrs;
    attrs.d = (int32_t)d;
    int64_t nx[GPU_ATTR_COUNT], ny[GPU_ATTR_COUNT];
    int32_t base[GPU_ATTR_COUNT];
    for (int k = 0; k < GPU_ATTR_COUNT; k++) {
        const bool colour = k < GPU_ATTR_U;
        const bool active = colour ? gouraud && !raw : textured;
        base[k] = colour && raw ? 128 : attr_of(a, k);
        gpu_attr& at = attrs.a[k];
        at.value = base[k];
        at.rem = at.step = at.step_rem = 0;
        nx[k] = ny[k] = 0;
        if (!active) continue;
        const int64_t dm = attr_of(m, k) - attr_of(t, k), dw = attr_of(w, k) - attr_of(t, k);
        nx[k] = sign * (dm * (w->y - t->y) - dw * (m->y - t->y));
        ny[k] = sign * (dw * (m->x - t->x) - dm * (w->x - t->x));
        at.step = (int32_t)gpu_floor_div(by, 2 * nx[k]);
        at.step_rem = (int32_t)(2 * nx[k] - (int64_t)at.step * d);
    }
    bool colours_step = false;
    for (int k = GPU_ATTR_R; k <= GPU_ATTR_B; k++) colours_step = colours_step || nx[k] != 0 || ny[k] != 0;
    const gpu_span_fn span =
        gpu_choose_span(cx, base[GPU_ATTR_R], base[GPU_ATTR_G], base[GPU_ATTR_B], colours_step);

    const gpu_state& g = gpu_core;
    const int32_t y_end = std::min<int32_t>(w->y, (int32_t)g.area_bottom + 1);
    for (int32_t y = std::max<int32_t>(t->y, (int32_t)g.area_top); y < y_end; y++) {
        const int32_t long_x = edge_x(t, w, y);
        const int32_t short_x = y < m->y ? edge_x(t, m, y) : edge_x(m, w, y);
        const int32_t x_begin = std::max<int32_t>(long_left ? long_x : short_x, (int32_t)g.area_left);
        const int32_t x_end = std::min<int32_t>(long_left ? short_x : long_x, (int32_t)g.area_right + 1);
        if (x_begin >= x_end) continue;
        // The plane at (x_begin, y), rounded to nearest with halves up.
        for (int k = 0; k < GPU_ATTR_COUNT; k++) {
            if (nx[k] == 0 && ny[k] == 0) continue;
            const int64_t num = 2 * (nx[k] * (x_begin - a->x) + ny[k] * (y - a->y)) + s;
            const int64_t q = gpu_floor_div(by, num);
            attrs.a[k].value = base[k] + (int32_t)q;
            attrs.a[k].rem = (int32_t)(num - q * d);
        }
        span(cx, y, x_begin, x_end - x_begin, attrs);
        gpu_stamp_span(y, x_begin, x_end - 1);
    }
}
