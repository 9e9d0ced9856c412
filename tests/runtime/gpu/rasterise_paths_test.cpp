// Differential checks: thousands of random triangles, quads, rectangles, sprites and lines over
// random drawing states (shading, depth, dither, semi modes, windows, areas, mask bits), and
// lines of every kind, give exactly the same video memory through the specialised span and line
// loops and the texel cache as through the general per-pixel loops.
#include <algorithm>
#include <cstring>
#include <random>

#include "gpu_cases.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/gpu/vram_transfer.h"

namespace {

class SpanPaths : public GpuTest {};

void run_batch(const std::vector<uint16_t>& start, const std::vector<uint32_t>& words, bool reference) {
    gpu_reset_draw_state();
    gpu_load_image(0, 0, 1024, 512, start.data()); // restamps, so cached texels of a run before go stale
    gpu_set_reference_spans(reference ? 1 : 0);
    gpu_write_gp0_block(words.data(), words.size());
    gpu_set_reference_spans(0);
}

TEST_F(SpanPaths, SpecialisedLoopsGiveThePixelsOfTheGeneralLoop) {
    batch_maker make(20261213);
    int primitives = 0;
    for (int batch = 0; batch < 60; batch++) {
        const std::vector<uint16_t> start = make.picture();
        std::vector<uint32_t> words;
        for (int env = 0; env < 10; env++) {
            const std::vector<uint32_t> e = make.environment();
            words.insert(words.end(), e.begin(), e.end());
            for (int i = 0; i < 8; i++, primitives++) make.primitive(words);
        }
        run_batch(start, words, true);
        const std::vector<uint16_t> expected(gpu_vram, gpu_vram + 1024 * 512);
        run_batch(start, words, false);
        int differing = 0, first = -1;
        for (int i = 0; i < 1024 * 512; i++)
            if (gpu_vram[i] != expected[i]) {
                if (first < 0) first = i;
                differing++;
            }
        ASSERT_EQ(differing, 0) << "batch " << batch << ": first at (" << first % 1024 << ", " << first / 1024
                                << ") " << gpu_vram[first] << " instead of " << expected[first];
        // Drawn twice over the same start, the cached run must also match.
        run_batch(start, words, false);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), gpu_vram)) << "batch " << batch << ", cache warm";
    }
    EXPECT_EQ(primitives, 4800);
}

// Gouraud polygons whose vertices share one colour, which keep it along each span: textured or
// not, dithered or not, opaque or blending.
TEST_F(SpanPaths, GouraudPolygonsOfOneColourGiveThePixelsOfTheGeneralLoop) {
    batch_maker make(20261216);
    for (int batch = 0; batch < 20; batch++) {
        const std::vector<uint16_t> start = make.picture();
        std::vector<uint32_t> words;
        for (int env = 0; env < 10; env++) {
            const std::vector<uint32_t> e = make.environment();
            words.insert(words.end(), e.begin(), e.end());
            for (int i = 0; i < 8; i++) {
                const uint32_t code = 0x30 | make.bits(4);
                const bool textured = code & 0x04, quad = code & 0x08;
                const uint32_t colour = make.colour();
                const int cx = make.range(-20, 1040), cy = make.range(-20, 530);
                const int spread = make.chance(50) ? 60 : 300;
                words.push_back(code << 24 | colour);
                for (int v = 0; v < (quad ? 4 : 3); v++) {
                    if (v > 0) words.push_back(colour);
                    words.push_back(make.vertex(cx, cy, spread));
                    if (textured)
                        words.push_back(uv(make.range(0, 255), make.range(0, 255),
                                           v == 0 ? make.clut_attr(cx, cy) : make.page_attr()));
                }
            }
        }
        run_batch(start, words, true);
        const std::vector<uint16_t> expected(gpu_vram, gpu_vram + 1024 * 512);
        run_batch(start, words, false);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), gpu_vram)) << "batch " << batch;
    }
}

