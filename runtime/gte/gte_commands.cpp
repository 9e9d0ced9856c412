// The GTE's commands: perspective, lighting, depth cueing, clipping and averaging, with the
// hardware's 44-bit accumulator checks, saturations and FLAG bits. Register rules are elsewhere.
#include "runtime/gte/gte.h"
#include "runtime/gte/subpixel_store.h"

namespace {

// The running command's state: its flag accumulator and its sf/lm fields.
struct command_ctx {
    // Bits are only ORed in by the checks, except in average_z, which assigns the whole word;
    // gte_command clears it before a command and stores it after.
    uint32_t flag;
    int shift;     // 12 with sf, else 0
    int32_t lower; // lower IR bound: 0 with lm, else -0x8000
};

// One shared instance, set up by gte_command before it dispatches. The helpers below read shift
// and lower from it, so they give meaningful results only inside a running command.
command_ctx cmd;

struct vec3 {
    int64_t v[3];
};

// The left shift is done unsigned, then the arithmetic right shift copies bit 43 upwards:
// 0x80000000000 comes back as -0x80000000000.
int64_t sext44(int64_t v) { return (int64_t)((uint64_t)v << 20) >> 20; }

// One A44 term check: the partial sum's overflow flags, then the sum cut to 44 bits.
int64_t check44(int n, int64_t sum) {
    // The flag is judged on the sum before the cut, so a later term that brings the total back
    // into range does not undo it.
    if (sum > 0x7FFFFFFFFFFLL) cmd.flag |= gte_flag_mac_pos(n);
    else if (sum < -0x80000000000LL) cmd.flag |= gte_flag_mac_neg(n);
    return sext44(sum);
}

// Both bounds must fit 32 bits, because the final cast relies on v lying between them. A value
// equal to a bound passes without raising the flag.
int32_t saturate(int64_t v, int64_t low, int64_t high, uint32_t flag) {
    if (v < low) { cmd.flag |= flag; return (int32_t)low; }
    if (v > high) { cmd.flag |= flag; return (int32_t)high; }
    return (int32_t)v;
}

int32_t s16_lo(uint32_t w) { return (int16_t)(w & 0xFFFF); }
int32_t s16_hi(uint32_t w) { return (int16_t)(w >> 16); }

int32_t ir(int n) { return (int32_t)gte_d[GTE_IR0 + n]; }
int32_t mac(int n) { return (int32_t)gte_d[GTE_MAC0 + n]; }
// n runs from 1 to 3, matching the MAC and IR numbering, with 1 as the lowest byte.
uint32_t colour_byte(uint32_t word, int n) { return (word >> (8 * (n - 1))) & 0xFF; }

// The shifted sum is cut to its low 32 bits without a flag; only check44 reports overflow. With a
// shift of 0, the upper 12 of the 44 bits are lost here.
void set_mac(int n, int64_t sum44) { gte_d[GTE_MAC0 + n] = (uint32_t)(int32_t)(sum44 >> cmd.shift); }

// The lower bound is a parameter because far_colour and the IR3 rule need bounds or flags that
// differ from the plain lm behaviour.
void set_ir(int n, int64_t value, int32_t lower) {
    gte_d[GTE_IR0 + n] = (uint32_t)saturate(value, lower, 0x7FFF, gte_flag_ir(n));
}

// SAT: IRn from MACn.
void sat_ir(int n) { set_ir(n, mac(n), cmd.lower); }

// MAC must be written first, since sat_ir reads it back. IR therefore saturates from the 32-bit
// register, not from the wider sum.
void set_mac_ir(int n, int64_t sum44) {
    set_mac(n, sum44);
    sat_ir(n);
}

// Element (row, column) of a matrix packed as in control registers base..base + 4.
int32_t packed_element(uint32_t base, int row, int column) {
    // Two elements share a word, the even one in the low half. Row 1, column 1 gives k = 4, the
    // low half of base + 2; row 2, column 2 gives k = 8, the low half of base + 4.
    const int k = row * 3 + column;
    const uint32_t w = gte_c[base + k / 2];
    return k % 2 ? s16_hi(w) : s16_lo(w);
}

struct matrix3 {
    int32_t m[3][3];
};

matrix3 load_matrix(uint32_t base) {
    matrix3 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = packed_element(base, i, j);
    return r;
}

// The matrix MVMVA reads for mx = 3: rows built from RGBC's red byte, IR0, RT13 and RT22.
matrix3 garbage_matrix() {
    // The red byte is scaled by 16, so 0xFF becomes 0xFF0, and appears negated in the first
    // column.
    const int32_t r = (int32_t)(gte_d[GTE_RGBC] & 0xFF) << 4;
    const int32_t rt13 = packed_element(GTE_RT, 0, 2), rt22 = packed_element(GTE_RT, 1, 1);
    return matrix3{{{-r, r, ir(0)}, {rt13, rt13, rt13}, {rt22, rt22, rt22}}};
}

struct vector3 {
    int32_t v[3];
};

// i must be 0 to 2. Each vertex takes two data registers, X and Y packed in the first and Z in the
// low half of the second.
vector3 vertex(int i) {
    const uint32_t xy = gte_d[GTE_VXY0 + 2 * i];
    return vector3{{s16_lo(xy), s16_hi(xy), s16_lo(gte_d[GTE_VZ0 + 2 * i])}};
}

// Returns a copy, which mat depends on: it overwrites IR1 to IR3 row by row while later rows still
// need the old values.
vector3 ir_vector() { return vector3{{ir(1), ir(2), ir(3)}}; }

vector3 translation(uint32_t base) {
    return vector3{{(int32_t)gte_c[base], (int32_t)gte_c[base + 1], (int32_t)gte_c[base + 2]}};
}

// The 44-bit sum of row n: (T << 12) + M x V, each term checked.
int64_t row_sum(int n, const matrix3& m, const vector3& v, int32_t t) {
    // A signed 32-bit translation shifted by 12 exactly fits 44 bits, so the first check comes
    // with the first product. Each later term is added to the already cut sum.
    int64_t sum = (int64_t)t << 12;
    for (int j = 0; j < 3; j++) sum = check44(n, sum + (int64_t)m.m[n - 1][j] * v.v[j]);
    return sum;
}

// MAT: MAC = (T << 12 + M x V) >> s, then SAT.
void mat(const matrix3& m, const vector3& v, const vector3& t) {
    for (int n = 1; n <= 3; n++) set_mac_ir(n, row_sum(n, m, v, t.v[n - 1]));
}

void push_colour() {
    // The top byte of RGBC travels unchanged into each pushed colour.
    const uint32_t code = gte_d[GTE_RGBC] & 0xFF000000;
    uint32_t rgb = code;
    for (int n = 1; n <= 3; n++) {
        // MAC carries four fraction bits below the colour byte: 0x7F0 gives 0x7F, while 0x1230
        // gives 0x123, which clamps to 255 and raises that channel's flag.
        const uint32_t c = (uint32_t)saturate(mac(n) >> 4, 0, 255, gte_flag_colour(n));
        rgb |= c << (8 * (n - 1));
    }
    // The queue moves oldest first, so RGB0 is lost and the new colour enters at RGB2. Reversing
    // these copies would spread one colour over several entries.
    gte_d[GTE_RGB0] = gte_d[GTE_RGB1];
    gte_d[GTE_RGB1] = gte_d[GTE_RGB2];
    gte_d[GTE_RGB2] = rgb;
}

// Two passes that must stay in this order: the first leaves the light matrix result in IR1 to IR3,
// and the second uses it as the input to the colour matrix.
void light(int i) {
    mat(load_matrix(GTE_LLM), vertex(i), vector3{{0, 0, 0}});
    mat(load_matrix(GTE_LCM), ir_vector(), translation(GTE_RBK));
}

// CP: colour bytes of RGBC times IR, << 4.
vec3 colour_product() {
    vec3 r;
    // The byte is widened to signed 64 bits before the product, so a negative IR keeps its sign.
    // The result stays far inside 44 bits, which is why mac_from needs no check44.
    for (int n = 1; n <= 3; n++) r.v[n - 1] = ((int64_t)colour_byte(gte_d[GTE_RGBC], n) * ir(n)) << 4;
    return r;
}

// FAR: interpolates from v towards the far colour by IR0. The hardware holds the shifted
// difference in the 32-bit MAC register and saturates IR from that, so with sf = 0 a far
// colour whose << 12 overflows 32 bits wraps before the saturation.
void far_colour(const vec3& v) {
    // v must be computed before the call, since this pass replaces IR1 to IR3. With sf set, a far
    // colour of 0x100 and v = 0x80000, IR becomes 0x80; then IR0 = 0x800 gives (0x40000 + 0x80000)
    // >> 12 = 0xC0, halfway between 0x80 and 0x100.
    for (int n = 1; n <= 3; n++) {
        set_mac(n, check44(n, ((int64_t)(int32_t)gte_c[GTE_RFC + n - 1] << 12) - v.v[n - 1]));
        // The bound ignores lm, because the difference is negative when the far colour is the
        // smaller one. Clamping it at 0 would stop the blend from going down.
        set_ir(n, mac(n), -0x8000);
    }
    for (int n = 1; n <= 3; n++) set_mac_ir(n, check44(n, (int64_t)ir(n) * ir(0) + v.v[n - 1]));
}

void mac_from(const vec3& v) {
    for (int n = 1; n <= 3; n++) set_mac_ir(n, v.v[n - 1]);
}

// Only raises flags. Callers cut the value to 32 bits themselves where they store it.
void check_mac0(int64_t v) {
    if (v > 0x7FFFFFFFLL) cmd.flag |= GTE_FLAG_MAC0_POS;
    else if (v < -0x80000000LL) cmd.flag |= GTE_FLAG_MAC0_NEG;
}

uint32_t divide(uint32_t h, uint32_t sz3) {
    // This also catches sz3 = 0, whatever h is, so __builtin_clz below never receives 0, for which
    // it is undefined.
    if (h >= 2 * sz3) {
        cmd.flag |= GTE_FLAG_DIVIDE;
        return 0x1FFFF;
    }
    // Normalises the divisor to 0x8000..0xFFFF and scales h by the same power of two, leaving the
    // ratio unchanged. The table index then runs from 0 to 256.
    const int k = __builtin_clz(sz3) - 16;
    const uint64_t n = (uint64_t)h << k;
    uint64_t d = (uint64_t)sz3 << k;
    const uint64_t u = (uint64_t)gte_division_table()[(d - 0x7FC0) >> 7] + 0x101;
    // Two steps refine the table's reciprocal estimate. For h = 0x4000 and sz3 = 0x8000, u is
    // 0x200, d becomes 0x10000 and then 0x20000, and q is 0x8000, which is 0.5 in 16.16.
    d = (0x2000080 - d * u) >> 8;
    d = (0x80 + d * u) >> 8;
    const uint64_t q = (n * d + 0x8000) >> 16;
    // The approximation can round past the limit even though h < 2 * sz3: h = 0xFE3F with sz3 =
    // 0x7F20 gives 0x20000.
    if (q > 0x1FFFF) {
        cmd.flag |= GTE_FLAG_DIVIDE;
        return 0x1FFFF;
    }
    return (uint32_t)q;
}

void push_screen_xy(uint32_t xy) {
    gte_d[GTE_SXY0] = gte_d[GTE_SXY1];
    gte_d[GTE_SXY1] = gte_d[GTE_SXY2];
    gte_d[GTE_SXY2] = xy;
}

// RTP for vertex i; returns the quotient for the depth cue.
uint32_t perspective(int i) {
    const matrix3 rt = load_matrix(GTE_RT);
    const vector3 v = vertex(i);
    const vector3 tr = translation(GTE_TRX);
    int64_t sum[3];
    for (int n = 1; n <= 3; n++) sum[n - 1] = row_sum(n, rt, v, tr.v[n - 1]);
    set_mac_ir(1, sum[0]);
    set_mac_ir(2, sum[1]);
    // MAC3 is set without its IR, because IR3 takes its flag from a different value than IR1 and
    // IR2 do.
    set_mac(3, sum[2]);
    // IR3's flag follows the row sum >> 12, whatever sf and lm say; its value follows SAT.
    const int64_t z = sum[2] >> 12;
    if (z < -0x8000 || z > 0x7FFF) cmd.flag |= gte_flag_ir(3);
    // sat_ir(3) may raise the IR3 flag from the sf-shifted value or the lm bound, so the flags are
    // restored after it has written IR3.
    const uint32_t keep = cmd.flag;
    sat_ir(3);
    cmd.flag = keep;

    gte_d[GTE_SZ0] = gte_d[GTE_SZ1];
    gte_d[GTE_SZ1] = gte_d[GTE_SZ2];
    gte_d[GTE_SZ2] = gte_d[GTE_SZ3];
    // Uses the sum >> 12 whatever sf is. A negative depth becomes 0 with the flag set, and the
    // division below then reports overflow too.
    gte_d[GTE_SZ3] = (uint32_t)saturate(z, 0, 0xFFFF, GTE_FLAG_SZ3_OTZ);

    const uint32_t q = divide(gte_c[GTE_H] & 0xFFFF, gte_d[GTE_SZ3]);
    // The quotient is 16.16, so its product with IR1 adds directly to the 16.16 screen offset. The
    // product can exceed 32 bits, hence the 64-bit arithmetic.
    const int64_t x = (int64_t)q * ir(1) + (int32_t)gte_c[GTE_OFX];
    const int64_t y = (int64_t)q * ir(2) + (int32_t)gte_c[GTE_OFY];
    check_mac0(x);
    check_mac0(y);
    const int32_t sx = saturate(x >> 16, -0x400, 0x3FF, GTE_FLAG_SX2);
    const int32_t sy = saturate(y >> 16, -0x400, 0x3FF, GTE_FLAG_SY2);
    const bool exact = sx == (x >> 16) && sy == (y >> 16);
    // MAC0 holds y only for a while, as depth_cue replaces it at the end of both perspective
    // commands; the overflow flags from x and y stay.
    gte_d[GTE_MAC0] = (uint32_t)(int32_t)y;
    // Without the mask, the sign bits of a negative sx would overwrite the upper half that holds
    // sy.
    push_screen_xy((uint32_t)sy << 16 | ((uint32_t)sx & 0xFFFF));

    if (subpixel_tracking_mode()) {
        // Pushed once for each SXY push, so the shadow entries keep matching SXY0 to SXY2.
        subpixel_fifo_push(exact, (int32_t)x, (int32_t)y, (uint16_t)gte_d[GTE_SZ3]);
        const subpixel_rtp_info info = {(int16_t)v.v[0], (int16_t)v.v[1], (int16_t)v.v[2], (int16_t)sx, (int16_t)sy,
                                        (int32_t)x, (int32_t)y, {sum[0], sum[1], sum[2]}, gte_c[GTE_H] & 0xFFFF,
                                        (int32_t)gte_c[GTE_OFX], (int32_t)gte_c[GTE_OFY]};
        subpixel_log_rtp(&info);
    }
    return q;
}

void depth_cue(uint32_t q) {
    const int64_t d = (int64_t)q * (int32_t)gte_c[GTE_DQA] + (int32_t)gte_c[GTE_DQB];
    check_mac0(d);
    gte_d[GTE_MAC0] = (uint32_t)(int32_t)d;
    // Saturates from the full 64-bit value, not from the truncated MAC0. The result lies in
    // 0..0x1000, where 0x1000 is full weight in far_colour.
    gte_d[GTE_IR0] = (uint32_t)saturate(d >> 12, 0, 0x1000, GTE_FLAG_IR0);
}

void nclip() {
    const int32_t x0 = s16_lo(gte_d[GTE_SXY0]), y0 = s16_hi(gte_d[GTE_SXY0]);
    const int32_t x1 = s16_lo(gte_d[GTE_SXY1]), y1 = s16_hi(gte_d[GTE_SXY1]);
    const int32_t x2 = s16_lo(gte_d[GTE_SXY2]), y2 = s16_hi(gte_d[GTE_SXY2]);
    // The cross product of the triangle's edges, twice its signed area. (0,0), (10,0), (0,10)
    // gives 100, swapping the last two gives -100, and collinear points give 0.
    const int64_t m = (int64_t)x0 * y1 + (int64_t)x1 * y2 + (int64_t)x2 * y0 - (int64_t)x0 * y2 -
                      (int64_t)x1 * y0 - (int64_t)x2 * y1;
    check_mac0(m);
    gte_d[GTE_MAC0] = (uint32_t)(int32_t)m;
}

void outer_product() {
    const int64_t d1 = packed_element(GTE_RT, 0, 0), d2 = packed_element(GTE_RT, 1, 1),
                  d3 = packed_element(GTE_RT, 2, 2);
    // All three components are computed before set_mac_ir starts to overwrite the IR registers
    // they read.
    const int64_t r[3] = {d2 * ir(3) - d3 * ir(2), d3 * ir(1) - d1 * ir(3), d1 * ir(2) - d2 * ir(1)};
    for (int n = 1; n <= 3; n++) set_mac_ir(n, check44(n, r[n - 1]));
}

vec3 colour_shifted(uint32_t word) {
    vec3 r;
    // With sf set and no blending, byte << 16 becomes byte << 4 in MAC, and push_colour's >> 4
    // recovers the byte.
    for (int n = 1; n <= 3; n++) r.v[n - 1] = (int64_t)colour_byte(word, n) << 16;
    return r;
}

void mvmva(uint32_t command) {
    const uint32_t mx = (command >> 17) & 3, vsel = (command >> 15) & 3, tsel = (command >> 13) & 3;
    const matrix3 m = mx == 0 ? load_matrix(GTE_RT) : mx == 1 ? load_matrix(GTE_LLM)
                    : mx == 2 ? load_matrix(GTE_LCM) : garbage_matrix();
    const vector3 v = vsel == 3 ? ir_vector() : vertex((int)vsel);
    if (tsel == 2) {
        // The far-colour translation: the hardware checks the first column's partial sum with
        // the far colour, then drops both from the result.
        const vector3 fc = translation(GTE_RFC);
        for (int n = 1; n <= 3; n++) {
            const int64_t partial = check44(n, ((int64_t)fc.v[n - 1] << 12) + (int64_t)m.m[n - 1][0] * v.v[0]);
            // Called for its flag alone; the returned value is dropped, and the bound is -0x8000
            // even with lm.
            saturate(partial >> cmd.shift, -0x8000, 0x7FFF, gte_flag_ir(n));
        }
        for (int n = 1; n <= 3; n++) {
            int64_t sum = check44(n, (int64_t)m.m[n - 1][1] * v.v[1]);
            sum = check44(n, sum + (int64_t)m.m[n - 1][2] * v.v[2]);
            set_mac_ir(n, sum);
        }
        return;
    }
    const vector3 t = tsel == 0 ? translation(GTE_TRX) : tsel == 1 ? translation(GTE_RBK) : vector3{{0, 0, 0}};
    mat(m, v, t);
}

// The branches assign the flag word rather than adding to it. Below 0x10000000, m >> 12 fits 16
// bits: a scale of 0x155 and a sum of 0x3000 give 0x3FF. From there upwards OTZ is pinned at
// 0xFFFF.
void average_z(int32_t scale, uint32_t sz_sum) {
    const int64_t m = (int64_t)scale * sz_sum;
    gte_d[GTE_MAC0] = (uint32_t)(int32_t)m;
    if (m > 0x7FFFFFFFLL) {
        gte_d[GTE_OTZ] = 0xFFFF;
        cmd.flag = GTE_FLAG_MAC0_POS | GTE_FLAG_SZ3_OTZ;
    } else if (m < -0x80000000LL) {
        gte_d[GTE_OTZ] = 0;
        cmd.flag = GTE_FLAG_MAC0_NEG | GTE_FLAG_SZ3_OTZ;
    } else if (m < 0) {
        gte_d[GTE_OTZ] = 0;
        cmd.flag = GTE_FLAG_SZ3_OTZ;
    } else if (m < 0x10000000) {
        gte_d[GTE_OTZ] = (uint32_t)(m >> 12);
        cmd.flag = 0;
    } else {
        gte_d[GTE_OTZ] = 0xFFFF;
        cmd.flag = GTE_FLAG_SZ3_OTZ;
    }
}

// light must come first: it leaves the lit colour in IR1 to IR3, where colour_product picks it up.
void ncds(int i) {
    light(i);
    far_colour(colour_product());
    push_colour();
}

void nccs(int i) {
    light(i);
    mac_from(colour_product());
    push_colour();
}

void ncs(int i) {
    light(i);
    push_colour();
}

// Starts from light intensities already in IR1 to IR3, so it runs only the second of light's two
// passes.
void cdp_cc(bool far) {
    mat(load_matrix(GTE_LCM), ir_vector(), translation(GTE_RBK));
    if (far) far_colour(colour_product());
    else mac_from(colour_product());
    push_colour();
}

void products_with_ir0(bool add_mac) {
    for (int n = 1; n <= 3; n++) {
        // Shifting MAC back up by the same amount cancels the shift in set_mac, so the old MAC is
        // added at its own scale.
        const int64_t start = add_mac ? (int64_t)mac(n) << cmd.shift : 0;
        set_mac_ir(n, check44(n, start + (int64_t)ir(0) * ir(n)));
    }
    push_colour();
}

} // namespace

