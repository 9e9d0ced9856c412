// The geometry library's vertex helpers: rotation and translation, the perspective, clipping
// and average-depth families, and normal lighting, against results worked out from the GTE's
// documented arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace { namespace QLM_UNIT {

// Marks an output the helper did not write. It differs from each value the cases expect to be
// written, so untouched outputs can be compared like the others.
constexpr int32_t unset = 0x55555555;

// What a helper gives back: its result, up to four screen words, the depth cue, the depth
// and FLAG.
struct outputs {
    int32_t result = unset;
    int32_t sxy[4] = {unset, unset, unset, unset};
    int32_t p = unset, otz = unset, flag = unset;
    // Flattens the record so that one comparison covers all eight values and a failure prints them
    // together, in this fixed order.
    std::vector<int32_t> all() const { return {result, sxy[0], sxy[1], sxy[2], sxy[3], p, otz, flag}; }
};

// Vertices at depth 1000 + z seen through H = 1000 from the screen centre (160, 120): the
// corners a, b, c, d of a 200-pixel square, and e at the eye (depth 0: division overflow).
const gte_svector a = {-100, -100, 0, 0}, b = {100, -100, 0, 0}, c = {-100, 100, 0, 0}, d = {100, 100, 0, 0};
// The view moves z by 1000, so this vertex ends at depth 0.
const gte_svector e = {0, 0, -1000, 0};
// A screen word has y in its high half and x in its low half. At depth 1000 with H = 1000 the
// scale is 1, so a lands at x = 160 - 100 = 60 and y = 120 - 100 = 20.
constexpr int32_t xy_a = 20 << 16 | 60, xy_b = 20 << 16 | 260, xy_c = 220 << 16 | 60, xy_d = 220 << 16 | 260;
// x and y of this vertex are 0, so even the overflowed quotient multiplies to 0 and the point
// falls on the screen centre.
constexpr int32_t xy_e = 120 << 16 | 160;
// Depth cue: q x DQA + DQB with q = 1.0 (0x10000) is (-0x400000 + 0x1000000) >> 12 = 3072;
// at the eye q = 0x1FFFF gives (-0x7FFFC0 + 0x1000000) >> 12 = 2048.
constexpr int32_t cue = 3072, cue_at_eye = 2048;
// What FLAG holds after a division by depth 0: the divide bit and the error summary bit. The cast
// matches the signed fields of outputs.
constexpr int32_t overflow = (int32_t)(GTE_FLAG_ERROR | GTE_FLAG_DIVIDE);

// Puts the registers in a known state for each case. InitGeom must come before the register writes
// at the end, since it loads its own DQA, DQB and ZSF3. The view is an identity rotation with a z
// translation of 1000.
void set_view() {
    gte_reset();
    InitGeom();
    gte_matrix view;
    memset(&view, 0, sizeof view);
    view.m[0][0] = view.m[1][1] = view.m[2][2] = 4096;
    view.t[2] = 1000;
    gte_set_rot_matrix(&view);
    gte_set_trans_matrix(&view);
    SetGeomOffset(160, 120);
    gte_ctc2(GTE_DQA, (uint32_t)-64);
    gte_ctc2(GTE_DQB, 0x1000000);
    gte_ctc2(GTE_ZSF3, 1024); // 1024 x 3000 >> 12 = 750
    gte_ctc2(GTE_ZSF4, 512);  // 512 x 4000 >> 12 = 500
}

