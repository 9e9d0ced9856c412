// GP0 intake: command lengths, quad split order, poly-lines and their terminator, fills,
// copies, CPU-to-VRAM transfers (split words, wrap, GP1 lines), LoadImage and environment words.
#include <cstring>

#include "gpu_fixture.h"
#include "runtime/gpu/vram_transfer.h"

namespace { namespace QLM_UNIT {

class IntakeTest : public GpuTest {};

// The lengths include the command word. A gouraud textured quad has colour, position and texture
// word for each of 4 vertices, 12 in all, with the first colour inside the command word; a flat
// textured triangle is 1 + 3 * 2 = 7.
TEST_F(IntakeTest, CommandLengthsFollowTheCodeBits) {
    struct length_case {
        uint32_t code;
        uint32_t words;
        const char* shows;
    };
    const std::vector<length_case> cases = {
        {0x20, 4, "flat untextured triangle"},     {0x3C, 12, "gouraud textured quad"},
        {0x24, 7, "flat textured triangle"},       {0x30, 6, "gouraud triangle"},
        {0x28, 5, "flat quad"},                    {0x64, 4, "variable textured rectangle"},
        {0x78, 2, "16 x 16 untextured rectangle"}, {0x60, 3, "variable untextured rectangle"},
        {0x7C, 3, "16 x 16 textured sprite"},      {0x40, 3, "flat line"},
        {0x50, 4, "gouraud line"},                 {0x02, 3, "fill"},
        {0x01, 1, "other miscellaneous"},          {0x80, 4, "VRAM copy"},
        {0xA0, 3, "CPU-to-VRAM header"},           {0xC0, 3, "VRAM-to-CPU header"},
        {0xE1, 1, "environment"},                  {0xFF, 1, "unknown environment code"},
    };
    // The code is the top byte of the command word; the other 24 bits do not matter for the length
    // and stay 0.
    for (const length_case& c : cases) EXPECT_EQ(gpu_command_length(c.code << 24), c.words) << c.shows;
}

// The order shows in the recorded corners: the first triangle begins at vertex 1 (10, 0) and ends
// at vertex 3 (10, 10), the second begins at vertex 0.
TEST_F(IntakeTest, QuadDrawsVertices123BeforeVertices012) {
    record();
    feed_words({0x28FFFFFF, xy(0, 0), xy(10, 0), xy(0, 10), xy(10, 10)});
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0].vertex[0].x, 10);
    EXPECT_EQ(events()[0].vertex[0].y, 0);
    EXPECT_EQ(events()[0].vertex[2].x, 10);
    EXPECT_EQ(events()[0].vertex[2].y, 10);
    EXPECT_EQ(events()[1].vertex[0].x, 0);
    EXPECT_EQ(events()[1].vertex[2].y, 10);
    // 10 x 10 pixels: the right and bottom edges are left out, and the two triangles leave no gap
    // along their shared diagonal.
    EXPECT_EQ(count_nonzero(0, 0, 20, 20), 100);
}

TEST_F(IntakeTest, FlatPolyLineDrawsTwoSegmentsAndItsTerminatorEndsIt) {
    record();
    feed_words({0x48FFFFFF, xy(0, 0), xy(10, 0), xy(10, 10), 0x55555555});
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1].vertex[0].x, 10);
    EXPECT_EQ(events()[1].vertex[1].y, 10);
    EXPECT_EQ(gpu_core.polyline, 0u);
    // Both ends of a line are drawn, so each segment has 11 pixels, and 11 + 11 - 1 = 21.
    EXPECT_EQ(count_nonzero(0, 0, 20, 20), 21) << "the shared corner once";
    feed_words({0x20FFFFFF, xy(100, 100), xy(110, 100), xy(100, 110)});
    EXPECT_EQ(events().size(), 3u) << "the next word starts a new command";
}

TEST_F(IntakeTest, GouraudPolyLineTakesATerminatorWhereAVertexIsDueAsThatVertex) {
    record();
    // Colours and vertices alternate here. The first 0x55555555 follows the colour 0x000000FF and
    // so fills a vertex slot; only the second stands where a colour is due.
    feed_words({0x58FF0000, xy(5, 5), 0x0000FF00, xy(20, 5), 0x000000FF, 0x55555555, 0x55555555});
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1].vertex[0].x, 20);
    EXPECT_EQ(events()[1].vertex[0].g, 0xFF);
    // Coordinates are 11 bits with a sign: the low bits of 0x5555 are 0x555 = 1365, and 1365 -
    // 2048 = -683.
    EXPECT_EQ(events()[1].vertex[1].x, -683);
    EXPECT_EQ(events()[1].vertex[1].y, -683);
    EXPECT_EQ(events()[1].gouraud, 1u);
    EXPECT_EQ(events()[1].vertex[1].r, 0xFF);
    EXPECT_EQ(gpu_core.polyline, 0u) << "a terminator where a colour is due ends it";
}

