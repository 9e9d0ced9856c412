// Widescreen: the display geometry per frame, the two widened copies in the target's extra
// columns, and the second drawing of each primitive, fill, copy and transfer into them.
#include "runtime/gpu_hw/widescreen.h"

#include <algorithm>

#include "runtime/gpu_hw/device.h"
#include "runtime/psyq/draw_env.h"

namespace {

// Keeps up to two widened copies of display buffers in step with what is drawn into the displays.
// The frame step stores the display geometry in `ws` and places a copy for the shown buffer; the
// pre hook places one for a drawing area of display size, and the post hook then redraws, fills or
// copies what a primitive changed. All output goes through this replaceable table. Geometry has to
// be stored before a copy can be placed, since its position and size derive from dw, dh and cols.
const widescreen_units device_units = {gpu_fill_unit, gpu_copy_unit, gpu_redraw_with_left};

// dw 0 means that no qualifying display has been seen yet; the pre and post hooks do nothing while
// it holds.
const widescreen_state initial_state = {0, 16, 9, 0, 0, 0, 0, 0, {}};
widescreen_state ws = initial_state;
const widescreen_units* units = &device_units;

void clear_buffers() {
    ws.buffers[0] = {};
    ws.buffers[1] = {};
}

// Steps 2-4 of the frame: 1 when the display is shown widened (geometry stored); the display
// state into d.
int display_geometry(gpu_disp_state& d) {
    gpu_get_disp_state(&d);
    // These early returns store nothing, so the previous geometry and its copies survive a display
    // that is off, 24-bit or unsuitable.
    if (!d.enabled || d.isrgb24 || d.w < 1 || d.h < 1) return 0;
    int cols = widescreen_cols(d.w, ws.aspect_width, ws.aspect_height);
    if (!widescreen_qualifies(d.w, d.h, cols)) return 0;
    // Existing copies were laid out with the old dw, dh and cols, so a change of any of them drops
    // both. The column and width queries also come through here and can therefore drop copies.
    if (d.w != ws.dw || d.h != ws.dh || cols != ws.cols) {
        ws.dw = d.w;
        ws.dh = d.h;
        ws.cols = cols;
        clear_buffers();
    }
    return 1;
}

int used_buffer_at(int x, int y) {
    for (int k = 0; k < 2; k++)
        if (ws.buffers[k].used && ws.buffers[k].x == x && ws.buffers[k].y == y) return k;
    return -1;
}

// A rectangle and its images one wrap to the left and one wrap up, so that the part of a
// wrapping rectangle that reappears at column 0 or line 0 is mirrored too.
void mirror_wrapping(int x, int y, int width, int height) {
    int lines = (int)gpu_vram_height();
    gpu_widescreen_mirror(x, y, width, height);
    // For example, x 1000 with width 48 gives a second image at -24, which covers columns 0..23
    // after clipping to the display.
    if (x + width > 1024) gpu_widescreen_mirror(x - 1024, y, width, height);
    if (y + height > lines) gpu_widescreen_mirror(x, y - lines, width, height);
    if (x + width > 1024 && y + height > lines) gpu_widescreen_mirror(x - 1024, y - lines, width, height);
}

void post_fill(const gpu_prim_event* e) {
    int x = (int)e->rect_x, y = (int)e->rect_y, w = (int)e->rect_w, h = (int)e->rect_h;
    // The fill is repeated in the copy if one display holds it whole; otherwise the parts inside
    // each display are copied.
    int k = widescreen_holding(&ws, x, y, x + w - 1, y + h - 1);
    if (k < 0) {
        mirror_wrapping(x, y, w, h);
        return;
    }
    const widescreen_buffer* b = &ws.buffers[k];
    // A fill over the whole display (a clear) clears the extra columns too.
    if (x == b->x && w >= ws.dw)
        units->fill(b->wx - ws.cols, b->wy + y - b->y, ws.dw + 2 * ws.cols, h, (uint16_t)e->fill_colour);
    else
        units->fill(b->wx + x - b->x, b->wy + y - b->y, w, h, (uint16_t)e->fill_colour);
}

// Mirrors the rectangle a primitive covers within its drawing area: a rectangle's own, or the
// bounding box of a line's two or a triangle's three vertices.
void mirror_covered(const gpu_prim_event* e) {
    int x0, y0, x1, y1;
    if (e->kind == GPU_PRIM_RECT) {
        x0 = (int32_t)e->rect_x;
        y0 = (int32_t)e->rect_y;
        x1 = x0 + (int)e->rect_w - 1;
        y1 = y0 + (int)e->rect_h - 1;
    } else {
        const int n = e->kind == GPU_PRIM_LINE ? 2 : 3;
        x0 = x1 = e->vertex[0].x;
        y0 = y1 = e->vertex[0].y;
        for (int i = 1; i < n; i++) {
            x0 = std::min(x0, e->vertex[i].x);
            x1 = std::max(x1, e->vertex[i].x);
            y0 = std::min(y0, e->vertex[i].y);
            y1 = std::max(y1, e->vertex[i].y);
        }
    }
    // Both ends are inclusive here, as the area edges are, hence the + 1 in the sizes below.
    x0 = std::max(x0, (int)e->area_left);
    x1 = std::min(x1, (int)e->area_right);
    y0 = std::max(y0, (int)e->area_top);
    y1 = std::min(y1, (int)e->area_bottom);
    if (x0 <= x1 && y0 <= y1) gpu_widescreen_mirror(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// A line is copied from the display rather than drawn again, so it does not continue into the
// extra columns.
void post_line(const gpu_prim_event* e) {
    if (widescreen_holding(&ws, (int)e->area_left, (int)e->area_top, (int)e->area_right, (int)e->area_bottom) >= 0)
        mirror_covered(e);
}

} // namespace

int widescreen_cols(int dw, int aspect_width, int aspect_height) {
    int a = aspect_width, b = aspect_height;
    if (a <= 0 || b <= 0) {
        a = 16;
        b = 9;
    }
    // The widened width is dw * (a / b) / (4 / 3), and half of the excess goes to each side. 320
    // at 16:9 gives 320 * 12 / 72 = 53; 4:3 gives 0. The product is 64-bit so that large aspect
    // numbers do not overflow it.
    return (int)((int64_t)dw * (3 * (int64_t)a - 4 * (int64_t)b) / (8 * (int64_t)b));
}

int widescreen_qualifies(int dw, int dh, int cols) {
    // The 3 reserves room for the largest alignment shift of wx within the 512 extra columns. 320
    // with 53 per side needs 429 and fits; 384 with 64 needs 515 and does not.
    return cols >= 1 && dw + 2 * cols + 3 <= 512 && dh <= 256;
}

int widescreen_choose(const widescreen_state* s, int y) {
    int preferred = (y >> 8) & 1;
    if (!s->buffers[preferred].used) return preferred;
    // With both taken, the one presented longer ago is replaced; a tie replaces buffer 0.
    if (s->buffers[1 - preferred].used) return s->buffers[1].presented < s->buffers[0].presented ? 1 : 0;
    return 1 - preferred;
}

int widescreen_holding(const widescreen_state* s, int left, int top, int right, int bottom) {
    for (int k = 0; k < 2; k++) {
        const widescreen_buffer* b = &s->buffers[k];
        if (b->used && left >= b->x && right < b->x + s->dw && top >= b->y && bottom < b->y + s->dh) return k;
    }
    return -1;
}

int widescreen_widen(const widescreen_state* s, int k, const gpu_prim_event* event, gpu_prim_event* out) {
    const widescreen_buffer* b = &s->buffers[k];
    int g = b->wx - b->x, e = b->wy - b->y, cols = s->cols;
    int left = (int)event->area_left, right = (int)event->area_right;
    *out = *event;
    // An edge is stretched only where it coincides with the display's edge, so a narrower drawing
    // area keeps clipping at its own place. With x 0, dw 320, cols 53 and wx 1080, area 0..319
    // becomes 1027..1452.
    out->area_left = (uint32_t)(left + g - (left == b->x ? cols : 0));
    out->area_right = (uint32_t)(right + g + (right == b->x + s->dw - 1 ? cols : 0));
    out->area_top = event->area_top + (uint32_t)e;
    out->area_bottom = event->area_bottom + (uint32_t)e;
    if (event->tex_depth == 0 && event->kind == GPU_PRIM_RECT) {
        // A full-width untextured rectangle (a fade or a backdrop) covers the extra columns.
        int rx = (int)event->rect_x;
        if (rx <= b->x && rx + (int)event->rect_w >= b->x + s->dw) {
            out->rect_w += (uint32_t)(2 * cols);
            out->rect_x -= (uint32_t)cols;
            out->vertex[0].x -= cols;
        }
    } else if (event->tex_depth == 0 && event->kind == GPU_PRIM_TRIANGLE) {
        // A full-screen quad drawn a few pixels past the display's edges is stretched outwards.
        int near_edges = 1;
        // Each vertex must lie at or up to 8 pixels beyond the left or right edge; one vertex
        // inside the display leaves the triangle unstretched.
        for (int i = 0; i < 3; i++) {
            int vx = event->vertex[i].x;
            near_edges &= (b->x - 8 <= vx && vx <= b->x) || (b->x + s->dw <= vx && vx <= b->x + s->dw + 8);
        }
        if (near_edges)
            for (int i = 0; i < 3; i++) out->vertex[i].x += event->vertex[i].x <= b->x ? -cols : cols;
    }
    for (int i = 0; i < 3; i++) {
        out->vertex[i].x += g;
        out->vertex[i].y += e;
    }
    out->rect_x += (uint32_t)g;
    out->rect_y += (uint32_t)e;
    // The left edge is returned moved but not stretched: 1080 in the example above, not 1027.
    return left + g;
}

void gpu_widescreen_enable() {
    ws.enabled = 1;
}

int gpu_widescreen_enabled() {
    return ws.enabled;
}

void gpu_widescreen_aspect(int width, int height) {
    ws.aspect_width = width;
    ws.aspect_height = height;
}

void widescreen_frame_step(int on, int renderer_active) {
    // Counted even while inactive, so `presented` stamps stay comparable.
    ws.frame++;
    if (!on || !ws.enabled || !renderer_active) {
        // Primitives are not followed while inactive, so a kept copy would go stale.
        clear_buffers();
        ws.active = 0;
        return;
    }
    ws.active = 1;
    gpu_disp_state d;
    if (!display_geometry(d)) return;
    gpu_widescreen_buffer(d.x & 1023, d.y & 511);
}

void gpu_widescreen_frame(int on) {
    // Targets created before widescreen was enabled have no extra columns.
    widescreen_frame_step(on, gpu_active() && gpu_target_width() > 1024);
}

int gpu_widescreen_columns() {
    gpu_disp_state d;
    return ws.active && display_geometry(d) ? ws.cols : 0;
}

int gpu_widescreen_width(uint64_t origin, int width, int height) {
    gpu_disp_state d;
    if (!ws.active || !display_geometry(d) || width != ws.dw || height != ws.dh) return 0;
    int k = used_buffer_at((int)(origin & 1023), (int)((origin >> 32) & 511));
    if (k < 0) return 0;
    // This stamp is what protects a shown copy from being replaced by widescreen_choose.
    ws.buffers[k].presented = ws.frame;
    return ws.dw + 2 * ws.cols;
}

int gpu_widescreen_origin(uint64_t origin, int width, int height, uint64_t* out) {
    // Takes the already widened width, unlike gpu_widescreen_width, and yields the leftmost extra
    // column, packed with x in the low and y in the high 32 bits.
    if (!ws.active || ws.cols < 1 || height != ws.dh || width != ws.dw + 2 * ws.cols) return 0;
    int k = used_buffer_at((int)(origin & 1023), (int)((origin >> 32) & 511));
    if (k < 0) return 0;
    const widescreen_buffer* b = &ws.buffers[k];
    *out = (uint64_t)(uint32_t)(b->wx - ws.cols) | (uint64_t)(uint32_t)b->wy << 32;
    return 1;
}

int gpu_widescreen_buffer(int x, int y) {
    int k = used_buffer_at(x, y);
    if (k >= 0) return k;
    if (x < 0 || y < 0 || x + ws.dw > 1024 || y + ws.dh > 512) return -1;
    k = widescreen_choose(&ws, y);
    // The masked term makes wx equal x modulo 4 while wx - cols stays at 1024 or more: x 0 with
    // cols 53 adds 3, giving 1080.
    int wx = 1024 + ws.cols + ((x - ws.cols) & 3);
    int wy = (y & 3) + 256 * k;
    // The line shift can push a tall display out of its 256 rows: 256 lines fit only when y is a
    // multiple of 4. Returning before the assignment keeps the buffer that would have been
    // replaced.
    if (wy + ws.dh > 256 * (k + 1)) return -1;
    ws.buffers[k] = {1, x, y, wx, wy, ws.frame};
    // Blanks the whole copy first, because the copy below brings only the display's own content
    // and leaves the extra columns untouched.
    units->fill(wx - ws.cols, wy, ws.dw + 2 * ws.cols, ws.dh, 0);
    units->copy(x, y, wx, wy, ws.dw, ws.dh);
    return k;
}

void gpu_widescreen_mirror(int x, int y, int width, int height) {
    for (const widescreen_buffer& b : ws.buffers) {
        if (!b.used) continue;
        int x0 = std::max(x, b.x), x1 = std::min(x + width, b.x + ws.dw);
        int y0 = std::max(y, b.y), y1 = std::min(y + height, b.y + ws.dh);
        if (x0 < x1 && y0 < y1) units->copy(x0, y0, b.wx + x0 - b.x, b.wy + y0 - b.y, x1 - x0, y1 - y0);
    }
}

void gpu_widescreen_pre(const gpu_prim_event* event) {
    if (!ws.active || ws.dw == 0 || event->kind > GPU_PRIM_LINE) return;
    int width = (int)(event->area_right - event->area_left) + 1;
    int height = (int)(event->area_bottom - event->area_top) + 1;
    // A drawing area of exactly the display's size is taken as a display buffer, so a back buffer
    // gets its copy before it is first shown. The copy has to be placed before the primitive is
    // drawn, or the redraw in the post hook would apply it a second time.
    if (width == ws.dw && height == ws.dh) gpu_widescreen_buffer((int)event->area_left, (int)event->area_top);
}

void gpu_widescreen_post(const gpu_prim_event* event) {
    // Handled ahead of the active check, so a reset drops the copies in any state.
    if (event->kind == GPU_PRIM_RESET) {
        clear_buffers();
        return;
    }
    if (!ws.active || ws.dw == 0) return;
    switch (event->kind) {
    case GPU_PRIM_TRIANGLE:
    case GPU_PRIM_RECT: {
        int k = widescreen_holding(&ws, (int)event->area_left, (int)event->area_top, (int)event->area_right,
                                   (int)event->area_bottom);
        if (k < 0) {
            // A drawing area beyond one display (the graphics library clears rectangles not
            // aligned to 64 pixels through the whole of video memory): what it drew inside a
            // display is mirrored, as lines are, since it cannot be drawn again stretched.
            mirror_covered(event);
            return;
        }
        gpu_prim_event copy;
        int left = widescreen_widen(&ws, k, event, &copy);
        units->redraw(&copy, left);
        return;
    }
    case GPU_PRIM_LINE: post_line(event); return;
    case GPU_PRIM_FILL: post_fill(event); return;
    case GPU_PRIM_COPY:
    case GPU_PRIM_TRANSFER:
        // Origins are wrapped into video memory first; the mask for y relies on the height being a
        // power of two.
        mirror_wrapping((int)(event->rect_x & 1023), (int)(event->rect_y & (gpu_vram_height() - 1)),
                        (int)event->rect_w, (int)event->rect_h);
        return;
    default: return;
    }
}

const widescreen_state* widescreen_get() {
    return &ws;
}

void widescreen_reset() {
    ws = initial_state;
}

// Only the pointer is kept, so the table must outlive its use; widescreen_reset does not restore
// it.
void widescreen_set_units(const widescreen_units* replacement) {
    units = replacement ? replacement : &device_units;
}