TEST(GteTransform, PerspectiveClippingAndDepth) {
    struct helper_case {
        const char* shows;
        std::function<void(outputs&)> run;
        outputs expected;
    };
    // Builds an expected record. sxy may list fewer than four words and the rest stay unset, which
    // is how a case states that a screen word must not be written; more than four would run past
    // the array.
    auto out = [](int32_t result, std::vector<int32_t> sxy, int32_t p, int32_t otz, int32_t flag) {
        outputs o;
        o.result = result;
        for (size_t i = 0; i < sxy.size(); i++) o.sxy[i] = sxy[i];
        o.p = p, o.otz = otz, o.flag = flag;
        return o;
    };
    const std::vector<helper_case> cases = {
        {"one vertex: its screen word, depth cue and SZ3 / 4",
         [](outputs& o) { o.result = gte_rot_trans_pers(&a, &o.sxy[0], &o.p, &o.flag); },
         out(250, {xy_a}, cue, unset, 0)},
        {"three vertices",
         [](outputs& o) {
             // Helpers without a separate depth output return the depth directly, so otz stays
             // unset: SZ3 / 4 = 1000 / 4 = 250.
             o.result = gte_rot_trans_pers3(&a, &b, &c, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.p, &o.flag);
         },
         out(250, {xy_a, xy_b, xy_c}, cue, unset, 0)},
        {"four vertices",
         [](outputs& o) {
             o.result = gte_rot_trans_pers4(&a, &b, &c, &d, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.flag);
         },
         out(250, {xy_a, xy_b, xy_c, xy_d}, cue, unset, 0)},
        {"four vertices, the first at the eye: FLAG of the first three kept",
         [](outputs& o) {
             // The normal depth and cue show that both come from the last vertex, while FLAG still
             // reports the first. The helper therefore has to combine the flags of its two
             // perspective steps.
             o.result = gte_rot_trans_pers4(&e, &b, &c, &d, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.flag);
         },
         out(250, {xy_e, xy_b, xy_c, xy_d}, cue, unset, overflow)},
        {"four vertices, the fourth at the eye: its depth cue and FLAG",
         [](outputs& o) {
             // The mirror of the case above: a fourth vertex at depth 0 decides the returned
             // depth, 0 / 4 = 0, and the cue, and its overflow must reach FLAG too.
             o.result = gte_rot_trans_pers4(&a, &b, &c, &e, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.flag);
         },
         out(0, {xy_a, xy_b, xy_c, xy_e}, cue_at_eye, unset, overflow)},
        {"four vertices averaged with ZSF4",
         [](outputs& o) {
             o.result = gte_rot_average4(&a, &b, &c, &d, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.flag);
         },
         out(500, {xy_a, xy_b, xy_c, xy_d}, cue, unset, 0)},
        {"a front-facing triangle: MAC0 is twice its area",
         [](outputs& o) {
             // The area comes from the projected corners (60, 20), (260, 20) and (60, 220): 200 x
             // 200 = 40000. The result is now the facing test, so the depth moves to otz.
             o.result = gte_rot_nclip3(&a, &b, &c, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.p, &o.otz, &o.flag);
         },
         out(40000, {xy_a, xy_b, xy_c}, cue, 250, 0)},
        {"a triangle facing away stores nothing but FLAG",
         [](outputs& o) {
             // Swapping b and c reverses the winding and so the sign. A caller must test the
             // result before it reads the screen words, cue or depth, as they keep their old
             // contents.
             o.result = gte_rot_nclip3(&a, &c, &b, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.p, &o.otz, &o.flag);
         },
         out(-40000, {}, unset, unset, 0)},
        {"a triangle through the eye: edge-on, and NCLIP keeps the perspective step's FLAG",
         [](outputs& o) {
             // The eye projects to (160, 120), the midpoint of b at (260, 20) and c at (60, 220),
             // so the three points lie on a line. Zero area is treated like facing away: nothing
             // is stored but FLAG.
             o.result = gte_rot_nclip3(&e, &b, &c, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.p, &o.otz, &o.flag);
         },
         out(0, {}, unset, unset, overflow)},
        {"a front-facing triangle averaged with ZSF3",
         [](outputs& o) {
             o.result = gte_rot_average_nclip3(&a, &b, &c, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.p, &o.otz, &o.flag);
         },
         out(40000, {xy_a, xy_b, xy_c}, cue, 750, 0)},
        {"a front-facing quad",
         [](outputs& o) {
             o.result =
                 gte_rot_nclip4(&a, &b, &c, &d, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.otz, &o.flag);
         },
         out(40000, {xy_a, xy_b, xy_c, xy_d}, cue, 250, 0)},
        {"a front-facing quad whose fourth vertex is at the eye",
         [](outputs& o) {
             // The facing test uses the first three vertices, so the area is still 40000. Depth,
             // cue and the overflow flag come from the fourth.
             o.result =
                 gte_rot_nclip4(&a, &b, &c, &e, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.otz, &o.flag);
         },
         out(40000, {xy_a, xy_b, xy_c, xy_e}, cue_at_eye, 0, overflow)},
        {"a quad facing away projects no fourth vertex",
         [](outputs& o) {
             // The fourth vertex is placed at the eye on purpose: had it been projected, FLAG
             // would show the overflow, so a FLAG of 0 proves the early return.
             o.result =
                 gte_rot_nclip4(&a, &c, &b, &e, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.otz, &o.flag);
         },
         out(-40000, {}, unset, unset, 0)},
        {"a front-facing quad averaged with ZSF4",
         [](outputs& o) {
             o.result = gte_rot_average_nclip4(&a, &b, &c, &d, &o.sxy[0], &o.sxy[1], &o.sxy[2], &o.sxy[3], &o.p, &o.otz,
                                               &o.flag);
         },
         out(40000, {xy_a, xy_b, xy_c, xy_d}, cue, 500, 0)},
    };
    for (const helper_case& h : cases) {
        // Each case reloads the registers and starts from fresh outputs, so neither FLAG nor a
        // stored word can carry over from the case before.
        set_view();
        outputs o;
        h.run(o);
        EXPECT_EQ(o.all(), h.expected.all()) << h.shows;
    }
}

