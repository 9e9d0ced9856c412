// The geometry library: the sine table, rotation builders, matrix products through the GTE,
// the square roots and arctangents, the register setters and the matrix stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace {

gte_matrix make(std::vector<int16_t> m, int32_t tx = 0, int32_t ty = 0, int32_t tz = 0) {
    gte_matrix r;
    memset(&r, 0, sizeof r);
    for (int i = 0; i < 9; i++) r.m[i / 3][i % 3] = m[i];
    r.t[0] = tx, r.t[1] = ty, r.t[2] = tz;
    return r;
}

std::vector<int16_t> rotation(const gte_matrix& m) {
    std::vector<int16_t> r;
    for (int i = 0; i < 9; i++) r.push_back(m.m[i / 3][i % 3]);
    return r;
}

const std::vector<int16_t> identity = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

TEST(GteLib, SineTable) {
    struct sine_case {
        int32_t angle, sine;
    };
    const std::vector<sine_case> cases = {{0, 0},      {1024, 4096}, {2048, 0},   {3072, -4096}, {512, 2896},
                                          {100, 626},  {4096 + 100, 626}, {-100, -626}, {2048 + 100, -626}};
    for (const sine_case& c : cases) EXPECT_EQ(gte_sin(c.angle), c.sine) << "sin " << c.angle;
    EXPECT_EQ(gte_cos(0), 4096);
    EXPECT_EQ(gte_cos(1024), 0);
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
    const std::vector<rot_case> cases = {
        {"no rotation", {0, 0, 0, 0}, false, identity},
        {"no rotation, other order", {0, 0, 0, 0}, true, identity},
        {"a quarter turn about x", {1024, 0, 0, 0}, false, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {"a quarter turn about x, other order", {1024, 0, 0, 0}, true, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {"a quarter turn about y", {0, 1024, 0, 0}, false, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}},
        {"a quarter turn about z", {0, 0, 1024, 0}, false, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}},
    };
    for (const rot_case& c : cases) {
        gte_matrix m = make({1, 1, 1, 1, 1, 1, 1, 1, 1}, 7, 8, 9);
        if (c.alt) gte_rot_matrix_alt(&c.angles, &m);
        else gte_rot_matrix(&c.angles, &m);
        EXPECT_EQ(rotation(m), c.m) << c.shows;
        EXPECT_EQ(m.t[2], 9) << c.shows << ": the translation is untouched";
    }
}

