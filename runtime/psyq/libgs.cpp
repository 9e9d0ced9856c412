// The 3-D library's set-up, projection, lights, view and coordinate systems, with its global
// matrices as named, saved state. Object sorting lives in gs_sort.cpp.
#include "runtime/psyq/libgs.h"

#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/psyq/draw_env.h"
#include "runtime/psyq/psyq_trace.h"

// Set-up fixes the resolution, the aspect matrix and the identity, from which the view matrix and
// new coordinate systems are then built. Each coordinate system caches its local-to-world matrix,
// stamped with a frame counter, and multiplying that by the view gives the matrix loaded into the
// GTE. Swapping buffers advances the counter, flips the drawing area and applies the offset again.
// GsInitGraph must come before GsInit3D and GsSetRefView2, which read the resolution and the
// aspect matrix. Matrices are fixed point with 4096 as 1.0.
gte_matrix GsIDMATRIX, GsWSMATRIX, GsLIGHTWSMATRIX;
gte_matrix gs_light_colour;
gte_matrix gs_view_copy;
gte_matrix gs_aspect;
uint32_t gs_coord_counter;
uint8_t* GsOUT_PACKET_P;
gs_tmd_handler GsFCALL4[GS_FCALL4_ENTRIES];
psyq_gs_record psyq_gs;

