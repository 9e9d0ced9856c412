// Widescreen decisions without a device: the extra columns, the choice and placement of the
// widened copies, and what each primitive, fill, copy and transfer adds to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu_hw/widescreen.h"
#include "runtime/psyq/libgpu_types.h"

namespace { namespace QLM_UNIT {

// One recorded callback. The integers hold the arguments in call order, so their meaning depends
// on kind: a fill uses a to d for x, y, w, h and e for the colour, a copy uses a to f for sx, sy,
// dx, dy, w, h, and a redraw uses only a, for left.
struct unit_call {
    std::string kind; // "fill", "copy", "redraw"
    int a, b, c, d, e, f;
    // Filled only for a redraw; fills and copies leave it zeroed.
    gpu_prim_event event;
};

// Shared by the three recorders and the tests. It grows across frames and events, so a test that
// counts the calls of one step clears it just before that step.
std::vector<unit_call> calls;

void record_fill(int x, int y, int w, int h, uint16_t colour) {
    calls.push_back({"fill", x, y, w, h, colour, 0, {}});
}
void record_copy(int sx, int sy, int dx, int dy, int w, int h) {
    calls.push_back({"copy", sx, sy, dx, dy, w, h, {}});
}
// Stores the event by value, so the test can inspect it after the call that passed the pointer has
// returned.
void record_redraw(const gpu_prim_event* e, int left) {
    calls.push_back({"redraw", left, 0, 0, 0, 0, 0, *e});
}

// The order of the initialisers must follow the member order of widescreen_units: fill, copy,
// redraw. With these in place the decisions end up in calls and nothing is drawn.
const widescreen_units recorder = {record_fill, record_copy, record_redraw};

// Runs each test from a reset state with the recorders installed, a 320 x 240 display at (0, 0)
// and widescreen enabled. No frame has been stepped yet, so a test that needs a widened copy calls
// widescreen_frame_step first.
class Widescreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the enable at the end, because a reset also drops the enabled
        // state; the "not enabled" row of DisplaysShownUnwidened depends on that.
        widescreen_reset();
        widescreen_set_units(&recorder);
        calls.clear();
        // The display state is a global outside the widescreen module, so widescreen_reset is not
        // relied on to restore it; TearDown puts this saved value back.
        saved = psyq_gpu.disp;
        show(0, 0, 320, 240);
        gpu_widescreen_enable();
    }
    void TearDown() override {
        // Takes the recorders out again, so that later code does not keep writing into calls.
        widescreen_set_units(nullptr);
        widescreen_reset();
        psyq_gpu.disp = saved;
    }
    // Sets the emulated display directly; nothing reacts until the next widescreen_frame_step. The
    // defaults describe the ordinary case, a display that is on and not 24-bit.
    static void show(int x, int y, int w, int h, int rgb24 = 0, int enabled = 1) {
        psyq_gpu.disp = {x, y, w, h, rgb24, 0, enabled};
    }
    static const widescreen_buffer& buffer(int k) { return widescreen_get()->buffers[k]; }
    gpu_disp_state saved;
};

// Builds a zeroed event with a kind and a drawing area. Right and bottom are inclusive, so a 320 x
// 240 area at the origin is passed as 0, 0, 319, 239. The caller fills in the vertices, rectangle
// or source it needs.
gpu_prim_event area_event(uint32_t kind, int left, int top, int right, int bottom) {
    gpu_prim_event e = {};
    e.kind = kind;
    e.area_left = (uint32_t)left;
    e.area_top = (uint32_t)top;
    e.area_right = (uint32_t)right;
    e.area_bottom = (uint32_t)bottom;
    // The zeroed event would leave sub_x and sub_y at 0; here every vertex gets -1 in both
    // instead.
    for (gpu_vertex& v : e.vertex) v.sub_x = v.sub_y = -1;
    return e;
}

// Packs an origin as the presenter passes it, with x in the low 32 bits and y in the high 32.
// Going through uint32_t first keeps a negative x from sign-extending into the half that holds y.
uint64_t origin_of(int x, int y) {
    return (uint64_t)(uint32_t)x | (uint64_t)(uint32_t)y << 32;
}

