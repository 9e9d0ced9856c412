// The geometry library's matrices: register setters, the matrix stack, rotation builders,
// products and orthonormalising. Most run through the GTE, so its registers change as on the
// console; the builders named for plain integer products do not.
#include <cstring>

#include "runtime/core/state_stream.h"
#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/psyq_trace.h"

namespace {

// An entry holds GTE control registers 0 to 7: five words of packed rotation, then three of
// translation. matrix_depth counts the used entries and so indexes the next free one.
uint32_t matrix_stack[GTE_MATRIX_STACK_DEPTH][8];
uint32_t matrix_depth;

constexpr uint32_t mvmva_rt_v0 = 0x486012;   // sf = 1: RT x V0, no translation
constexpr uint32_t mvmva_rt_ir = 0x41E012;   // sf = 0: RT x IR
constexpr uint32_t mvmva_rt_ir_sf = 0x49E012; // sf = 1: RT x IR
constexpr uint32_t gpf_sf = 0x198003D;
constexpr uint32_t op_sf = 0x178000C;

// The first five words of a matrix: its rotation as the GTE packs it.
void load_words(uint32_t base, const gte_matrix* m) {
    uint32_t w[5];
    // The fifth word takes m[2][2] in its low half and pad in its high half. The translation is
    // not part of these 20 bytes.
    memcpy(w, m, sizeof w);
    for (uint32_t i = 0; i < 5; i++) gte_ctc2(base + i, w[i]);
}

void set_v0(int32_t x, int32_t y, int32_t z) {
    // Each half is cut to 16 bits first, so a negative x does not spread its sign into y: (-1, 2)
    // packs as 0x0002FFFF.
    gte_mtc2(GTE_VXY0, (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16);
    gte_mtc2(GTE_VZ0, (uint32_t)z);
}

void set_ir(int32_t a, int32_t b, int32_t c) {
    gte_mtc2(GTE_IR1, (uint32_t)a);
    gte_mtc2(GTE_IR2, (uint32_t)b);
    gte_mtc2(GTE_IR3, (uint32_t)c);
}

int16_t ir(uint32_t n) { return (int16_t)gte_mfc2(GTE_IR0 + n); }

// out's rotation = a x b, column by column through MVMVA (each element saturated to 16 bits).
void multiply(const gte_matrix* a, const gte_matrix* b, gte_matrix* out) {
    // RT holds all of a before out is written, and the result is gathered in r, so out may be a or
    // b itself. out's translation is left alone.
    gte_set_rot_matrix(a);
    int16_t r[3][3];
    for (int j = 0; j < 3; j++) {
        set_v0(b->m[0][j], b->m[1][j], b->m[2][j]);
        gte_command(mvmva_rt_v0);
        for (int i = 0; i < 3; i++) r[i][j] = ir(1 + i);
    }
    memcpy(out->m, r, sizeof r);
}

// Three products (a x b_k) >> 12 through GPF.
void products(int32_t a, int32_t b1, int32_t b2, int32_t b3, int16_t* r1, int16_t* r2, int16_t* r3) {
    // IR0 carries the shared factor; set_ir leaves it alone and fills the other three.
    gte_mtc2(GTE_IR0, (uint32_t)a);
    set_ir(b1, b2, b3);
    gte_command(gpf_sf);
    *r1 = ir(1), *r2 = ir(2), *r3 = ir(3);
}

// 4096 stands for 1.0, so 4096 x 4096 gives 4096. The shift rounds down: product(-1, 1) is -1
// while product(1, 1) is 0.
int32_t product(int32_t a, int32_t b) { return (a * b) >> 12; }

// The same three products in plain integer arithmetic.
void plain_products(int32_t a, int32_t b1, int32_t b2, int32_t b3, int16_t* r1, int16_t* r2, int16_t* r3) {
    *r1 = (int16_t)product(a, b1), *r2 = (int16_t)product(a, b2), *r3 = (int16_t)product(a, b3);
}

// Ry x Rx x Rz from four triple products; all sums 16-bit.
void rotation_yxz(const gte_svector* a, gte_matrix* out,
                  void (*p)(int32_t, int32_t, int32_t, int32_t, int16_t*, int16_t*, int16_t*)) {
    const int32_t sx = gte_sin(a->x), cx = gte_cos(a->x), sy = gte_sin(a->y), cy = gte_cos(a->y);
    const int32_t sz = gte_sin(a->z), cz = gte_cos(a->z);
    int16_t m, o, r, t, u, v, w, A, B, C, D, E;
    // The first two calls give cy and sy times sx, sz and cz; the last two need their t (sy x sx)
    // and m (cy x sx) to form the triple products. For x = 1024, y = z = 0: m = r = 4096 and B =
    // 4096, so the rows become (4096, 0, 0), (0, 0, -4096), (0, 4096, 0).
    p(cy, sx, sz, cz, &m, &o, &r);
    p(sy, sx, sz, cz, &t, &u, &v);
    p(cz, cx, t, m, &w, &A, &B);
    p(sz, cx, t, m, &C, &D, &E);
    out->m[0][0] = (int16_t)(r + D), out->m[0][1] = (int16_t)(A - o), out->m[0][2] = (int16_t)((cx * sy) >> 12);
    out->m[1][0] = C, out->m[1][1] = w, out->m[1][2] = (int16_t)-sx;
    out->m[2][0] = (int16_t)(E - v), out->m[2][1] = (int16_t)(u + B), out->m[2][2] = (int16_t)((cx * cy) >> 12);
}

// a x b (rows as vectors) through OP: the rotation's diagonal holds a, IR holds b.
gte_lvector outer_product(const gte_lvector& a, const gte_lvector& b) {
    // OP reads only RT11, RT22 and RT33, the low halves of words 0, 2 and 4. The caller's rotation
    // is lost and must be loaded again before vertices are transformed.
    gte_ctc2(GTE_RT, (uint16_t)a.x);
    gte_ctc2(GTE_RT + 2, (uint16_t)a.y);
    gte_ctc2(GTE_RT + 4, (uint32_t)a.z);
    set_ir(b.x, b.y, b.z);
    gte_command(op_sf);
    return {ir(1), ir(2), ir(3)};
}

} // namespace

void InitGeom() {
    PSYQ_TRACE("InitGeom");
    // AVSZ3 and AVSZ4 multiply the sum of the depths by these and shift right by 12, which gives
    // about a quarter of the average depth. Four depths of 1000 give 256 x 4000 >> 12 = 250; three
    // give 341 x 3000 >> 12 = 249.
    gte_ctc2(GTE_ZSF3, 341);
    gte_ctc2(GTE_ZSF4, 256);
    gte_ctc2(GTE_H, 1000);
    // The depth cue is DQB plus DQA x H / SZ, so with a negative DQA it rises as a vertex moves
    // away.
    gte_ctc2(GTE_DQA, (uint32_t)-4194);
    gte_ctc2(GTE_DQB, 0x1400000);
    gte_ctc2(GTE_OFX, 0);
    gte_ctc2(GTE_OFY, 0);
}

void SetGeomOffset(int32_t x, int32_t y) {
    PSYQ_TRACE("SetGeomOffset %d,%d", x, y);
    // The offsets are 16.16 fixed point: 160 becomes 0xA00000.
    gte_ctc2(GTE_OFX, (uint32_t)x << 16);
    gte_ctc2(GTE_OFY, (uint32_t)y << 16);
}

void SetGeomScreen(int32_t h) {
    PSYQ_TRACE("SetGeomScreen %d", h);
    gte_ctc2(GTE_H, (uint32_t)h);
}

void SetBackColor(int32_t r, int32_t g, int32_t b) {
    PSYQ_TRACE("SetBackColor %d,%d,%d", r, g, b);
    // Moves an 8-bit colour to the scale where 4096 is 1.0: 255 becomes 4080.
    gte_ctc2(GTE_RBK, (uint32_t)r << 4);
    gte_ctc2(GTE_GBK, (uint32_t)g << 4);
    gte_ctc2(GTE_BBK, (uint32_t)b << 4);
}

void SetFarColor(int32_t r, int32_t g, int32_t b) {
    PSYQ_TRACE("SetFarColor %d,%d,%d", r, g, b);
    gte_ctc2(GTE_RFC, (uint32_t)r << 4);
    gte_ctc2(GTE_GFC, (uint32_t)g << 4);
    gte_ctc2(GTE_BFC, (uint32_t)b << 4);
}

void SetColorMatrix(const gte_matrix* m) {
    PSYQ_TRACE("SetColorMatrix");
    // The rows of m are red, green and blue; its columns are the three lights.
    load_words(GTE_LCM, m);
}

// Leaves the translation registers as they were; gte_set_trans_matrix loads those.
void gte_set_rot_matrix(const gte_matrix* m) { load_words(GTE_RT, m); }

void gte_set_light_matrix(const gte_matrix* m) { load_words(GTE_LLM, m); }

void gte_set_trans_matrix(const gte_matrix* m) {
    for (uint32_t i = 0; i < 3; i++) gte_ctc2(GTE_TRX + i, (uint32_t)m->t[i]);
}

gte_matrix* gte_trans_matrix(gte_matrix* m, const gte_lvector* v) {
    m->t[0] = v->x, m->t[1] = v->y, m->t[2] = v->z;
    return m;
}

void PushMatrix() {
    // A refused push leaves the depth at 20, so the next PopMatrix restores the last matrix that
    // was stored.
    if (matrix_depth >= GTE_MATRIX_STACK_DEPTH) {
        PSYQ_TRACE("PushMatrix: the stack (%d entries) is full", (int)GTE_MATRIX_STACK_DEPTH);
        return;
    }
    // Saves rotation and translation; the light and colour matrices, the offsets and H are not on
    // the stack.
    for (uint32_t i = 0; i < 8; i++) matrix_stack[matrix_depth][i] = gte_cfc2(i);
    matrix_depth++;
}

void PopMatrix() {
    if (matrix_depth == 0) {
        PSYQ_TRACE("PopMatrix: the stack is empty");
        return;
    }
    // The depth drops first because it points one past the newest entry.
    matrix_depth--;
    for (uint32_t i = 0; i < 8; i++) gte_ctc2(i, matrix_stack[matrix_depth][i]);
}

void psyq_gte_reset() {
    gte_reset();
    subpixel_reset();
    matrix_depth = 0;
    // Depth 0 already empties the stack, but the saved state takes the whole array, so old words
    // would otherwise show up there.
    memset(matrix_stack, 0, sizeof matrix_stack);
}

void psyq_gte_state_register(state_stream* s) {
    state_block(s, "psyq_matrix_stack", matrix_stack, sizeof matrix_stack);
    // A depth equal to the limit is valid: it is a full stack.
    state_block(s, "psyq_matrix_depth", &matrix_depth, sizeof matrix_depth);
    // A damaged depth would index past the stack.
    if (state_is_loading(s) && matrix_depth > GTE_MATRIX_STACK_DEPTH)
        state_fail(s, "psyq_matrix_depth %u is above %u", matrix_depth, (uint32_t)GTE_MATRIX_STACK_DEPTH);
}

// The result goes to memory only; RT still has to be set from it, while IR and MAC hold the last
// products.
gte_matrix* gte_rot_matrix(const gte_svector* a, gte_matrix* out) {
    rotation_yxz(a, out, products);
    return out;
}

gte_matrix* gte_rot_matrix_yxz_int(const gte_svector* a, gte_matrix* out) {
    rotation_yxz(a, out, plain_products);
    return out;
}

// A vector is turned about z first, then y, then x. The double products sxsy and cxsy are each
// used twice.
gte_matrix* gte_rot_matrix_xyz(const gte_svector* a, gte_matrix* out) {
    const int32_t sx = gte_sin(a->x), cx = gte_cos(a->x), sy = gte_sin(a->y), cy = gte_cos(a->y);
    const int32_t sz = gte_sin(a->z), cz = gte_cos(a->z);
    const int32_t sxsy = product(sx, sy), cxsy = product(cx, sy);
    // The negation comes after the shift, so a small positive product becomes 0 rather than -1.
    out->m[0][0] = (int16_t)product(cy, cz), out->m[0][1] = (int16_t)-product(cy, sz), out->m[0][2] = (int16_t)sy;
    out->m[1][0] = (int16_t)(product(sxsy, cz) + product(cx, sz));
    out->m[1][1] = (int16_t)(product(cx, cz) - product(sxsy, sz));
    out->m[1][2] = (int16_t)-product(sx, cy);
    out->m[2][0] = (int16_t)(product(sx, sz) - product(cxsy, cz));
    out->m[2][1] = (int16_t)(product(cxsy, sz) + product(sx, cz));
    out->m[2][2] = (int16_t)product(cx, cy);
    return out;
}

gte_matrix* gte_matrix_normal(const gte_matrix* m, gte_matrix* out) {
    gte_lvector r0 = {m->m[0][0], m->m[0][1], m->m[0][2]};
    const gte_lvector r1 = {m->m[1][0], m->m[1][1], m->m[1][2]};
    gte_normalize_vector(&r0);
    // r1 serves only to fix the plane of the first two rows. A zero row 0 makes all three rows
    // zero.
    gte_lvector r2 = outer_product(r0, r1);
    gte_normalize_vector(&r2);
    // The order r2 x r0 keeps row 1 on the side of the original one: rows (8192, 0, 0) and (4096,
    // 4096, 0) give a row 1 near (0, 4096, 0).
    gte_lvector r1n = outer_product(r2, r0);
    gte_normalize_vector(&r1n);
    const gte_lvector rows[3] = {r0, r1n, r2};
    for (int i = 0; i < 3; i++)
        out->m[i][0] = (int16_t)rows[i].x, out->m[i][1] = (int16_t)rows[i].y, out->m[i][2] = (int16_t)rows[i].z;
    return out;
}

// Builds Rz x Ry x Rx with the scheme of rotation_yxz, the roles of the angles exchanged: here m
// is cx x sy and t is sx x sy. A vector is turned about x first and z last.
gte_matrix* gte_rot_matrix_alt(const gte_svector* a, gte_matrix* out) {
    const int32_t sx = gte_sin(a->x), cx = gte_cos(a->x), sy = gte_sin(a->y), cy = gte_cos(a->y);
    const int32_t sz = gte_sin(a->z), cz = gte_cos(a->z);
    int16_t m, o, r, t, u, v, w, A, B, C, D, E;
    products(cx, sy, sz, cz, &m, &o, &r);
    products(sx, sy, sz, cz, &t, &u, &v);
    products(cz, cy, t, m, &w, &A, &B);
    products(sz, cy, t, m, &C, &D, &E);
    out->m[0][0] = w, out->m[0][1] = (int16_t)(A - o), out->m[0][2] = (int16_t)(u + B);
    out->m[1][0] = C, out->m[1][1] = (int16_t)(r + D), out->m[1][2] = (int16_t)(E - v);
    out->m[2][0] = (int16_t)-sy, out->m[2][1] = (int16_t)((cy * sx) >> 12), out->m[2][2] = (int16_t)((cx * cy) >> 12);
    return out;
}

gte_matrix* gte_scale_matrix(gte_matrix* m, const gte_lvector* v) {
    // Factor j scales column j, so the scaling acts along the axes of the input vector, before the
    // rotation. 4096 keeps a column and 8192 doubles it; the result is cut to 16 bits, not
    // saturated.
    const int32_t s[3] = {v->x, v->y, v->z};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m->m[i][j] = (int16_t)(((int64_t)m->m[i][j] * s[j]) >> 12);
    return m;
}

gte_svector* gte_apply_rot_vector(const gte_matrix* m, const gte_svector* v, gte_svector* out) {
    // m stays in RT after the call, replacing the rotation set before.
    gte_set_rot_matrix(m);
    set_v0(v->x, v->y, v->z);
    gte_command(mvmva_rt_v0);
    out->x = ir(1), out->y = ir(2), out->z = ir(3);
    return out;
}

// The product replaces a, so a vector is transformed by b first and then by the old a.
gte_matrix* gte_mul_matrix(gte_matrix* a, const gte_matrix* b) {
    multiply(a, b, a);
    return a;
}

gte_matrix* gte_mul_matrix_left(const gte_matrix* a, gte_matrix* b) {
    multiply(a, b, b);
    return b;
}

gte_matrix* gte_mul_matrix0(const gte_matrix* a, const gte_matrix* b, gte_matrix* out) {
    multiply(a, b, out);
    return out;
}

gte_matrix* gte_comp_matrix(const gte_matrix* a, const gte_matrix* b, gte_matrix* out) {
    gte_set_rot_matrix(a);
    set_v0(b->t[0], b->t[1], b->t[2]); // taken as 16-bit values, as the console does
    gte_command(mvmva_rt_v0);
    int32_t t[3];
    // Translation is a's rotation of b->t, plus a->t. It is read before multiply, whose own
    // commands overwrite MAC, and from MAC rather than IR, which would saturate it to 16 bits.
    for (uint32_t i = 0; i < 3; i++) t[i] = (int32_t)gte_mfc2(GTE_MAC1 + i) + a->t[i];
    multiply(a, b, out);
    memcpy(out->t, t, sizeof t);
    return out;
}

gte_lvector* gte_apply_matrix_lv(const gte_matrix* m, const gte_lvector* v, gte_lvector* out) {
    // Each component splits into |c| >> 15 and |c| & 0x7FFF, both with c's sign.
    const int32_t c[3] = {v->x, v->y, v->z};
    // IR takes 16 bits, so a 32-bit component goes through in two passes. 100000 splits into 3 and
    // 1696, -1 into 0 and -1.
    int32_t high[3], low[3];
    for (int i = 0; i < 3; i++) {
        const uint32_t a = c[i] < 0 ? 0u - (uint32_t)c[i] : (uint32_t)c[i];
        high[i] = c[i] < 0 ? -(int32_t)(a >> 15) : (int32_t)(a >> 15);
        low[i] = c[i] < 0 ? -(int32_t)(a & 0x7FFF) : (int32_t)(a & 0x7FFF);
    }
    gte_set_rot_matrix(m);
    set_ir(high[0], high[1], high[2]);
    gte_command(mvmva_rt_ir);
    int32_t h[3];
    for (uint32_t i = 0; i < 3; i++) h[i] = (int32_t)gte_mfc2(GTE_MAC1 + i);
    set_ir(low[0], low[1], low[2]);
    gte_command(mvmva_rt_ir_sf);
    // The high pass skipped the shift by 12 and its input lacks a factor of 2^15, which leaves
    // 2^3. With a matrix element of 4096, 100000 gives 8 x (3 x 4096) + 1696 = 100000.
    out->x = (int32_t)gte_mfc2(GTE_MAC1) + 8 * h[0];
    out->y = (int32_t)gte_mfc2(GTE_MAC2) + 8 * h[1];
    out->z = (int32_t)gte_mfc2(GTE_MAC3) + 8 * h[2];
    return out;
}

gte_matrix* gte_transpose_matrix(const gte_matrix* a, gte_matrix* out) {
    // The copy lets out be a: written in place, m[0][1] would be lost before m[1][0] takes it. For
    // a pure rotation the result is the inverse.
    int16_t r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[i][j] = a->m[j][i];
    memcpy(out->m, r, sizeof r);
    return out;
}