namespace {

gte_matrix diagonal(int16_t a, int16_t b, int16_t c) {
    // Clearing the whole record zeroes the translation and the padding along with the other
    // elements.
    gte_matrix m;
    memset(&m, 0, sizeof m);
    m.m[0][0] = a, m.m[1][1] = b, m.m[2][2] = c;
    return m;
}

gte_matrix rows(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i) {
    gte_matrix m;
    memset(&m, 0, sizeof m);
    const int32_t v[9] = {a, b, c, d, e, f, g, h, i};
    // Values run along the rows, so k = 5 lands in m[1][2], and each is cut to 16 bits.
    for (int k = 0; k < 9; k++) m.m[k / 3][k % 3] = (int16_t)v[k];
    return m;
}

// Applies the drawing offset for the current buffer: through the GPU's drawing offset when
// the offset mode is on, else through the GTE's screen offset for the other buffer.
void apply_offset() {
    psyq_gs_record& g = psyq_gs;
    const uint32_t cur = g.buffer & 1;
    if (g.offset_mode) {
        // The drawing environment carries the offset in this mode, so none is recorded for the
        // GTE.
        g.geom_offset = 0;
        g.draw.ofs[0] = (int16_t)(g.origin_x[cur] + g.centre_x);
        g.draw.ofs[1] = (int16_t)(g.origin_y[cur] + g.centre_y);
        PutDrawEnv(&g.draw);
    } else {
        const int32_t x = g.origin_x[cur ^ 1] + g.centre_x, y = g.origin_y[cur ^ 1] + g.centre_y;
        SetGeomOffset(x, y);
        // x goes in the low half and y in the high half: 160, 120 becomes 0x007800A0.
        g.geom_offset = (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16;
    }
}

// a x b as transforms: rotation a x b, translation a applied to b's plus a's.
gte_matrix product(const gte_matrix& a, const gte_matrix& b) {
    // Built in a local, so callers may assign the result over either operand.
    gte_matrix r;
    const gte_lvector t = {b.t[0], b.t[1], b.t[2]};
    gte_lvector moved;
    gte_apply_matrix_lv(&a, &t, &moved);
    gte_mul_matrix0(&a, &b, &r);
    r.pad = 0;
    r.t[0] = moved.x + a.t[0], r.t[1] = moved.y + a.t[1], r.t[2] = moved.z + a.t[2];
    return r;
}

void compose(const gte_matrix& start, gs_coordinate* level) {
    level->workm = product(start, level->coord);
    // Stamps the level as composed in this frame, which lets gs_get_lw stop its walk here.
    level->flg = gs_coord_counter;
}

void compose_down(gte_matrix start, gs_coordinate** levels, int from) {
    // Index 0 is the coordinate asked for and higher indices lie nearer the root, so counting down
    // goes from parent to child. A from of -1 does nothing.
    for (int i = from; i >= 0; i--) {
        compose(start, levels[i]);
        start = levels[i]->workm;
    }
}

} // namespace

void GsInitGraph(uint16_t x, uint16_t y, uint16_t intl, uint16_t dither, uint16_t vram) {
    PSYQ_TRACE("GsInitGraph %ux%u intl %u dither %u vram %u", x, y, intl, dither, vram);
    psyq_gs_record& g = psyq_gs;
    g.res_x = x, g.res_y = y, g.interlace = intl, g.dither = dither, g.vram_mode = vram;
    InitGeom();
    SetFarColor(0, 0, 0);
    SetGeomOffset(0, 0);
    // The vertical scale for a 4:3 picture: 320x240 gives 12288 / 3 = 4096, or 1.0, and 640x240
    // gives 2048. A zero width gives 0 instead of a division by zero.
    const int32_t a = x ? (y * 16384 / x) / 3 : 0;
    gs_aspect = diagonal(4096, (int16_t)a, 4096);
    GsIDMATRIX = diagonal(4096, 4096, 4096);
    memset(&GsLIGHTWSMATRIX, 0, sizeof GsLIGHTWSMATRIX);
    memset(&gs_light_colour, 0, sizeof gs_light_colour);
    // Starts at 1 because a flg of 0 is reserved for changed coordinates.
    gs_coord_counter = 1;
    g.buffer = 0;
    // Bit 2 of intl selects the offset mode and bit 0, below, interlacing.
    g.offset_mode = intl & 4;
    memset(&g.disp, 0, sizeof g.disp);
    g.disp.disp = vram_rect{0, 0, (int16_t)x, (int16_t)y};
    g.disp.isinter = intl & 1;
    g.disp.isrgb24 = (uint8_t)vram;
    memset(&g.draw, 0, sizeof g.draw);
    g.draw.clip = vram_rect{(int16_t)g.origin_x[0], (int16_t)g.origin_y[0], (int16_t)x, (int16_t)y};
    g.draw.dtd = (uint8_t)dither;
}

void GsInit3D() {
    PSYQ_TRACE("GsInit3D");
    // The centre is half the resolution stored by GsInitGraph, 160 and 120 for 320x240, and
    // apply_offset adds it to the buffer origin.
    psyq_gs.centre_x = psyq_gs.res_x / 2;
    psyq_gs.centre_y = psyq_gs.res_y / 2;
    apply_offset();
    psyq_gs.light_mode = 0;
}

void GsSetProjection(int32_t h) {
    PSYQ_TRACE("GsSetProjection %d", h);
    psyq_gs.projection = (uint32_t)h;
    SetGeomScreen(h);
}

int32_t GsSetFlatLight(int32_t id, const gs_flat_light* l) {
    PSYQ_TRACE("GsSetFlatLight %d dir %d,%d,%d rgb %u,%u,%u", id, l->vx, l->vy, l->vz, l->r, l->g, l->b);
    // Multiplied as unsigned, since overflow in signed arithmetic would be undefined.
    const int32_t len = gte_square_root((int32_t)((uint32_t)l->vx * (uint32_t)l->vx + (uint32_t)l->vy * (uint32_t)l->vy +
                                                  (uint32_t)l->vz * (uint32_t)l->vz));
    // A zero direction cannot be normalised and returns -1. An id outside 0 to 2 also leaves both
    // matrices alone, but returns 0.
    if (len != 0 && id >= 0 && id <= 2) {
        // Negated so that the row points back towards the light, and a normal facing it gives a
        // positive product. A direction of 0,0,100 becomes 0,0,-4096.
        GsLIGHTWSMATRIX.m[id][0] = (int16_t)(-(int64_t)l->vx * 4096 / len);
        GsLIGHTWSMATRIX.m[id][1] = (int16_t)(-(int64_t)l->vy * 4096 / len);
        GsLIGHTWSMATRIX.m[id][2] = (int16_t)(-(int64_t)l->vz * 4096 / len);
        // Lights take rows in the direction matrix but columns here. The scale maps 255 to 4096
        // and 128 to 2056.
        gs_light_colour.m[0][id] = (int16_t)(l->r * 4096 / 255);
        gs_light_colour.m[1][id] = (int16_t)(l->g * 4096 / 255);
        gs_light_colour.m[2][id] = (int16_t)(l->b * 4096 / 255);
    }
    SetColorMatrix(&gs_light_colour);
    return len == 0 ? -1 : 0;
}

void GsSetLightMode(int32_t mode) {
    PSYQ_TRACE("GsSetLightMode %d", mode);
    if (mode < 0 || mode > 3) {
        PSYQ_TRACE("GsSetLightMode: mode %d is not 0..3, ignored", mode);
        return;
    }
    psyq_gs.light_mode = (uint32_t)mode;
}

int32_t GsSetRefView2(const gs_ref_view* view) {
    PSYQ_TRACE("GsSetRefView2 vp %d,%d,%d vr %d,%d,%d rz %d super %u", view->vpx, view->vpy, view->vpz, view->vrx,
               view->vry, view->vrz, view->rz, (uint32_t)(uintptr_t)view->super);
    // Starting from the aspect matrix makes its vertical scale act last, after all the rotations.
    gte_matrix w = gs_aspect;
    if (view->rz != 0) {
        // rz counts 4096 to a degree, while the sine and cosine take 4096 to a turn: 90 degrees is
        // 368640 and gives -1024, a quarter turn back.
        const int32_t a = -view->rz / 360;
        const gte_matrix z = rows(gte_cos(a), -gte_sin(a), 0, gte_sin(a), gte_cos(a), 0, 0, 0, 4096);
        gte_mul_matrix(&w, &z);
    }
    int32_t c[6] = {view->vpx, view->vpy, view->vpz, view->vrx, view->vry, view->vrz};
    uint32_t largest = 0;
    for (int32_t v : c) {
        // Negated as unsigned so that the lowest 32-bit value has a magnitude too.
        const uint32_t a = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
        if (a > largest) largest = a;
    }
    // Brought to 15 bits so that the squares below fit 32 bits.
    const int bits = largest ? 32 - __builtin_clz(largest) : 0;
    // All six values shift by the same amount, which keeps the direction: a largest value of
    // 100000 needs 17 bits, so it shifts by 2 to 25000.
    if (bits > 15)
        for (int32_t& v : c) v >>= bits - 15;
    const int32_t dx = c[3] - c[0], dy = c[4] - c[1], dz = c[5] - c[2];
    const int32_t r = gte_square_root((int32_t)((uint32_t)dx * (uint32_t)dx + (uint32_t)dy * (uint32_t)dy +
                                                (uint32_t)dz * (uint32_t)dz));
    // With eye and target in the same place there is no direction to look in. The view keeps only
    // aspect and roll, super is ignored and gs_view_copy stays as it was.
    if (r == 0) {
        GsWSMATRIX = w;
        return 1;
    }
    // t and v are the sine and cosine of the pitch. With dy = 300, a horizontal distance of 400
    // and r = 500, t is -2457 and v is 3276.
    const int32_t t = (int32_t)(((int64_t)(c[1] - c[4]) << 12) / r);
    const int32_t u = gte_square_root((int32_t)((uint32_t)dx * (uint32_t)dx + (uint32_t)dz * (uint32_t)dz));
    const int32_t v = (int32_t)((int64_t)u * 4096 / r);
    const gte_matrix tilt = rows(4096, 0, 0, 0, v, t, 0, -t, v);
    gte_mul_matrix(&w, &tilt);
    // Looking straight up or down leaves no horizontal heading, and u would be a zero divisor.
    if (u != 0) {
        const int32_t cz = (int32_t)((int64_t)dz * 4096 / u), sx = (int32_t)((int64_t)dx * 4096 / u);
        // Turns the heading onto the z axis: the last row times (dx, 0, dz) gives u, and the first
        // row gives zero.
        const gte_matrix azimuth = rows(cz, 0, -sx, 0, 4096, 0, sx, 0, cz);
        gte_mul_matrix(&w, &azimuth);
    }
    // Uses the full coordinates, not the shifted ones. Rotating the negated eye gives the
    // translation that brings the eye to the origin.
    const gte_lvector eye = {-view->vpx, -view->vpy, -view->vpz};
    gte_lvector moved;
    gte_apply_matrix_lv(&w, &eye, &moved);
    w.t[0] = moved.x, w.t[1] = moved.y, w.t[2] = moved.z;
    if (view->super) {
        gte_matrix l;
        gs_get_lw(view->super, &l);
        gte_matrix inverse;
        // The transpose equals the inverse only for a pure rotation, so the parent coordinate must
        // not be scaled.
        gte_transpose_matrix(&l, &inverse);
        const gte_lvector lt = {l.t[0], l.t[1], l.t[2]};
        gte_lvector back;
        gte_apply_matrix_lv(&inverse, &lt, &back);
        inverse.t[0] = -back.x, inverse.t[1] = -back.y, inverse.t[2] = -back.z;
        gte_mul_matrix(&w, &inverse);
        const gte_lvector it = {inverse.t[0], inverse.t[1], inverse.t[2]};
        gte_apply_matrix_lv(&w, &it, &moved);
        w.t[0] += moved.x, w.t[1] += moved.y, w.t[2] += moved.z;
    }
    GsWSMATRIX = w;
    gs_view_copy = w;
    return 0;
}

void GsGetTimInfo(const uint32_t* tim, gs_image* out) {
    // tim must point at the mode word, past the ID word that opens a TIM file.
    out->pmode = tim[0];
    const uint32_t* pixel_block = tim + 1;
    out->cx = out->cy = 0;
    out->cw = out->ch = 0;
    out->clut = nullptr;
    // Bit 3 of the mode says that a colour table block precedes the pixels; without it the table
    // fields stay zero and null.
    if (tim[0] & 8) {
        const uint32_t* clut = tim + 1;
        out->cx = (int16_t)clut[1], out->cy = (int16_t)(clut[1] >> 16);
        out->cw = (uint16_t)clut[2], out->ch = (uint16_t)(clut[2] >> 16);
        out->clut = (uint32_t*)(clut + 3);
        // The first word of a block is its length in bytes, its own 12-byte header included. One
        // row of 16 colours makes 12 + 32 = 44, so the pixel block starts 11 words on.
        pixel_block = (const uint32_t*)((const uint8_t*)clut + clut[0]);
    }
    out->px = (int16_t)pixel_block[1], out->py = (int16_t)(pixel_block[1] >> 16);
    out->pw = (uint16_t)pixel_block[2], out->ph = (uint16_t)(pixel_block[2] >> 16);
    // Points into the caller's TIM data, which must therefore outlive the record.
    out->pixel = (uint32_t*)(pixel_block + 3);
    PSYQ_TRACE("GsGetTimInfo pmode %x clut %d,%d %ux%u pixel %d,%d %ux%u", out->pmode, out->cx, out->cy, out->cw,
               out->ch, out->px, out->py, out->pw, out->ph);
}

void GsSetAmbient(int32_t r, int32_t g, int32_t b) {
    PSYQ_TRACE("GsSetAmbient %d,%d,%d", r, g, b);
    // Brings the 4096 scale down to colour levels, so 2048 becomes 128.
    SetBackColor(r >> 4, g >> 4, b >> 4);
}

void GsInitCoordinate2(gs_coordinate* super, gs_coordinate* base) {
    PSYQ_TRACE("GsInitCoordinate2 super %u base %u", (uint32_t)(uintptr_t)super, (uint32_t)(uintptr_t)base);
    // Copies the identity set by GsInitGraph, which must have run before.
    base->coord = GsIDMATRIX;
    // Marks the coordinate as changed, so that the first gs_get_lw composes its matrix.
    base->flg = 0;
    base->super = super;
    // The parent holds a single sub link, so the child initialised last replaces the one before.
    if ((uintptr_t)super > 1) super->sub = base;
}

// A flg of 0 means that coord was changed, the current counter that workm was composed in this
// frame, and another value that it dates from an earlier one. Whoever edits coord must set flg to
// 0, or the old workm stays in use. The chain buffer in psyq_gs is shared by all calls and limits
// the walk to GS_COORD_CHAIN levels.
void gs_get_lw(gs_coordinate* coord, gte_matrix* out) {
    const uint32_t counter = gs_coord_counter;
    if (!coord->super) {
        if (coord->flg != 0 && coord->flg != counter) {
            *out = coord->workm;
            return;
        }
        coord->workm = coord->coord;
        coord->flg = counter;
        *out = coord->coord;
        return;
    }
    gs_coordinate** levels = psyq_gs.coord_chain;
    int n = 0, highest_changed = -1;
    for (gs_coordinate* p = coord; p && n < (int)GS_COORD_CHAIN; p = p->super) {
        levels[n] = p;
        // Ancestors of a level with the current stamp are not looked at. Marking a parent as
        // changed after its child was composed thus shows in the child only in a later frame.
        if (p->flg == counter) {
            // Up to date here: only the levels below need composing.
            compose_down(p->workm, levels, n - 1);
            *out = coord->workm;
            return;
        }
        // Overwritten on the way up, so it ends as the changed level nearest the root, and
        // everything below that needs composing again.
        if (p->flg == 0) highest_changed = n;
        n++;
    }
    gs_coordinate* root = levels[n - 1];
    // A changed root invalidates the whole chain, and its own matrix is already local to world.
    if (root->flg == 0) {
        root->workm = root->coord;
        root->flg = counter;
        compose_down(root->workm, levels, n - 2);
    } else if (highest_changed >= 0) {
        // The level above is unchanged, so its cached matrix still holds. The index stays in range
        // because the root itself is unchanged in this branch. If levels 0 to 2 have only level 1
        // changed, level 2's workm is the start for composing 1 and then 0.
        compose_down(levels[highest_changed + 1]->workm, levels, highest_changed);
    }
    *out = coord->workm;
}

void gs_get_ls(gs_coordinate* coord, gte_matrix* out) {
    gs_get_lw(coord, out);
    *out = product(GsWSMATRIX, *out);
}

// Gives both matrices for a single walk up the chain; the screen one depends on the view set last.
void gs_get_lws(gs_coordinate* coord, gte_matrix* scene, gte_matrix* screen) {
    gs_get_lw(coord, scene);
    *screen = product(GsWSMATRIX, *scene);
}

void gs_mul_coord(gte_matrix* m, const gte_matrix* other) { *m = product(*m, *other); }

void gs_set_ls_matrix(const gte_matrix* m) {
    gte_set_rot_matrix(m);
    gte_set_trans_matrix(m);
}

void gs_set_light_matrix(const gte_matrix* m) {
    // gte_mul_matrix0 works through the GTE's rotation registers, so the caller's matrix is saved
    // around it.
    PushMatrix();
    gte_matrix l;
    // Combining the light directions with the object's matrix lets normals be lit in local
    // coordinates, without rotating each one first.
    gte_mul_matrix0(&GsLIGHTWSMATRIX, m, &l);
    PopMatrix();
    gte_set_light_matrix(&l);
}

void gs_set_work_base(void* base) { GsOUT_PACKET_P = (uint8_t*)base; }

void* gs_get_work_base() { return GsOUT_PACKET_P; }

void GsMapModelingData(uint32_t* model) {
    PSYQ_TRACE("GsMapModelingData %u flags %x nobj %d", (uint32_t)(uintptr_t)model, model[0], (int32_t)model[1]);
    // Bit 0 marks a model already mapped, as a second pass would subtract the record distances
    // again.
    if (model[0] & 1) return;
    model[0] |= 1;
    auto* records = (tmd_object*)(model + 2);
    for (uint32_t i = 0; i < model[1]; i++) {
        // Offsets count from the start of the object table, with 28 bytes a record, and become
        // relative to their own record: 1000 in record 2 turns into 944.
        records[i].vert_top -= 28 * i;
        records[i].normal_top -= 28 * i;
        records[i].primitive_top -= 28 * i;
    }
}

void GsSwapDispBuff() {
    psyq_gs_record& g = psyq_gs;
    PSYQ_TRACE("GsSwapDispBuff buffer %d", g.buffer);
    // The buffer just drawn goes on display, and the other one becomes the drawing target below.
    const uint32_t cur = g.buffer & 1;
    g.disp.disp.x = (int16_t)g.origin_x[cur];
    g.disp.disp.y = (int16_t)g.origin_y[cur];
    PutDispEnv(&g.disp);
    SetDispMask(1);
    // 0 marks a changed coordinate, so the counter skips it.
    if (++gs_coord_counter == 0) gs_coord_counter = 1;
    g.buffer = (uint16_t)(cur ^ 1);
    g.draw.clip.x = (int16_t)g.origin_x[cur ^ 1];
    g.draw.clip.y = (int16_t)g.origin_y[cur ^ 1];
    // In offset mode apply_offset sends the environment itself, so it goes out once either way.
    if (!g.offset_mode) PutDrawEnv(&g.draw);
    apply_offset();
}

// Zeroes even the identity matrix and the counter, so GsInitGraph has to run again before
// coordinates are used.
void psyq_gs_reset() {
    memset(&GsIDMATRIX, 0, sizeof GsIDMATRIX);
    memset(&GsWSMATRIX, 0, sizeof GsWSMATRIX);
    memset(&GsLIGHTWSMATRIX, 0, sizeof GsLIGHTWSMATRIX);
    memset(&gs_light_colour, 0, sizeof gs_light_colour);
    memset(&gs_view_copy, 0, sizeof gs_view_copy);
    memset(&gs_aspect, 0, sizeof gs_aspect);
    gs_coord_counter = 0;
    GsOUT_PACKET_P = nullptr;
    memset(GsFCALL4, 0, sizeof GsFCALL4);
    memset(&psyq_gs, 0, sizeof psyq_gs);
}

void psyq_gs_state_register(state_stream* s) {
    // A matrix is 32 bytes: nine 16-bit elements, 2 bytes of padding and three 32-bit
    // translations.
    state_block(s, "GsIDMATRIX", &GsIDMATRIX, 32);
    state_block(s, "GsWSMATRIX", &GsWSMATRIX, 32);
    state_block(s, "GsLIGHTWSMATRIX", &GsLIGHTWSMATRIX, 32);
    state_block(s, "D_80081318", &gs_light_colour, 32);
    state_block(s, "D_80081338", &gs_view_copy, 32);
    state_block(s, "D_80081398", &gs_aspect, 32);
    state_block(s, "D_800812D8", &gs_coord_counter, 4);
    // Saved as an 8-byte address, which takes 64-bit pointers for granted.
    state_block(s, "GsOUT_PACKET_P", &GsOUT_PACKET_P, 8);
    state_block(s, "GsFCALL4", GsFCALL4, sizeof GsFCALL4);
    state_block(s, "psyq_gs", &psyq_gs, sizeof psyq_gs);
}