TEST(WidescreenCols, AspectAndDisplayWidth) {
    struct row {
        const char* name;
        int dw, a, b;
        int cols;
    };
    // The expected values are the columns added on each side, and they match dw * (3a - 4b) / 8b
    // with the fraction dropped. For 320 at 16:9 that is 320 * 12 / 72 = 53.3, so 53; at 1:1 it is
    // 320 * -1 / 8 = -40. A width or height of zero or less falls back to 16:9 whatever the other
    // number is.
    const row rows[] = {
        {"320 at 16:9", 320, 16, 9, 53},
        {"640 at 16:9", 640, 16, 9, 106},
        {"4:3 gives nothing", 320, 4, 3, 0},
        {"width 0 means 16:9", 320, 0, 1, 53},
        {"negative width means 16:9", 256, -5, 3, 42},
        {"21:9", 320, 21, 9, 120},
        {"narrower than 4:3 is negative", 320, 1, 1, -40},
        {"height 0 is taken as 16:9, not divided by", 320, 16, 0, 53},
    };
    for (const row& r : rows) EXPECT_EQ(widescreen_cols(r.dw, r.a, r.b), r.cols) << r.name;
}

TEST(WidescreenCols, WhichDisplaysQualify) {
    struct row {
        const char* name;
        int dw, dh, cols;
        int qualifies;
    };
    // A display qualifies when dw + 2 * cols + 3 is at most 512, its height is at most 256 and it
    // has columns to add. The boundary rows give 403 + 106 + 3 = 512, which passes, and 404 + 106
    // + 3 = 513, which does not.
    const row rows[] = {
        {"320 x 240 at 16:9", 320, 240, 53, 1},
        {"640 wide: 640 + 212 + 3 > 512", 640, 240, 106, 0},
        {"4:3: no columns", 320, 240, 0, 0},
        {"257 lines do not fit 256", 320, 257, 53, 0},
        {"256 lines fit", 320, 256, 53, 1},
        {"exactly 512 with the 3 alignment columns", 403, 240, 53, 1},
        {"one more is too wide", 404, 240, 53, 0},
    };
    for (const row& r : rows) EXPECT_EQ(widescreen_qualifies(r.dw, r.dh, r.cols), r.qualifies) << r.name;
}

TEST(WidescreenChoose, BufferForANewOrigin) {
    struct row {
        const char* name;
        int used0, used1;
        int64_t presented0, presented1;
        int y;
        int choice;
    };
    const row rows[] = {
        {"line 0 takes buffer 0", 0, 0, 0, 0, 0, 0},
        {"line 256 takes buffer 1", 0, 0, 0, 0, 256, 1},
        {"its own taken: the unused one", 1, 0, 0, 0, 0, 1},
        {"line 256 with buffer 1 taken", 0, 1, 0, 0, 256, 0},
        {"both used: buffer 0 presented longer ago", 1, 1, 5, 7, 16, 0},
        {"both used: buffer 1 presented longer ago", 1, 1, 7, 5, 16, 1},
        {"both used, same frame: buffer 0", 1, 1, 7, 7, 300, 0},
    };
    for (const row& r : rows) {
        // A local state built from the row keeps the choice independent of the module's own
        // buffers, so this test needs no fixture.
        widescreen_state s = {};
        s.buffers[0].used = r.used0;
        s.buffers[1].used = r.used1;
        s.buffers[0].presented = r.presented0;
        s.buffers[1].presented = r.presented1;
        EXPECT_EQ(widescreen_choose(&s, r.y), r.choice) << r.name;
    }
}

