// The sprite object: draws one frame of a sprite bank into a layer's ordering-table entry as
// textured rectangles behind draw-mode packets, or as quadrilaterals when rotated or scaled.
// Not the bank's loading (the file cache) nor the layer's drawing (the frame module).
#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "runtime/psyq/ordering_table.h"
#include "runtime/psyq/prim_words.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

GAME_BSS(main) sprite_object* sprite_current;

namespace {

enum : uint32_t { LOGGED_MISSES = 64 };

// A bank's id that is not in it: the bank as its cached file and offset in it (file 0: a bank
// outside the file cache, by the low bits of its address).
struct missing_frame {
    int32_t file;
    uint32_t place;
    int32_t id;
};

// The missing frames logged last; logged_misses counts on, the slot is it modulo LOGGED_MISSES.
GAME_BSS(main) missing_frame logged_frames[LOGGED_MISSES];
GAME_BSS(main) uint32_t logged_misses;

bool transformed(const sprite_object* s) {
    return s->scale_x != DRAW_SCALE_ONE || s->scale_y != DRAW_SCALE_ONE || s->scale_z != DRAW_SCALE_ONE || s->rot_x ||
           s->rot_y || s->rot_z;
}

// The frame of the id in the bank, or null. Changed from the console, whose walk of the id list
// had no end: only the bank's frames (the offsets between byte 8 and the first table) are
// searched, and the frame with its part list must lie in the loaded file.
const uint8_t* frame_of(const uint8_t* bank, int32_t id) {
    uint32_t size = UINT32_MAX; // a bank outside the file cache is the caller's to bound
    cdload_file_holding(bank, &size);
    if (size < 8) return nullptr;
    int32_t parts = (int32_t)le32(bank), ids = (int32_t)le32(bank + 4);
    int32_t first_table = parts < ids ? parts : ids;
    if (first_table < 8) return nullptr;
    uint32_t frames = (uint32_t)(first_table - 8) / 4;
    for (uint32_t k = 0; k < frames && 8 + 4 * k + 4 <= size && (uint32_t)ids + k < size; k++) {
        if (bank[ids + k] != (uint8_t)id) continue;
        int32_t offset = (int32_t)le32(bank + 8 + 4 * k);
        if (offset < 0 || (uint32_t)offset + SPRITE_FRAME_HEADER_BYTES > size) return nullptr;
        uint32_t n = le16(bank + offset);
        if ((uint32_t)offset + SPRITE_FRAME_HEADER_BYTES + n * SPRITE_FRAME_PART_BYTES > size) return nullptr;
        for (uint32_t i = 0; i < n; i++) {
            int32_t index = (int16_t)le16(bank + offset + SPRITE_FRAME_HEADER_BYTES + SPRITE_FRAME_PART_BYTES * i);
            if (index < 0 || (uint64_t)parts + (uint64_t)(index + 1) * SPRITE_PART_BYTES > size) return nullptr;
        }
        return bank + offset;
    }
    return nullptr;
}

// A missing frame is logged once per bank and id, not on every frame that draws it again.
bool first_report(const uint8_t* bank, int32_t id) {
    uint32_t room = 0;
    const int32_t file = cdload_file_holding(bank, &room);
    const missing_frame miss = {file, file ? cdload_file_bytes(file) - room : (uint32_t)(uintptr_t)bank, id};
    const uint32_t kept = logged_misses < LOGGED_MISSES ? logged_misses : (uint32_t)LOGGED_MISSES;
    for (uint32_t k = 0; k < kept; k++) {
        const missing_frame& m = logged_frames[k];
        if (m.file == miss.file && m.place == miss.place && m.id == miss.id) return false;
    }
    logged_frames[logged_misses++ % LOGGED_MISSES] = miss;
    return true;
}

void set_colour(uint8_t* rgb, uint32_t colour) {
    rgb[0] = (uint8_t)colour;
    rgb[1] = (uint8_t)(colour >> 8);
    rgb[2] = (uint8_t)(colour >> 16);
}

} // namespace

void poly_ft4_turn(poly_ft4_packet* q, const gte_matrix* m, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t to_x,
                   int32_t to_y) {
    const int32_t corner[4][2] = {{x0, y0}, {x0 + w, y0}, {x0, y0 + h}, {x0 + w, y0 + h}};
    int16_t* const xs[4] = {&q->x0, &q->x1, &q->x2, &q->x3};
    int16_t* const ys[4] = {&q->y0, &q->y1, &q->y2, &q->y3};
    for (int32_t c = 0; c < 4; c++) {
        const gte_svector in = {(int16_t)corner[c][0], (int16_t)corner[c][1], 0, 0};
        gte_svector out;
        gte_apply_rot_vector(m, &in, &out);
        *xs[c] = (int16_t)(out.x + to_x);
        *ys[c] = (int16_t)(out.y + to_y);
    }
}

