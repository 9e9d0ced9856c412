// The field's map tiles on a synthetic disc: which blocks are drawn around the camera, the
// curtain squares that cover blocks until they are read and fade them in, the images the slots
// hold in video memory, the tint of the depths, the widescreen column, and the tiles headers
// and block lists that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "port/game/patches.h"
#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vsync.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "support/field_tables.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using packets = std::vector<std::vector<uint32_t>>;

// The map is 6 x 4 blocks of 128 pixels, 768 x 512 in all. File 600 shows up in the log lines as
// 0x258. The column sets, slot tables and rectangle counts in the tests are literals worked out
// from these sizes, so a change here means working them out again.
enum : int32_t {
    TILES_FILE = 600,
    COLUMNS = 6,
    ROWS = 4,
    BLOCK_BYTES = 10 * 2048,
    IMAGE_W = 64, // 16-bit units of a 128-pixel 8-bit line
    IMAGE_H = 128,
    PALETTE_W = 256,
    SHEET_PAGE_X = 512,
    SHEET_PAGE_Y = 256,
    SHEET_U = 8,
    SHEET_V = 16,
    SHEET_PALETTE_Y = 480,
    // A bound on frames: enough for the header and the blocks around the camera to be read and for
    // the fades to end, so that the last frame noted shows a settled picture.
    ENOUGH_FRAMES = 200,
};

// A block's depth lists: one rectangle each, the first covering the whole block.
const field_tile_rect_fixture whole = {0, 0, 0, 0, 128, 128};
// The three widths differ: 128, 32 and 16. The helpers below recognise a block by a rectangle 128
// wide, so the smaller ones cannot be taken for a whole block.
const field_tile_rect_fixture middle = {16, 16, 16, 16, 32, 32};
const field_tile_rect_fixture corner = {32, 64, 32, 64, 16, 16};

// The last field depends on the block number, so a picture can be rebuilt from that number alone;
// expect_slot_images does so with the block a slot reports. It relies on the default height, so it
// suits maps of 128-line images and not the 32-line ones of the fade test.
tim_spec image_of(int32_t block, uint16_t lines = IMAGE_H) {
    return {1, true, IMAGE_W, lines, PALETTE_W, (uint8_t)(1 + block)};
}

// With one rectangle in each depth, a drawn block adds exactly one to each depth's list: the 4 x 3
// blocks in view give 12 per depth.
field_tile_block_fixture block_of(int32_t n, uint16_t lines = IMAGE_H) {
    field_tile_block_fixture b;
    b.image = tim_build(image_of(n, lines));
    b.depths[0] = {whole};
    b.depths[1] = {middle};
    b.depths[2] = {corner};
    return b;
}

// Blocks of images with lines lines; images of up to 32 lines unpack within the frame they
// are fed in (0x2800 bytes).
std::vector<field_tile_block_fixture> map_blocks(uint16_t lines = IMAGE_H) {
    std::vector<field_tile_block_fixture> blocks;
    // Blocks are numbered row by row, and the tests turn a screen position back into a number the
    // same way: row 1, column 2 is block 1 * 6 + 2 = 8.
    for (int32_t n = 0; n < COLUMNS * ROWS; n++) blocks.push_back(block_of(n, lines));
    return blocks;
}

// Installed as the vsync's post hook, so the drive moves on as frames pass. Nothing else in the
// fixture ticks it.
void drive_tick() { cd_tick(); }

// A textured rectangle's fields from its packet words.
struct sprt_seen {
    uint32_t code_colour;
    int16_t x, y;
    uint8_t u, v;
    uint16_t clut;
    int16_t w, h;
};

// Picks the variable-size textured rectangles out of a list of packets and keeps their order. Mode
// words and other primitives are dropped, so tests that care about those look at the raw packets
// instead.
std::vector<sprt_seen> rectangles(const packets& p) {
    std::vector<sprt_seen> out;
    for (const auto& words : p) {
        // The size test comes first, so an empty packet is never indexed. The mask drops the two
        // low command bits, semi-transparent and raw texture: 0x64 and 0x66 both pass, and the
        // curtain's squares are found at full level and during a fade.
        if (words.size() != 4 || (words[0] >> 24 & 0xFC) != 0x64) continue;
        // Each position word holds y in its high half and x in its low half. The casts to int16_t
        // bring back the sign, which blocks partly off the left or top edge need: 0xFF9C becomes
        // -100.
        out.push_back({words[0], (int16_t)(words[1] & 0xFFFF), (int16_t)(words[1] >> 16), (uint8_t)words[2],
                       (uint8_t)(words[2] >> 8), (uint16_t)(words[2] >> 16), (int16_t)(words[3] & 0xFFFF),
                       (int16_t)(words[3] >> 16)});
    }
    return out;
}