TEST_F(Widescreen, FrameMakesTheCopyOfTheShownBuffer) {
    // The first argument is whether widescreen is on, the second whether there is a renderer. The
    // first qualifying frame makes the copy for the origin being shown.
    widescreen_frame_step(1, 1);
    EXPECT_EQ(gpu_widescreen_columns(), 53);
    // wx keeps x modulo 4 after the left columns: 1024 + 53 + ((0 - 53) & 3) = 1080.
    EXPECT_EQ(buffer(0).used, 1);
    EXPECT_EQ(buffer(0).wx, 1080);
    EXPECT_EQ(buffer(0).wy, 0);
    // The fill must come before the copy. It clears the whole widened width, 320 + 2 * 53 = 426
    // columns from 1080 - 53 = 1027, and so also covers the middle that the copy then writes; in
    // the other order the picture would be lost.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, "fill");
    EXPECT_EQ(calls[0].a, 1027);
    EXPECT_EQ(calls[0].b, 0);
    EXPECT_EQ(calls[0].c, 426);
    EXPECT_EQ(calls[0].d, 240);
    EXPECT_EQ(calls[0].e, 0);
    EXPECT_EQ(calls[1].kind, "copy");
    EXPECT_EQ(std::vector<int>({calls[1].a, calls[1].b, calls[1].c, calls[1].d, calls[1].e, calls[1].f}),
              std::vector<int>({0, 0, 1080, 0, 320, 240}));
    // The presenter gets 426 columns, and the pass the widened copy's origin.
    EXPECT_EQ(gpu_widescreen_width(origin_of(0, 0), 320, 240), 426);
    uint64_t out = 0;
    // The origin is translated only when asked for with the widened width. The same origin with
    // the plain 320 is refused below, as is a width query for a size that is not the display's.
    ASSERT_EQ(gpu_widescreen_origin(origin_of(0, 0), 426, 240, &out), 1);
    EXPECT_EQ(out, origin_of(1027, 0));
    EXPECT_EQ(gpu_widescreen_origin(origin_of(0, 0), 320, 240, &out), 0);
    EXPECT_EQ(gpu_widescreen_width(origin_of(0, 0), 256, 240), 0);
    // A second frame finds the copy and adds nothing.
    widescreen_frame_step(1, 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Widescreen, DisplaysShownUnwidened) {
    struct row {
        const char* name;
        int on, renderer, enabled;
        int w, h, rgb24, display_on;
        int aspect_w, aspect_h;
    };
    // Each row departs from the working setup in one respect, so a failure points at the condition
    // that was missed. The 480-line row fails on height, the 640 row on width.
    const row rows[] = {
        {"widescreen off", 0, 1, 1, 320, 240, 0, 1, 16, 9},
        {"no renderer", 1, 0, 1, 320, 240, 0, 1, 16, 9},
        {"not enabled", 1, 1, 0, 320, 240, 0, 1, 16, 9},
        {"24-bit display", 1, 1, 1, 320, 240, 1, 1, 16, 9},
        {"display off", 1, 1, 1, 320, 240, 0, 0, 16, 9},
        {"640 wide", 1, 1, 1, 640, 240, 0, 1, 16, 9},
        {"4:3 aspect", 1, 1, 1, 320, 240, 0, 1, 4, 3},
        {"480 lines", 1, 1, 1, 320, 480, 0, 1, 16, 9},
    };
    for (const row& r : rows) {
        // Starts each row from nothing, dropping the enabled state and aspect of the previous row.
        // The aspect is set after this for the same reason.
        widescreen_reset();
        calls.clear();
        if (r.enabled) gpu_widescreen_enable();
        gpu_widescreen_aspect(r.aspect_w, r.aspect_h);
        show(0, 0, r.w, r.h, r.rgb24, r.display_on);
        widescreen_frame_step(r.on, r.renderer);
        EXPECT_EQ(gpu_widescreen_columns(), 0) << r.name;
        EXPECT_EQ(gpu_widescreen_width(origin_of(0, 0), r.w, r.h), 0) << r.name;
        EXPECT_TRUE(calls.empty()) << r.name;
    }
}

TEST_F(Widescreen, GoingOffOrAResetVoidsTheCopies) {
    widescreen_frame_step(1, 1);
    ASSERT_EQ(buffer(0).used, 1);
    // Turning the option off voids the copies at this frame, so the step after it has to make
    // buffer 0 anew instead of finding the old one.
    widescreen_frame_step(0, 1);
    EXPECT_EQ(buffer(0).used, 0);
    widescreen_frame_step(1, 1);
    ASSERT_EQ(buffer(0).used, 1);
    // A 24-bit frame keeps them; a reset clears them.
    show(0, 0, 320, 240, 1);
    widescreen_frame_step(1, 1);
    EXPECT_EQ(buffer(0).used, 1);
    gpu_prim_event reset = {};
    reset.kind = GPU_PRIM_RESET;
    // The reset arrives as an ordinary event through the post hook and takes effect at once,
    // without waiting for a frame step.
    gpu_widescreen_post(&reset);
    EXPECT_EQ(buffer(0).used, 0);
}

TEST_F(Widescreen, TwoDisplayBuffersAndAThirdOrigin) {
    show(0, 0, 320, 240);
    widescreen_frame_step(1, 1); // frame 1: buffer 0 at line 0
    show(0, 256, 320, 240);
    widescreen_frame_step(1, 1); // frame 2: buffer 1 at line 256
    EXPECT_EQ(buffer(0).y, 0);
    EXPECT_EQ(buffer(1).y, 256);
    EXPECT_EQ(buffer(1).wy, 256);
    // Buffer 0 is presented again at frame 3, so buffer 1 is now the older one.
    show(0, 0, 320, 240);
    widescreen_frame_step(1, 1);
    EXPECT_EQ(gpu_widescreen_width(origin_of(0, 0), 320, 240), 426);
    // Drops the calls of the first three frames, so that the size check below counts only the copy
    // made for the third origin.
    calls.clear();
    show(0, 16, 320, 240);
    widescreen_frame_step(1, 1);
    EXPECT_EQ(buffer(0).y, 0);
    EXPECT_EQ(buffer(1).y, 16);
    EXPECT_EQ(buffer(1).wy, 256);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, "copy");
    EXPECT_EQ(calls[1].b, 16);
    EXPECT_EQ(calls[1].d, 256);
}

