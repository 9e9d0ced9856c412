// Randomised differential check: thousands of random triangles, quads, rectangles, sprites and
// lines over random drawing states (shading, depth, dither, semi modes, windows, areas, mask
// bits) give exactly the same video memory through the specialised span loops and texel cache
// as through the general per-pixel loop.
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
