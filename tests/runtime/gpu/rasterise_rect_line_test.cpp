// Rectangles and sprites (clipping, texture wrap, the texel cache and its invalidation, own
// texture lines) and lines (stepping, clipping, gouraud direction, length limit).
#include <cstring>

#include "gpu_fixture.h"
#include "runtime/gpu/rasterise_line.h"
#include "runtime/gpu/vram_transfer.h"

namespace {

class RectTest : public GpuTest {};

// A 15-bit page at x 512 (draw mode 0x108) whose texel (u, v) is u | v << 8 | 0x8000 masked
// to 15 bits plus a non-zero marker, so each texel names its coordinates.
void fill_page15_coordinates() {
    for (int v = 0; v < 256; v++)
        for (int u = 0; u < 256; u++) gpu_vram[v * 1024 + 512 + u] = (uint16_t)(1 + u + (v & 0x7F) * 256);
}

TEST_F(RectTest, SpriteClippedAtTheLeftStartsEightTexelsIn) {
    fill_page15_coordinates();
    record();
    feed_words({0xE1000108, 0x7D000000, xy(-8, 100), uv(16, 4)});
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ((int32_t)events()[0].rect_x, -8);
    EXPECT_EQ(events()[0].rect_w, 16u);
    EXPECT_EQ(events()[0].rect_h, 16u);
    for (int x = 0; x < 8; x++) EXPECT_EQ(px(x, 100), 1 + 16 + 8 + x + 4 * 256) << "column " << x;
    EXPECT_EQ(px(8, 100), 0);
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512) - 256 * 256, 8 * 16);
}

TEST_F(RectTest, ZeroWidthRectangleSendsItsEventAndWritesNothing) {
    record();
    feed_words({0x60FFFFFF, xy(10, 10), 0x00100000});
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, (uint32_t)GPU_PRIM_RECT);
    EXPECT_EQ(events()[0].rect_h, 16u);
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 0);
}

TEST_F(RectTest, TextureWrapsAtVAndUAndTheWindowApplies) {
    fill_page15_coordinates();
    feed_words({0xE1000108, 0x65000000, xy(0, 0), uv(250, 252), 0x00080010});
    EXPECT_EQ(px(0, 0), 1 + 250 + (252 & 0x7F) * 256);
    EXPECT_EQ(px(0, 4), 1 + 250 + 0 * 256) << "v 256 wraps to 0";
    EXPECT_EQ(px(6, 0), 1 + 0 + (252 & 0x7F) * 256) << "u 256 wraps to 0";
    // Window mask x 8 (one 8-pixel unit) with offset 16: u' = (u AND 0xF7) OR (8 AND 16) = u AND 0xF7.
    feed_words({0xE2000001 | 2 << 10, 0x65000000, xy(0, 20), uv(8, 0), 0x00010004});
    EXPECT_EQ(px(0, 20), 1 + 0);
    EXPECT_EQ(px(3, 20), 1 + 3);
}

TEST_F(RectTest, MaskCheckLoopGivesTheCachedPixelsOverClearPixels) {
    // 4-bit page 8 with a 16-entry CLUT at (0, 500); the same sprite drawn by the cached path
    // and with mask check on over pixels without bit 15.
    for (int i = 0; i < 16; i++) gpu_vram[500 * 1024 + i] = (uint16_t)(i * 0x0841 | (i & 1) << 15);
    for (int v = 0; v < 256; v++)
        for (int w = 0; w < 64; w++) gpu_vram[v * 1024 + 512 + w] = (uint16_t)(v * 7 + w * 13);
    const uint32_t clut = 500 << 6;
    feed_words({0xE1000008, 0x7C000000 | 0x808080, xy(0, 300), uv(200, 250, clut)});
    feed_words({0x7E000000 | 0x6080A0, xy(20, 300), uv(200, 250, clut)});
    feed_words({0xE6000002, 0x7C000000 | 0x808080, xy(40, 300), uv(200, 250, clut)});
    feed_words({0x7E000000 | 0x6080A0, xy(60, 300), uv(200, 250, clut)});
    for (int y = 300; y < 316; y++)
        for (int x = 0; x < 16; x++) {
            EXPECT_EQ(px(x, y), px(x + 40, y)) << "opaque at " << x << ", " << y;
            EXPECT_EQ(px(x + 20, y), px(x + 60, y)) << "semi at " << x << ", " << y;
        }
}

TEST_F(RectTest, SpriteOnItsOwnTextureLineReadsEachTexelJustBeforeWritingIt) {
    // 15-bit page at x 512, line 0: the sprite writes line 0 from x 513 with texels of line 0
    // starting at x 512, so each pixel copies the one it wrote just before.
    set_px(512, 0, 0x0123);
    feed_words({0xE1000108, 0xE3000000, 0xE407FFFF, 0x65000000, xy(513, 0), uv(0, 0), 0x00010008});
    for (int x = 513; x < 521; x++) EXPECT_EQ(px(x, 0), 0x0123) << x;
}