TEST_F(Widescreen, ChangingTheAspectVoidsBothCopies) {
    widescreen_frame_step(1, 1);
    show(0, 256, 320, 240);
    widescreen_frame_step(1, 1);
    ASSERT_TRUE(buffer(0).used && buffer(1).used);
    gpu_widescreen_aspect(2, 1);
    widescreen_frame_step(1, 1);
    EXPECT_EQ(gpu_widescreen_columns(), 80);
    EXPECT_EQ(buffer(0).used, 0);
    EXPECT_EQ(buffer(1).used, 1);
    EXPECT_EQ(buffer(1).wx, 1104);
}

TEST_F(Widescreen, CopiesThatCannotBePlaced) {
    struct row {
        const char* name;
        int x, y, h;
        int index; // -1: refused
    };
    const row rows[] = {
        {"at the origin", 0, 0, 240, 0},
        {"past column 1024", 800, 0, 240, -1},
        {"past line 512", 0, 300, 240, -1},
        {"256 lines at line 1 leave buffer 0's rows", 0, 1, 256, -1},
        {"256 lines at line 4 sit at wy 0", 0, 4, 256, 0},
        {"line 257 goes to buffer 1 at wy 257", 0, 257, 240, 1},
        {"a negative origin", -4, 0, 240, -1},
    };
    gpu_prim_event reset = {};
    reset.kind = GPU_PRIM_RESET;
    for (const row& r : rows) {
        show(0, 0, 320, r.h);
        // Needed for the geometry: gpu_widescreen_buffer takes the display's size and columns from
        // the last frame step, and the height changes between rows.
        widescreen_frame_step(1, 1);
        gpu_widescreen_post(&reset); // geometry kept, copies voided
        // Asks for the copy of an origin that was never shown, and creates it if it can be placed.
        // The result is the buffer's index, or -1.
        EXPECT_EQ(gpu_widescreen_buffer(r.x, r.y), r.index) << r.name;
    }
}

TEST_F(Widescreen, ADisplaySizedDrawingAreaMakesACopy) {
    struct row {
        const char* name;
        uint32_t kind;
        int left, top, w, h;
        int made;
    };
    // A game draws into its hidden buffer before showing it. A drawing area of exactly the
    // display's size is taken as such a buffer, so its copy exists before the first primitive
    // lands; a fill carries no such meaning even with matching bounds.
    const row rows[] = {
        {"triangle into the other buffer", GPU_PRIM_TRIANGLE, 0, 256, 320, 240, 1},
        {"line into the other buffer", GPU_PRIM_LINE, 0, 256, 320, 240, 1},
        {"a smaller drawing area", GPU_PRIM_RECT, 0, 256, 300, 240, 0},
        {"a fill is not drawing", GPU_PRIM_FILL, 0, 256, 320, 240, 0},
    };
    for (const row& r : rows) {
        widescreen_reset();
        gpu_widescreen_enable();
        show(0, 0, 320, 240);
        widescreen_frame_step(1, 1);
        // Turns the size into inclusive bounds: 0 + 320 - 1 = 319 and 256 + 240 - 1 = 495.
        gpu_prim_event e = area_event(r.kind, r.left, r.top, r.left + r.w - 1, r.top + r.h - 1);
        // The pre hook runs before the primitive is drawn. The frame step above made only buffer
        // 0, so buffer 1 can become used only through this call.
        gpu_widescreen_pre(&e);
        EXPECT_EQ(buffer(1).used, r.made) << r.name;
    }
}

