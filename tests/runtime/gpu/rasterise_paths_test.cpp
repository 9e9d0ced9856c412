// Randomised differential check: thousands of random triangles, quads, rectangles, sprites and
// lines over random drawing states (shading, depth, dither, semi modes, windows, areas, mask
// bits) give exactly the same video memory through the specialised span loops and texel cache
// as through the general per-pixel loop.
#include <algorithm>
#include <cstring>
#include <random>

#include "gpu_fixture.h"
#include "runtime/gpu/vram_picture.h"
#include "runtime/gpu/vram_transfer.h"

namespace {

class SpanPaths : public GpuTest {};

struct batch_maker {
    std::mt19937 rng;
    explicit batch_maker(uint32_t seed) : rng(seed) {}
    uint32_t bits(int n) { return (uint32_t)rng() & ((1u << n) - 1); }
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return range(0, 99) < percent; }

    // Video memory of mostly small values, some with bit 15, and some zero texels.
    std::vector<uint16_t> picture() {
        std::vector<uint16_t> p(1024 * 512);
        for (uint16_t& v : p) {
            const uint32_t r = rng();
            v = (r & 7) == 0 ? 0 : (uint16_t)(r >> 8);
        }
        return p;
    }

    uint32_t colour() { return chance(20) ? 0x808080 : bits(24); }
    uint32_t vertex(int cx, int cy, int spread) {
        return xy(cx + range(-spread, spread), cy + range(-spread, spread));
    }
    uint32_t page_attr() { return bits(9); }
    // Often a CLUT on the lines and columns being drawn, which must be read pixel by pixel.
    uint32_t clut_attr(int cx, int cy) {
        if (chance(60)) return bits(6) | (uint32_t)range(0, 511) << 6;
        const int x = std::clamp(cx + range(-30, 30), 0, 1023), y = std::clamp(cy + range(-30, 30), 0, 511);
        return (uint32_t)(x >> 4) | (uint32_t)y << 6;
    }

    std::vector<uint32_t> environment() {
        std::vector<uint32_t> w;
        w.push_back(0xE1000000 | bits(10));
        w.push_back(chance(50) ? 0xE2000000 : 0xE2000000 | bits(20));
        if (chance(50)) {
            w.push_back(0xE3000000);
            w.push_back(0xE407FFFF);
        } else {
            const int l = range(0, 600), t = range(0, 300);
            w.push_back(0xE3000000 | l | t << 10);
            w.push_back(0xE4000000 | range(l, 1023) | range(t, 511) << 10);
        }
        w.push_back(0xE5000000 | (range(-40, 40) & 0x7FF) | (range(-40, 40) & 0x7FF) << 11);
        w.push_back(0xE6000000 | (chance(25) ? bits(2) : bits(1)));
        return w;
    }

    void primitive(std::vector<uint32_t>& w) {
        const int kind = range(0, 9);
        const int cx = range(-20, 1040), cy = range(-20, 530), spread = chance(70) ? 40 : chance(60) ? 300 : 511;
        if (kind < 5) { // polygon
            const uint32_t code = 0x20 | bits(5);
            const bool gouraud = code & 0x10, textured = code & 0x04, quad = code & 0x08;
            w.push_back(code << 24 | colour());
            for (int i = 0; i < (quad ? 4 : 3); i++) {
                if (gouraud && i > 0) w.push_back(colour());
                w.push_back(vertex(cx, cy, spread));
                if (textured) w.push_back(uv(range(0, 255), range(0, 255), i == 0 ? clut_attr(cx, cy) : page_attr()));
            }
        } else if (kind < 8) { // rectangle or sprite
            const uint32_t code = 0x60 | bits(5);
            const bool textured = code & 0x04;
            w.push_back(code << 24 | colour());
            w.push_back(vertex(cx, cy, 10));
            if (textured) w.push_back(uv(range(0, 255), range(0, 255), clut_attr(cx, cy)));
            if (((code >> 3) & 3) == 0)
                w.push_back((uint32_t)range(0, chance(80) ? 80 : 400) | (uint32_t)range(0, 100) << 16);
        } else { // line or poly-line
            const uint32_t code = 0x40 | (bits(5) & 0x1A);
            const bool gouraud = code & 0x10, poly = code & 0x08;
            w.push_back(code << 24 | colour());
            w.push_back(vertex(cx, cy, spread));
            const int more = poly ? range(1, 4) : 1;
            for (int i = 0; i < more; i++) {
                if (gouraud) w.push_back(colour());
                w.push_back(vertex(cx, cy, spread));
            }
            if (poly) w.push_back(0x55555555);
        }
    }
};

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

} // namespace
