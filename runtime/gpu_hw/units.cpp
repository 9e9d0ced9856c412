// The primitive hook of the hardware renderer and the units it appends: one draw per primitive
// (one per pixel for lines), uploads of the video-memory rows a draw reads, and copies of the
// target into the background before a draw reads the destination. Runs without a device.
#include "runtime/gpu_hw/units.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/gpu/rasterise_line.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/textures/texture_dump.h"
#include "runtime/textures/texture_packs.h"

namespace {

// Turns primitive events into an ordered list of units: uploads, background copies and draws.
// gpu_units_begin sets the target's size and queues a full repaint, gpu_on_prim appends for each
// event, and gpu_units_clear empties the list for the next batch. A draw stages the video memory
// it reads, brings the background up to date if it reads the destination, appends itself and then
// marks the tiles it changed. The list is right only when carried out front to back. All of it
// shares one state, which gpu_units_end frees.
struct line_pixel {
    int32_t x, y, r, g, b;
};

// The seen stamps and tiles describe how things stand once the units queued so far have run, so
// they outlive gpu_units_clear.
struct units_state {
    int32_t scale = 1, width = 1024;
    int32_t span_left = -1; // -1, or the span-start left of a widened redraw
    uint32_t seen_epoch = 0;
    uint32_t seen[GPU_BLOCK_COUNT] = {}; // block stamp when last staged; 0xFFFFFFFF never
    // Not 0 where the target may have changed since the background last copied that tile.
    uint8_t tiles[GPU_TILE_ROWS * GPU_TILE_COLUMNS] = {};
    gpu_unit* units = nullptr;
    uint32_t count = 0, capacity = 0;
    uint8_t* staging = nullptr;
    size_t used = 0, staging_capacity = 0;
    line_pixel* line = nullptr;
    int32_t line_count = 0, line_capacity = 0;
};

units_state us;

// An exclusive rectangle in video-memory pixels.
struct box {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Boxes that do not meet give an inverted result, which empty() reports; sizes taken from it would
// be negative.
box intersect(box a, box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

box target_box() {
    return {0, 0, us.width, 512};
}

// The pointer holds only until the next append, as realloc may move the array. The unit comes back
// zeroed, so callers set just what differs from 0.
gpu_unit* append_unit() {
    if (us.count == us.capacity) {
        const uint32_t capacity = us.capacity ? us.capacity * 2 : 1024;
        void* grown = realloc(us.units, capacity * sizeof(gpu_unit));
        if (!grown) port_fatal("renderer: gpu: out of memory (%u units)", capacity);
        us.units = (gpu_unit*)grown;
        us.capacity = capacity;
    }
    gpu_unit* u = &us.units[us.count++];
    memset(u, 0, sizeof *u);
    return u;
}

// Starts at 1 MiB and doubles until the bytes fit. The buffer may move, which is why upload units
// keep an offset into it and not a pointer.
uint8_t* append_staging(size_t bytes) {
    if (us.used + bytes > us.staging_capacity) {
        size_t capacity = us.staging_capacity ? us.staging_capacity : 1u << 20;
        while (capacity < us.used + bytes) capacity *= 2;
        void* grown = realloc(us.staging, capacity);
        if (!grown) port_fatal("renderer: gpu: out of memory (%zu bytes of uploads)", capacity);
        us.staging = (uint8_t*)grown;
        us.staging_capacity = capacity;
    }
    uint8_t* p = us.staging + us.used;
    us.used += bytes;
    return p;
}

// Every block counts as not yet uploaded after this. It is needed when the epoch changes, since
// stamps compare only within one run of the counter.
void forget_staged() {
    std::fill(us.seen, us.seen + GPU_BLOCK_COUNT, 0xFFFFFFFFu);
    us.seen_epoch = gpu_stamp_epoch();
}

// The drawing area clipped to the target.
box clip_box(const gpu_prim_event* e) {
    // The event's right and bottom are inclusive, hence the + 1: left 0 and right 319 cover 320
    // pixels.
    return intersect({(int32_t)e->area_left, (int32_t)e->area_top, (int32_t)e->area_right + 1,
                      (int32_t)e->area_bottom + 1},
                     target_box());
}

// Needs a box that is not empty and lies within the target. The results are inclusive, and the - 1
// keeps an edge on a tile border out of the next tile: x1 equal to GPU_TILE still ends in tile 0.
void tiles_range(box b, int* tx0, int* ty0, int* tx1, int* ty1) {
    *tx0 = b.x0 / GPU_TILE;
    *ty0 = b.y0 / GPU_TILE;
    *tx1 = (b.x1 - 1) / GPU_TILE;
    *ty1 = (b.y1 - 1) / GPU_TILE;
}

// Before a draw reads the destination: the background catches up with the target over b.
void tiles_sync(box b) {
    b = intersect(b, target_box());
    if (b.empty()) return;
    int tx0, ty0, tx1, ty1;
    tiles_range(b, &tx0, &ty0, &tx1, &ty1);
    bool marked = false;
    for (int ty = ty0; ty <= ty1; ty++)
        for (int tx = tx0; tx <= tx1; tx++) {
            // The marks of the whole range are cleared, which is right only because the copy below
            // covers all of it, marked or not. When nothing was marked the background is current
            // and no unit is added.
            uint8_t& t = us.tiles[ty * GPU_TILE_COLUMNS + tx];
            marked |= t != 0;
            t = 0;
        }
    if (!marked) return;
    gpu_unit* u = append_unit();
    u->kind = GPU_UNIT_BACKGROUND_COPY;
    u->x = tx0 * GPU_TILE;
    u->y = ty0 * GPU_TILE;
    u->w = (tx1 - tx0 + 1) * GPU_TILE;
    u->h = (ty1 - ty0 + 1) * GPU_TILE;
}

// Belongs after the draw's own tiles_sync. Marked earlier, the tiles would be cleared by that sync
// and the next reader would miss this draw.
void tiles_mark(box b) {
    b = intersect(b, target_box());
    if (b.empty()) return;
    int tx0, ty0, tx1, ty1;
    tiles_range(b, &tx0, &ty0, &tx1, &ty1);
    for (int ty = ty0; ty <= ty1; ty++) memset(&us.tiles[ty * GPU_TILE_COLUMNS + tx0], 1, (size_t)(tx1 - tx0 + 1));
}

// The fragment uniform's head: kind, flags from the event, texture page and window.
gpu_unit_block unit_head(const gpu_prim_event* e, int32_t kind) {
    gpu_unit_block b = {};
    int32_t flags = 0;
    if (e->raw_texture) flags |= GPU_UNIT_RAW;
    if (e->semi_transparent) flags |= GPU_UNIT_SEMI;
    if (e->gouraud) flags |= GPU_UNIT_GOURAUD;
    if (e->dither) flags |= GPU_UNIT_DITHER;
    if (e->mask_set) flags |= GPU_UNIT_MASK_SET;
    if (e->mask_check) flags |= GPU_UNIT_MASK_CHECK;
    // Blending and the mask test need the pixel already there, which a draw reads from the
    // background. The callers run tiles_sync when this flag is set.
    if (e->mask_check || e->semi_transparent) flags |= GPU_UNIT_BACKGROUND;
    b.kind = {kind, flags, (int32_t)e->semi_mode, (int32_t)e->tex_depth};
    b.tex = {(int32_t)e->tpage_x, (int32_t)e->tpage_y, (int32_t)e->clut_x, (int32_t)e->clut_y};
    b.win = {(int32_t)e->win_and_u, (int32_t)e->win_or_u, (int32_t)e->win_and_v, (int32_t)e->win_or_v};
    // 0 is a valid left edge, so the override is off at -1.
    b.nva.z = us.span_left >= 0 ? us.span_left : (int32_t)e->area_left;
    return b;
}

// The scissor stays in video-memory pixels while res and target carry the scaled size: width 1024
// at scale 2 gives 2048 x 1024. The vertex count and positions are left to the caller.
gpu_unit* draw_unit(box scissor, const gpu_unit_block& block) {
    gpu_unit* u = append_unit();
    u->kind = GPU_UNIT_DRAW;
    u->x = scissor.x0;
    u->y = scissor.y0;
    u->w = scissor.x1 - scissor.x0;
    u->h = scissor.y1 - scissor.y0;
    u->block = block;
    u->block.res = {us.scale, us.width * us.scale, 512 * us.scale, 0};
    const float s = (float)us.scale;
    u->geometry.target = {(float)us.width * s, 512.0f * s, s, 0.0f};
    gpu_guard_band(us.width * us.scale, 512 * us.scale, &u->geometry.mode.y, &u->geometry.mode.z);
    return u;
}

// A rectangle drawn as two triangles over `rect`, which is also its scissor.
gpu_unit* quad_unit(box rect, const gpu_unit_block& block) {
    gpu_unit* u = draw_unit(rect, block);
    u->vertex_count = 6;
    u->geometry.rect = {(float)rect.x0, (float)rect.y0, (float)rect.x1, (float)rect.y1};
    u->geometry.mode.x = 1;
    return u;
}

// The rows of the texture page (for the v range when the window keeps v) and the CLUT row.
void stage_texture(const gpu_prim_event* e, int vmin, int vmax) {
    // Page width in 16-bit words: 256 texels take 64 words at 4 bits, 128 at 8 bits and 256 at 16
    // bits.
    static const int widths[4] = {0, 64, 128, 256};
    const int width = widths[e->tex_depth & 3];
    // With tpage_y 256 and v 16..31 just the 16 rows from 272 are staged. A range outside 0..255
    // is not one run of page rows, so it takes the whole page, as does a window that changes v.
    if (e->win_and_v == 255 && 0 <= vmin && vmin <= vmax && vmax <= 255)
        gpu_stage_vram_rows((int)e->tpage_x, (int)e->tpage_y + vmin, width, vmax - vmin + 1);
    else
        gpu_stage_vram_rows((int)e->tpage_x, (int)e->tpage_y, width, 256);
    if (e->tex_depth == 1 || e->tex_depth == 2)
        gpu_stage_vram_rows((int)e->clut_x, (int)e->clut_y, e->tex_depth == 1 ? 16 : 256, 1);
}

// Changes the block inside the appended unit, so it has to follow draw_unit or quad_unit. If no
// replacement is found, the unit keeps reading the rows staged before.
void replace_texture(const gpu_prim_event* e, gpu_unit* u) {
    if (e->tex_depth == 0 || texture_packs_count() == 0) return;
    texture_replacement rep;
    if (!texture_packs_decode(gpu_device(), e, &rep)) return;
    u->block.kind.y |= GPU_UNIT_REPLACEMENT;
    u->replacement = rep.texture;
    u->replacement_linear = rep.linear;
    u->block.rep = {rep.u, rep.v, rep.width, rep.height};
}

// The drawing area is the scissor; the smaller bounding box serves the background tiles.
// stage_texture and tiles_sync append units of their own, so they must run before draw_unit.
void on_triangle(const gpu_prim_event* e) {
    const box clip = clip_box(e);
    if (clip.empty()) return;
    float positions[6];
    float4 planes[7];
    const int precise = us.scale > 1 && gpu_subpixel_planes(e, positions, planes);
    const gpu_vertex* v = e->vertex;
    // The largest x and y are exclusive ends, as the right and bottom edges draw no pixels.
    // Without precise positions a triangle flat in x or y is therefore empty and dropped.
    box bound = {std::min({v[0].x, v[1].x, v[2].x}), std::min({v[0].y, v[1].y, v[2].y}),
                 std::max({v[0].x, v[1].x, v[2].x}), std::max({v[0].y, v[1].y, v[2].y})};
    // Precise vertices can lie a fraction outside the whole-pixel box, so it grows by one pixel on
    // each side; otherwise tiles at its border could go unmarked.
    if (precise) bound = {bound.x0 - 1, bound.y0 - 1, bound.x1 + 1, bound.y1 + 1};
    bound = intersect(bound, clip);
    if (bound.empty()) return;

    gpu_unit_block b = unit_head(e, GPU_DRAW_TRIANGLE);
    if (e->gouraud && e->tex_depth && !e->dither && !e->semi_transparent && !e->mask_check && us.scale == 1)
        b.kind.y |= GPU_UNIT_PAIR_RULE;
    const int32_t x10 = v[1].x - v[0].x, y10 = v[1].y - v[0].y, x20 = v[2].x - v[0].x, y20 = v[2].y - v[0].y;
    // Twice the signed area: (0,0), (4,0), (0,4) give 4 * 4 - 0 * 0 = 16, the opposite winding
    // -16. Applying the sign to the area and the gradients makes both windings come out alike.
    const int32_t det = x10 * y20 - y10 * x20;
    const int32_t sign = det < 0 ? -1 : 1;
    // Numerators only, to be divided by the area in b.col.w, so they stay whole numbers. In the
    // triangle above, values 0, 8, 0 give ddx 8 * 4 = 32, and 32 / 16 is 2 per pixel.
    auto gradient = [&](int32_t a0, int32_t a1, int32_t a2, int32_t* ddx, int32_t* ddy) {
        *ddx = sign * ((a1 - a0) * y20 - y10 * (a2 - a0));
        *ddy = sign * (x10 * (a2 - a0) - (a1 - a0) * x20);
    };
    b.a = {v[0].x, v[0].y, v[0].u, v[0].v};
    b.col = {v[0].r, v[0].g, v[0].b, det * sign};
    gradient(v[0].r, v[1].r, v[2].r, &b.nrg.x, &b.nrg.y);
    gradient(v[0].g, v[1].g, v[2].g, &b.nrg.z, &b.nrg.w);
    gradient(v[0].b, v[1].b, v[2].b, &b.nbu.x, &b.nbu.y);
    gradient(v[0].u, v[1].u, v[2].u, &b.nbu.z, &b.nbu.w);
    gradient(v[0].v, v[1].v, v[2].v, &b.nva.x, &b.nva.y);

    // By ascending y, ties in vertex order (an insertion sort of three).
    int order[3] = {0, 1, 2};
    for (int i = 1; i < 3; i++)
        for (int j = i; j > 0 && v[order[j]].y < v[order[j - 1]].y; j--) std::swap(order[j], order[j - 1]);
    b.s01 = {v[order[0]].x, v[order[0]].y, v[order[1]].x, v[order[1]].y};
    b.s2 = {v[order[2]].x, v[order[2]].y, 0, 0};
    b.uvr = {std::min({v[0].u, v[1].u, v[2].u}), std::max({v[0].u, v[1].u, v[2].u}),
             std::min({v[0].v, v[1].v, v[2].v}), std::max({v[0].v, v[1].v, v[2].v})};
    b.cmin = {std::min({v[0].r, v[1].r, v[2].r}), std::min({v[0].g, v[1].g, v[2].g}),
              std::min({v[0].b, v[1].b, v[2].b}), 0};
    b.cmax = {std::max({v[0].r, v[1].r, v[2].r}), std::max({v[0].g, v[1].g, v[2].g}),
              std::max({v[0].b, v[1].b, v[2].b}), 0};
    if (e->tex_depth) stage_texture(e, b.uvr.z, b.uvr.w);
    if (b.kind.y & GPU_UNIT_BACKGROUND) tiles_sync(bound);
    if (precise) {
        b.kind.y |= GPU_UNIT_PLANES;
        std::copy(planes, planes + 7, b.sp);
    }

    gpu_unit* u = draw_unit(clip, b);
    u->vertex_count = 3;
    u->geometry.target.w = 0.5f;
    u->geometry.mode.x = 0;
    if (precise) {
        u->geometry.v01 = {positions[0], positions[1], positions[2], positions[3]};
        u->geometry.v2 = {positions[4], positions[5], 0.0f, 0.0f};
    } else {
        u->geometry.v01 = {(float)v[0].x, (float)v[0].y, (float)v[1].x, (float)v[1].y};
        u->geometry.v2 = {(float)v[2].x, (float)v[2].y, 0.0f, 0.0f};
    }
    replace_texture(e, u);
    tiles_mark(bound);
}

void on_rect(const gpu_prim_event* e) {
    const int32_t x = (int32_t)e->rect_x, y = (int32_t)e->rect_y;
    const box rect = intersect({x, y, x + (int32_t)e->rect_w, y + (int32_t)e->rect_h}, clip_box(e));
    if (rect.empty()) return;
    const gpu_vertex& v = e->vertex[0];
    gpu_unit_block b = unit_head(e, GPU_DRAW_RECT);
    b.a = {v.x, v.y, v.u, v.v};
    b.col = {v.r, v.g, v.b, 0};
    if (e->tex_depth) {
        // Rows clipped off the top move the first v along: a rectangle at y -8 with v 0, clipped
        // at 0, starts at v 8.
        const int vmin = v.v + (rect.y0 - y);
        stage_texture(e, vmin, vmin + rect.y1 - rect.y0 - 1);
    }
    if (b.kind.y & GPU_UNIT_BACKGROUND) tiles_sync(rect);
    gpu_unit* u = quad_unit(rect, b);
    replace_texture(e, u);
    tiles_mark(rect);
}

// Collects the pixels of one line; the buffer is kept for later lines and grows by doubling.
void line_pixel_visit(void*, int x, int y, int r, int g, int b) {
    if (us.line_count == us.line_capacity) {
        const int32_t capacity = us.line_capacity ? us.line_capacity * 2 : 1024;
        void* grown = realloc(us.line, (size_t)capacity * sizeof(line_pixel));
        if (!grown) port_fatal("renderer: gpu: out of memory (a line of %d pixels)", capacity);
        us.line = (line_pixel*)grown;
        us.line_capacity = capacity;
    }
    us.line[us.line_count++] = {x, y, r, g, b};
}

// Gathers the whole line before drawing, because the background has to catch up over its bounding
// box ahead of the first pixel. Each pixel then becomes a 1 x 1 rectangle, and the box is marked
// once at the end.
void on_line(const gpu_prim_event* e) {
    us.line_count = 0;
    gpu_walk_line(&e->vertex[0], &e->vertex[1], (int)e->gouraud, line_pixel_visit, nullptr);
    if (us.line_count == 0) return;
    gpu_unit_block b = unit_head(e, GPU_DRAW_RECT);
    // The walk hands each pixel its own colour, so nothing is left to interpolate.
    b.kind.y &= ~GPU_UNIT_GOURAUD;
    box bound = {us.line[0].x, us.line[0].y, us.line[0].x + 1, us.line[0].y + 1};
    for (int32_t i = 1; i < us.line_count; i++)
        bound = {std::min(bound.x0, us.line[i].x), std::min(bound.y0, us.line[i].y),
                 std::max(bound.x1, us.line[i].x + 1), std::max(bound.y1, us.line[i].y + 1)};
    if (b.kind.y & GPU_UNIT_BACKGROUND) tiles_sync(bound);
    for (int32_t i = 0; i < us.line_count; i++) {
        const line_pixel& p = us.line[i];
        b.a = {p.x, p.y, 0, 0};
        b.col = {p.r, p.g, p.b, 0};
        quad_unit({p.x, p.y, p.x + 1, p.y + 1}, b);
    }
    tiles_mark(bound);
}

void on_fill(const gpu_prim_event* e) {
    gpu_rect pieces[4];
    // A fill may run past the edge of video memory, while gpu_fill_unit clips and does not wrap.
    const int n = gpu_split_rect((int)e->rect_x, (int)e->rect_y, (int)e->rect_w, (int)e->rect_h, pieces);
    for (int i = 0; i < n; i++) {
        const gpu_rect& p = pieces[i];
        gpu_fill_unit(p.x, p.y, p.w, p.h, (uint16_t)e->fill_colour);
    }
}

// The target takes video memory's pixels over the rectangle (bit 15 as the mask).
void repaint(int x, int y, int width, int height, bool mask_check) {
    // The upload has to precede the draws that read it. It takes the rectangle unsplit, as
    // gpu_stage_vram_rows wraps columns and rows itself.
    gpu_stage_vram_rows(x, y, width, height);
    gpu_rect pieces[4];
    const int n = gpu_split_rect(x, y, width, height, pieces);
    for (int i = 0; i < n; i++) {
        const box piece = {pieces[i].x, pieces[i].y, pieces[i].x + pieces[i].w, pieces[i].y + pieces[i].h};
        gpu_unit_block b = {};
        b.kind.x = GPU_DRAW_REPAINT;
        // The mask test reads the destination, so the background must be current; without it the
        // piece is overwritten and needs no sync.
        if (mask_check) {
            tiles_sync(piece);
            b.kind.y = GPU_UNIT_BACKGROUND | GPU_UNIT_MASK_CHECK;
        }
        quad_unit(piece, b);
        tiles_mark(piece);
    }
}

// Reads the low bits as a signed number, which makes a wrapped distance the short one: 1020 in 10
// bits gives (1020 ^ 512) - 512 = -4.
int32_t sign_extend(uint32_t v, int bits) {
    const uint32_t m = 1u << (bits - 1);
    return (int32_t)((v & ((m << 1) - 1)) ^ m) - (int32_t)m;
}

// Expects rectangles that do not wrap. Both are synced, as the source pixels come from the
// background and the mask test looks at the destination there. s2.zw leads from a destination
// pixel back to its source: from x 100 to x 300 the offset is -200.
void copy_piece(int src_x, int src_y, int dst_x, int dst_y, int width, int height, int32_t flags) {
    tiles_sync({src_x, src_y, src_x + width, src_y + height});
    const box dst = {dst_x, dst_y, dst_x + width, dst_y + height};
    tiles_sync(dst);
    gpu_unit_block b = {};
    b.kind = {GPU_DRAW_COPY, flags, 0, 0};
    b.s2 = {0, 0, src_x - dst_x, src_y - dst_y};
    quad_unit(intersect(dst, target_box()), b);
    tiles_mark(dst);
}

void on_copy(const gpu_prim_event* e) {
    const int w = (int)e->rect_w, h = (int)e->rect_h;
    const int sx = (int)e->src_x, sy = (int)e->src_y, dx = (int)e->rect_x, dy = (int)e->rect_y;
    const bool mask_check = e->mask_check != 0;
    // The target holds lines 0..511 only.
    if (gpu_vram_height() == 1024 && (sy + h > 512 || dy + h > 512)) return repaint(dx, dy, w, h, mask_check);
    // A copy that reads rows or pixels it has already written smears on the console; the GPU
    // reads a snapshot, so video memory's result is painted instead.
    const int32_t ox = sign_extend((uint32_t)(sx - dx), 10), oy = sign_extend((uint32_t)(sy - dy), 9);
    // With width 16 on one row, a source 4 pixels left of the destination (ox -4) would read
    // pixels already written and is repainted. One 4 pixels to the right reads ahead of the
    // writing and can be a plain copy.
    if (std::abs(ox) < w && std::abs(oy) < h && (oy < 0 || (oy == 0 && ox < 0))) return repaint(dx, dy, w, h, mask_check);
    int cx[4], cy[4];
    // Cuts where either the source or the destination wraps, so each piece is unbroken on both
    // sides. Fewer than two cut points mean an empty copy.
    const int nx = gpu_split_span(sx, dx, w, 1024, cx), ny = gpu_split_span(sy, dy, h, 512, cy);
    if (nx < 2 || ny < 2) return;
    const int32_t flags = GPU_UNIT_BACKGROUND | (e->mask_set ? GPU_UNIT_MASK_SET : 0) |
                          (mask_check ? GPU_UNIT_MASK_CHECK : 0);
    for (int j = 0; j + 1 < ny; j++)
        for (int i = 0; i + 1 < nx; i++)
            copy_piece((sx + cx[i]) & 1023, (sy + cy[j]) & 511, (dx + cx[i]) & 1023, (dy + cy[j]) & 511,
                       cx[i + 1] - cx[i], cy[j + 1] - cy[j], flags);
}

void draw_event(const gpu_prim_event* e) {
    switch (e->kind) {
    case GPU_PRIM_TRIANGLE: on_triangle(e); break;
    case GPU_PRIM_RECT: on_rect(e); break;
    case GPU_PRIM_LINE: on_line(e); break;
    case GPU_PRIM_FILL: on_fill(e); break;
    case GPU_PRIM_COPY: on_copy(e); break;
    case GPU_PRIM_TRANSFER:
        repaint((int)e->rect_x, (int)e->rect_y, (int)e->rect_w, (int)e->rect_h, e->mask_check != 0);
        break;
    case GPU_PRIM_RESET:
        // Must come before the repaint, which uploads just the blocks it takes for outdated.
        forget_staged();
        repaint(0, 0, 1024, 512, false);
        break;
    default: break;
    }
}

} // namespace

void gpu_units_begin(int scale, int width) {
    us.scale = std::clamp(scale, 1, (int)GPU_MAX_SCALE);
    us.width = width;
    us.span_left = -1;
    us.count = 0;
    us.used = 0;
    // Needed before the repaint below, or blocks staged for an earlier target would not be
    // uploaded again.
    forget_staged();
    // The background holds nothing of the new target yet, so the first draw that reads any tile
    // has to copy it.
    memset(us.tiles, 1, sizeof us.tiles);
    repaint(0, 0, 1024, 512, false);
}

void gpu_units_end() {
    free(us.units);
    free(us.staging);
    free(us.line);
    // Brings back null pointers and the default values, so gpu_units_begin can start over.
    us = {};
}

// The widescreen hooks run only for a target wider than 1024, one on each side of the event's own
// units, so whatever they append keeps its place in the order.
void gpu_on_prim(const gpu_prim_event* event) {
    const bool wide = us.width > 1024;
    if (wide) gpu_widescreen_pre(event);
    draw_event(event);
    if (wide) gpu_widescreen_post(event);
    texture_dump_note(event);
}

// The array may move with the next append and is gone after gpu_units_end, so fetch it anew for
// each batch. It is null before the first unit.
const gpu_unit* gpu_units() {
    return us.units;
}

uint32_t gpu_unit_count() {
    return us.count;
}

const uint8_t* gpu_staging_bytes() {
    return us.staging;
}

size_t gpu_staging_size() {
    return us.used;
}

// Keeps the buffers, but also the seen stamps and tile marks. The units must have been carried out
// by then, or uploads and copies counted as done would be missing.
void gpu_units_clear() {
    us.count = 0;
    us.used = 0;
}

// Up to four pieces, for a rectangle that wraps both ways, and 0 for an empty one. The pieces lie
// within 1024 x 512, where the target's lines end.
int gpu_split_rect(int x, int y, int width, int height, gpu_rect out[4]) {
    const int lines = (int)gpu_vram_height();
    x &= 1023;
    // Wraps correctly because the height is a power of two.
    y &= lines - 1;
    width = std::min(width, 1024);
    height = std::min(height, lines);
    if (width <= 0 || height <= 0) return 0;
    // Start and length of the part before the edge and of the part that wraps to 0: x 1000 with
    // width 100 gives 24 pixels at 1000 and 76 at 0. Without a wrap the second length is 0 or less
    // and is skipped below.
    const int xs[2][2] = {{x, std::min(x + width, 1024) - x}, {0, x + width - 1024}};
    const int ys[2][2] = {{y, std::min(y + height, lines) - y}, {0, y + height - lines}};
    int n = 0;
    for (const auto& yr : ys)
        for (const auto& xr : xs) {
            const int top = yr[0], rows = std::min(yr[1], 512 - top);
            if (xr[1] <= 0 || yr[1] <= 0 || top >= 512) continue;
            out[n++] = {xr[0], top, xr[1], rows};
        }
    return n;
}

// Returns the number of cut points, both ends included, so n points bound n - 1 pieces. Source
// 1000, destination 10, length 100 and wrap 1024 give 0, 24, 100. Both starts have to lie below
// wrap.
int gpu_split_span(int src, int dst, int length, int wrap, int out[4]) {
    if (length <= 0) return 0;
    int n = 0;
    out[n++] = 0;
    if (wrap - src > 0 && wrap - src < length) out[n++] = wrap - src;
    // Equal starts wrap at the same point, and a second cut there would make an empty piece.
    if (src != dst && wrap - dst > 0 && wrap - dst < length) out[n++] = wrap - dst;
    out[n++] = length;
    std::sort(out, out + n);
    return n;
}

// The target and its band on both sides stay within 16384: a width of 8192 gets 4096 on each side
// instead of 8192.
void gpu_guard_band(int width, int height, int* guard_x, int* guard_y) {
    // Vertices reach from one target width left of it to two right, and one height above and
    // below the 512 lines (drawing offsets and 11-bit coordinates).
    *guard_x = std::min(width, (16384 - width) / 2);
    *guard_y = std::min(2 * height, (16384 - height) / 2);
}

// Uploads only blocks written since they were last staged, found by comparing stamps. Each
// uploaded block then notes the stamp taken here, so a later write carries a higher one and counts
// as new.
void gpu_stage_vram_rows(int x, int y, int width, int height) {
    // The snapshot first: when taking it wraps the counter, the records are void already now.
    const uint32_t snapshot = gpu_next_stamp();
    if (gpu_stamp_epoch() != us.seen_epoch) forget_staged();
    // One bit per 64-pixel block, 16 to a line, wrapping past the right edge: x 1000 with width 64
    // covers blocks 15 and 16, which sets bits 15 and 0.
    uint32_t set = 0;
    if (width >= 1024)
        set = 0xFFFF;
    else
        for (int b = x >> 6; b <= (x + width - 1) >> 6; b++) set |= 1u << (b & 15);
    const int lines = (int)gpu_vram_height();
    const int rows = std::min(height, lines);
    const uint32_t* stamps = gpu_block_stamps();
    gpu_unit* run = nullptr;
    for (int i = 0; i < rows; i++) {
        const int row = (y + i) & (lines - 1);
        uint32_t* seen = &us.seen[row * GPU_BLOCKS_PER_LINE];
        const uint32_t* stamp = &stamps[row * GPU_BLOCKS_PER_LINE];
        int first = -1, last = -1;
        for (int b = 0; b < GPU_BLOCKS_PER_LINE; b++)
            if ((set >> b & 1) && (seen[b] == 0xFFFFFFFFu || seen[b] < stamp[b])) {
                if (first < 0) first = b;
                last = b;
            }
        if (first < 0) continue;
        // The upload runs from the first outdated block to the last, so current blocks between
        // them go along and are noted as well.
        for (int b = first; b <= last; b++) seen[b] = snapshot;
        const int px = 64 * first, pw = 64 * (last + 1 - first);
        // Taken before append_staging moves the end of the used bytes.
        const uint32_t offset = (uint32_t)us.used;
        memcpy(append_staging((size_t)pw * 2), &gpu_vram[row * GPU_VRAM_WIDTH + px], (size_t)pw * 2);
        // A row right below with the same span extends the last upload, whose rows then lie back
        // to back in staging. A skipped row, another span or the wrap to row 0 starts a new unit.
        if (run && run->x == px && run->w == pw && run->y + run->h == row) {
            run->h++;
            continue;
        }
        run = append_unit();
        run->kind = GPU_UNIT_UPLOAD;
        run->x = px;
        run->y = row;
        run->w = pw;
        run->h = 1;
        run->offset = offset;
    }
}

// Clips to the target and never wraps; the caller splits first if the rectangle may run over an
// edge.
void gpu_fill_unit(int x, int y, int width, int height, uint16_t colour) {
    const box rect = intersect({x, y, x + width, y + height}, target_box());
    if (rect.empty()) return;
    gpu_unit_block b = {};
    b.kind.x = GPU_DRAW_FILL;
    b.a.x = colour;
    quad_unit(rect, b);
    tiles_mark(rect);
}

// Unlike on_copy it neither wraps nor repaints on overlap: the source is read from the background
// as it stood before the copy. It sets no mask flags.
void gpu_copy_unit(int src_x, int src_y, int dst_x, int dst_y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    copy_piece(src_x, src_y, dst_x, dst_y, width, height, GPU_UNIT_BACKGROUND);
}

// The override has to go back to -1, or later events would take this left edge too. Calling
// draw_event directly leaves out the widescreen hooks, so a redraw made from one of them does not
// start them again.
void gpu_redraw_with_left(const gpu_prim_event* event, int left) {
    us.span_left = left;
    draw_event(event);
    us.span_left = -1;
}