// What one frame linked into the map layer, and the block each slot held after it.
struct frame_seen {
    packets curtain, depth[3];
    // Copied for each frame because a slot can pass to another block later. The walking test
    // compares a rectangle with the block its slot held in that same frame.
    int32_t slot_blocks[FIELD_TILE_SLOTS];
};

class FieldTiles : public ::testing::Test {
protected:
    void SetUp() override {
        field_power_on();
        vsync_set_post_hook(drive_tick);
        gfx_module.gfx_reset();
        gfx_module.gfx_create_buffers(0x6400);
        const vram_rect screen = {0, 0, 320, 240};
        layer = gfx_module.gfx_add_layer(&screen, 4, FIELD_LAYER_MAP);
        sheets.assign(32, 0);
        // Eight 16-bit values fill bytes 16 to 31, the second half of the 32-byte buffer. The
        // curtain test expects them back as its squares' texture page, u and v, and palette row.
        const int16_t curtain[8] = {SHEET_PAGE_X, SHEET_PAGE_Y, 0, 0, SHEET_U, SHEET_V, 0, SHEET_PALETTE_Y};
        memcpy(sheets.data() + 16, curtain, sizeof curtain);
        // The stage keeps a raw pointer into the vector, so sheets must not be resized while a
        // test runs.
        field_stage_info.sprite_sheets = sheets.data();
        field_tables_take(field_tables_synthetic());
        patches.port_field_wide = 0;
    }

    void TearDown() override {
        vsync_set_post_hook(nullptr);
        cd_set_instant(0);
        game_disc_eject();
        // Back to 512 lines with the matching mask, since one test switches on the extended video
        // memory and the globals outlive it.
        gpu_height = 512;
        gpu_page_mask = 0x1FF;
        patches_clear(); // a case's screen margin must not move what a later test draws
        field_power_on();
    }

    void insert(const std::vector<uint8_t>& file) { game_disc_insert(game_disc_build({{TILES_FILE, file}})); }

    // Layer positions have 8 fraction bits, so the pixel values of the tests are shifted up: x 100
    // is stored as 25600.
    void camera_at(int32_t x, int32_t y) { layer->set_pos(layer, x << 8, y << 8); }

    // Runs the tiles task for frames frames as the frame loop does, noting what each linked.
    void run(int32_t frames) {
        // The frame's order matters: the task links its packets, they and the slots are noted, and
        // only then does the frame end and the loader get its service call. The loop stops early
        // once the task is gone. Results are appended to seen, so a test that runs twice finds its
        // second part by the size it had before.
        gfx_module.gfx_install_vsync_callback();
        for (int32_t n = 0; n < frames && tiles; n++) {
            tiles = heap_objects.task_run(tiles);
            frame_seen f;
            f.curtain = entry(0);
            for (int32_t d = 0; d < 3; d++) f.depth[d] = entry(depth_entries[d]);
            for (int32_t slot = 0; slot < FIELD_TILE_SLOTS; slot++)
                f.slot_blocks[slot] = field_tile_slot_of(record(), slot)->block;
            seen.push_back(f);
            gfx_module.gfx_end_frame((int32_t)PTR_TO_S32(tiles));
            cdload_module.cdload_service();
        }
        vsync_reset();
    }

    // Decodes what hangs under one entry of the layer's current ordering table. The curtain is in
    // entry 0, and the depths are in the entries listed in depth_entries.
    packets entry(int32_t n) const {
        return linked_packets(layer->ot_entry(layer, n), layer->ot_current(layer), (uint32_t)layer->length);
    }

    // The camera is placed before the task is made, so its first frame already works from the
    // wanted position.
    void start(int32_t x, int32_t y) {
        camera_at(x, y);
        tiles = field_tiles_new(TILES_FILE);
    }
    // Started, then run until it has read its header (what those frames linked forgotten).
    void start_running(int32_t x, int32_t y) {
        start(x, y);
        // State 0 lasts while the header is read, and 60 frames bound the wait. Running one frame
        // at a time stops at the first frame of state 1, so few or no block reads have finished
        // when the caller begins to look.
        for (int32_t n = 0; n < 60 && tiles && tiles->state == 0; n++) run(1);
        ASSERT_EQ(tiles->state, 1);
        // Index 0 of seen is then the first frame after the header, which the fade test needs to
        // catch blocks while they are still covered.
        seen.clear();
    }
    field_tiles* record() const { return (field_tiles*)tiles; }
    field_tile_loader* loader_holding(int32_t block) const {
        // The loaders sit in the task's places from 1 upwards, hence the 1 + k. A block that no
        // loader holds gives null.
        for (int32_t k = 0; k < FIELD_TILE_LOADERS; k++) {
            auto* l = (field_tile_loader*)field_place(tiles, 1 + k);
            if (l->block == block) return l;
        }
        return nullptr;
    }

