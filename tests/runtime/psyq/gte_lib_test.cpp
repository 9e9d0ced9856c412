// The geometry library: the sine table, rotation builders, matrix products through the GTE,
// the square roots and arctangents, the register setters and the matrix stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace { namespace QLM_UNIT {

// Elements go in row by row: m[5] lands in row 1, column 2. The list is read without a size check,
// so it must hold at least nine values. The memset gives bytes outside r.m and r.t a known value
// too.
gte_matrix make(std::vector<int16_t> m, int32_t tx = 0, int32_t ty = 0, int32_t tz = 0) {
    gte_matrix r;
    memset(&r, 0, sizeof r);
    for (int i = 0; i < 9; i++) r.m[i / 3][i % 3] = m[i];
    r.t[0] = tx, r.t[1] = ty, r.t[2] = tz;
    return r;
}

// Undoes make() for the nine elements and leaves the translation out, so one EXPECT_EQ compares a
// whole rotation and prints it on failure.
std::vector<int16_t> rotation(const gte_matrix& m) {
    std::vector<int16_t> r;
    for (int i = 0; i < 9; i++) r.push_back(m.m[i / 3][i % 3]);
    return r;
}

// Elements are fixed point with 12 fraction bits, so 4096 stands for 1.0.
const std::vector<int16_t> identity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

TEST(GteLib, SineTable) {
    struct sine_case {
        int32_t angle, sine;
    };
    // A full turn is 4096 units, so 1024 is a quarter turn. The last three rows need the angle to
    // wrap: 4096 + 100 must read as 100, and a negative angle must give the negated sine. For 512
    // the exact value is 4096 x 0.7071 = 2896.3, stored as 2896.
    const std::vector<sine_case> cases = {{0, 0},      {1024, 4096}, {2048, 0},   {3072, -4096}, {512, 2896},
                                          {100, 626},  {4096 + 100, 626}, {-100, -626}, {2048 + 100, -626}};
    for (const sine_case& c : cases) EXPECT_EQ(gte_sin(c.angle), c.sine) << "sin " << c.angle;
    EXPECT_EQ(gte_cos(0), 4096);
    EXPECT_EQ(gte_cos(1024), 0);
    // Covers one whole turn against round-half-up. The floor matters for negative sines: -625.9 +
    // 0.5 floors to -626, where a bare cast would give -625.
    for (int a = 0; a < 4096; a++)
        ASSERT_EQ(gte_sin(a), (int32_t)std::floor(4096 * std::sin(a * 2 * M_PI / 4096) + 0.5)) << "angle " << a;
}

TEST(GteLib, RotationMatrices) {
    struct rot_case {
        const char* shows;
        gte_svector angles;
        bool alt;
        std::vector<int16_t> m;
    };
    // Quarter turns make each sine and cosine 0 or 4096 in magnitude, so the expected elements are
    // exact. No row turns about more than one axis, so both builders must agree here; a case where
    // the order of the axes shows is in PlainRotationBuilders.
    const std::vector<rot_case> cases = {
        {"no rotation", {0, 0, 0, 0}, false, identity},
        {"no rotation, other order", {0, 0, 0, 0}, true, identity},
        {"a quarter turn about x", {1024, 0, 0, 0}, false, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {"a quarter turn about x, other order", {1024, 0, 0, 0}, true, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {"a quarter turn about y", {0, 1024, 0, 0}, false, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}},
        {"a quarter turn about z", {0, 0, 1024, 0}, false, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}},
    };
    for (const rot_case& c : cases) {
        // The ones are filler: an expected 0 or 4096 fails if a builder leaves its element
        // unwritten. The translation gets its own values so that a builder clearing it is noticed.
        gte_matrix m = make({1, 1, 1, 1, 1, 1, 1, 1, 1}, 7, 8, 9);
        if (c.alt) gte_rot_matrix_alt(&c.angles, &m);
        else gte_rot_matrix(&c.angles, &m);
        EXPECT_EQ(rotation(m), c.m) << c.shows;
        EXPECT_EQ(m.t[2], 9) << c.shows << ": the translation is untouched";
    }
}