// x is rounded down and the width up to a multiple of 16: x 0x3FF (1023) becomes 1008, and width
// 0x11 (17) becomes 32.
TEST_F(IntakeTest, FillsAlignToSixteenAndIgnoreAreaOffsetAndMask) {
    struct fill_case {
        const char* shows;
        uint32_t pos, size;
        int first_x, width, y, rows;
    };
    const std::vector<fill_case> cases = {
        {"width 1 fills 16", xy(32, 3), 0x00010001, 32, 16, 3, 1},
        {"height 0 fills nothing", xy(0, 0), 0x00000010, 0, 0, 0, 0},
        {"x 0x3FF starts at 1008", xy(0x3FF, 0), 0x00020001, 1008, 16, 0, 2},
        {"x 5 starts at 0", xy(5, 7), 0x00010011, 0, 32, 7, 1},
    };
    for (const fill_case& c : cases) {
        // Run again for each row, because the count below covers all of video memory and must not
        // see the previous row's fill.
        SetUp();
        // The marked pixel serves two ends: mask checking would protect it from a fill that obeyed
        // the mask, and when nothing is filled it is the one nonzero pixel left to count.
        set_px(c.first_x, c.y, 0x8000);
        // Sets a tiny drawing area, an offset and both mask bits, each of which would move or
        // suppress the fill if it were applied.
        feed_words({0xE3000000 | 900, 0xE4000000 | 901, 0xE5000000 | 100, 0xE6000003});
        feed_words({0x02F80800, c.pos, c.size});
        const int filled = c.width * c.rows;
        EXPECT_EQ(count_nonzero(0, 0, 1024, 512), filled > 0 ? filled : 1) << c.shows;
        if (filled > 0) {
            // Colour 0xF80800 keeps the top 5 bits of each part: blue 31 gives 0x7C00, green 1
            // gives 0x0020, red 0.
            EXPECT_EQ(px(c.first_x, c.y), 0x7C20) << c.shows << ": replaces bit 15, no mask set";
        }
    }
}

TEST_F(IntakeTest, FillRowWrapsAtTheRightEdgeAndStampsWholeLines) {
    // Stamps only grow, so a block stamped after this point compares greater than the snapshot.
    const uint32_t snapshot = gpu_next_stamp();
    feed_words({0x02FFFFFF, xy(1008, 510), 0x00040020});
    EXPECT_EQ(px(1008, 510), 0x7FFF);
    EXPECT_EQ(px(15, 510), 0x7FFF) << "x 1024 wraps to 0";
    EXPECT_EQ(px(0, 1), 0x7FFF) << "line 513 wraps to 1";
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 32 * 4);
    for (int blk = 0; blk < 16; blk++) EXPECT_GT(gpu_block_stamps()[511 * 16 + blk], snapshot);
}

TEST_F(IntakeTest, UploadOfThreePixelsDropsTheLastHighHalfAndReportsAfterTheThird) {
    record();
    // Three pixels take two words, low half first, so 0x4444 is surplus. The GP1 line between the
    // data words must not be taken for pixels.
    feed("A0000000\n00050010  # x 16, y 5\n00010003\n22221111\nGP1 00000000\n44443333\n");
    EXPECT_EQ(px(16, 5), 0x1111);
    EXPECT_EQ(px(17, 5), 0x2222);
    EXPECT_EQ(px(18, 5), 0x3333);
    EXPECT_EQ(px(19, 5), 0x0000);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, (uint32_t)GPU_PRIM_TRANSFER);
    EXPECT_EQ(events()[0].rect_w, 3u);
    feed_words({0x20FFFFFF, xy(100, 100), xy(110, 100), xy(100, 110)});
    EXPECT_EQ(events().size(), 2u) << "the word after the transfer is a command again";
}

TEST_F(IntakeTest, TransferWrapsAndHonoursTheMaskBits) {
    set_px(1023, 0, 0x8001);
    // The 3 x 2 block starts in the bottom right corner and wraps both ways. The fifth pixel meets
    // the protected one at (1023, 0); it is skipped but still used up, so the sixth lands at (0,
    // 0).
    feed_words({0xE6000003, 0xA0000000, xy(1022, 511), 0x00020003, 0x00020001, 0x00040003, 0x00060005});
    EXPECT_EQ(px(1022, 511), 0x8001);
    EXPECT_EQ(px(1023, 511), 0x8002);
    EXPECT_EQ(px(0, 511), 0x8003);
    EXPECT_EQ(px(1022, 0), 0x8004) << "line 512 wraps to 0";
    EXPECT_EQ(px(1023, 0), 0x8001) << "kept: bit 15 set with mask check on";
    EXPECT_EQ(px(0, 0), 0x8006);
}