TEST(GteLib, MatrixProductsAndVectors) {
    const gte_matrix a = make({0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, 100, 200, 300); // quarter turn about z
    const gte_matrix b = make({2048, 0, 0, 0, 4096, 0, 0, 0, 8192 - 1}, 10, 20, 30);
    gte_matrix out;
    gte_mul_matrix0(&a, &b, &out);
    EXPECT_EQ(rotation(out), (std::vector<int16_t>{0, -4096, 0, 2048, 0, 0, 0, 0, 8191}));
    gte_comp_matrix(&a, &b, &out);
    EXPECT_EQ(out.t[0], 100 - 20);
    EXPECT_EQ(out.t[1], 200 + 10);
    EXPECT_EQ(out.t[2], 300 + 30);
    gte_matrix left = b;
    gte_mul_matrix_left(&a, &left);
    EXPECT_EQ(rotation(left), rotation(out));
    gte_matrix self = a;
    gte_mul_matrix(&self, &b);
    EXPECT_EQ(rotation(self), rotation(out));
    // Products saturate to 16 bits.
    const gte_matrix big = make({0x7FFF, 0x7FFF, 0, 0, 0, 0, 0, 0, 0});
    const gte_matrix col = make({0x7FFF, 0, 0, 0x7FFF, 0, 0, 0, 0, 0});
    gte_mul_matrix0(&big, &col, &out);
    EXPECT_EQ(out.m[0][0], 0x7FFF);

    gte_svector v = {100, 200, 300, 0}, rv;
    gte_apply_rot_vector(&a, &v, &rv);
    EXPECT_EQ(rv.x, -200);
    EXPECT_EQ(rv.y, 100);
    EXPECT_EQ(rv.z, 300);

    const gte_lvector lv = {1000000, -70000, 123456789};
    gte_lvector lo;
    gte_apply_matrix_lv(&a, &lv, &lo);
    EXPECT_EQ(lo.x, 70000);
    EXPECT_EQ(lo.y, 1000000);
    EXPECT_EQ(lo.z, 123456789);
    const gte_matrix half = make({2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
    gte_apply_matrix_lv(&half, &lv, &lo);
    EXPECT_EQ(lo.x, 500000);
    EXPECT_EQ(lo.y, -35000);

    gte_matrix s = make(identity);
    const gte_lvector scale = {2048, 4096, 8192};
    gte_scale_matrix(&s, &scale);
    EXPECT_EQ(rotation(s), (std::vector<int16_t>{2048, 0, 0, 0, 4096, 0, 0, 0, 8192}));
    gte_matrix t;
    gte_transpose_matrix(&a, &t);
    EXPECT_EQ(rotation(t), (std::vector<int16_t>{0, 4096, 0, -4096, 0, 0, 0, 0, 4096}));
}

TEST(GteLib, SquareRootsAndArctangents) {
    struct root_case {
        int32_t v, root;
    };
    const std::vector<root_case> cases = {{0, 0}, {-1, 0}, {1, 1}, {4096, 64}, {16777216, 4096}, {1 << 30, 32768},
                                          {1000000, 999} /* the table truncates */, {2, 1}};
    for (const root_case& c : cases) EXPECT_EQ(gte_square_root(c.v), c.root) << "root of " << c.v;
    for (int32_t v : {4096, 16384, 2, 8192, 123456, 0x7FFFFFFF}) {
        const double exact = std::sqrt((double)v * 4096);
        EXPECT_NEAR(gte_csqrt(v), exact, 1.0) << "csqrt of " << v;
    }
    EXPECT_EQ(gte_csqrt(0), 0);
    for (int32_t v : {0, 4096, -4096, 2048, 40960, -100000}) {
        const double exact = std::atan(v / 4096.0) * 4096 / (2 * M_PI);
        EXPECT_NEAR(gte_catan(v), exact, 3.0) << "catan of " << v;
    }
    struct atan2_case {
        int32_t y, x, angle;
    };
    const std::vector<atan2_case> angles = {{0, 0, 0},      {0, 100, 0},     {100, 0, 1024},  {0, -100, 2048},
                                            {-100, 0, -1024}, {100, 100, 512}, {-100, -100, -1536}};
    for (const atan2_case& c : angles) EXPECT_NEAR(gte_atan2(c.y, c.x), c.angle, 1) << c.y << "," << c.x;
}

TEST(GteLib, SettersAndTheMatrixStack) {
    psyq_gte_reset();
    InitGeom();
    EXPECT_EQ(gte_cfc2(GTE_H), 1000u);
    EXPECT_EQ((int32_t)gte_cfc2(GTE_DQA), -4194);
    EXPECT_EQ(gte_cfc2(GTE_DQB), 0x1400000u);
    EXPECT_EQ(gte_cfc2(GTE_ZSF3), 341u);
    SetGeomOffset(160, -120);
    EXPECT_EQ(gte_cfc2(GTE_OFY), (uint32_t)(-120 * 65536));
    SetBackColor(1, 2, 3);
    SetFarColor(4, 5, 6);
    EXPECT_EQ(gte_cfc2(GTE_BBK), 48u);
    EXPECT_EQ(gte_cfc2(GTE_RFC), 64u);
    const gte_matrix m = make({1, 2, 3, 4, 5, 6, 7, 8, -9}, 10, 11, 12);
    SetColorMatrix(&m);
    gte_set_light_matrix(&m);
    EXPECT_EQ(gte_cfc2(GTE_LCM + 4), (uint32_t)-9);
    EXPECT_EQ(gte_cfc2(GTE_LLM + 1), 3u | 4u << 16);

    for (int32_t i = 0; i < 21; i++) {
        gte_ctc2(GTE_TRX, (uint32_t)i);
        PushMatrix();
    }
    gte_ctc2(GTE_TRX, 99);
    PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 19u) << "the 21st push saved nothing";
    for (int i = 0; i < 19; i++) PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 0u);
    gte_ctc2(GTE_TRX, 5);
    PopMatrix();
    EXPECT_EQ(gte_cfc2(GTE_TRX), 5u) << "a pop of an empty stack changes nothing";
}

} // namespace