    // The columns whose whole-block rectangles a frame drew.
    std::set<int32_t> drawn_columns(const frame_seen& f, int32_t camera_x) const {
        std::set<int32_t> columns;
        // Adding the camera turns a screen x back into a map x. With the camera at 200, column 1
        // is drawn at 128 - 200 = -72, and (-72 + 200) / 128 = 1. A column counts as drawn even if
        // just one of its rows is there.
        for (const sprt_seen& r : rectangles(f.depth[0]))
            if (r.w == 128) columns.insert((r.x + camera_x) / 128);
        return columns;
    }

    // The grey of the curtain square at a screen position in a frame, -1 for none.
    static int32_t square_grey(const frame_seen& f, int32_t x, int32_t y) {
        // The square's red, green and blue are equal, so the low byte is its grey. A square of
        // grey 0 is still a square, which is why none at all is -1 and not 0.
        for (const sprt_seen& r : rectangles(f.curtain))
            if (r.x == x && r.y == y && r.w == 64) return (int32_t)(r.code_colour & 0xFF);
        return -1;
    }
    static bool block_drawn(const frame_seen& f, int32_t x, int32_t y) {
        // The position must match exactly, so a block drawn one pixel off counts as not drawn.
        for (const sprt_seen& r : rectangles(f.depth[0]))
            if (r.x == x && r.y == y && r.w == 128) return true;
        return false;
    }

    void expect_slot_images(int32_t slot, int32_t x, int32_t y, int32_t palette_row) {
        // An empty slot has a negative block number and stops the check here, before a picture is
        // built for a block that does not exist.
        field_tile_slot* s = field_tile_slot_of(record(), slot);
        ASSERT_GE(s->block, 0) << "slot " << slot << " holds a block";
        std::vector<uint16_t> pixels = tim_pixel_units(image_of(s->block));
        int32_t wrong = 0;
        // Differences are summed over the 128 x 64 units, so a wrong image gives one failure with
        // a count instead of up to 8192. Here x and col are in 16-bit units, two pixels each.
        for (int32_t line = 0; line < IMAGE_H; line++)
            for (int32_t col = 0; col < IMAGE_W; col++)
                wrong += gpu_vram[(y + line) * 1024 + x + col] != pixels[(size_t)(line * IMAGE_W + col)];
        EXPECT_EQ(wrong, 0) << "slot " << slot << ": block " << s->block << "'s image at (" << x << ", " << y << ")";
        std::vector<uint16_t> palette = tim_palette_units(image_of(s->block));
        EXPECT_TRUE(std::equal(palette.begin(), palette.end(), &gpu_vram[palette_row * 1024]))
            << "slot " << slot << ": its palette on row " << palette_row;
    }

    void write_screen(const std::string& name) {
        // One mebibyte, the standard 1024 x 512 units of 2 bytes. The picture is written for a
        // person to look at; apart from the write succeeding, nothing is compared.
        std::string dump((const char*)gpu_vram, 1024 * 512 * 2);
        EXPECT_TRUE(vram_picture_write(dump, 0, 0, 1024, 512, make_scratch_dir() + "/" + name));
    }

    // The ordering table entry of each depth, indexed by depth. They do not rise with the depth
    // number, so a depth cannot stand in for its entry.
    static constexpr int32_t depth_entries[3] = {7, 3, 11};
    gfx_layer* layer = nullptr;
    task_object* tiles = nullptr;
    std::vector<uint8_t> sheets;
    std::vector<frame_seen> seen;
};

TEST_F(FieldTiles, TheVisibleColumnsFollowTheCamera) {
    struct {
        const char* shows;
        int32_t camera_x, margin;
        std::set<int32_t> columns;
    } cases[] = {
        {"a camera at x 100 shows columns 0 to 3", 100, 0, {0, 1, 2, 3}},
        {"at x 200 columns 1 to 4", 200, 0, {1, 2, 3, 4}},
        {"the screen margin adds a fifth column", 200, 64, {0, 1, 2, 3, 4}},
        {"the last column of the map is the last drawn", 600, 0, {4, 5}},
    };
    // One disc serves the four cases; each makes its own task and kills it at the end. The view is
    // 320 wide: from x 100 it ends at 419, in column 3, and from x 200 at 519, in column 4. From x
    // 600 it would run on to column 7, but the map ends with column 5.
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        patches.port_field_wide = c.margin;
        seen.clear();
        start(c.camera_x, 100);
        run(ENOUGH_FRAMES);
        ASSERT_EQ(tiles->state, 1);
        EXPECT_EQ(drawn_columns(seen.back(), c.camera_x), c.columns);
        std::set<int32_t> rows;
        for (const sprt_seen& r : rectangles(seen.back().depth[0])) rows.insert((r.y + 100) / 128);
        EXPECT_EQ(rows, (std::set<int32_t>{0, 1, 2}));
        task_kill(tiles);
    }
}