TEST_F(IntakeTest, LoadImageBulkPathStampsTheCoveredBlocksOrAllWhenItWraps) {
    std::vector<uint16_t> pixels(200 * 2, 0x0421);
    uint32_t snapshot = gpu_next_stamp();
    // Blocks are 64 pixels wide: x 100 to 199 lies in blocks 1 to 3, so 0 and 4 must keep their
    // old stamps.
    gpu_load_image(100, 50, 100, 2, pixels.data());
    EXPECT_EQ(px(100, 50), 0x0421);
    EXPECT_EQ(px(199, 51), 0x0421);
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 200);
    const uint32_t* st = gpu_block_stamps();
    EXPECT_GT(st[50 * 16 + 1], snapshot);
    EXPECT_GT(st[50 * 16 + 3], snapshot);
    EXPECT_LE(st[50 * 16 + 0], snapshot);
    EXPECT_LE(st[50 * 16 + 4], snapshot);
    snapshot = gpu_next_stamp();
    // x 1000 to 1099 passes the right edge and ends at 1099 - 1024 = 75.
    gpu_load_image(1000, 60, 100, 1, pixels.data());
    EXPECT_EQ(px(75, 60), 0x0421);
    for (int blk = 0; blk < 16; blk++) EXPECT_GT(st[60 * 16 + blk], snapshot);
}

TEST_F(IntakeTest, LoadImageNeverReadsPastTheCallersPixels) {
    // A width of 0 decodes to 1024 pixels a line; the caller holds none, so none are read and
    // the transfer stays open for the words that follow.
    uint16_t none[1] = {0x7FFF};
    gpu_load_image(0, 0, 0, 1, none);
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 0);
    EXPECT_EQ(gpu_core.xfer_remaining, 1024u);
}

TEST_F(IntakeTest, CopyOfSizeZeroCopiesAllOfVideoMemoryAndReadsWhatItWrote) {
    record();
    set_px(0, 0, 0x0001);
    // A size of 0 stands for 1024 x 512. With the target one pixel to the right, each read finds
    // the value just written, so 0x0001 spreads along the line and wraps back to x 0.
    feed_words({0x80000000, xy(0, 0), xy(1, 0), 0x00000000});
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, (uint32_t)GPU_PRIM_COPY);
    EXPECT_EQ(events()[0].rect_w, 1024u);
    EXPECT_EQ(events()[0].rect_h, 512u);
    EXPECT_EQ(events()[0].rect_x, 1u);
    EXPECT_EQ(px(1023, 0), 0x0001) << "an overlapping copy rereads the pixel it just wrote";
    EXPECT_EQ(px(0, 0), 0x0001);
}

TEST_F(IntakeTest, CopyHonoursMaskCheckAndSetsTheMaskBit) {
    set_px(0, 10, 0x0005);
    set_px(1, 10, 0x0006);
    set_px(1, 20, 0x8000);
    // Two pixels: 0x0005 arrives with bit 15 added as 0x8005, while the second target already has
    // bit 15 and is kept.
    feed_words({0xE6000003, 0x80000000, xy(0, 10), xy(0, 20), 0x00010002});
    EXPECT_EQ(px(0, 20), 0x8005);
    EXPECT_EQ(px(1, 20), 0x8000);
}

TEST_F(IntakeTest, EnvironmentWordsReadBackAsSet) {
    // The area words hold x in the low 10 bits and y above them; the offset is two 11-bit signed
    // numbers, so -5 travels as 0x7FB and has to come back as -5.
    feed_words({0xE1000E8F, 0xE3000000 | 17 | 33 << 10, 0xE4000000 | 1023 | 511 << 10,
                0xE5000000 | (0x7FF & -5) | (0x7FF & -7) << 11, 0xE6000003});
    uint32_t e1, e3, e4, e5;
    gpu_read_env_words(&e1, &e3, &e4, &e5);
    EXPECT_EQ(e1, 0xE1000000u | 0x08F | 1 << 9 | 1 << 10) << "bit 11 dropped while not extended";
    EXPECT_EQ(e3, 0xE3000000u | 17 | 33 << 10);
    EXPECT_EQ(e4, 0xE4000000u | 1023 | 511 << 10);
    EXPECT_EQ(e5, 0xE5000000u | (0x7FF & -5) | (0x7FF & -7) << 11);
    EXPECT_EQ(gpu_core.offset_x, -5);
    EXPECT_EQ(gpu_core.mask_set, 0x8000);
    EXPECT_EQ(gpu_core.mask_check, 1u);
}

TEST_F(IntakeTest, PolygonPageAttributeStaysInTheDrawMode) {
    // The page rides in the second vertex's texture word; 0x89F & 0x1FF leaves 0x09F.
    feed_words({0x24808080, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, 0x89F), xy(0, 8), uv(0, 0)});
    EXPECT_EQ(gpu_core.draw_mode, 0x09Fu) << "page mask 0x1FF";
    record();
    // A sprite carries no page, so it shows the one kept from the polygon: the low four bits give
    // 15 * 64 = 960, and bit 4 gives y 256.
    feed_words({0x7C808080, xy(0, 0), uv(0, 0)});
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].tpage_x, 960u);
    EXPECT_EQ(events()[0].tpage_y, 256u);
    EXPECT_EQ(events()[0].tex_depth, 2u) << "rectangles take the page of the last polygon";
}

}} // namespace
