// Triangle coverage, the pixel pipeline's rules (modulation, blending, dither, texel 0 and
// 0x8000, mask check) and the size and area rejections, as small GP0 lists.
#include "gpu_cases.h"

namespace { namespace QLM_UNIT {

class TrianglePipeline : public GpuTest {};

// Calls SetUp by hand for each row, since gtest runs it only once per test. The before pixels must
// be in place ahead of the words that draw over them.
TEST_F(TrianglePipeline, PixelRulesGiveTheStatedValues) {
    const std::vector<pipeline_case> cases = triangle_pipeline_cases();
    for (const pipeline_case& c : cases) {
        SetUp();
        for (const vram_pixel& p : c.before) set_px(p.x, p.y, p.value);
        feed_words(c.words);
        for (const vram_pixel& p : c.expect)
            EXPECT_EQ(px(p.x, p.y), p.value) << c.shows << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(TrianglePipeline, SmallTriangleCoversTenPixels) {
    feed_words({0x20FFFFFF, xy(0, 0), xy(4, 0), xy(0, 4)});
    // A pixel is covered when x + y < 4, so the slanted edge stays out: 4 + 3 + 2 + 1 + 0 = 10
    // pixels, with (4, 0) and (0, 4) unset.
    const int row_widths[5] = {4, 3, 2, 1, 0};
    for (int y = 0; y < 5; y++) {
        int n = 0;
        for (int x = 0; x < 8; x++) n += px(x, y) != 0;
        EXPECT_EQ(n, row_widths[y]) << "row " << y;
    }
    EXPECT_EQ(count_nonzero(0, 0, 16, 16), 10);
    EXPECT_EQ(px(4, 0), 0);
    EXPECT_EQ(px(0, 4), 0);
}

TEST_F(TrianglePipeline, OversizeAndCollinearTrianglesDrawNothingAndSendNoEvent) {
    struct size_case {
        const char* shows;
        std::vector<uint32_t> words;
        bool drawn;
    };
    // Each size limit is tried on both sides: x from -512 to 512 spans 1024 and is rejected, while
    // -511 to 512 spans 1023 and is drawn.
    const std::vector<size_case> cases = {
        {"1024 apart in x", {0x20FFFFFF, xy(-512, 10), xy(512, 10), xy(0, 20)}, false},
        {"1023 apart in x", {0x20FFFFFF, xy(-511, 10), xy(512, 10), xy(0, 20)}, true},
        {"512 apart in y", {0x20FFFFFF, xy(10, -256), xy(20, 256), xy(0, 0)}, false},
        {"511 apart in y", {0x20FFFFFF, xy(10, -255), xy(20, 256), xy(0, 0)}, true},
        {"collinear", {0x20FFFFFF, xy(0, 0), xy(10, 10), xy(20, 20)}, false},
    };
    for (const size_case& c : cases) {
        SetUp();
        record();
        feed_words(c.words);
        EXPECT_EQ(events().size(), c.drawn ? 1u : 0u) << c.shows;
        EXPECT_EQ(count_nonzero(0, 0, 1024, 512) > 0, c.drawn) << c.shows;
    }
}

TEST_F(TrianglePipeline, SemiTransparentQuadHasNoSeamOnItsDiagonal) {
    // Mode 1 adds: a pixel written by both halves would show twice as bright.
    feed_words({0xE1000020, 0x2A404040, xy(10, 10), xy(90, 20), xy(15, 70), xy(100, 95)});
    // Counts pixels by their 16-bit value. One blend over black gives 8 | 8 << 5 | 8 << 10 =
    // 0x2108; a pixel blended twice would count under 0x4210 and leave seen[0x2108] short of
    // drawn.
    std::vector<int> seen(65536, 0);
    int drawn = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 110; x++)
            if (px(x, y)) {
                seen[px(x, y)]++;
                drawn++;
            }
    EXPECT_GT(drawn, 4000);
    EXPECT_EQ(seen[0x2108], drawn) << "every pixel is colour 0x40 >> 3 = 8 once";
}

TEST_F(TrianglePipeline, MaskCheckStampsTheBlockOfAKeptPixel) {
    set_px(70, 5, 0x8000);
    // Shrinks the drawing area to the single pixel (70, 5), which mask check then protects.
    feed_words({0xE6000002, 0xE3000000 | 70 | 5 << 10, 0xE4000000 | 70 | 5 << 10});
    const uint32_t snapshot = gpu_next_stamp();
    feed_words({0x20FFFFFF, xy(60, 0), xy(90, 0), xy(60, 30)});
    EXPECT_EQ(px(70, 5), 0x8000);
    EXPECT_GT(gpu_block_stamps()[5 * 16 + 1], snapshot);
    EXPECT_LE(gpu_block_stamps()[5 * 16 + 0], snapshot) << "only the clipped span's block";
    EXPECT_LE(gpu_block_stamps()[4 * 16 + 1], snapshot);
}

TEST_F(TrianglePipeline, ClipsToTheDrawingAreaAndTheOffsetMovesVertices) {
    // The offset moves the vertices to (0, 0), (100, 0) and (0, 100), so the triangle covers the
    // whole area: its far corner has 29 + 19 = 48 < 100.
    feed_words({0xE3000000 | 20 | 10 << 10, 0xE4000000 | 29 | 19 << 10, 0xE5000000 | 5 | 3 << 11,
                0x20FFFFFF, xy(-5, -3), xy(95, -3), xy(-5, 97)});
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 100) << "exactly the 10 x 10 area";
    EXPECT_NE(px(20, 10), 0);
    EXPECT_NE(px(29, 19), 0);
    feed_words({0xE3000000, 0xE407FFFF});
    feed_words({0x20FFFFFF, xy(-5, -3), xy(-1, -3), xy(-5, 1)});
    EXPECT_NE(px(0, 0), 0) << "(-5, -3) + offset (5, 3) is the origin";
}

}} // namespace