// Lines of every kind against the general loop: long segments first (up to the longest the GPU
// draws, and one past it), then short ones of every octant and of lengths 0 and 1 inside the
// area, on its corners, across each of its edges and past them, flat and gouraud, over every
// semi mode, mask bit and drawing area, with the dither flag on and off.
TEST_F(SpanPaths, LinesOfEveryKindGiveThePixelsOfTheGeneralLoop) {
    struct segment {
        const char* shows;
        int x0, y0, x1, y1;
    };
    const segment long_segments[] = {
        {"the longest x-major line", 0, 3, 1023, 3},
        {"the longest line, down to the right", 0, 0, 1023, 511},
        {"the longest line, down to the left", 1023, 0, 0, 511},
        {"the longest y-major line", 5, 0, 5, 511},
        {"a y-major line of 511 going left", 300, 0, 0, 511},
        {"a line of 511 both ways, up to the right", 0, 511, 511, 0},
        {"from far past the left edge", -600, 100, 423, 300},
        {"from past the top left corner", -100, -50, 200, 100},
        {"from past the bottom right corner", 1023, 511, 600, 300},
        {"one pixel too long in x", 0, 10, 1024, 10},
        {"one pixel too long in y", 10, 0, 10, 512},
        {"wholly left of video memory", -1024, -300, -2, 200},
    };
    const segment shapes[] = { // from (0, 0), placed below
        {"length 0", 0, 0, 0, 0}, {"length 1 right", 0, 0, 1, 0}, {"length 1 left", 0, 0, -1, 0},
        {"length 1 down", 0, 0, 0, 1}, {"length 1 up", 0, 0, 0, -1}, {"one diagonal step", 0, 0, 1, 1},
        {"one step up to the left", 0, 0, -1, -1}, {"one step down to the left", 0, 0, -1, 1},
        {"one step up to the right", 0, 0, 1, -1}, {"2 by 1", 0, 0, 2, 1}, {"1 by 2 to the left", 0, 0, -1, 2},
        {"east", 0, 0, 13, 0}, {"east-south-east", 0, 0, 13, 5}, {"south-east", 0, 0, 13, 13},
        {"south-south-east", 0, 0, 5, 13}, {"south", 0, 0, 0, 13}, {"south-south-west", 0, 0, -5, 13},
        {"south-west", 0, 0, -13, 13}, {"west-south-west", 0, 0, -13, 5}, {"west", 0, 0, -13, 0},
        {"west-north-west", 0, 0, -13, -5}, {"north-west", 0, 0, -13, -13}, {"north-north-west", 0, 0, -5, -13},
        {"north", 0, 0, 0, -13}, {"north-north-east", 0, 0, 5, -13}, {"north-east", 0, 0, 13, -13},
        {"east-north-east", 0, 0, 13, -5}, {"a shallow 12 by 7", 0, 0, 12, 7}, {"a steep 3 by 11", 0, 0, -3, 11},
    };
    const int shape_count = (int)(sizeof shapes / sizeof shapes[0]);
    struct area {
        const char* shows;
        int left, top, right, bottom;
    };
    const area areas[] = {
        {"all of the drawable memory", 0, 0, 1023, 511},
        {"an inner area", 100, 60, 700, 400},
        {"one pixel", 300, 200, 300, 200},
        {"an empty area, its left edge right of its right edge", 500, 300, 400, 200},
    };
    // Gouraud colours falling, rising, the same at both ends, each channel its own way, by one
    // step, and changing only in blue.
    const uint32_t colours[][2] = {{0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {0x3080C0, 0x3080C0},
                                   {0x10E0F8, 0xF02008}, {0x808080, 0x7F817F}, {0x103040, 0xE03040}};
    const int colour_count = (int)(sizeof colours / sizeof colours[0]);
    batch_maker make(20261219);
    std::vector<uint16_t> start = make.picture();
    start[200 * 1024 + 300] = 0x0001; // the one-pixel area's pixel, open to mask check
    int drawn_batches = 0;
    for (const area& a : areas)
        for (int gouraud = 0; gouraud < 2; gouraud++)
            for (int semi = -1; semi < 4; semi++)
                for (int mask = 0; mask < 4; mask++) {
                    const int dither = (semi + mask) & 1;
                    std::vector<uint32_t> words = {
                        0xE1000000 | (uint32_t)(semi < 0 ? 0 : semi) << 5 | (uint32_t)dither << 9,
                        0xE3000000 | (uint32_t)a.left | (uint32_t)a.top << 10,
                        0xE4000000 | (uint32_t)a.right | (uint32_t)a.bottom << 10, 0xE5000000,
                        0xE6000000 | (uint32_t)mask};
                    const uint32_t code = (gouraud ? 0x50u : 0x40u) | (semi >= 0 ? 0x02u : 0u);
                    int k = 0;
                    const auto line = [&](int x0, int y0, int x1, int y1) {
                        const uint32_t* c = colours[k++ % colour_count];
                        words.push_back(code << 24 | c[0]);
                        words.push_back(xy(x0, y0));
                        if (gouraud) words.push_back(c[1]);
                        words.push_back(xy(x1, y1));
                    };
                    for (const segment& s : long_segments) line(s.x0, s.y0, s.x1, s.y1);
                    // Each shape inside, on each corner, across each edge and wholly past the
                    // right and bottom ones (spread along them).
                    for (int i = 0; i < shape_count; i++) {
                        const segment& s = shapes[i];
                        const int places[][2] = {
                            {a.left + 40 + (i % 8) * 30, a.top + 30 + (i / 8) * 30},
                            {a.left, a.top}, {a.right, a.top}, {a.left, a.bottom}, {a.right, a.bottom},
                            {a.left - 6, a.top + 12 * i}, {a.right - 6, a.top + 12 * i},
                            {a.left + 20 * i, a.top - 6}, {a.left + 20 * i, a.bottom - 6},
                            {a.right + 15, a.top + 12 * i}, {a.left + 20 * i, a.bottom + 15},
                        };
                        for (const auto& p : places) line(p[0] + s.x0, p[1] + s.y0, p[0] + s.x1, p[1] + s.y1);
                    }
                    run_batch(start, words, true);
                    const std::vector<uint16_t> expected(gpu_vram, gpu_vram + 1024 * 512);
                    const bool drawn = !std::equal(expected.begin(), expected.end(), start.begin());
                    drawn_batches += drawn;
                    EXPECT_TRUE(drawn || a.right < a.left) << a.shows << ": nothing drawn";
                    run_batch(start, words, false);
                    int differing = 0, first = -1;
                    for (int i = 0; i < 1024 * 512; i++)
                        if (gpu_vram[i] != expected[i]) {
                            if (first < 0) first = i;
                            differing++;
                        }
                    ASSERT_EQ(differing, 0) << a.shows << ", gouraud " << gouraud << ", semi " << semi << ", mask "
                                            << mask << ": first at (" << first % 1024 << ", " << first / 1024
                                            << ") " << gpu_vram[first] << " instead of " << expected[first];
                }
    EXPECT_EQ(drawn_batches, 3 * 2 * 5 * 4);
}

TEST_F(SpanPaths, EveryFlatBlendVariantMatchesTheGeneralLoop) {
    std::mt19937 rng(7);
    int variants = 0;
    for (int depth = 0; depth < 4; depth++)
        for (int s = depth ? 0 : 2; s < 6; s++, variants++)
            for (int trial = 0; trial < 40; trial++) {
                for (int i = 0; i < 1024 * 512; i += 1 + (int)(rng() % 3)) gpu_vram[i] = (uint16_t)rng();
                gpu_raster_ctx c = {};
                c.tex_depth = depth;
                c.semi_transparent = s >= 2;
                c.semi_mode = s >= 2 ? s - 2 : 0;
                c.tpage_x = (int)(rng() % 16) * 64;
                c.tpage_y = (int)(rng() % 2) * 256;
                c.clut_x = (int)(rng() % 64) * 16;
                c.clut_y = (int)(rng() % 512);
                c.win_and_u = c.win_and_v = 0xFF;
                const int colour = s == 0 ? 128 : (int)(rng() % 256);
                gpu_span_attrs a = {};
                a.d = 1 + (int)(rng() % 5000);
                a.a[GPU_ATTR_R].value = colour;
                a.a[GPU_ATTR_G].value = s == 0 ? 128 : (int)(rng() % 256);
                a.a[GPU_ATTR_B].value = s == 0 ? 128 : (int)(rng() % 256);
                for (int k : {GPU_ATTR_U, GPU_ATTR_V}) {
                    a.a[k].value = (int)(rng() % 256);
                    a.a[k].rem = (int)(rng() % (uint32_t)a.d);
                    a.a[k].step = (int)(rng() % 3) - 1;
                    a.a[k].step_rem = (int)(rng() % (uint32_t)a.d);
                }
                const int y = 300 + (int)(rng() % 200), x = (int)(rng() % 600), n = 1 + (int)(rng() % 400);
                const int variant = 8 * depth + s;
                ASSERT_EQ(gpu_blend_variant(c, a.a[GPU_ATTR_R].value, a.a[GPU_ATTR_G].value, a.a[GPU_ATTR_B].value),
                          variant);
                const std::vector<uint16_t> before(gpu_vram + y * 1024, gpu_vram + y * 1024 + 1024);
                gpu_span_attrs general = a;
                gpu_general_span(c, y, x, n, general);
                const std::vector<uint16_t> expected(gpu_vram + y * 1024, gpu_vram + y * 1024 + 1024);
                std::copy(before.begin(), before.end(), gpu_vram + y * 1024);
                gpu_blend_span(variant, c, y, x, n, a);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), gpu_vram + y * 1024))
                    << "variant " << variant << ", trial " << trial;
            }
    EXPECT_EQ(variants, 22);
}