void poly_ft4_texture(poly_ft4_packet* q, uint8_t u, uint8_t v, int32_t w, int32_t h) {
    q->u0 = q->u2 = u;
    q->u1 = q->u3 = (uint8_t)(u + w - 1);
    q->v0 = q->v1 = v;
    q->v2 = q->v3 = (uint8_t)(v + h - 1);
}

void draw_flat_quad(ot_tag* entry, uint8_t r, uint8_t g, uint8_t b, const vram_rect& area, int32_t dither,
                    int32_t tpage) {
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    auto* quad = (poly_f4_packet*)packet;
    prim_set_poly_f4(quad);
    prim_set_semitrans(quad, 1);
    quad->r = r;
    quad->g = g;
    quad->b = b;
    const int16_t x1 = (int16_t)(area.x + area.w), y1 = (int16_t)(area.y + area.h);
    const int16_t xy[8] = {area.x, area.y, x1, area.y, area.x, y1, x1, y1};
    for (int32_t i = 0; i < 8; i++) quad->xy[i] = xy[i];
    ot_add_prim(entry, quad);
    // Linked after the quad, the mode packet is drawn before it and selects the blend.
    auto* mode = (draw_mode_packet*)(packet + sizeof(poly_f4_packet));
    prim_set_draw_mode(mode, 0, dither, tpage, nullptr);
    ot_add_prim(entry, mode);
    gfx_module.gfx_set_packet_ptr(packet + sizeof(poly_f4_packet) + sizeof(draw_mode_packet));
}

void sprite_init(sprite_object* record) {
    heap_funcs.heap_zero(record, (int32_t)sizeof *record);
    record->scale_x = record->scale_y = record->scale_z = DRAW_SCALE_ONE;
    record->follow_scroll = 1;
    record->colour = DRAW_NEUTRAL_COLOUR;
    record->sprite_make_current = sprite_make_current;
    record->sprite_set_texture = sprite_set_texture;
    record->sprite_set_palette8 = sprite_set_palette8;
    record->sprite_bind_layer = sprite_bind_layer;
    record->sprite_bind_layer_object = sprite_bind_layer_object;
    record->sprite_draw = sprite_draw;
    record->sprite_set_palette_row = sprite_set_palette_row;
    record->sprite_set_scale = sprite_set_scale;
    record->sprite_set_rotation = sprite_set_rotation;
    record->sprite_set_pivot = sprite_set_pivot;
    record->sprite_set_follow_scroll = sprite_set_follow_scroll;
    record->sprite_set_colour = sprite_set_colour;
    sprite_current = record;
}

void sprite_make_current(sprite_object* record) { sprite_current = record; }

// The 4-bit palettes share the image's base position.
void sprite_set_texture(int32_t x, int32_t y) {
    sprite_current->texture_x = sprite_current->palette4_x = x;
    sprite_current->texture_y = sprite_current->palette4_y = y;
}

// 8-bit parts count their palette rows from 256 lines above the given row.
void sprite_set_palette8(int32_t x, int32_t y) {
    sprite_current->palette8_x = x;
    sprite_current->palette8_y = y - 256;
}

void sprite_bind_layer(int32_t key, int32_t n) { sprite_bind_layer_object(gfx_module.gfx_find_layer(key), n); }

void sprite_bind_layer_object(gfx_layer* layer, int32_t n) {
    sprite_current->layer = layer;
    sprite_current->ot_entry = layer->ot_entry(layer, n);
}

void sprite_set_palette_row(int32_t n) { sprite_current->palette_row = n; }

void sprite_set_scale(int32_t sx, int32_t sy, int32_t sz) {
    sprite_current->scale_x = sx;
    sprite_current->scale_y = sy;
    sprite_current->scale_z = sz;
    sprite_current->matrix_dirty = 1;
}

void sprite_set_rotation(int32_t rx, int32_t ry, int32_t rz) {
    sprite_current->rot_x = (int16_t)rx;
    sprite_current->rot_y = (int16_t)ry;
    sprite_current->rot_z = (int16_t)rz;
    sprite_current->matrix_dirty = 1;
}

void sprite_set_pivot(int32_t x, int32_t y) {
    sprite_current->pivot_x = x;
    sprite_current->pivot_y = y;
}

void sprite_set_follow_scroll(int32_t flag) { sprite_current->follow_scroll = flag; }

void sprite_set_colour(const uint32_t* colour) { sprite_current->colour = *colour; }