TEST_F(Widescreen, PrimitivesDrawnAgainIntoTheCopy) {
    widescreen_frame_step(1, 1); // buffer 0: display (0, 0), wx 1080, wy 0, cols 53
    // Each row gives a primitive and the event expected in the redraw. The basic move is +1080, wx
    // minus the display's x. A drawing area as wide as the display also grows by 53 on both sides,
    // from 0..319 to 1027..1452. The expected left is the area's left edge after the move but
    // before that growth.
    struct row {
        const char* name;
        uint32_t kind;
        uint32_t tex_depth;
        int area_left, area_right;
        int vx[3];
        int rect_x, rect_w;
        // expected
        int left, out_area_left, out_area_right;
        int out_vx[3];
        int out_rect_x, out_rect_w;
    };
    // A tex_depth of 0 is the untextured case. Only untextured shapes are stretched, since
    // stretching a textured one would distort its picture. A triangle is pushed out only if all
    // three vertices lie just past an edge: 4 pixels is accepted and 9 is not. Then -4 becomes -4
    // - 53 + 1080 = 1023 and 324 becomes 1457.
    const row rows[] = {
        {"full-width untextured rectangle (a fade) covers the extra columns", GPU_PRIM_RECT, 0, 0, 319, {0, 0, 0}, 0,
         320, 1080, 1027, 1452, {1027, 1080, 1080}, 1027, 426},
        {"full-width textured rectangle keeps its size", GPU_PRIM_RECT, 2, 0, 319, {0, 0, 0}, 0, 320, 1080, 1027,
         1452, {1080, 1080, 1080}, 1080, 320},
        {"narrower untextured rectangle keeps its size", GPU_PRIM_RECT, 0, 0, 319, {10, 0, 0}, 10, 300, 1080, 1027,
         1452, {1090, 1080, 1080}, 1090, 300},
        {"quad triangle 4 pixels past both edges is pushed out", GPU_PRIM_TRIANGLE, 0, 0, 319, {-4, 324, -4}, 0, 0,
         1080, 1027, 1452, {-4 - 53 + 1080, 324 + 53 + 1080, -4 - 53 + 1080}, 1080, 0},
        {"a vertex 9 pixels out stops the push", GPU_PRIM_TRIANGLE, 0, 0, 319, {-9, 324, -4}, 0, 0, 1080, 1027,
         1452, {-9 + 1080, 324 + 1080, -4 + 1080}, 1080, 0},
        {"a vertex inside stops the push", GPU_PRIM_TRIANGLE, 0, 0, 319, {-4, 100, 324}, 0, 0, 1080, 1027, 1452,
         {-4 + 1080, 100 + 1080, 324 + 1080}, 1080, 0},
        {"textured triangle past the edges is not pushed", GPU_PRIM_TRIANGLE, 1, 0, 319, {-4, 324, -4}, 0, 0, 1080,
         1027, 1452, {1076, 1404, 1076}, 1080, 0},
        {"an inner drawing area is shifted, not stretched", GPU_PRIM_TRIANGLE, 0, 10, 300, {20, 40, 60}, 0, 0, 1090,
         1090, 1380, {1100, 1120, 1140}, 1080, 0},
    };
    for (const row& r : rows) {
        calls.clear();
        gpu_prim_event e = area_event(r.kind, r.area_left, 0, r.area_right, 239);
        e.tex_depth = r.tex_depth;
        for (int i = 0; i < 3; i++) {
            // y, u and rect_y get fixed non-zero values, so the checks below would notice a redraw
            // that changed more than the horizontal position. The copy's wy equals the display's
            // line here, so y has to come back as 7.
            e.vertex[i].x = r.vx[i];
            e.vertex[i].y = 7;
            e.vertex[i].u = 3;
        }
        e.rect_x = (uint32_t)r.rect_x;
        e.rect_y = 7;
        e.rect_w = (uint32_t)r.rect_w;
        e.rect_h = 9;
        gpu_widescreen_post(&e);
        // Stops the test before calls[0] is read when nothing was recorded.
        ASSERT_EQ(calls.size(), 1u) << r.name;
        const unit_call& c = calls[0];
        EXPECT_EQ(c.kind, "redraw") << r.name;
        EXPECT_EQ(c.a, r.left) << r.name;
        EXPECT_EQ((int)c.event.area_left, r.out_area_left) << r.name;
        EXPECT_EQ((int)c.event.area_right, r.out_area_right) << r.name;
        EXPECT_EQ(c.event.area_top, 0u) << r.name;
        EXPECT_EQ(c.event.area_bottom, 239u) << r.name;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(c.event.vertex[i].x, r.out_vx[i]) << r.name << " vertex " << i;
            EXPECT_EQ(c.event.vertex[i].y, 7) << r.name;
            EXPECT_EQ(c.event.vertex[i].u, 3) << r.name;
        }
        EXPECT_EQ((int)c.event.rect_x, r.out_rect_x) << r.name;
        EXPECT_EQ((int)c.event.rect_w, r.out_rect_w) << r.name;
        EXPECT_EQ(c.event.rect_y, 7u) << r.name;
    }
    // A drawing area outside every display is not drawn again.
    calls.clear();
    // Covers columns 320 to 639, directly beside the display. It starts one column past the last
    // displayed one, so it also checks that the inclusive right edge is handled exactly.
    gpu_prim_event outside = area_event(GPU_PRIM_TRIANGLE, 320, 0, 639, 239);
    gpu_widescreen_post(&outside);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Widescreen, PrimitivesWithADrawingAreaBeyondTheDisplayAreMirrored) {
    widescreen_frame_step(1, 1); // display (0, 0) 320 x 240 at wx 1080, cols 53
    // When the drawing area is larger than the display, the primitive is not drawn again; the
    // pixels it touched are copied from the display to the widened copy. Each expected copy is sx,
    // sy, dx, dy, w, h, with dx = sx + 1080.
    struct row {
        const char* name;
        uint32_t kind;
        int left, top, right, bottom; // the drawing area
        int vx[3], vy[3];
        int x, y, w, h; // a rectangle's
        std::vector<std::vector<int>> copies;
    };
    // The copied block is the primitive's bounds cut by both the drawing area and the display. A
    // rectangle at 300 that is 40 wide keeps 20 columns, and one from 0 to 63 with an area
    // starting at 16 keeps 48. Triangle bounds include both ends, so x 10 to 40 is 31 columns and
    // y 5 to 50 is 46 lines.
    const row rows[] = {
        {"a cleared block inside the display (the whole of video memory as the area)", GPU_PRIM_RECT, 0, 0, 1023, 511,
         {32, 0, 0}, {32, 0, 0}, 32, 32, 96, 64, {{32, 32, 1112, 32, 96, 64}}},
        {"a rectangle over the whole display", GPU_PRIM_RECT, 0, 0, 1023, 511, {0, 0, 0}, {0, 0, 0}, 0, 0, 320, 240,
         {{0, 0, 1080, 0, 320, 240}}},
        {"a rectangle across the display's right edge", GPU_PRIM_RECT, 0, 0, 1023, 511, {300, 0, 0}, {10, 0, 0}, 300, 10,
         40, 5, {{300, 10, 1380, 10, 20, 5}}},
        {"a rectangle cut by its drawing area", GPU_PRIM_RECT, 16, 0, 1023, 511, {0, 0, 0}, {0, 0, 0}, 0, 0, 64, 8,
         {{16, 0, 1096, 0, 48, 8}}},
        {"a triangle: its bounding box", GPU_PRIM_TRIANGLE, 0, 0, 1023, 511, {10, 40, 30}, {20, 5, 50}, 0, 0, 0, 0,
         {{10, 5, 1090, 5, 31, 46}}},
        {"a triangle outside the display", GPU_PRIM_TRIANGLE, 0, 0, 1023, 511, {400, 500, 450}, {0, 0, 100}, 0, 0, 0, 0,
         {}},
    };
    for (const row& r : rows) {
        calls.clear();
        gpu_prim_event e = area_event(r.kind, r.left, r.top, r.right, r.bottom);
        for (int i = 0; i < 3; i++) {
            e.vertex[i].x = r.vx[i];
            e.vertex[i].y = r.vy[i];
        }
        e.rect_x = (uint32_t)r.x;
        e.rect_y = (uint32_t)r.y;
        e.rect_w = (uint32_t)r.w;
        e.rect_h = (uint32_t)r.h;
        gpu_widescreen_post(&e);
        // An empty list is a valid expectation and means that no call may be made; the loop below
        // then checks nothing.
        ASSERT_EQ(calls.size(), r.copies.size()) << r.name;
        for (size_t i = 0; i < calls.size(); i++) {
            const unit_call& c = calls[i];
            EXPECT_EQ(c.kind, "copy") << r.name;
            EXPECT_EQ((std::vector<int>{c.a, c.b, c.c, c.d, c.e, c.f}), r.copies[i]) << r.name;
        }
    }
}