// The rasterisers divide through reciprocals: every quotient must be the floor that a
// division gives, at the edges of the ranges they use and on random operands.
TEST(GpuDivider, ReciprocalQuotientsAreTheExactFloors) {
    auto floor_of = [](int64_t n, int64_t d) { return n / d - (n % d != 0 && n < 0); };
    const struct {
        int64_t n, d;
    } edges[] = {
        {0, 1}, {1, 1}, {-1, 1}, {5, 3}, {-5, 3}, {6, 3}, {-6, 3}, {(1ll << 57) - 1, (1 << 21) - 1},
        {((int64_t)((1 << 21) - 2) << 36), (1 << 21) - 1}, {((int64_t)((1 << 21) - 1) << 36) - 1, (1 << 21)},
        {-(1ll << 40), 3}, {(1ll << 62) - 1, 7}, {-(1ll << 62) + 1, 7}, {(1ll << 62) - 1, 1},
    };
    for (const auto& e : edges)
        EXPECT_EQ(gpu_floor_div(gpu_divider_of(e.d), e.n), floor_of(e.n, e.d)) << e.n << " / " << e.d;
    std::mt19937_64 rng(99);
    for (int i = 0; i < 200000; i++) {
        const int64_t d = 1 + (int64_t)(rng() % ((1u << 21) - 1));
        // Numerators as the spans use them (below d x 2^36) and as the planes do (signed, 2^40).
        const int64_t n = i % 2 ? (int64_t)(rng() % ((uint64_t)d << 36)) : (int64_t)(rng() % (1ull << 41)) - (1ll << 40);
        ASSERT_EQ(gpu_floor_div(gpu_divider_of(d), n), floor_of(n, d)) << n << " / " << d;
    }
}

} // namespace