TEST_F(FieldTiles, ABlockReadWhileInViewFadesInOverSevenFrames) {
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks(32)));
    start_running(100, 100);
    run(ENOUGH_FRAMES);
    // The level falls by 10922 a frame, a sixth of 0xFFFF, and the grey is its high byte: 54613 >>
    // 8 = 213 and 10925 >> 8 = 42. The seventh level, 3, gives grey 0 and still draws a square.
    const int32_t fade[] = {255, 213, 170, 128, 85, 42, 0}; // levels 0xFFFF, 54613, ... 3 >> 8
    for (int32_t column = 0; column < 4; column++) {
        for (int32_t row = 0; row < 3; row++) {
            SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
            int32_t x = column * 128 - 100, y = row * 128 - 100;
            size_t first = 0;
            // Finds the block's first drawn frame and checks on the way that an opaque square
            // stood there in each frame before it. Blocks finish at different times, so the search
            // is done per block.
            while (first < seen.size() && !block_drawn(seen[first], x, y)) {
                EXPECT_EQ(square_grey(seen[first], x, y), 255) << "frame " << first << ": opaque until read";
                first++;
            }
            // At least one covered frame must come before the block, or the fade's start was
            // missed. The upper bound leaves the seven fade frames and two frames after them to
            // check.
            ASSERT_GT(first, 0u);
            ASSERT_LT(first + 8, seen.size());
            // Block and square are drawn together while the square fades over it. From the eighth
            // frame on the block must stay and the square must be gone.
            for (size_t k = 0; k < 7; k++) {
                EXPECT_TRUE(block_drawn(seen[first + k], x, y)) << "fade frame " << k;
                EXPECT_EQ(square_grey(seen[first + k], x, y), fade[k]) << "fade frame " << k;
            }
            for (size_t n = first + 7; n < seen.size(); n++) {
                EXPECT_TRUE(block_drawn(seen[n], x, y)) << "frame " << n;
                EXPECT_EQ(square_grey(seen[n], x, y), -1) << "frame " << n << ": shown without a square";
            }
        }
    }
    write_screen("tiles.ppm");
}

TEST_F(FieldTiles, ABlockReadLongBeforeItGetsItsSlotShowsWithoutFading) {
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    start(100, 100);
    run(ENOUGH_FRAMES);
    ASSERT_EQ(drawn_columns(seen.back(), 100), (std::set<int32_t>{0, 1, 2, 3}));
    // Frames from this index on were drawn after the camera moved. The rows of column 4 are
    // searched from here, so earlier frames cannot satisfy the test.
    size_t moved = seen.size();
    camera_at(200, 100); // column 4 was read ahead while out of view
    run(40);
    for (int32_t row = 0; row < 3; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Column 4 now starts at 512 - 200 = 312, just inside the 320-pixel screen; with the
        // camera at 100 it was at 412, out of view. Since its blocks had been read by then, no
        // square may cover them from their first drawn frame on.
        int32_t x = 4 * 128 - 200, y = row * 128 - 100;
        size_t n = moved;
        while (n < seen.size() && !block_drawn(seen[n], x, y)) n++;
        ASSERT_LT(n, seen.size()) << "drawn once it has a slot";
        for (; n < seen.size(); n++) EXPECT_EQ(square_grey(seen[n], x, y), -1) << "frame " << n;
    }
    EXPECT_EQ(drawn_columns(seen.back(), 200), (std::set<int32_t>{1, 2, 3, 4}));
}