TEST_F(Widescreen, FillsCopiesTransfersAndLinesAreMirrored) {
    widescreen_frame_step(1, 1); // display (0, 0) 320 x 240 at wx 1080, cols 53
    struct row {
        const char* name;
        uint32_t kind;
        int x, y, w, h;
        int src_x, src_y;
        int vx0, vy0, vx1, vy1;
        std::vector<std::vector<int>> units; // first value: 0 fill, 1 copy; then the arguments
    };
    // A fill inside the display is repeated as a fill, and one spanning its full width is widened
    // to 426 columns. One that crosses the edge is mirrored as a copy of the visible part, 304 to
    // 319. The copy row loses its lines past 239, so 60 become 40, and the transfer has 1000 + 40
    // - 1024 = 16 columns left after wrapping to column 0.
    const row rows[] = {
        {"fill inside the display", GPU_PRIM_FILL, 16, 8, 32, 4, 0, 0, 0, 0, 0, 0, {{0, 1096, 8, 32, 4, 0x1234}}},
        {"full-width fill covers the extra columns", GPU_PRIM_FILL, 0, 0, 320, 240, 0, 0, 0, 0, 0, 0,
         {{0, 1027, 0, 426, 240, 0x1234}}},
        {"fill across the display's edge is mirrored", GPU_PRIM_FILL, 304, 8, 32, 4, 0, 0, 0, 0, 0, 0,
         {{1, 304, 8, 1384, 8, 16, 4}}},
        {"fill elsewhere adds nothing", GPU_PRIM_FILL, 512, 0, 64, 64, 0, 0, 0, 0, 0, 0, {}},
        {"copy into the display", GPU_PRIM_COPY, 100, 200, 50, 60, 600, 0, 0, 0, 0, 0,
         {{1, 100, 200, 1180, 200, 50, 40}}},
        {"transfer wrapping past column 1024 reaches the display at 0", GPU_PRIM_TRANSFER, 1000, 10, 40, 2, 0, 0, 0,
         0, 0, 0, {{1, 0, 10, 1080, 10, 16, 2}}},
        {"line: its bounding box within the area", GPU_PRIM_LINE, 0, 0, 0, 0, 0, 0, 10, 20, 40, 5,
         {{1, 10, 5, 1090, 5, 31, 16}}},
    };
    for (const row& r : rows) {
        calls.clear();
        gpu_prim_event e = area_event(r.kind, 0, 0, 319, 239);
        e.rect_x = (uint32_t)r.x;
        e.rect_y = (uint32_t)r.y;
        e.rect_w = (uint32_t)r.w;
        e.rect_h = (uint32_t)r.h;
        // The source of a copy does not show up in the expected unit. The mirror reads the
        // destination in the display, where the result already is.
        e.src_x = (uint32_t)r.src_x;
        e.src_y = (uint32_t)r.src_y;
        e.fill_colour = 0x1234;
        e.vertex[0].x = r.vx0;
        e.vertex[0].y = r.vy0;
        e.vertex[1].x = r.vx1;
        e.vertex[1].y = r.vy1;
        gpu_widescreen_post(&e);
        ASSERT_EQ(calls.size(), r.units.size()) << r.name;
        for (size_t i = 0; i < calls.size(); i++) {
            const unit_call& c = calls[i];
            // Rebuilds the call in the layout of the units column. A fill has five arguments, the
            // last its colour; a copy has a sixth, its height, which is added only for that kind
            // so that the vector lengths match.
            std::vector<int> got = {c.kind == "fill" ? 0 : 1, c.a, c.b, c.c, c.d, c.e};
            if (c.kind == "copy") got.push_back(c.f);
            EXPECT_EQ(got, r.units[i]) << r.name;
        }
    }
}

}} // namespace