TEST_F(RectTest, UploadingIntoTheClutMakesTheNextDrawDecodeAgain) {
    const uint16_t first[16] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008,
                                0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010};
    uint16_t second[16];
    for (int i = 0; i < 16; i++) second[i] = (uint16_t)(first[i] << 5);
    gpu_load_image(0, 500, 16, 1, first);
    for (int w = 0; w < 16; w++) gpu_vram[5 * 1024 + 512 + w] = 0x3210;
    const std::vector<uint32_t> sprite = {0xE1000008, 0x7D000000, xy(0, 300), uv(0, 5, 500 << 6)};
    feed_words(sprite);
    EXPECT_EQ(px(1, 300), 0x0002);
    gpu_load_image(0, 500, 16, 1, second);
    feed_words(sprite);
    EXPECT_EQ(px(1, 300), 0x0002 << 5);
    EXPECT_EQ(px(3, 300), 0x0004 << 5);
    // The words of the page change too: a 16-word run's block is restamped by the upload.
    const uint16_t words[4] = {0x7654, 0x7654, 0x7654, 0x7654};
    gpu_load_image(512, 5, 4, 1, words);
    feed_words(sprite);
    EXPECT_EQ(px(0, 300), 0x0005 << 5);
}

class LineTest : public GpuTest {};

struct line_case {
    const char* shows;
    std::vector<uint32_t> words;
    std::vector<std::pair<int, int>> pixels; // exactly these, in a 16 x 16 corner
};

TEST_F(LineTest, StepsAndClipsAsStated) {
    const uint32_t area_right_5 = 0xE4000000 | 5 | 511 << 10;
    const std::vector<line_case> cases = {
        {"(0, 0) to (3, 1)", {0x40FFFFFF, xy(0, 0), xy(3, 1)}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"(3, 1) to (0, 0) gives the same pixels",
         {0x40FFFFFF, xy(3, 1), xy(0, 0)}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"y-major going right rounds its minor steps down",
         {0x40FFFFFF, xy(0, 0), xy(1, 3)}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"y-major going left", {0x40FFFFFF, xy(1, 0), xy(0, 3)}, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
        {"one-pixel line", {0x40FFFFFF, xy(4, 4), xy(4, 4)}, {{4, 4}}},
        {"a diagonal line ending on area right misses that column",
         {area_right_5, 0x40FFFFFF, xy(2, 0), xy(5, 3)}, {{2, 0}, {3, 1}, {4, 2}}},
        {"a horizontal line ending on area right reaches it",
         {area_right_5, 0x40FFFFFF, xy(2, 0), xy(5, 0)}, {{2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"a line longer than 1023 pixels is not drawn", {0x40FFFFFF, xy(-600, 0), xy(600, 0)}, {}},
        {"a diagonal line from outside the area's top left corner enters at the corner",
         {0xE3000000 | 2 | 2 << 10, 0x40FFFFFF, xy(-1, -1), xy(4, 4)}, {{2, 2}, {3, 3}, {4, 4}}},
        {"a y-major line going left up from below the area stops at its bottom",
         {0xE4000000 | 1023 | 2 << 10, 0x40FFFFFF, xy(2, 5), xy(1, 0)}, {{1, 0}, {1, 1}}},
        {"a line wholly left of the area draws nothing",
         {0xE3000000 | 8, 0x40FFFFFF, xy(-1000, 3), xy(7, 0)}, {}},
    };
    // Both the specialised loops and the general loop give the stated pixels.
    for (const int reference : {0, 1})
        for (const line_case& c : cases) {
            SetUp();
            gpu_set_reference_spans(reference);
            record();
            feed_words(c.words);
            EXPECT_EQ(events().size(), 1u) << c.shows << ": one event per segment, drawn or not";
            int n = 0;
            for (const auto& [x, y] : c.pixels) {
                EXPECT_EQ(px(x, y), 0x7FFF) << c.shows << " at " << x << ", " << y << ", reference " << reference;
                n++;
            }
            EXPECT_EQ(count_nonzero(0, 0, 1024, 512), n) << c.shows << ", reference " << reference;
        }
}

TEST_F(LineTest, GouraudLineRunsFromItsLeftEnd) {
    feed_words({0x50000000, xy(10, 0), 0x0000FF, xy(0, 0)});
    EXPECT_EQ(px(0, 0), 31);
    EXPECT_EQ(px(5, 0), (255 + (5 * -255) / 10 - 1) >> 3) << "255 + floor(-127.5)";
    EXPECT_EQ(px(10, 0), 0);
}

TEST_F(LineTest, WalkVisitsWhatTheRasteriserDraws) {
    feed_words({0x50FF0000, xy(3, 40), 0x0000FF, xy(60, 2)});
    gpu_vertex a = {3, 40, 0, 0, 255, 0, 0, -1, -1, 0}, b = {60, 2, 255, 0, 0, 0, 0, -1, -1, 0};
    struct visit {
        int count = 0, mismatches = 0;
    } v;
    gpu_walk_line(&a, &b, 1, [](void* user, int x, int y, int r, int g, int bl) {
        auto* st = (visit*)user;
        st->count++;
        if (gpu_vram[y * 1024 + x] != ((r >> 3) | (g >> 3) << 5 | (bl >> 3) << 10)) st->mismatches++;
    }, &v);
    EXPECT_EQ(v.count, 58);
    EXPECT_EQ(v.mismatches, 0);
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 58);
}

TEST_F(LineTest, SemiTransparentLineBlendsAndMaskCheckKeepsMarkedPixels) {
    set_px(1, 0, 0x0010);
    set_px(2, 0, 0x8000);
    feed_words({0xE1000000, 0xE6000002, 0x42FFFFFF, xy(0, 0), xy(3, 0)});
    EXPECT_EQ(px(0, 0), 0x3DEF) << "(0 + 31) >> 1 per channel";
    EXPECT_EQ(px(1, 0), 0x3DE0 | 0x17) << "red (16 + 31) >> 1";
    EXPECT_EQ(px(2, 0), 0x8000);
}

} // namespace