TEST_F(FieldTiles, ABlockIsDrawnFromItsOwnSlotOnlyAlsoWhenItsLoaderHeldAnotherBlockBefore) {
    // Twelve columns: walking right, loaders that held the blocks left behind read the blocks
    // ahead, and those are shown without fading while their images are still unpacked.
    const int32_t columns = 12;
    std::vector<field_tile_block_fixture> blocks;
    for (int32_t n = 0; n < columns * ROWS; n++) blocks.push_back(block_of(n));
    insert(field_tiles_file(columns, ROWS, BLOCK_BYTES, blocks));
    start_running(100, 100);
    run(ENOUGH_FRAMES);
    std::vector<int32_t> camera;
    // A walk of 768 pixels at 4 a frame: 193 frames, 32 for each column passed. The camera
    // position is stored with each frame, because a rectangle's block can only be worked out with
    // the position it was drawn under.
    for (int32_t x = 100; x <= 100 + 128 * 6; x += 4) {
        camera_at(x, 100);
        camera.push_back(x);
        run(1);
    }
    const size_t walk = seen.size() - camera.size();
    int32_t wrong = 0;
    for (size_t n = walk; n < seen.size(); n++) {
        for (const sprt_seen& r : rectangles(seen[n].depth[0])) {
            if (r.w != 128) continue;
            const int32_t block = (r.y + 100) / 128 * columns + (r.x + camera[n - walk]) / 128;
            // A palette word holds the row above its low 6 bits, and slot n has its palette on row
            // 240 + n, so the word names the slot: row 243 is slot 3. The range check after it
            // must come before the slot is used as an index.
            const int32_t slot = (r.clut >> 6) - 240;
            ASSERT_TRUE(slot >= 0 && slot < 12) << "frame " << n;
            // The counter goes up for each mismatch, but just the first five are reported, so a
            // broken walk does not flood the log.
            if (seen[n].slot_blocks[slot] != block && wrong++ < 5)
                ADD_FAILURE() << "frame " << n << ": block " << block << " drawn from slot " << slot
                              << ", which holds block " << seen[n].slot_blocks[slot];
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(drawn_columns(seen.back(), camera.back()), (std::set<int32_t>{6, 7, 8, 9}));
}

TEST_F(FieldTiles, TheSlotsHoldTheBlocksImagesAndPalettes) {
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    start(100, 100);
    run(ENOUGH_FRAMES);
    const int32_t slots[12][3] = {{640, 0, 240},   {640, 128, 241}, {768, 0, 242},   {768, 128, 243},
                                  {896, 0, 244},   {896, 128, 245}, {640, 256, 246}, {640, 384, 247},
                                  {768, 256, 248}, {768, 384, 249}, {896, 256, 250}, {896, 384, 251}};
    // A set, so a block held twice would leave it short of twelve. At camera (100, 100) columns 0
    // to 3 and rows 0 to 2 are in view; row 1 gives 6 to 9 and row 2 gives 12 to 15.
    std::set<int32_t> held;
    for (int32_t s = 0; s < 12; s++) {
        expect_slot_images(s, slots[s][0], slots[s][1], slots[s][2]);
        held.insert(field_tile_slot_of(record(), s)->block);
    }
    EXPECT_EQ(held, (std::set<int32_t>{0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15})) << "the 4 x 3 visible blocks";
    for (const sprt_seen& r : rectangles(seen.back().depth[0])) {
        SCOPED_TRACE("the rectangle at " + std::to_string(r.x) + ", " + std::to_string(r.y));
        int32_t block = (r.y + 100) / 128 * COLUMNS + (r.x + 100) / 128;
        int32_t slot = 0;
        while (slot < 12 && field_tile_slot_of(record(), slot)->block != block) slot++;
        ASSERT_LT(slot, 12);
        EXPECT_EQ(r.clut, (uint16_t)((240 + slot) << 6)) << "the slot's palette row";
        EXPECT_EQ(r.v, (uint8_t)slots[slot][1]) << "v counts from the slot's line";
    }
    write_screen("tiles_slots.ppm");
}

TEST_F(FieldTiles, ALoaderKeepsItsBlockWhileItsImageIsUnpacked) {
    // Padding after each image makes a block unpack over six frames, longer than a read takes,
    // so the reader is free for the next request while an upload runs.
    std::vector<field_tile_block_fixture> blocks = map_blocks();
    // The picture is 8 + 524 + 12 + 16384 = 16928 bytes. With 40960 zero bytes behind it that
    // makes 57888, which at 0x2800 bytes a frame takes six frames.
    for (field_tile_block_fixture& b : blocks) b.image.resize(b.image.size() + 40960, 0);
    cd_set_instant(1);
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, blocks));
    start_running(100, 100);
    run(ENOUGH_FRAMES); // columns 0 to 4 read, 0 to 3 shown
    // At x 190 (quadrant 2) the grid's fifth column, map column 4, is not wanted though it comes
    // into view, and column 5 is wanted: column 4's blocks are uploaded while column 5's are read.
    for (int32_t gy = 0; gy < FIELD_TILE_GRID_ROWS; gy++)
        field_tile_neighbourhoods[0][2][gy * FIELD_TILE_GRID_COLUMNS + 4] = FIELD_TILE_NONE;
    camera_at(190, 100);
    // Before each frame an uploading loader is made the least recently used, as after a long
    // walk when every loader has held a block: the next read must still go to another loader.
    int32_t held_while_reader_free = 0;
    for (int32_t n = 0; n < ENOUGH_FRAMES; n++) {
        std::map<field_tile_loader*, std::pair<int32_t, int32_t>> uploading; // block, slot
        for (int32_t k = 0; k < FIELD_TILE_LOADERS; k++) {
            auto* l = (field_tile_loader*)field_place(tiles, 1 + k);
            if (l->task.substate != 1) continue;
            // Set again before each frame, so that a choice by age alone would pick this loader.
            // Its block and slot are stored first and must be the same after the frame.
            l->last_use = -1;
            uploading[l] = {l->block, l->slot};
        }
        // Read before the frame runs, since the frame itself may hand the reader a new request.
        bool reader_free = !cdload_reader.cdload_busy();
        run(1);
        for (const auto& [l, held] : uploading) {
            EXPECT_EQ(l->block, held.first) << "frame " << n;
            EXPECT_EQ(l->slot, held.second) << "frame " << n;
        }
        // Counts the frames in which the rule was really put to the test. If it stayed 0, the
        // checks above would pass without showing anything, hence the later check that it is above
        // 0.
        held_while_reader_free += !uploading.empty() && reader_free;
    }
    EXPECT_GT(held_while_reader_free, 0) << "an upload ran while the reader could take a request";
    const int32_t slots[12][3] = {{640, 0, 240},   {640, 128, 241}, {768, 0, 242},   {768, 128, 243},
                                  {896, 0, 244},   {896, 128, 245}, {640, 256, 246}, {640, 384, 247},
                                  {768, 256, 248}, {768, 384, 249}, {896, 256, 250}, {896, 384, 251}};
    for (int32_t s = 0; s < 12; s++) expect_slot_images(s, slots[s][0], slots[s][1], slots[s][2]);
    EXPECT_EQ(drawn_columns(seen.back(), 190), (std::set<int32_t>{1, 2, 3, 4}));
    for (int32_t row = 0; row < ROWS; row++) EXPECT_NE(loader_holding(5 + row * COLUMNS), nullptr) << "column 5 read";
}