void sprite_draw(const uint8_t* bank, int32_t id, int32_t x, int32_t y) {
    sprite_object* s = sprite_current;
    const uint8_t* frame = frame_of(bank, id);
    if (!frame) {
        if (first_report(bank, id)) port_log("sprite: id %d is not in the bank", id);
        return;
    }
    const uint8_t* parts = bank + (int32_t)le32(bank);
    int32_t n = (int16_t)le16(frame);
    int32_t frame_row = (int16_t)le16(frame + 2);
    int32_t mode = (int16_t)le16(frame + 4);
    int32_t blend = mode == -1 ? 0 : mode;
    bool turned = transformed(s);
    // The setters mark the matrix and drawing never clears the mark: once set, every
    // transformed draw rebuilds it.
    if (turned && s->matrix_dirty) {
        const gte_svector angles = {s->rot_x, s->rot_y, s->rot_z, 0};
        const gte_lvector scale = {s->scale_x, s->scale_y, s->scale_z};
        gte_rot_matrix(&angles, &s->matrix);
        gte_scale_matrix(&s->matrix, &scale);
    }
    int32_t scroll[2] = {0, 0};
    if (s->follow_scroll) s->layer->get_pos(s->layer, scroll);
    uint8_t* packet = gfx_module.gfx_packet_ptr();
    int32_t previous_page = -1;
    // Linked at the entry's head from the last part to the first, so the first part is drawn
    // at the back.
    for (int32_t i = n - 1; i >= 0; i--) {
        const uint8_t* ref = frame + SPRITE_FRAME_HEADER_BYTES + SPRITE_FRAME_PART_BYTES * i;
        const uint8_t* part = parts + SPRITE_PART_BYTES * (int16_t)le16(ref);
        int32_t dx = (int16_t)le16(ref + 2), dy = (int16_t)le16(ref + 4);
        int32_t u = (int16_t)le16(part), v = (int16_t)le16(part + 2), w = (int16_t)le16(part + 4), h = (int16_t)le16(part + 6);
        int32_t depth = (int16_t)le16(part + 12);
        bool eight = depth != 0;
        int32_t clut_x = (int16_t)le16(part + 8) + (eight ? s->palette8_x : s->palette4_x);
        int32_t clut_y = s->palette_row + (eight ? s->palette8_y : s->palette4_y) + frame_row + (int16_t)le16(part + 10);
        uint16_t clut = gpu_clut_word(clut_x, clut_y);
        int32_t page = gpu_tpage_word(depth, blend, s->texture_x + (eight ? u / 2 : u / 4), s->texture_y);
        uint8_t tu = eight ? (uint8_t)(u & 0x7F) : (uint8_t)u;
        uint8_t tv = (uint8_t)v;
        if (!turned) {
            if (previous_page != -1 && page != previous_page) {
                prim_set_draw_mode(packet, 0, 1, previous_page, nullptr);
                ot_add_prim(s->ot_entry, packet);
                packet += sizeof(draw_mode_packet);
            }
            auto* r = (sprt_packet*)packet;
            prim_set_sprt(r);
            prim_set_semitrans(r, mode != -1);
            set_colour(&r->r, s->colour);
            r->x = (int16_t)(x - scroll[0] + dx);
            r->y = (int16_t)(y - scroll[1] + dy);
            r->u = tu;
            r->v = tv;
            r->clut = clut;
            r->w = (int16_t)w;
            r->h = (int16_t)h;
            ot_add_prim(s->ot_entry, r);
            packet += sizeof(sprt_packet);
            previous_page = page;
            continue;
        }
        auto* q = (poly_ft4_packet*)packet;
        prim_set_poly_ft4(q);
        prim_set_semitrans(q, mode != -1);
        set_colour(&q->r, s->colour);
        poly_ft4_turn(q, &s->matrix, x - s->pivot_x + dx, y - s->pivot_y + dy, w, h, s->pivot_x - scroll[0],
                      s->pivot_y - scroll[1]);
        poly_ft4_texture(q, tu, tv, w, h);
        q->clut = clut;
        q->tpage = (uint16_t)page;
        q->pad2 = q->pad3 = 0;
        ot_add_prim(s->ot_entry, q);
        packet += sizeof(poly_ft4_packet);
    }
    if (previous_page != -1) {
        prim_set_draw_mode(packet, 0, 1, previous_page, nullptr);
        ot_add_prim(s->ot_entry, packet);
        packet += sizeof(draw_mode_packet);
    }
    gfx_module.gfx_set_packet_ptr(packet);
}

int32_t sprite_frame_size(const uint8_t* bank, int32_t id, int32_t* w, int32_t* h) {
    *w = *h = 0;
    const uint8_t* frame = frame_of(bank, id);
    if (!frame) return 0;
    const uint8_t* parts = bank + (int32_t)le32(bank);
    const int32_t n = (int16_t)le16(frame);
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t* ref = frame + SPRITE_FRAME_HEADER_BYTES + SPRITE_FRAME_PART_BYTES * i;
        const uint8_t* part = parts + SPRITE_PART_BYTES * (int16_t)le16(ref);
        const int32_t dx = (int16_t)le16(ref + 2), dy = (int16_t)le16(ref + 4);
        left = std::min(left, dx);
        top = std::min(top, dy);
        right = std::max(right, dx + (int16_t)le16(part + 4));
        bottom = std::max(bottom, dy + (int16_t)le16(part + 6));
    }
    if (n <= 0 || right <= left || bottom <= top) return 0;
    *w = right - left;
    *h = bottom - top;
    return 1;
}