TEST(GteLib, MatrixProductsAndVectors) {
    const gte_matrix a = make({0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, 100, 200, 300); // quarter turn about z
    // The three different diagonal values make the order of the product visible. a x b has 2048 in
    // row 1, whereas b x a would have -2048 in row 0.
    const gte_matrix b = make({2048, 0, 0, 0, 4096, 0, 0, 0, 8192 - 1}, 10, 20, 30);
    gte_matrix out;
    gte_mul_matrix0(&a, &b, &out);
    EXPECT_EQ(rotation(out), (std::vector<int16_t>{0, -4096, 0, 2048, 0, 0, 0, 0, 8191}));
    // The composed translation is a's rotation applied to b's translation, plus a's own: (10, 20,
    // 30) turns into (-20, 10, 30), then (100, 200, 300) is added. The rotation part left in out
    // is the reference for the two in-place products below.
    gte_comp_matrix(&a, &b, &out);
    EXPECT_EQ(out.t[0], 100 - 20);
    EXPECT_EQ(out.t[1], 200 + 10);
    EXPECT_EQ(out.t[2], 300 + 30);
    // The in-place variants differ in which operand is overwritten. Here the right-hand operand
    // receives a x left; gte_mul_matrix below overwrites its left-hand operand instead. Both must
    // equal the three-operand product.
    gte_matrix left = b;
    gte_mul_matrix_left(&a, &left);
    EXPECT_EQ(rotation(left), rotation(out));
    gte_matrix self = a;
    gte_mul_matrix(&self, &b);
    EXPECT_EQ(rotation(self), rotation(out));
    // Products saturate to 16 bits.
    const gte_matrix big = make({0x7FFF, 0x7FFF, 0, 0, 0, 0, 0, 0, 0});
    // Element (0, 0) sums two products of 0x7FFF x 0x7FFF; after the shift by 12 that is 524256,
    // far above 32767. Without saturation the low 16 bits would be stored instead.
    const gte_matrix col = make({0x7FFF, 0, 0, 0x7FFF, 0, 0, 0, 0, 0});
    gte_mul_matrix0(&big, &col, &out);
    EXPECT_EQ(out.m[0][0], 0x7FFF);

    gte_svector v = {100, 200, 300, 0}, rv;
    gte_apply_rot_vector(&a, &v, &rv);
    EXPECT_EQ(rv.x, -200);
    EXPECT_EQ(rv.y, 100);
    EXPECT_EQ(rv.z, 300);

    // These components do not fit in 16 bits, so the long-vector routine must keep all their bits.
    // 123456789 has to come back exactly, which would catch low bits lost on the way.
    const gte_lvector lv = {1000000, -70000, 123456789};
    gte_lvector lo;
    gte_apply_matrix_lv(&a, &lv, &lo);
    EXPECT_EQ(lo.x, 70000);
    EXPECT_EQ(lo.y, 1000000);
    EXPECT_EQ(lo.z, 123456789);
    // A factor of one half checks the fixed-point shift on wide values, including a negative one:
    // -70000 x 2048 >> 12 = -35000.
    const gte_matrix half = make({2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
    gte_apply_matrix_lv(&half, &lv, &lo);
    EXPECT_EQ(lo.x, 500000);
    EXPECT_EQ(lo.y, -35000);

    gte_matrix s = make(identity);
    // Scale factors use the same 12 fraction bits, so 8192 doubles: 4096 x 8192 >> 12 = 8192.
    const gte_lvector scale = {2048, 4096, 8192};
    gte_scale_matrix(&s, &scale);
    EXPECT_EQ(rotation(s), (std::vector<int16_t>{2048, 0, 0, 0, 4096, 0, 0, 0, 8192}));
    gte_matrix t;
    // The transpose of a rotation is its inverse, so the expected matrix is the quarter turn about
    // z taken backwards.
    gte_transpose_matrix(&a, &t);
    EXPECT_EQ(rotation(t), (std::vector<int16_t>{0, 4096, 0, -4096, 0, 0, 0, 0, 4096}));
}

TEST(GteLib, SquareRootsAndArctangents) {
    struct root_case {
        int32_t v, root;
    };
    // This is a plain integer root, with no fraction bits: 4096 gives 64, not 4096 as gte_csqrt
    // does. Negative input gives 0.
    const std::vector<root_case> cases = {{0, 0}, {-1, 0}, {1, 1}, {4096, 64}, {16777216, 4096}, {1 << 30, 32768},
                                          {1000000, 999} /* the table truncates */, {2, 1}};
    for (const root_case& c : cases) EXPECT_EQ(gte_square_root(c.v), c.root) << "root of " << c.v;
    // The argument is a ratio with 12 fraction bits and the result is in 4096ths of a turn. An
    // input of 4096 means 1.0, whose arctangent is 512; 40960 means 10.0 and gives about 959. The
    // tolerance of 3 units allows for approximation in the routine.
    for (int32_t v : {0, 4096, -4096, 2048, 40960, -100000}) {
        const double exact = std::atan(v / 4096.0) * 4096 / (2 * M_PI);
        EXPECT_NEAR(gte_catan(v), exact, 3.0) << "catan of " << v;
    }
    struct atan2_case {
        int32_t y, x, angle;
    };
    // y comes first. Results run from a negative half turn to a positive one, so the third
    // quadrant is -1536 and not 2560, while the negative x axis is +2048. The undefined direction
    // (0, 0) must give 0.
    const std::vector<atan2_case> angles = {{0, 0, 0},      {0, 100, 0},     {100, 0, 1024},  {0, -100, 2048},
                                            {-100, 0, -1024}, {100, 100, 512}, {-100, -100, -1536}};
    for (const atan2_case& c : angles) EXPECT_NEAR(gte_atan2(c.y, c.x), c.angle, 1) << c.y << "," << c.x;
}

// The largest r with r² <= v x 4096: the truncated root of a 20.12 value, in 20.12.
bool is_truncated_root(int32_t v, int32_t r) {
    // 64-bit arithmetic is needed because v << 12 can approach 2^43. For v = 2 the target is 8192;
    // 90 x 90 = 8100 fits and 91 x 91 = 8281 does not, so 90 is the one accepted root.
    const uint64_t target = (uint64_t)v << 12, root = (uint64_t)r;
    return root * root <= target && (root + 1) * (root + 1) > target;
}

TEST(GteLib, CsqrtIsTheTruncatedRoot) {
    struct csqrt_case {
        int32_t v, root;
    };
    // Input and output both have 12 fraction bits: 16384 is 4.0 and gives 8192, or 2.0. The
    // smallest positive input, 1/4096, has the root 1/64, which is 64. Negative input gives 0.
    const std::vector<csqrt_case> cases = {
        {0, 0},        {-1, 0},          {-4096, 0},       {1, 64},          {2, 90} /* 90.5 */,
        {4096, 4096},  {16384, 8192},    {4095, 4095} /* 4095.5 */,          {123456, 22487},
        {1 << 30, 2097152}, {0x7FFFFFFF, 2965820},
    };
    for (const csqrt_case& c : cases) EXPECT_EQ(gte_csqrt(c.v), c.root) << "csqrt of " << c.v;
    // This must directly follow the table: the register still holds the last case's input,
    // 0x7FFFFFFF, and the sweeps below would replace it.
    EXPECT_EQ(gte_mfc2(GTE_LZCS), 0x7FFFFFFFu) << "the input's leading bits are counted by the GTE";
    // Every input up to 2^20, then a dense sweep and the squares and their neighbours above.
    for (int32_t v = 0; v < (1 << 20); v++) ASSERT_PRED2(is_truncated_root, v, gte_csqrt(v));
    // The counter is 64 bits wide because adding 1021 near 0x7FFFFFFF would overflow an int32_t
    // before the loop test. The odd step varies the low bits of the inputs.
    for (int64_t v = 1 << 20; v <= 0x7FFFFFFF; v += 1021)
        ASSERT_PRED2(is_truncated_root, (int32_t)v, gte_csqrt((int32_t)v));
    // Starts at 1024 squared, where the full sweep ended. Perfect squares are where truncation is
    // easily one off: k x k must give exactly 64k, while k x k - 1 must give 64k - 1. The extra
    // bound on v stops the +1 neighbour from leaving the int32_t range.
    for (int64_t k = 1024; k * k <= 0x7FFFFFFF; k += 7)
        for (int64_t v = k * k - 1; v <= k * k + 1 && v <= 0x7FFFFFFF; v++)
            ASSERT_PRED2(is_truncated_root, (int32_t)v, gte_csqrt((int32_t)v));
}

TEST(GteLib, NormalisingVectorsAndMatrices) {
    struct normal_case {
        const char* shows;
        gte_lvector v, unit;
    };
    // Worked through: the sum of squares brought to 64..255 by an even shift, the table's
    // inverse root, GPF and the shift back (values truncate towards minus infinity).
    const std::vector<normal_case> cases = {
        {"3-4-5: n = 25 << 2, d = 3276, shift 2", {3, 4, 0}, {2457, 3276, 0}},
        {"a unit axis: n = 64, d = 4095 (below 4096)", {4096, 0, 0}, {4095, 0, 0}},
        {"a negative axis: n = 156, d = 2623, shift 6", {0, 0, -100}, {0, 0, -4099}},
        {"a general vector", {1000, -2000, 500}, {1788, -3578, 894}},
        {"the zero vector stays zero", {0, 0, 0}, {0, 0, 0}},
    };
    // Checks the in-place form, then requires the form with a separate output to match it; the
    // nines there expose components left unwritten. In the first case 3 x 3276 >> 2 = 2457. In the
    // negative one -100 x 2623 >> 6 is -4098.4, which goes down to -4099.
    for (const normal_case& c : cases) {
        gte_lvector v = c.v, out = {9, 9, 9};
        gte_normalize_vector(&v);
        EXPECT_EQ(std::vector<int32_t>({v.x, v.y, v.z}), std::vector<int32_t>({c.unit.x, c.unit.y, c.unit.z}))
            << c.shows;
        gte_vector_normal(&c.v, &out);
        EXPECT_EQ(std::vector<int32_t>({out.x, out.y, out.z}), std::vector<int32_t>({v.x, v.y, v.z})) << c.shows;
    }
    // Any 16-bit direction comes out 4096 long to within the table's 8 bits.
    for (int32_t i = 1; i < 2000; i++) {
        // Fixed multipliers give scattered but repeatable directions, so a failing i can be run
        // again. x does not reach 0 for any i in this range, so length is nonzero and the division
        // below is defined.
        gte_lvector v = {(i * 37) % 20001 - 10000, (i * 91) % 8191 - 4095, (i * 13) % 30001 - 15000};
        const double length = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
        // The expected x must be worked out before the call, which overwrites v.
        const double x = v.x * 4096 / length;
        gte_normalize_vector(&v);
        const double got = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
        ASSERT_NEAR(got, 4096, 4096 / 64.0) << i;
        ASSERT_NEAR(v.x, x, 4096 / 64.0) << i;
    }

    // Row 0 (4096, 0, 0) -> (4095, 0, 0); row 0 x (100, 4000, 0) = (0, 0, 3999) -> 4094;
    // (0, 0, 4094) x (4095, 0, 0) = (0, 4093, 0) -> 4100. Translation untouched.
    gte_matrix skewed = make({4096, 0, 0, 100, 4000, 0, 7, 7, 7}, 1, 2, 3), out = make(identity, 5, 6, 7);
    // Rows 0 and 1 of the source decide the result. Its third row of sevens leaves no trace,
    // because row 2 is rebuilt as a cross product and row 1 is then rebuilt from rows 2 and 0. The
    // output keeps its own translation of 5 rather than taking the source's 1.
    gte_matrix_normal(&skewed, &out);
    EXPECT_EQ(rotation(out), (std::vector<int16_t>{4095, 0, 0, 0, 4100, 0, 0, 0, 4094}));
    EXPECT_EQ(out.t[0], 5);
    // A turned and disturbed matrix comes back orthonormal to within the normaliser's precision.
    const gte_svector angles = {300, -700, 1500, 0};
    gte_matrix turned;
    gte_rot_matrix(&angles, &turned);
    // Disturbs row 1 alone, so it loses its unit length and its right angle to row 0. Row 0 stays
    // intact as the direction the result is built around.
    turned.m[1][0] += 300, turned.m[1][2] -= 200;
    gte_matrix_normal(&turned, &out);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // Both factors carry 12 fraction bits, so dividing the sum by 4096 returns it to that
            // scale: 4096 for a row with itself, 0 for two perpendicular rows. The tolerance is
            // 128.
            double dot = 0;
            for (int k = 0; k < 3; k++) dot += (double)out.m[i][k] * out.m[j][k];
            EXPECT_NEAR(dot / 4096, i == j ? 4096 : 0, 4096 / 32.0) << "rows " << i << ", " << j;
        }
    EXPECT_NEAR(out.m[0][0], turned.m[0][0], 4096 / 64.0) << "row 0 keeps its direction";
}

TEST(GteLib, PlainRotationBuilders) {
    struct plain_case {
        const char* shows;
        gte_svector angles;
        std::vector<int16_t> xyz, yxz;
    };
    const std::vector<plain_case> cases = {
        {"no rotation", {0, 0, 0, 0}, identity, identity},
        {"a quarter turn about x", {1024, 0, 0, 0}, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0},
         {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {"a quarter turn about z", {0, 0, 1024, 0}, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096},
         {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}},
        {"quarter turns about x and y: the order shows", {1024, 1024, 0, 0}, {0, 0, 4096, 4096, 0, 0, 0, 4096, 0},
         {0, 4096, 0, 0, 0, -4096, -4096, 0, 0}},
    };
    for (const plain_case& c : cases) {
        gte_matrix m = make(identity, 7, 8, 9);
        // Both builders return the matrix they were given, which is why the result can be
        // dereferenced here. They share m, so the second must overwrite all that the first left,
        // and the translation must survive both.
        EXPECT_EQ(rotation(*gte_rot_matrix_xyz(&c.angles, &m)), c.xyz) << c.shows;
        EXPECT_EQ(rotation(*gte_rot_matrix_yxz_int(&c.angles, &m)), c.yxz) << c.shows;
        EXPECT_EQ(m.t[2], 9) << c.shows;
    }
    // The plain Ry x Rx x Rz equals the GTE's (no product saturates), and Rx x Ry x Rz is the
    // exact product to within the truncation of its steps.
    for (int32_t a = 0; a < 4096; a += 97)
        for (int32_t b = 0; b < 4096; b += 131) {
            // z reaches 12196, nearly three turns: it fits an int16_t and also exercises angle
            // wrapping.
            const gte_svector angles = {(int16_t)a, (int16_t)b, (int16_t)(a + 2 * b), 0};
            gte_matrix plain, gte, xyz;
            gte_rot_matrix_yxz_int(&angles, &plain);
            gte_rot_matrix(&angles, &gte);
            ASSERT_EQ(rotation(plain), rotation(gte)) << a << "," << b;
            gte_rot_matrix_xyz(&angles, &xyz);
            double rx[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, ry[3][3] = {}, rz[3][3] = {};
            // The reference takes its sines and cosines from the library, so table rounding
            // cancels out and the tolerance of 3 covers the truncation in the two matrix products.
            const double sx = gte_sin(angles.x) / 4096.0, cx = gte_cos(angles.x) / 4096.0;
            const double sy = gte_sin(angles.y) / 4096.0, cy = gte_cos(angles.y) / 4096.0;
            const double sz = gte_sin(angles.z) / 4096.0, cz = gte_cos(angles.z) / 4096.0;
            rx[1][1] = cx, rx[1][2] = -sx, rx[2][1] = sx, rx[2][2] = cx;
            ry[0][0] = cy, ry[0][2] = sy, ry[1][1] = 1, ry[2][0] = -sy, ry[2][2] = cy;
            rz[0][0] = cz, rz[0][1] = -sz, rz[1][0] = sz, rz[1][1] = cz, rz[2][2] = 1;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    double e = 0;
                    for (int k = 0; k < 3; k++)
                        for (int l = 0; l < 3; l++) e += rx[i][k] * ry[k][l] * rz[l][j];
                    ASSERT_NEAR(xyz.m[i][j], e * 4096, 3.0) << a << "," << b << " element " << i << j;
                }
        }
}

TEST(GteLib, SettersAndTheMatrixStack) {
    // The push and pop counts below hold for a stack that starts empty, so state left by earlier
    // tests must go first.
    psyq_gte_reset();
    InitGeom();
    EXPECT_EQ(gte_cfc2(GTE_H), 1000u);
    EXPECT_EQ((int32_t)gte_cfc2(GTE_DQA), -4194);
    EXPECT_EQ(gte_cfc2(GTE_DQB), 0x1400000u);
    EXPECT_EQ(gte_cfc2(GTE_ZSF3), 341u);
    SetGeomOffset(160, -120);
    // Screen offsets are stored with 16 fraction bits, so -120 is held as -120 x 65536.
    EXPECT_EQ(gte_cfc2(GTE_OFY), (uint32_t)(-120 * 65536));
    SetBackColor(1, 2, 3);
    SetFarColor(4, 5, 6);
    // Colour components are stored times 16: blue 3 becomes 48 and far red 4 becomes 64.
    EXPECT_EQ(gte_cfc2(GTE_BBK), 48u);
    EXPECT_EQ(gte_cfc2(GTE_RFC), 64u);
    const gte_matrix m = make({1, 2, 3, 4, 5, 6, 7, 8, -9}, 10, 11, 12);
    SetColorMatrix(&m);
    gte_set_light_matrix(&m);
    // The ninth element has a register to itself and must be sign-extended. The others are packed
    // in pairs, so light register 1 holds the third element in its low half and the fourth in its
    // high half.
    EXPECT_EQ(gte_cfc2(GTE_LCM + 4), (uint32_t)-9);
    EXPECT_EQ(gte_cfc2(GTE_LLM + 1), 3u | 4u << 16);

    // Each push is labelled by its TRX value. The stack holds 20 entries, so labels 0 to 19 are
    // saved and 20 is dropped.
    for (int32_t i = 0; i < 21; i++) {
        gte_ctc2(GTE_TRX, (uint32_t)i);
        PushMatrix();
    }
    // A value that was never pushed, so the pop is seen to restore TRX. The first pop must give
    // 19, and 19 more bring back 0 and empty the stack.
    gte_ctc2(GTE_TRX, 99);
    PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 19u) << "the 21st push saved nothing";
    for (int i = 0; i < 19; i++) PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 0u);
    gte_ctc2(GTE_TRX, 5);
    PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 5u) << "a pop of an empty stack changes nothing";
}

}} // namespace