TEST_F(FieldTiles, TheTintColoursTheThirdDepthAlwaysAndTheOthersWhenOn) {
    struct {
        const char* shows;
        uint8_t tint[4];
        uint32_t colours[3]; // of depths 0, 1, 2
    } cases[] = {
        {"the on byte clear", {40, 50, 60, 0}, {0x808080, 0x808080, 0x3C3228}},
        {"the on byte set", {40, 50, 60, 1}, {0x3C3228, 0x3C3228, 0x3C3228}},
    };
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    start(100, 100);
    run(ENOUGH_FRAMES);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // The bytes are red, green, blue and the on byte. In a packet red is lowest, so 40, 50, 60
        // becomes 0x3C3228. One frame is enough for the change to show, and 0x808080 is the colour
        // that leaves a texture as it is.
        memcpy(field_stage_info.tint, c.tint, 4);
        run(1);
        for (int32_t d = 0; d < 3; d++) {
            std::vector<sprt_seen> drawn = rectangles(seen.back().depth[d]);
            EXPECT_EQ(drawn.size(), 12u) << "depth " << d;
            for (const sprt_seen& r : drawn) EXPECT_EQ(r.code_colour, 0x64000000u | c.colours[d]) << "depth " << d;
            // The slot's 8-bit page is selected first.
            EXPECT_EQ(seen.back().depth[d].front().size(), 1u);
        }
    }
}

TEST_F(FieldTiles, TheScreenMarginUsesTheThreeSlotsInTheExtendedVideoMemory) {
    gpu_enable_vram_ext();
    patches.port_field_wide = 64;
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    start(200, 100);
    run(ENOUGH_FRAMES);
    EXPECT_EQ(drawn_columns(seen.back(), 200), (std::set<int32_t>{0, 1, 2, 3, 4}));
    // Five columns of three rows, which is three blocks more than the twelve standard slots can
    // hold.
    EXPECT_EQ(rectangles(seen.back().depth[0]).size(), 15u);
    const int32_t extra[3][3] = {{640, 512, 512}, {640, 640, 513}, {768, 512, 514}};
    for (int32_t s = 0; s < 3; s++) expect_slot_images(12 + s, extra[s][0], extra[s][1], extra[s][2]);
}