TEST(GteTransform, RotTransGivesMacAndFlag) {
    struct rot_trans_case {
        const char* shows;
        int32_t tx;
        gte_svector v;
        gte_lvector out;
        uint32_t flag;
    };
    // In the first case the turn maps (100, 200, 300) to (-200, 100, 300) and the translation (10,
    // 20, 30) is then added. In the second, 2147483647 + 32767 = 2147516414 does not fit in 32
    // bits and reads as -2147450882.
    const std::vector<rot_trans_case> cases = {
        {"a quarter turn about z, then the translation", 10, {100, 200, 300, 0}, {-190, 120, 330}, 0},
        // (0x7FFFFFFF << 12) + 4096 x 0x7FFF passes 2^43: MAC1 keeps the 44-bit wrap >> 12 and
        // IR1 saturates low.
        {"a translation past 44 bits", 0x7FFFFFFF, {0, -0x7FFF, 0, 0}, {-2147450882, 20, 30},
         GTE_FLAG_ERROR | gte_flag_mac_pos(1) | gte_flag_ir(1)},
    };
    for (const rot_trans_case& c : cases) {
        // set_view clears FLAG and the other registers; its rotation and translation are then
        // replaced by this test's own.
        set_view();
        gte_matrix m;
        memset(&m, 0, sizeof m);
        m.m[0][1] = -4096, m.m[1][0] = 4096, m.m[2][2] = 4096;
        m.t[0] = c.tx, m.t[1] = 20, m.t[2] = 30;
        gte_set_rot_matrix(&m);
        gte_set_trans_matrix(&m);
        gte_lvector out;
        int32_t flag = unset;
        // The helper returns the output pointer it was given, so calls can be nested.
        EXPECT_EQ(gte_rot_trans(&c.v, &out, &flag), &out);
        EXPECT_EQ(std::vector<int32_t>({out.x, out.y, out.z}), std::vector<int32_t>({c.out.x, c.out.y, c.out.z}))
            << c.shows;
        EXPECT_EQ((uint32_t)flag, c.flag) << c.shows;
    }
}

TEST(GteTransform, NormalColours) {
    // A white light from the front: LLM row 1 (0, 0, -4096), LCM column 1 all 4096, no
    // ambient. A normal (0, 0, -k) gives k / 4096 of each colour byte; the code byte stays.
    set_view();
    gte_matrix light, colour;
    memset(&light, 0, sizeof light);
    memset(&colour, 0, sizeof colour);
    // The light row points against the normal's z, so a normal of -4096 gives -4096 x -4096 >> 12
    // = 4096, full strength. The other two lights stay zero.
    light.m[0][2] = -4096;
    // Column 0 passes the first light equally to red, green and blue, so the output keeps the
    // proportions of the base colour.
    colour.m[0][0] = colour.m[1][0] = colour.m[2][0] = 4096;
    gte_set_light_matrix(&light);
    SetColorMatrix(&colour);
    const gte_cvector base = {0x80, 0x40, 0x20, 0x3C};
    struct colour_case {
        const char* shows;
        int16_t nz;
        gte_cvector lit;
    };
    // Strength scales each byte: at -2048 it is one half, so 0x80 becomes 0x40. A normal facing
    // away gives a negative strength, which must be clamped to 0 and not wrap into a bright
    // colour.
    const std::vector<colour_case> cases = {
        {"facing the light", -4096, {0x80, 0x40, 0x20, 0x3C}},
        {"half turned", -2048, {0x40, 0x20, 0x10, 0x3C}},
        {"a quarter", -1024, {0x20, 0x10, 0x08, 0x3C}},
        {"facing away, no ambient", 4096, {0, 0, 0, 0x3C}},
    };
    // Widens the bytes to int, so a failure prints numbers and not characters.
    auto bytes = [](const gte_cvector& c) { return std::vector<int>({c.r, c.g, c.b, c.cd}); };
    for (const colour_case& c : cases) {
        const gte_svector n = {0, 0, c.nz, 0};
        gte_cvector out = {};
        gte_normal_color_col(&n, &base, &out);
        EXPECT_EQ(bytes(out), bytes(c.lit)) << c.shows;
    }
    // Slides a window of three over the four cases, giving two runs. Neighbouring cases differ in
    // strength, so outputs stored in the wrong order would show. Results must equal those of the
    // single-normal helper.
    for (size_t i = 0; i + 2 < cases.size(); i++) {
        const gte_svector n0 = {0, 0, cases[i].nz, 0}, n1 = {0, 0, cases[i + 1].nz, 0}, n2 = {0, 0, cases[i + 2].nz, 0};
        gte_cvector o0 = {}, o1 = {}, o2 = {};
        gte_normal_color_col3(&n0, &n1, &n2, &base, &o0, &o1, &o2);
        EXPECT_EQ(bytes(o0), bytes(cases[i].lit)) << "three from " << cases[i].shows;
        EXPECT_EQ(bytes(o1), bytes(cases[i + 1].lit)) << "three from " << cases[i].shows;
        EXPECT_EQ(bytes(o2), bytes(cases[i + 2].lit)) << "three from " << cases[i].shows;
    }
}

}} // namespace
