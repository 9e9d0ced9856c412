// GPU state: draw-mode decoding, write stamps and their wrap, reset, the state blocks, and the
// fields of every kind of primitive event. Checks that need video memory extended (which is
// never undone) run in a child process.
#include <cstring>

#include "gpu_fixture.h"
#include "runtime/core/state_stream.h"
#include "runtime/gpu/rasterise_rect.h"
#include "runtime/gpu/vram_transfer.h"

namespace { namespace QLM_UNIT {

// Drives the GPU with raw GP0 words and then looks at what they leave behind: the decoded raster
// context, the global gpu_core, block stamps, recorded events and saved streams. The GPU is one
// global object, so each test relies on the fixture's reset and on feeding its words in order.
// Stamps tie several tests together, since a reset, a state load and a counter wrap must each make
// cached texels stale. Saving and loading go through the same call, with the stream's loading flag
// choosing the direction.
class GpuStateTest : public GpuTest {};

// tex_depth is an input as well as a result: 0 marks an untextured primitive and stays 0, while
// any other value is replaced by the depth from the draw mode.
gpu_raster_ctx decoded(bool textured) {
    gpu_raster_ctx c;
    std::memset(&c, 0, sizeof c);
    c.tex_depth = textured ? 1 : 0;
    gpu_decode_texpage(&c);
    return c;
}

TEST_F(GpuStateTest, DrawModeDecodesUnderThePageMask) {
    feed_words({0xE100089F});
    const gpu_raster_ctx c = decoded(true);
    EXPECT_EQ(c.tpage_x, 960);
    EXPECT_EQ(c.tpage_y, 256);
    EXPECT_EQ(c.semi_mode, 0);
    EXPECT_EQ(c.tex_depth, 2);
    EXPECT_EQ(decoded(false).tex_depth, 0) << "untextured stays untextured";
    feed_words({0xE1000180});
    EXPECT_EQ(decoded(true).tex_depth, 3) << "depth 3 is 15-bit too";
}

TEST_F(GpuStateTest, ExtendedVideoMemoryKeepsPageBit11AndAThirdStateBlock) {
    // The block runs in a child process, whose only report to the test is its exit code, so the
    // checks are gathered in ok instead of using EXPECT macros. The expected stream length is
    // three headers of 9 bytes, 23 characters of names, two halves of 1048576 bytes and 296 bytes
    // of drawing state.
    EXPECT_EXIT(
        {
            gpu_enable_vram_ext();
            feed_words({0xE100089F});
            bool ok = decoded(true).tpage_y == 768 && gpu_vram_height() == 1024;
            // A polygon's page attribute reaches the lower half only now.
            feed_words({0xE1000000, 0x24808080, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, 0x800), xy(0, 8), uv(0, 0)});
            ok = ok && gpu_core.draw_mode == 0x800;
            // A size-0 copy covers 1024 lines.
            record();
            feed_words({0x80000000, xy(0, 0), xy(0, 0), 0});
            ok = ok && events().size() == 1 && events()[0].rect_h == 1024;
            state_stream s = {};
            gpu_state_register(&s);
            ok = ok && s.length == 3 * 9 + std::strlen("gpu_vram") * 2 + 4 + 3 + 2 * 1048576 + 296;
            std::free(s.data);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GpuStateTest, TextureWindowTakesMaskAndOffsetTogether) {
    // Mask 1 and offset 2 count in units of 8 texels. The mask clears bit 3 of u (0xFF becomes
    // 0xF7), and offset bits outside the mask are dropped, so nothing is put back.
    feed_words({0xE2000001 | 2 << 10});
    const gpu_raster_ctx c = decoded(true);
    EXPECT_EQ(c.win_and_u, 0xF7);
    EXPECT_EQ(c.win_or_u, 0) << "mask 8 AND offset 16";
    EXPECT_EQ(c.win_and_v, 0xFF);
}

TEST_F(GpuStateTest, StampsAdvanceAndWrapToANewEpoch) {
    const uint32_t s = gpu_next_stamp();
    EXPECT_EQ(gpu_next_stamp(), s + 1);
    const uint32_t epoch = gpu_stamp_epoch();
    feed_words({0x02FFFFFF, xy(0, 0), 0x00010010});
    // At its top value the counter starts over: the call returns 1, the epoch goes up and all
    // block stamps fall to 0, below every stamp handed out afterwards.
    gpu_set_stamp_counter(0xFFFFFFFFu);
    EXPECT_EQ(gpu_next_stamp(), 1u);
    EXPECT_EQ(gpu_stamp_epoch(), epoch + 1);
    for (int i = 0; i < GPU_BLOCK_COUNT; i++) ASSERT_EQ(gpu_block_stamps()[i], 0u) << i;
    EXPECT_EQ(gpu_next_stamp(), 2u);
}

TEST_F(GpuStateTest, WrapForgetsCachedTexelsThatWereAlreadyStale) {
    uint16_t clut[16];
    for (int i = 0; i < 16; i++) clut[i] = (uint16_t)(i + 1);
    gpu_load_image(0, 500, 16, 1, clut);
    // Page 8 is still all zeros, so each 4-bit texel is index 0 and the raw sprite shows CLUT
    // entry 0: first 1, later 1 << 5. Drawing it once puts the old colours in the cache.
    const std::vector<uint32_t> sprite = {0xE1000008, 0x7D000000, xy(0, 300), uv(0, 5, 500 << 6)};
    feed_words(sprite);
    EXPECT_EQ(px(0, 300), 1);
    for (uint16_t& c : clut) c = (uint16_t)(c << 5);
    gpu_load_image(0, 500, 16, 1, clut);
    // The wrap must come after the CLUT has changed and before the next draw. Block stamps are 0
    // again by then, so comparing stamps alone could take the old cached colours for current ones.
    gpu_set_stamp_counter(0xFFFFFFFFu);
    gpu_next_stamp();
    feed_words(sprite);
    EXPECT_EQ(px(0, 300), 1 << 5);
}

TEST_F(GpuStateTest, ResetClearsVideoMemoryAndRestampsAtTheCounter) {
    record();
    feed_words({0x02FFFFFF, xy(0, 0), 0x00100100, 0xE1000123, 0xE6000003});
    gpu_reset();
    EXPECT_EQ(count_nonzero(0, 0, 1024, 512), 0);
    EXPECT_EQ(gpu_core.draw_mode, 0u);
    EXPECT_EQ(gpu_core.mask_check, 0u);
    EXPECT_EQ(gpu_core.area_right, 0u) << "only pixel (0, 0) is inside until an area is set";
    const uint32_t counter = gpu_block_stamps()[777];
    for (int i = 0; i < GPU_BLOCK_COUNT; i++) ASSERT_EQ(gpu_block_stamps()[i], counter);
    // The reset stamps the blocks with the counter's present value without using it up, so the
    // next call still hands out that same number.
    EXPECT_EQ(gpu_next_stamp(), counter);
    ASSERT_EQ(events().back().kind, (uint32_t)GPU_PRIM_RESET);
    gpu_prim_event zero;
    // memset also clears any padding, which the byte-wise comparison below would otherwise see.
    std::memset(&zero, 0, sizeof zero);
    zero.kind = GPU_PRIM_RESET;
    EXPECT_EQ(std::memcmp(&events().back(), &zero, sizeof zero), 0);
}

// Tags of a saved stream, in order.
std::vector<std::string> block_tags(const state_stream& s) {
    std::vector<std::string> tags;
    // A block is one length byte, the tag, an 8-byte size and the contents, so "gpu" with 296
    // bytes takes 1 + 3 + 8 + 296 = 308. The walk trusts these sizes and suits only streams saved
    // by the same program.
    for (size_t at = 0; at < s.length;) {
        const size_t len = s.data[at];
        tags.emplace_back((const char*)s.data + at + 1, len);
        uint64_t size;
        // Copied out because the size follows a tag of any length and may not be aligned.
        std::memcpy(&size, s.data + at + 1 + len, 8);
        at += 1 + len + 8 + size;
    }
    return tags;
}

TEST_F(GpuStateTest, StateBlocksRestoreVideoMemoryAndDrawingStateExactly) {
    // Mid-command, mid-poly-line and mid-transfer states all survive.
    feed_words({0x02123456, xy(64, 7), 0x00030040, 0xE1000745, 0xE2012345, 0xE5000000 | 3 | (0x7FF & -9) << 11,
                0xE6000001, 0xA0000000, xy(5, 5), 0x00020002, 0x11112222});
    state_stream saved = {};
    gpu_state_register(&saved);
    EXPECT_EQ(block_tags(saved), (std::vector<std::string>{"gpu_vram", "gpu"}));
    std::vector<uint16_t> vram(gpu_vram, gpu_vram + 512 * 1024);
    gpu_state before;
    std::memcpy(&before, &gpu_core, sizeof before);

    // Both the state and the pixels are changed first, so the comparisons below cannot pass on
    // leftovers.
    gpu_reset();
    feed_words({0x02FFFFFF, xy(0, 0), 0x00200200});
    record();
    const uint32_t counter = gpu_next_stamp();
    // The copy shares the saved buffer, which is why only one of the two is freed at the end.
    state_stream load = saved;
    load.loading = 1;
    load.cursor = 0;
    gpu_state_register(&load);
    EXPECT_EQ(std::memcmp(&before, &gpu_core, sizeof before), 0);
    EXPECT_TRUE(std::equal(vram.begin(), vram.end(), gpu_vram));
    // Loading replaces all of video memory behind the primitives' backs, and a listener learns of
    // it through a single reset event.
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, (uint32_t)GPU_PRIM_RESET);
    for (int i = 0; i < GPU_BLOCK_COUNT; i++) ASSERT_EQ(gpu_block_stamps()[i], counter + 1);
    // The open transfer goes on where it stopped.
    feed_words({0x33334444});
    // The 2 x 2 transfer had received its first row, so this word fills the second, low half
    // first. The restored mask setting adds bit 15.
    EXPECT_EQ(px(5, 6), 0x8000 | 0x4444);
    std::free(saved.data);
}

TEST_F(GpuStateTest, DamagedStateBlockEndsTheRun) {
    feed_words({0xA0000000, xy(0, 0), 0x00020002});
    state_stream saved = {};
    gpu_state_register(&saved);
    // Transfer width 0 with pixels remaining would divide by zero on the next word.
    const size_t gpu_block = saved.length - 296;
    std::memset(saved.data + gpu_block + 0x118, 0, 4);
    saved.loading = 1;
    // The load ends the process, so it runs in a child; the parent's GPU state and buffer are
    // untouched.
    EXPECT_EXIT(gpu_state_register(&saved), ::testing::ExitedWithCode(1), "gpu state block out of range");
    std::free(saved.data);
}

TEST_F(GpuStateTest, EventsCarryTheFieldsOfTheirKind) {
    // The area and mask are set to distinctive values so that the events show which kinds carry
    // them. The page chosen here, number 5, is replaced by the triangle's own.
    feed_words({0xE3000000 | 1 | 2 << 10, 0xE4000000 | 1000 | 500 << 10, 0xE6000001, 0xE1000045});
    record();
    feed_words({0x36112233, xy(10, 30), uv(1, 2, 7 | 9 << 6), 0x445566, xy(40, 5), uv(3, 4, 0x108 | 2 << 5),
                0x778899, xy(12, 60), uv(5, 6)});
    feed_words({0x66808080, xy(100, 110), uv(9, 8, 3 | 4 << 6), 0x00200010});
    feed_words({0x52000040, xy(1, 2), 0x000080, xy(3, 4)});
    feed_words({0x02FFFFFF, xy(17, 3), 0x00020011});
    feed_words({0x80000000, xy(1, 2), xy(3, 4), 0x00060005});
    std::vector<uint16_t> pixels(4, 1);
    gpu_load_image(8, 9, 2, 2, pixels.data());
    ASSERT_EQ(events().size(), 6u);

    const gpu_prim_event& tri = events()[0];
    EXPECT_EQ(tri.kind, (uint32_t)GPU_PRIM_TRIANGLE);
    EXPECT_EQ(tri.vertex[1].x, 40) << "vertices in the order given, not sorted";
    EXPECT_EQ(tri.vertex[1].r, 0x66);
    EXPECT_EQ(tri.vertex[2].u, 5);
    // Drawn primitives hold -1 here even in vertices they do not use, such as the line's third;
    // fills and transfers leave 0.
    EXPECT_EQ(tri.vertex[0].sub_x, -1);
    EXPECT_EQ(tri.gouraud, 1u);
    EXPECT_EQ(tri.semi_transparent, 1u);
    EXPECT_EQ(tri.semi_mode, 2u);
    EXPECT_EQ(tri.tex_depth, 3u);
    EXPECT_EQ(tri.tpage_x, 512u);
    EXPECT_EQ(tri.clut_x, 7u * 16);
    EXPECT_EQ(tri.clut_y, 9u);
    EXPECT_EQ(tri.area_left, 1u);
    EXPECT_EQ(tri.area_bottom, 500u);
    EXPECT_EQ(tri.mask_set, 0x8000u);

    const gpu_prim_event& rect = events()[1];
    EXPECT_EQ(rect.kind, (uint32_t)GPU_PRIM_RECT);
    EXPECT_EQ(rect.vertex[0].x, 100);
    EXPECT_EQ(rect.vertex[0].u, 9);
    EXPECT_EQ(rect.vertex[0].sub_x, -1);
    EXPECT_EQ(rect.vertex[1].sub_y, -1);
    EXPECT_EQ(rect.rect_w, 16u);
    EXPECT_EQ(rect.rect_h, 32u);
    EXPECT_EQ(rect.clut_y, 4u);
    // Page 8 starts at 512; the earlier E1 word alone would have given 5 * 64 = 320.
    EXPECT_EQ(rect.tpage_x, 512u) << "the page left by the polygon";

    const gpu_prim_event& line = events()[2];
    EXPECT_EQ(line.kind, (uint32_t)GPU_PRIM_LINE);
    EXPECT_EQ(line.vertex[1].x, 3);
    EXPECT_EQ(line.vertex[1].b, 0);
    EXPECT_EQ(line.vertex[1].r, 0x80);
    EXPECT_EQ(line.vertex[2].x, 0);
    EXPECT_EQ(line.vertex[2].sub_x, -1);
    EXPECT_EQ(line.tex_depth, 0u);
    EXPECT_EQ(line.gouraud, 1u);

    const gpu_prim_event& fill = events()[3];
    EXPECT_EQ(fill.kind, (uint32_t)GPU_PRIM_FILL);
    EXPECT_EQ(fill.rect_x, 16u);
    // Fills work in steps of 16 columns: x 17 is rounded down to 16 and width 17 up to 32.
    EXPECT_EQ(fill.rect_w, 32u);
    EXPECT_EQ(fill.rect_h, 2u);
    EXPECT_EQ(fill.fill_colour, 0x7FFFu);
    // A fill ignores the mask setting and the drawing area, so both stay 0 in its event although
    // they were set above; the copy below does carry the mask.
    EXPECT_EQ(fill.mask_set, 0u);
    EXPECT_EQ(fill.vertex[0].sub_x, 0);
    EXPECT_EQ(fill.area_bottom, 0u);

    const gpu_prim_event& copy = events()[4];
    EXPECT_EQ(copy.kind, (uint32_t)GPU_PRIM_COPY);
    EXPECT_EQ(copy.src_x, 1u);
    EXPECT_EQ(copy.rect_x, 3u);
    EXPECT_EQ(copy.rect_w, 5u);
    EXPECT_EQ(copy.rect_h, 6u);
    EXPECT_EQ(copy.mask_set, 0x8000u);

    const gpu_prim_event& xfer = events()[5];
    EXPECT_EQ(xfer.kind, (uint32_t)GPU_PRIM_TRANSFER);
    EXPECT_EQ(xfer.rect_x, 8u);
    EXPECT_EQ(xfer.rect_h, 2u);
    EXPECT_EQ(xfer.mask_check, 0u);
    EXPECT_EQ(xfer.vertex[0].sub_x, 0);
}

}} // namespace