// Sets up the command state, dispatches on the low six bits and stores the flags. An unlisted
// command does no work but still clears the stored FLAG.
void gte_command(uint32_t command) {
    cmd.flag = 0;
    cmd.shift = command & GTE_SF ? 12 : 0;
    cmd.lower = command & GTE_LM ? 0 : -0x8000;
    switch (command & 0x3F) {
    case 0x01: depth_cue(perspective(0)); break;
    case 0x06: nclip(); break;
    case 0x0C: outer_product(); break;
    case 0x10:
        far_colour(colour_shifted(gte_d[GTE_RGBC]));
        push_colour();
        break;
    case 0x11: {
        vec3 v;
        for (int n = 1; n <= 3; n++) v.v[n - 1] = (int64_t)ir(n) << 12;
        far_colour(v);
        push_colour();
        break;
    }
    case 0x12: mvmva(command); break;
    case 0x13: ncds(0); break;
    case 0x14: cdp_cc(true); break;
    case 0x16:
        for (int i = 0; i < 3; i++) ncds(i);
        break;
    case 0x1B: nccs(0); break;
    case 0x1C: cdp_cc(false); break;
    case 0x1E: ncs(0); break;
    case 0x20:
        for (int i = 0; i < 3; i++) ncs(i);
        break;
    case 0x28:
        for (int n = 1; n <= 3; n++) set_mac_ir(n, check44(n, (int64_t)ir(n) * ir(n)));
        break;
    case 0x29:
        far_colour(colour_product());
        push_colour();
        break;
    case 0x2A:
        for (int i = 0; i < 3; i++) {
            // Reads RGB0 on each pass because push_colour moves the next colour into it; after
            // three passes all three original entries have been replaced.
            far_colour(colour_shifted(gte_d[GTE_RGB0]));
            push_colour();
        }
        break;
    case 0x2D:
        average_z((int32_t)gte_c[GTE_ZSF3], gte_d[GTE_SZ1] + gte_d[GTE_SZ2] + gte_d[GTE_SZ3]);
        break;
    case 0x2E:
        average_z((int32_t)gte_c[GTE_ZSF4], gte_d[GTE_SZ0] + gte_d[GTE_SZ1] + gte_d[GTE_SZ2] + gte_d[GTE_SZ3]);
        break;
    case 0x30:
        perspective(0);
        perspective(1);
        // Only the last vertex's quotient drives the depth cue. The flags of all three vertices
        // accumulate.
        depth_cue(perspective(2));
        break;
    case 0x3D: products_with_ir0(false); break;
    case 0x3E: products_with_ir0(true); break;
    case 0x3F:
        for (int i = 0; i < 3; i++) nccs(i);
        break;
    default: break;
    }
    // The summary error bit is not worked out here; gte_cfc2 derives it when FLAG is read.
    gte_c[GTE_FLAG] = cmd.flag & GTE_FLAG_STORED;
}