TEST_F(FieldTiles, TheCurtainCoversTheScreenWithSquares) {
    const std::set<int32_t> rows = {0, 64, 128, 192};
    struct {
        const char* shows;
        int32_t margin, level, layer_x, layer_y;
        std::set<int32_t> xs, ys;
        uint32_t code_colour;
    } cases[] = {
        {"opaque at 0xFFFF", 0, 0xFFFF, 0, 0, {0, 64, 128, 192, 256, 320}, rows, 0x64FFFFFF},
        {"semi-transparent in its grey", 0, 0x8000, 0, 0, {0, 64, 128, 192, 256, 320}, rows, 0x66808080},
        {"past both edges with the margin", 64, 0xFFFF, 0, 0, {-128, -64, 0, 64, 128, 192, 256, 320, 384, 448},
         rows, 0x64FFFFFF},
        {"placed relative to the layer's position", 0, 0xFFFF, 10, 20, {-10, 54, 118, 182, 246, 310},
         {-20, 44, 108, 172}, 0x64FFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        patches.port_field_wide = c.margin;
        camera_at(c.layer_x, c.layer_y);
        // The curtain is called directly, without the tiles task. Clearing the table first leaves
        // just this call's packets in entry 0 and none of an earlier case.
        layer->clear_ot(layer);
        field_curtain(FIELD_LAYER_MAP, c.level);
        packets linked = entry(0);
        std::set<int32_t> xs, ys;
        for (const sprt_seen& r : rectangles(linked)) {
            xs.insert(r.x);
            ys.insert(r.y);
            EXPECT_EQ(r.code_colour, c.code_colour);
            EXPECT_EQ(r.u, SHEET_U);
            EXPECT_EQ(r.v, SHEET_V);
            EXPECT_EQ(r.clut, SHEET_PALETTE_Y << 6);
            EXPECT_EQ(r.w, 64);
            EXPECT_EQ(r.h, 64);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
        // Each square comes with its own mode word in front, so the packets go in pairs. In
        // 0xE1000238 the low bits 8 stand for x 8 * 64 = 512, 0x10 for y 256, 0x20 for rate 1 and
        // 0x200 for dithering.
        ASSERT_EQ(linked.size() % 2, 0u);
        for (size_t k = 0; k < linked.size(); k += 2)
            EXPECT_EQ(linked[k], std::vector<uint32_t>{0xE1000238}) << "a 4-bit page at (512, 256), rate 1, dithered";
    }
}

TEST_F(FieldTiles, HeadersAndListsThatDoNotFit) {
    field_tile_block_fixture seven = block_of(0);
    // Five of the seven are drawn, so depth 1 shows 11 + 5 = 16 rectangles while the other depths
    // stay at 12.
    seven.depths[1] = {middle, middle, middle, middle, middle, middle, middle};
    std::vector<field_tile_block_fixture> with_seven = map_blocks();
    with_seven[0] = seven;
    // Block 0's packed stream declares 100 bytes: the whole runs within them (76 bytes) hold its
    // lists but not its image.
    std::vector<uint8_t> short_size = field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks());
    const uint8_t hundred[4] = {100, 0, 0, 0};
    // The header takes the first 2048 bytes, so block 0 starts there, and its declared size is the
    // little-endian word 4 bytes in.
    std::copy(hundred, hundred + 4, short_size.begin() + 2048 + 4);
    // Block 0's packed stream declares 0x7FFFFFF0 bytes.
    std::vector<uint8_t> huge_size = field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks());
    const uint8_t huge[4] = {0xF0, 0xFF, 0xFF, 0x7F};
    std::copy(huge, huge + 4, huge_size.begin() + 2048 + 4);
    // Block 0's image declares 46341 x 46341 units, whose bytes pass 32 bits.
    std::vector<field_tile_block_fixture> wide_image = map_blocks();
    const size_t image_size = 8 + 524 + 8; // the TIM header, its palette block, then the image's x and y
    // 0xB505 is 46341, low byte first. 46341 * 46341 * 2 bytes is 4294976562; kept to 32 bits that
    // would be 9266, which looks as if it fitted in the block's 16980 bytes.
    const uint8_t sides[4] = {0x05, 0xB5, 0x05, 0xB5};
    std::copy(sides, sides + 4, wide_image[0].image.begin() + image_size);
    const std::vector<field_tile_block_fixture> blocks = map_blocks();
    // The 255 x 1 map has data for its first six blocks alone. The camera needs the first few
    // columns of its single row, which gives four rectangles per depth.
    const std::vector<field_tile_block_fixture> six(blocks.begin(), blocks.begin() + 6);
    struct {
        const char* shows;
        std::vector<uint8_t> file;
        std::vector<const char*> logs;
        size_t rectangles[3]; // drawn at the camera in depths 0 to 2
    } cases[] = {
        {"a depth of 7 rectangles draws five", field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, with_seven),
         {"port: tiles: file 0x258: block 0: depth 1 lists 7 rectangles: 5 drawn"}, {12, 16, 12}},
        {"16 x 16 blocks show no tiles", field_tiles_file(16, 16, BLOCK_BYTES, map_blocks()),
         {"port: tiles: file 0x258: 16 x 16 blocks do not fit"}, {0, 0, 0}},
        {"255 x 1 blocks fit", field_tiles_file(255, 1, BLOCK_BYTES, six), {}, {4, 4, 4}},
        {"negative sizes do not fit", field_tiles_file(-1, -1, BLOCK_BYTES, map_blocks()),
         {"port: tiles: file 0x258: -1 x -1 blocks do not fit"}, {0, 0, 0}},
        {"blocks smaller than a sector", field_tiles_file(COLUMNS, ROWS, 0, {}),
         {"port: tiles: file 0x258: blocks of 0 bytes hold no sector"}, {0, 0, 0}},
        // A block needs at most 33 sectors: 64 KB in literal runs of 127 with their count bytes.
        {"blocks larger than a block needs", field_tiles_file(COLUMNS, ROWS, 34 * 2048, {}),
         {"port: tiles: file 0x258: blocks of 69632 bytes are more than a block needs"}, {0, 0, 0}},
        {"a damaged block size", field_tiles_file(COLUMNS, ROWS, 0x7FFFF800, {}),
         {"port: tiles: file 0x258: blocks of 2147481600 bytes are more than a block needs"}, {0, 0, 0}},
        {"a stream past its declared size", short_size,
         {"port: tiles: a packed block runs past its 20480 bytes or its size of 100: unpacking stopped",
          "port: tiles: file 0x258: block 0: its image does not fit its 76 bytes: not uploaded"}, // whole runs
         {12, 12, 12}},
        {"a block declaring more bytes than a block holds", huge_size,
         {"port: tiles: a packed block declares 2147483632 bytes, more than a block holds: left empty",
          "port: tiles: file 0x258: block 0: its image does not fit its 0 bytes: not uploaded"},
         {11, 11, 11}},
        {"an image whose size passes 32 bits", field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, wide_image),
         {"port: tiles: file 0x258: block 0: its image does not fit its 16980 bytes: not uploaded"}, {12, 12, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        insert(c.file);
        seen.clear();
        testing::internal::CaptureStderr();
        start(100, 100);
        run(ENOUGH_FRAMES);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(tiles->state, 1) << err;
        // The total is compared as well as each text, so a message repeated on each of the 200
        // frames, or an extra one, fails the case.
        EXPECT_EQ(count_lines_containing(err, "tiles:"), (int)c.logs.size()) << err;
        for (const char* log : c.logs) EXPECT_EQ(count_lines_containing(err, log), 1) << err;
        for (int32_t d = 0; d < 3; d++) EXPECT_EQ(rectangles(seen.back().depth[d]).size(), c.rectangles[d]) << d;
        // A map that was refused must not leave the curtain up either, or the screen would stay
        // covered with nothing behind it to wait for.
        if (!c.rectangles[0]) {
            EXPECT_TRUE(seen.back().curtain.empty()) << "nothing covered either";
        }
        for (int32_t n = 0; n < 400 && cdload_reader.cdload_busy(); n++) run(1); // the last read ends on this disc
        task_kill(tiles);
        game_disc_eject();
    }
}

