// The hardware renderer's CPU side without a device: splitting of wrapping rectangles and copy
// spans, staging of changed video-memory rows, background syncs from the tile map, and the
// units each primitive appends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/gpu/gpu_fixture.h"
#include "runtime/gpu/vram_transfer.h"
#include "runtime/gpu_hw/units.h"

namespace { namespace QLM_UNIT {

// Pixel rectangle used for expected and actual results alike. The defaulted comparison lets
// EXPECT_EQ compare whole vectors of them, so both the number and the order of the rectangles are
// checked.
struct rect4 {
    int x, y, w, h;
    bool operator==(const rect4&) const = default;
};

// gtest finds this operator by argument lookup and prints a failed rectangle as (x, y, w, h)
// instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const rect4& r) {
    return o << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Fixture for driving the GPU with command words and inspecting the units that the primitive hook
// appends. The renderer's state is global, so tests that loop over independent cases call begin
// again for each case; otherwise stamps, tile marks and the drawing area would carry over.
class GpuUnits : public ::testing::Test {
protected:
    void SetUp() override { begin(1); }
    // The hook comes off before the units end, so no primitive can reach gpu_on_prim after its
    // storage is closed.
    void TearDown() override {
        gpu_set_prim_hook(nullptr);
        gpu_units_end();
    }
    // Black video memory, the whole area open, the hook on and no unit pending.
    static void begin(int scale) {
        // With the hook off, the reset and the area words below append nothing.
        // ResetRestagesAndRepaintsEverything shows what a reset appends when the hook is on.
        gpu_set_prim_hook(nullptr);
        gpu_units_end();
        gpu_reset();
        // The two words set the inclusive corners of the drawing area: (0, 0), and 0x7FFFF, which
        // is 1023 in the low ten bits and 511 in the bits above.
        const uint32_t open[2] = {0xE3000000, 0xE407FFFF};
        gpu_write_gp0_block(open, 2);
        gpu_units_begin(scale, 1024);
        gpu_units_clear();
        // Installed last, so the first unit a test sees comes from its own commands.
        gpu_set_prim_hook(gpu_on_prim);
    }
    static void feed(const std::vector<uint32_t>& words) { feed_words(words); }
    // Writes one pixel the way a transfer does (stamping its block), without the hook.
    static void poke(int x, int y, uint16_t value) {
        // Taking the hook off keeps the load from appending units itself. The changed stamp is
        // then the only trace of the write, and a later staging call has to find it.
        gpu_set_prim_hook(nullptr);
        gpu_load_image((uint16_t)x, (uint16_t)y, 1, 1, &value);
        gpu_set_prim_hook(gpu_on_prim);
    }
    // Keeps the order in which the units were appended, so comparing against a list also checks
    // the sequence of uploads or copies.
    static std::vector<rect4> of_kind(int32_t kind) {
        std::vector<rect4> out;
        for (uint32_t i = 0; i < gpu_unit_count(); i++)
            if (gpu_units()[i].kind == kind) out.push_back({gpu_units()[i].x, gpu_units()[i].y, gpu_units()[i].w, gpu_units()[i].h});
        return out;
    }
    // Returns pointers into the unit array, not copies. Read them before clearing, restarting or
    // feeding more commands.
    static std::vector<const gpu_unit*> draws() {
        std::vector<const gpu_unit*> out;
        for (uint32_t i = 0; i < gpu_unit_count(); i++)
            if (gpu_units()[i].kind == GPU_UNIT_DRAW) out.push_back(&gpu_units()[i]);
        return out;
    }
    // One digit per unit in order of appending, so "20" means a background copy followed by a
    // draw. This works as long as kind values stay below 10.
    static std::string kinds() {
        std::string s;
        for (uint32_t i = 0; i < gpu_unit_count(); i++) s += (char)('0' + gpu_units()[i].kind);
        return s;
    }
};

TEST_F(GpuUnits, RectanglesSplitWhereTheyWrap) {
    struct split_case {
        const char* shows;
        int x, y, w, h;
        // Expected pieces in output order; a width of 0 expects an empty list.
        std::vector<rect4> pieces;
    };
    const std::vector<split_case> cases = {
        {"inside", 10, 20, 30, 40, {{10, 20, 30, 40}}},
        {"40 wide from x 1000: 1000..1023 and 0..15", 1000, 0, 40, 10, {{1000, 0, 24, 10}, {0, 0, 16, 10}}},
        {"20 lines from line 500 with 512 lines: 500..511 and 0..7", 0, 500, 16, 20, {{0, 500, 16, 12}, {0, 0, 16, 8}}},
        {"both wraps in order (x, y), (x wrapped, y), (x, y wrapped), (both)",
         1016, 508, 16, 8,
         {{1016, 508, 8, 4}, {0, 508, 8, 4}, {1016, 0, 8, 4}, {0, 0, 8, 4}}},
        {"x and width taken modulo and at most 1024", 1024 + 5, 0, 2000, 1, {{5, 0, 1019, 1}, {0, 0, 5, 1}}},
        {"height at most the active height", 0, 0, 1, 600, {{0, 0, 1, 512}}},
        {"width 0 gives nothing", 5, 5, 0, 5, {}},
    };
    for (const split_case& c : cases) {
        // Four is enough: at most two pieces across times two down. For x 1029 and width 2000, x
        // becomes 5 and the width 1024, giving 5..1023 (1019 pixels) and 0..4 (5 pixels).
        gpu_rect out[4];
        const int n = gpu_split_rect(c.x, c.y, c.w, c.h, out);
        std::vector<rect4> got;
        for (int i = 0; i < n; i++) got.push_back({out[i].x, out[i].y, out[i].w, out[i].h});
        EXPECT_EQ(got, c.pieces) << c.shows;
    }
}

TEST_F(GpuUnits, CopySpansCutWhereSourceOrDestinationWraps) {
    struct span_case {
        const char* shows;
        int src, dst, length, wrap;
        // Offsets into the span, starting at 0 and ending at the length, with a cut wherever
        // either side reaches the wrap. Source 1000 has 24 pixels left before 1024 and destination
        // 1010 has 14, so a length of 40 gives 0, 14, 24, 40.
        std::vector<int> points;
    };
    const std::vector<span_case> cases = {
        {"no wrap", 10, 20, 30, 1024, {0, 30}},
        {"source wraps", 1000, 0, 40, 1024, {0, 24, 40}},
        {"destination wraps", 0, 1000, 40, 1024, {0, 24, 40}},
        {"both wrap at different points", 1000, 1010, 40, 1024, {0, 14, 24, 40}},
        {"same source and destination: one cut", 500, 500, 20, 512, {0, 12, 20}},
        {"a cut exactly at the end is none", 1000, 0, 24, 1024, {0, 24}},
        {"length 0: no points", 0, 0, 0, 1024, {}},
    };
    for (const span_case& c : cases) {
        // Room for the worst case: the start, one cut for the source, one for the destination, and
        // the end.
        int out[4];
        const int n = gpu_split_span(c.src, c.dst, c.length, c.wrap, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.points) << c.shows;
    }
}

// Changes are tracked per row in blocks 64 pixels wide, so a single pixel at x 100 uploads x
// 64..127. Consecutive rows merge into one upload only if their block ranges match.
TEST_F(GpuUnits, StagingUploadsChangedBlocksAndMergesRows) {
    struct pixel_at {
        int x, y;
    };
    struct stage_case {
        const char* shows;
        std::vector<pixel_at> writes;
        rect4 staged;
        // A row is uploaded from its first to its last changed block, including unchanged ones
        // between: writes at x 70 and 200 touch blocks 64 and 192, so the upload is 64..255, 192
        // wide.
        std::vector<rect4> uploads;
    };
    const std::vector<stage_case> cases = {
        {"nothing changed", {}, {0, 0, 1024, 512}, {}},
        {"ten rows of one block: one upload",
         {{100, 10}, {100, 11}, {100, 12}, {100, 13}, {100, 14}, {100, 15}, {100, 16}, {100, 17}, {100, 18}, {100, 19}},
         {0, 0, 1024, 512},
         {{64, 10, 64, 10}}},
        {"first to last changed block of a row", {{70, 5}, {200, 5}}, {0, 0, 1024, 512}, {{64, 5, 192, 1}}},
        {"another block range starts another upload",
         {{70, 10}, {70, 11}, {130, 12}},
         {0, 0, 1024, 512},
         {{64, 10, 64, 2}, {128, 12, 64, 1}}},
        {"a gap of one row starts another upload", {{70, 10}, {70, 12}}, {0, 0, 1024, 512}, {{64, 10, 64, 1}, {64, 12, 64, 1}}},
        {"blocks outside the asked columns are left", {{700, 3}}, {0, 0, 256, 10}, {}},
        {"asked columns wrapping past x 1024 reach block 0", {{5, 7}}, {1000, 7, 40, 1}, {{0, 7, 64, 1}}},
        {"asked rows wrap at the active height", {{0, 2}}, {0, 500, 64, 20}, {{0, 2, 64, 1}}},
    };
    for (const stage_case& c : cases) {
        begin(1);
        // Values start at 1 and differ per write, so a staged row taken from the wrong line or
        // left black fails the byte comparison.
        uint16_t value = 1;
        for (const pixel_at& p : c.writes) poke(p.x, p.y, value++);
        gpu_stage_vram_rows(c.staged.x, c.staged.y, c.staged.w, c.staged.h);
        EXPECT_EQ(of_kind(GPU_UNIT_UPLOAD), c.uploads) << c.shows;
        // The staged bytes are the rows' pixels, packed.
        for (uint32_t i = 0; i < gpu_unit_count(); i++) {
            // Rows in the staging buffer follow each other at u.w * 2 bytes, while rows in video
            // memory are 1024 pixels apart, hence one comparison per row.
            const gpu_unit& u = gpu_units()[i];
            for (int r = 0; r < u.h; r++)
                EXPECT_EQ(memcmp(gpu_staging_bytes() + u.offset + (size_t)r * u.w * 2,
                                 &gpu_vram[(u.y + r) * 1024 + u.x], (size_t)u.w * 2), 0)
                    << c.shows << ", row " << r;
        }
        // Clearing drops the units but not the record of what was staged, so the same request must
        // now find nothing newer.
        gpu_units_clear();
        gpu_stage_vram_rows(c.staged.x, c.staged.y, c.staged.w, c.staged.h);
        EXPECT_EQ(gpu_unit_count(), 0u) << c.shows << ": staged twice";
    }
}

// Staging decides by comparing stamps, which says nothing once the counter has passed its maximum.
// The whole memory is therefore expected to be uploaded once, after which normal tracking resumes.
TEST_F(GpuUnits, StampWrapRestagesEverythingAndLaterWritesAreSeen) {
    struct wrap_case {
        const char* shows;
        bool wrap_before; // else the staging's own snapshot wraps the counter
    };
    const std::vector<wrap_case> cases = {{"the counter wrapped before staging", true},
                                          {"the staging's snapshot wraps the counter", false}};
    for (const wrap_case& c : cases) {
        begin(1);
        // Sets the counter to its largest value, so the next stamp taken wraps it, whether here or
        // inside the staging call.
        gpu_set_stamp_counter(0xFFFFFFFF);
        if (c.wrap_before) gpu_next_stamp(); // all stamps 0, a new epoch
        gpu_stage_vram_rows(0, 0, 1024, 512);
        EXPECT_EQ(of_kind(GPU_UNIT_UPLOAD), (std::vector<rect4>{{0, 0, 1024, 512}})) << c.shows;
        gpu_units_clear();
        poke(300, 40, 0x1234);
        gpu_stage_vram_rows(0, 0, 1024, 512);
        EXPECT_EQ(of_kind(GPU_UNIT_UPLOAD), (std::vector<rect4>{{256, 40, 64, 1}})) << c.shows << ": a later write";
    }
}

// Tiles are 16 by 16 pixels. A draw that reads the background first needs the tiles it covers
// copied from the target if they were drawn since the last copy.
TEST_F(GpuUnits, BackgroundIsSyncedOnlyWhereTheTargetIsNewer) {
    // Steps in order; each lists the kinds of units it appends (0 draw, 1 upload, 2 copy of the
    // target into the background) and the background copies' rectangles.
    struct step {
        const char* shows;
        std::vector<uint32_t> words;
        std::string kinds;
        std::vector<rect4> syncs;
    };
    // The steps depend on each other, since each starts from the tile marks left by those before
    // it. A 10 by 10 draw at (300, 300) covers 300..309, which crosses the tile edge at 304, so
    // the sync grows to 288..319 both ways. The copy's source 200..215 likewise becomes 192..223,
    // while its destination 400..415 is exactly one tile.
    const std::vector<step> steps = {
        {"all tiles start newer: a semi-transparent tile syncs its tile first",
         {0x62808080, xy(100, 100), 0x000A000A}, "20", {{96, 96, 16, 16}}},
        {"the draw marked its tile: the same tile syncs again", {0x62808080, xy(100, 100), 0x000A000A}, "20",
         {{96, 96, 16, 16}}},
        {"an opaque draw reads nothing", {0x60808080, xy(300, 300), 0x000A000A}, "0", {}},
        {"a semi-transparent draw over four tiles", {0x62808080, xy(300, 300), 0x000A000A}, "20", {{288, 288, 32, 32}}},
        {"a copy syncs its source and its destination", {0x80000000, 200 << 16 | 200, 400 << 16 | 400, 16 << 16 | 16},
         "220", {{192, 192, 32, 32}, {400, 400, 16, 16}}},
        {"the copy's source tiles stay in sync: no copy before reading them",
         {0x62808080, xy(200, 200), 0x000A000A}, "0", {}},
        {"a transfer with the mask check syncs and repaints",
         {0xE6000002, 0xA0000000, 40 << 16 | 40, 1 << 16 | 2, 0x00010001}, "120", {{32, 32, 16, 16}}},
    };
    for (const step& s : steps) {
        // Only the units are dropped here; calling begin would also reset the tile marks and break
        // the sequence.
        gpu_units_clear();
        feed(s.words);
        EXPECT_EQ(kinds(), s.kinds) << s.shows;
        EXPECT_EQ(of_kind(GPU_UNIT_BACKGROUND_COPY), s.syncs) << s.shows;
    }
    // Still holds the units of the last step, the masked transfer: its pixels are uploaded, the
    // background is synced, and a repaint draw then applies the mask check against that
    // background.
    const std::vector<const gpu_unit*> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->block.kind.x, GPU_DRAW_REPAINT);
    EXPECT_EQ(d[0]->block.kind.y, GPU_UNIT_BACKGROUND | GPU_UNIT_MASK_CHECK);
}

// The first part checks the flags chosen for a triangle, the second the numbers its unit carries
// for edges and colour gradients.
TEST_F(GpuUnits, TriangleUnitCarriesItsPipelineState) {
    struct flag_case {
        const char* shows;
        int scale;
        std::vector<uint32_t> words;
        int32_t flags; // expected flags
    };
    // Texture page 8 (x 512) with 15-bit texels. In a textured triangle the page travels in the
    // upper half of the second vertex's texture word.
    const uint32_t page15 = 0x108;
    const std::vector<uint32_t> gt3 = {0x34808080, xy(0, 0), uv(0, 0), 0x808080, xy(8, 0), uv(8, 0, page15),
                                       0x808080, xy(0, 8), uv(0, 8)};
    std::vector<uint32_t> gt3_semi = gt3;
    // Turns command 0x34 into 0x36, the same triangle with semi-transparency.
    gt3_semi[0] |= 0x02000000;
    // A draw-mode word with the dither bit goes ahead of the triangle, because dithering is GPU
    // state and not part of the triangle command.
    std::vector<uint32_t> dithered = {0xE1000200};
    dithered.insert(dithered.end(), gt3.begin(), gt3.end());
    // Sets both mask bits, setting and checking. The check has to read existing pixels, which is
    // why the background flag is expected too.
    std::vector<uint32_t> masked = {0xE6000003};
    masked.insert(masked.end(), gt3.begin(), gt3.end());
    // The pair rule flag appears only for the opaque textured gouraud triangle at scale 1 without
    // dithering or mask bits; the other rows change one condition or use another kind of triangle.
    const std::vector<flag_case> cases = {
        {"gouraud textured opaque at scale 1: the pair rule", 1, gt3, GPU_UNIT_GOURAUD | GPU_UNIT_PAIR_RULE},
        {"the same above scale 1: no pair rule", 2, gt3, GPU_UNIT_GOURAUD},
        {"dithered: no pair rule", 1, dithered, GPU_UNIT_GOURAUD | GPU_UNIT_DITHER},
        {"semi-transparent: no pair rule, reads the background", 1, gt3_semi,
         GPU_UNIT_GOURAUD | GPU_UNIT_SEMI | GPU_UNIT_BACKGROUND},
        {"mask bits: no pair rule, reads the background", 1, masked,
         GPU_UNIT_GOURAUD | GPU_UNIT_MASK_SET | GPU_UNIT_MASK_CHECK | GPU_UNIT_BACKGROUND},
        {"untextured gouraud: no pair rule", 1, {0x30000000, xy(0, 0), 0xFF, xy(2, 0), 0, xy(0, 2)}, GPU_UNIT_GOURAUD},
        {"raw flat texture", 1, {0x25000000, xy(0, 0), uv(0, 0), xy(8, 0), uv(0, 0, page15), xy(0, 8), uv(0, 0)},
         GPU_UNIT_RAW},
    };
    for (const flag_case& c : cases) {
        begin(c.scale);
        feed(c.words);
        const std::vector<const gpu_unit*> d = draws();
        ASSERT_EQ(d.size(), 1u) << c.shows;
        EXPECT_EQ(d[0]->block.kind.y, c.flags) << c.shows;
    }

    // Red 0 at (0, 0) and (0, 2), 255 at (2, 0): dr/dx = 510 / 4, dr/dy = 0.
    begin(1);
    // The vertices are sent bottom first, so the order as sent and the order sorted by y differ
    // and the checks below can tell them apart.
    feed({0xE3000000, 0xE4000000 | 100 | 50 << 10, 0x30000000, xy(0, 2), 0xFF, xy(2, 0), 0, xy(0, 0)});
    const std::vector<const gpu_unit*> d = draws();
    ASSERT_EQ(d.size(), 1u);
    const gpu_unit& u = *d[0];
    EXPECT_EQ(u.vertex_count, 3);
    // The area's corners are inclusive: 0..100 and 0..50 make 101 by 51 pixels.
    EXPECT_EQ(rect4({u.x, u.y, u.w, u.h}), rect4({0, 0, 101, 51})) << "scissor: the drawing area";
    // Block field a keeps the first vertex as sent, (0, 2), not the topmost one.
    EXPECT_EQ(u.block.a.x, 0);
    EXPECT_EQ(u.block.a.y, 2);
    // Twice the triangle's area, the common divisor of the gradients. Its legs are 2 and 2, so it
    // is 4, and red rises by 510 / 4 = 127.5 per pixel, reaching 255 after two.
    EXPECT_EQ(u.block.col.w, 4);
    EXPECT_EQ(u.block.nrg.x, 510);
    EXPECT_EQ(u.block.nrg.y, 0);
    EXPECT_EQ(u.block.s01.y, 0) << "top vertex first";
    EXPECT_EQ(u.block.s01.x, 2) << "ties keep vertex order: (2, 0) before (0, 0)";
    EXPECT_EQ(u.block.s2.y, 2);
    EXPECT_EQ(u.block.cmax.x, 255);
    EXPECT_EQ(u.block.nva.z, 0) << "span-start left: the area's";
    EXPECT_EQ(u.geometry.target.w, 0.5f);
    EXPECT_EQ(u.geometry.v01.x, 0.0f);
    EXPECT_EQ(u.geometry.v01.y, 2.0f);
}

TEST_F(GpuUnits, TexturedTriangleStagesItsPageRowsAndClut) {
    // Writes one pixel in each of rows 10 to 20, so the eleven rows share a block range and merge
    // into one upload.
    for (int v = 10; v <= 20; v++) poke(520, v, 0x1234);
    poke(3, 480, 0x4321);
    // A 4-bit page 8 (x 512, 64 pixels wide) with v from 10 to 20 and a CLUT at (0, 480).
    feed({0x24808080, xy(0, 0), uv(0, 10, 480 << 6), xy(8, 0), uv(8, 10, 0x008), xy(0, 8), uv(0, 20)});
    EXPECT_EQ(of_kind(GPU_UNIT_UPLOAD), (std::vector<rect4>{{512, 10, 64, 11}, {0, 480, 64, 1}}));
    // Both uploads must come before the draw that samples them.
    EXPECT_EQ(kinds(), "110");
}

// Each case must append no unit at all, neither a draw nor an upload or background copy.
TEST_F(GpuUnits, PrimitivesOutsideTheAreaAppendNothing) {
    struct nothing_case {
        const char* shows;
        std::vector<uint32_t> words;
    };
    // Limits are inclusive, so a rectangle at y 100 is the first one wholly below an area ending
    // at 99. The line spans 1200 pixels in x, past the 1023 limit.
    const std::vector<nothing_case> cases = {
        {"triangle right of the area", {0xE3000000, 0xE4000000 | 99 | 99 << 10, 0x20FFFFFF, xy(200, 10), xy(300, 10), xy(200, 90)}},
        {"area with right < left", {0xE3000000 | 50, 0xE4000000 | 40 | 99 << 10, 0x20FFFFFF, xy(0, 0), xy(90, 0), xy(0, 90)}},
        {"rectangle below the area", {0xE3000000, 0xE4000000 | 99 | 99 << 10, 0x60FFFFFF, xy(0, 100), 0x00100010}},
        {"zero-width rectangle", {0x60FFFFFF, xy(10, 10), 0x00100000}},
        {"line longer than 1023 pixels", {0x40FFFFFF, xy(-600, 0), xy(600, 0)}},
        {"fill of width 0", {0x02FFFFFF, 0, 0x00100000}},
    };
    for (const nothing_case& c : cases) {
        begin(1);
        feed(c.words);
        EXPECT_EQ(gpu_unit_count(), 0u) << c.shows;
    }
}

TEST_F(GpuUnits, FillsLinesAndCopiesBecomeTheirUnits) {
    struct event_case {
        const char* shows;
        std::vector<uint32_t> words;
        int32_t draw_kind;
        std::vector<rect4> scissors;
    };
    // Fills work in steps of 16 pixels: x 1000 rounds down to 992 and width 40 rounds up to 48, so
    // 992..1039 splits into 32 pixels and 16 wrapped ones. The last copy is cut after 14 pixels,
    // where the source wraps, and after 24, where the destination does.
    const std::vector<event_case> cases = {
        {"fill from x 992, 48 wide: two pieces", {0x02FFFFFF, 7 << 16 | 1000, 2 << 16 | 40}, GPU_DRAW_FILL,
         {{992, 7, 32, 2}, {0, 7, 16, 2}}},
        {"fill of 20 lines from 500: 500..511 and 0..7", {0x02FFFFFF, 500 << 16 | 16, 20 << 16 | 16}, GPU_DRAW_FILL,
         {{16, 500, 16, 12}, {16, 0, 16, 8}}},
        {"a line is a one-pixel quad per pixel", {0x40FFFFFF, xy(3, 1), xy(0, 0)}, GPU_DRAW_RECT,
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}}},
        {"copy from one line below is done on the GPU", {0x80000000, 11 << 16 | 10, 10 << 16 | 10, 30 << 16 | 50},
         GPU_DRAW_COPY, {{10, 10, 50, 30}}},
        {"copy from one line above onto itself (dy = -1) repaints", {0x80000000, 10 << 16 | 10, 11 << 16 | 10, 30 << 16 | 50},
         GPU_DRAW_REPAINT, {{10, 11, 50, 30}}},
        {"copy from one pixel left onto itself repaints", {0x80000000, 10 << 16 | 10, 10 << 16 | 11, 30 << 16 | 50},
         GPU_DRAW_REPAINT, {{11, 10, 50, 30}}},
        {"copy crossing x 1024 is cut at both wraps", {0x80000000, 0 << 16 | 1010, 0 << 16 | 1000, 1 << 16 | 40},
         GPU_DRAW_COPY, {{1000, 0, 14, 1}, {1014, 0, 10, 1}, {0, 0, 16, 1}}},
    };
    for (const event_case& c : cases) {
        begin(1);
        feed(c.words);
        std::vector<rect4> got;
        for (const gpu_unit* u : draws()) {
            EXPECT_EQ(u->block.kind.x, c.draw_kind) << c.shows;
            // Two triangles for each rectangle.
            EXPECT_EQ(u->vertex_count, 6) << c.shows;
            got.push_back({u->x, u->y, u->w, u->h});
        }
        EXPECT_EQ(got, c.scissors) << c.shows;
    }
    // Repeats the copy from one line below to look at its offset and flags. The offset is source
    // minus destination, (10, 11) - (10, 10) = (0, 1), and the pixels are read from the
    // background, not from the target being drawn.
    begin(1);
    feed({0x80000000, 11 << 16 | 10, 10 << 16 | 10, 30 << 16 | 50});
    const std::vector<const gpu_unit*> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->block.s2.z, 0);
    EXPECT_EQ(d[0]->block.s2.w, 1) << "source offset: one line down";
    EXPECT_EQ(d[0]->block.kind.y, GPU_UNIT_BACKGROUND);
}

TEST_F(GpuUnits, ResetRestagesAndRepaintsEverything) {
    // Unlike in begin, the hook is installed here, so the reset itself must append the full upload
    // and one repaint.
    gpu_reset();
    EXPECT_EQ(of_kind(GPU_UNIT_UPLOAD), (std::vector<rect4>{{0, 0, 1024, 512}}));
    const std::vector<const gpu_unit*> d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->block.kind.x, GPU_DRAW_REPAINT);
    EXPECT_EQ(d[0]->block.kind.y, 0) << "no mask check";
}

}} // namespace
