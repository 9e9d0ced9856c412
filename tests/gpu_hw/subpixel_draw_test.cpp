// The renderer's sub-pixel option: when it switches on, its log lines, and the positions and
// interpolation planes of triangles with and without precise vertices.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/log.h"
#include "runtime/gpu_hw/subpixel_draw.h"
#include "runtime/gte/subpixel_store.h"

namespace { namespace QLM_UNIT {

// Tests drive the sub-pixel option through its whole cycle: gpu_subpixel_mode records a request,
// gpu_subpixel_log decides from the render scale whether it becomes active, and gpu_subpixel_stats
// ends it. The option, the store's tracking mode and the log ring are shared by the tests, so each
// switches the option off again. Log checks read just the newest line of the ring. The plane test
// feeds hand-made triangles to gpu_subpixel_planes and compares the results with worked values.
std::string last_log() {
    int n = log_ring_count();
    // With an empty ring, n - 1 would be -1, so an empty string stands in.
    return n ? log_ring_line(n - 1) : "";
}

// Switches the option off again (and the store's tracking with it).
void finish() {
    gpu_subpixel_stats();
    gpu_subpixel_mode(0);
}

TEST(SubpixelDraw, SwitchedOnWithTheTargets) {
    struct row {
        const char* name;
        int mode, scale;
        int active;
        const char* line; // "" when nothing is logged
    };
    const row rows[] = {
        {"mode 1 at scale 1 stays on whole pixels", 1, 1, 0, ""},
        {"mode 2 at scale 1 too", 2, 1, 0, ""},
        {"mode 0 at scale 4", 0, 4, 0, ""},
        {"mode 1 at scale 2", 1, 2, 1, "renderer: gpu: sub-pixel vertices on (video.subpixel)"},
        {"mode 2 at scale 4", 2, 4, 1, "renderer: gpu: sub-pixel vertices on, perspective-correct (video.subpixel)"},
        {"mode 7 is clamped to 2", 7, 3, 1,
         "renderer: gpu: sub-pixel vertices on, perspective-correct (video.subpixel)"},
        {"a negative mode is clamped to 0", -1, 3, 0, ""},
    };
    for (const row& r : rows) {
        // The marker makes silence testable: if nothing is logged, it is still the newest line.
        port_log("marker");
        gpu_subpixel_mode(r.mode);
        // The scale arrives here, after the mode, so mode 1 becomes active at scale 2 but not at
        // scale 1.
        gpu_subpixel_log(r.scale);
        EXPECT_EQ(gpu_subpixel_active(), r.active) << r.name;
        EXPECT_EQ(subpixel_tracking_mode() != 0, r.active == 1) << r.name;
        EXPECT_EQ(last_log(), r.active ? r.line : "marker") << r.name;
        // This must follow the log check, because ending an active option logs a statistics line
        // of its own.
        finish();
        EXPECT_EQ(subpixel_tracking_mode(), 0u) << r.name;
    }
}

TEST(SubpixelDraw, StatisticsLineAtShutdown) {
    subpixel_counters before;
    // The counters keep running when the option is switched on, so the test compares a difference,
    // not an absolute count.
    subpixel_stats(&before);
    gpu_subpixel_mode(1);
    gpu_subpixel_log(2);
    uint16_t sx, sy, sz;
    int dummy = 0;
    subpixel_lookup_vertex(&dummy, 0, &sx, &sy, &sz); // one lookup, a miss
    subpixel_counters after;
    subpixel_stats(&after);
    gpu_subpixel_stats();
    char expected[256];
    // The lookup above makes the divisor at least 1. The logged figures are running totals, not
    // this test's share.
    double percent = 100.0 * (double)after.hits / (double)after.lookups;
    snprintf(expected, sizeof expected,
             "renderer: gpu: sub-pixel: %ld polygon vertices drawn, %ld at their sub-pixel position (%.1f %%; %ld at a "
             "shared word's mean)",
             (long)after.lookups, (long)after.hits, percent, (long)after.shared_hits);
    EXPECT_EQ(last_log(), expected);
    EXPECT_EQ(after.lookups, before.lookups + 1);
    // The statistics call alone has ended both the option and the tracking, before the mode is set
    // to 0.
    EXPECT_EQ(gpu_subpixel_active(), 0);
    EXPECT_EQ(subpixel_tracking_mode(), 0u);
    // Inactive: no second line.
    port_log("marker");
    gpu_subpixel_stats();
    EXPECT_EQ(last_log(), "marker");
    gpu_subpixel_mode(0);
}

// A sub_x or sub_y of -1 marks a vertex without a precise position. Otherwise they are 16-bit
// fractions, and the position is x + sub_x / 65536 - 0.5: 10 with 0xC000 gives 10.25, and 0x8000
// gives exactly 10.
struct vertex_in {
    int x, y, sub_x, sub_y, sub_z, u, v, r;
};

// The value holds at the first vertex, and ddx and ddy are the change per pixel. With {1, -0.025,
// -0.0375}, the vertex 20 pixels to the right gets 1 - 20 * 0.025 = 0.5.
struct plane {
    float value, ddx, ddy;
};

// Perspective needs mode 2, three precise vertices and no zero depth; otherwise q stays 1. Depths
// 100, 200 and 400 give q = 1, 0.5 and 0.25, and attributes are multiplied by q first: u = 64 at
// the second vertex becomes 32, so its ddx is 32 / 20 = 1.6 instead of 3.2.
TEST(SubpixelDraw, PlanesOfATriangle) {
    struct row {
        const char* name;
        int mode;
        vertex_in v[3];
        int result;
        float positions[6];
        plane w, u, v_, r; // 1/w, u/w, v/w, r/w
    };
    // Whole positions (10, 20), (30, 20), (10, 40): R = 400 with precise vertices at 0.5.
    const row rows[] = {
        {"no precise vertex: drawn without planes", 2,
         {{10, 20, -1, -1, 0, 0, 0, 100}, {30, 20, -1, -1, 0, 64, 0, 200}, {10, 40, -1, -1, 0, 0, 64, 100}},
         0, {}, {}, {}, {}, {}},
        {"one precise vertex: planes but never perspective", 2,
         {{10, 20, 0xC000, 0x4000, 100, 0, 0, 100},
          {30, 20, -1, -1, 200, 64, 0, 200},
          {10, 40, -1, -1, 400, 0, 64, 100}},
         1, {10.25f, 19.75f, 30, 20, 10, 40}, {1, 0, 0}, {0, 3.24f, 0.04f}, {0, -0.04f, 3.16f},
         {100, 5.0625f, 0.0625f}},
        {"three precise, perspective: q = zmin / z", 2,
         {{10, 20, 0x8000, 0x8000, 100, 0, 0, 100},
          {30, 20, 0x8000, 0x8000, 200, 64, 0, 100},
          {10, 40, 0x8000, 0x8000, 400, 0, 64, 100}},
         1, {10, 20, 30, 20, 10, 40}, {1, -0.025f, -0.0375f}, {0, 1.6f, 0}, {0, 0, 0.8f}, {100, -2.5f, -3.75f}},
        {"three precise in mode 1: affine", 1,
         {{10, 20, 0x8000, 0x8000, 100, 0, 0, 100},
          {30, 20, 0x8000, 0x8000, 200, 64, 0, 100},
          {10, 40, 0x8000, 0x8000, 400, 0, 64, 100}},
         1, {10, 20, 30, 20, 10, 40}, {1, 0, 0}, {0, 3.2f, 0}, {0, 0, 3.2f}, {100, 0, 0}},
        {"a depth of 0 keeps it affine", 2,
         {{10, 20, 0x8000, 0x8000, 0, 0, 0, 100},
          {30, 20, 0x8000, 0x8000, 200, 64, 0, 100},
          {10, 40, 0x8000, 0x8000, 400, 0, 64, 100}},
         1, {10, 20, 30, 20, 10, 40}, {1, 0, 0}, {0, 3.2f, 0}, {0, 0, 3.2f}, {100, 0, 0}},
        {"collinear: every plane flat", 1,
         {{10, 20, 0x8000, 0x8000, 0, 8, 0, 100}, {20, 20, -1, -1, 0, 64, 0, 200}, {30, 20, -1, -1, 0, 0, 64, 50}},
         1, {10, 20, 20, 20, 30, 20}, {1, 0, 0}, {8, 0, 0}, {0, 0, 0}, {100, 0, 0}},
    };
    for (const row& r : rows) {
        gpu_subpixel_mode(r.mode);
        // Scale 2 is enough to activate the modes used in the rows.
        gpu_subpixel_log(2);
        gpu_prim_event e = {};
        for (int i = 0; i < 3; i++) {
            gpu_vertex& v = e.vertex[i];
            v.x = r.v[i].x;
            v.y = r.v[i].y;
            v.sub_x = r.v[i].sub_x;
            v.sub_y = r.v[i].sub_y;
            v.sub_z = r.v[i].sub_z;
            v.u = r.v[i].u;
            v.v = r.v[i].v;
            v.r = r.v[i].r;
            // A constant green still checks the scaling: the first vertex has q = 1 in every row
            // with planes, so its value stays 50.
            v.g = 50;
            v.b = 0;
        }
        float positions[6] = {};
        float4 planes[7] = {};
        // The first entry of planes is the origin; the next six are q, u, v, red, green and blue.
        ASSERT_EQ(gpu_subpixel_planes(&e, positions, planes), r.result) << r.name;
        if (r.result) {
            for (int i = 0; i < 6; i++) EXPECT_NEAR(positions[i], r.positions[i], 1e-5) << r.name << " " << i;
            // The origin is the precise position of the first vertex, not its whole-pixel one.
            EXPECT_NEAR(planes[0].x, r.positions[0], 1e-5) << r.name << " origin";
            EXPECT_NEAR(planes[0].y, r.positions[1], 1e-5) << r.name << " origin";
            const plane* expected[4] = {&r.w, &r.u, &r.v_, &r.r};
            for (int p = 0; p < 4; p++) {
                EXPECT_NEAR(planes[p + 1].x, expected[p]->value, 1e-5) << r.name << " plane " << p;
                EXPECT_NEAR(planes[p + 1].y, expected[p]->ddx, 1e-5) << r.name << " plane " << p;
                EXPECT_NEAR(planes[p + 1].z, expected[p]->ddy, 1e-5) << r.name << " plane " << p;
            }
            // Green is 50 everywhere (times q); blue 0.
            EXPECT_NEAR(planes[5].x, 50.0f, 1e-5) << r.name;
            EXPECT_NEAR(planes[6].x, 0.0f, 1e-5) << r.name;
        }
        finish();
    }
    // Inactive (scale 1): no planes even with precise vertices.
    gpu_subpixel_mode(2);
    gpu_subpixel_log(1);
    // Zeroed fractions are not the -1 marker, so these vertices count as precise and the inactive
    // option alone accounts for the 0.
    gpu_prim_event e = {};
    float positions[6];
    float4 planes[7];
    EXPECT_EQ(gpu_subpixel_planes(&e, positions, planes), 0);
    finish();
}

}} // namespace