TEST_F(FieldTiles, AZeroInEitherCountIsAnEmptyMap) {
    struct {
        const char* shows;
        int32_t columns, rows;
    } cases[] = {
        {"0x01000000 columns and no rows", 0x01000000, 0},
        {"no columns and 0x01000000 rows", 0, 0x01000000},
        {"no columns and four rows", 0, ROWS},
        {"no blocks at all", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        insert(field_tiles_file(c.columns, c.rows, BLOCK_BYTES, {}));
        seen.clear();
        testing::internal::CaptureStderr();
        // Unlike a size that does not fit, an empty map reaches state 1 without a log line, and
        // both its dimensions read 0 even when the other count in the file is 0x01000000.
        start_running(100, 100);
        run(4);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines_containing(err, "tiles:"), 0) << err;
        const int32_t* size = record()->map_size(record());
        EXPECT_EQ(size[0], 0);
        EXPECT_EQ(size[1], 0);
        for (int32_t d = 0; d < 3; d++) EXPECT_TRUE(rectangles(seen.back().depth[d]).empty()) << d;
        for (int32_t n = 0; n < 400 && cdload_reader.cdload_busy(); n++) run(1);
        task_kill(tiles);
        game_disc_eject();
    }
}

TEST_F(FieldTiles, TheMapSizeIsTheBlocksInPixels) {
    insert(field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, map_blocks()));
    start_running(100, 100);
    const int32_t* size = record()->map_size(record());
    // 6 * 128 and 4 * 128: pixels without fraction bits, unlike the layer's position.
    EXPECT_EQ(size[0], 768);
    EXPECT_EQ(size[1], 512);
}

}} // namespace
