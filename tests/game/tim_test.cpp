// The TIM image object in the test process: plain and packed entries of a loaded file in video
// memory one page apart, which palettes are uploaded, the RLEN streams, and the entries and
// images that are refused because they do not fit their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/overlay.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/psyq/vsync.h"
#include "src/main/cdload.h"
#include "src/main/draw_objects.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Handed to vsync_set_post_hook in SetUp so that the drive's tick runs along with the game's
// vsyncs. TearDown takes it out again before the disc is ejected.
void drive_tick() { cd_tick(); }

// Copies a rectangle of video memory line by line, left to right, so the result compares directly
// with a flat list of pixels: for 8 x 4, element 8 is the first unit of the second line.
// Coordinates are 16-bit units, not pixels, and nothing is clipped, so the rectangle must lie
// inside video memory.
std::vector<uint16_t> vram_units(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint16_t> units;
    for (int32_t line = y; line < y + h; line++)
        for (int32_t col = x; col < x + w; col++) units.push_back(gpu_vram[line * GPU_VRAM_WIDTH + col]);
    return units;
}

// Drops the first units of a list, for a palette whose start has been overwritten by a later one.
// The start index must not exceed the list's size.
std::vector<uint16_t> tail(const std::vector<uint16_t>& units, size_t from) {
    return std::vector<uint16_t>(units.begin() + (ptrdiff_t)from, units.end());
}

class TimImage : public ::testing::Test {
protected:
    // Power-on comes first, then the state the tests rely on. The upload calls take no record of
    // their own; what they leave behind is read from the one given to tim_init here.
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        // Units that no upload touches must read 0, because the tests compare skipped palettes and
        // refused images with zeros.
        memset(gpu_vram, 0, sizeof gpu_vram);
        vsync_set_post_hook(drive_tick);
        tim_init(&record);
        tim_set_image_pos(512, 256);
        tim_set_palette_pos(0, 480);
    }

    void TearDown() override {
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        game_power_on();
    }

    // The file on a disc of its own, loaded into the file cache.
    static const uint8_t* loaded(const std::vector<uint8_t>& file) {
        // File number 1600 is 0x640, the number the log lines of the refused entries carry.
        game_disc_insert(game_disc_build({{1600, file}}));
        return cdload_module.cdload_load_file(1600);
    }

    tim_object record;
};

// The first number is the pixel mode (0 is 4-bit, 1 is 8-bit, 2 is 16-bit), followed by the
// palette bit, the width and height in video memory units, and the number of palette colours.
const tim_spec direct = {2, false, 16, 4, 0, 1};
// Its 32 colours are twice those of the 4-bit image, so the second half survives when a 16-colour
// palette is later written to the same position.
const tim_spec packed_8bit = {1, true, 8, 4, 32, 2};
const tim_spec plain_4bit = {0, true, 4, 4, 16, 3};

// Each entry moves the image position 64 units to the right, while the palette position stays. The
// packed entry sits in the middle so that both the step onto it and the step off it are checked.
TEST_F(TimImage, AFileOfThreeEntriesLandsOnePageApartAndThePackedOneIsUnpacked) {
    const uint8_t* file = loaded(entry_file({tim_build(direct), rlen_pack(tim_build(packed_8bit)), tim_build(plain_4bit)}));
    ASSERT_NE(file, nullptr);
    tim_upload_file(file);
    EXPECT_EQ(vram_units(512, 256, 16, 4), tim_pixel_units(direct)) << "entry 0 at x";
    EXPECT_EQ(vram_units(576, 256, 8, 4), tim_pixel_units(packed_8bit)) << "the packed entry 1 at x + 64";
    EXPECT_EQ(vram_units(640, 256, 4, 4), tim_pixel_units(plain_4bit)) << "entry 2 at x + 128";
    // Entry 1 wrote 32 colours from x = 0, then entry 2 wrote its 16 over the first half. Units 0
    // to 15 therefore belong to entry 2 and units 16 to 31 still to entry 1.
    EXPECT_EQ(vram_units(0, 480, 16, 1), tim_palette_units(plain_4bit)) << "the palettes share one position";
    EXPECT_EQ(vram_units(16, 480, 16, 1), tail(tim_palette_units(packed_8bit), 16)) << "the packed entry's palette";
    // The position is left at 704, past the last entry, so another file would continue there
    // unless the position is set again. The loaded size is that of the last image, 4 x 4, not of
    // the 16 x 4 one.
    EXPECT_EQ(record.image_x, 512 + 3 * 64);
    EXPECT_EQ(record.loaded_w, 4);
    EXPECT_EQ(record.loaded_h, 4);
}

// Uploads single images. The position is not set again between the cases, yet each image is
// expected at (512, 256): unlike the file upload, tim_upload does not step it.
TEST_F(TimImage, OnlyFourAndEightBitImagesUploadTheirPalettes) {
    struct {
        const char* shows;
        tim_spec spec;
        bool palette_loaded;
    } cases[] = {
        {"4-bit with a palette", {0, true, 4, 2, 16, 4}, true},
        {"8-bit with a palette", {1, true, 8, 2, 16, 5}, true},
        {"16-bit with the palette bit: only the pixels", {2, true, 6, 3, 16, 6}, false},
        {"4-bit without a palette", {0, false, 4, 2, 0, 7}, false},
    };
    for (const auto& c : cases) {
        // Without this the palette of an earlier case would still be there when a later case
        // expects 16 zeros.
        memset(gpu_vram, 0, sizeof gpu_vram);
        const std::vector<uint8_t> tim = tim_build(c.spec);
        EXPECT_EQ(tim_upload(tim.data()), 1) << c.shows;
        EXPECT_EQ(vram_units(512, 256, c.spec.w, c.spec.h), tim_pixel_units(c.spec)) << c.shows;
        EXPECT_EQ(vram_units(0, 480, 16, 1),
                  c.palette_loaded ? tim_palette_units(c.spec) : std::vector<uint16_t>(16, 0))
            << c.shows;
        EXPECT_EQ(record.loaded_w, c.spec.w) << c.shows;
        EXPECT_EQ(record.loaded_h, c.spec.h) << c.shows;
    }
}

// A control byte below 0x80 is a count of literal bytes; with the top bit set, its low seven bits
// repeat the next byte, so 0x84, 7 gives four sevens. A 0 ends the stream. The result is the
// number of bytes written, -1 when the room runs out or -2 when the stream does.
TEST_F(TimImage, RlenStreams) {
    struct {
        const char* shows;
        std::vector<uint8_t> stream;
        // The room told to the unpacker, at most the 16 bytes the buffer really has. With a
        // smaller room, a write beyond it lands on filler and shows up in the comparison.
        size_t room;
        int32_t result;
        // Out of room, the bytes that fit are still written; literals whose bytes are missing from
        // the stream are not written at all, as {5, 1, 2} shows.
        std::vector<uint8_t> written;
    } cases[] = {
        {"literals", {3, 'a', 'b', 'c', 0}, 16, 3, {'a', 'b', 'c'}},
        {"a run", {0x84, 7, 0}, 16, 4, {7, 7, 7, 7}},
        {"a run of 0 writes nothing and consumes two bytes", {0x80, 9, 2, 1, 2, 0}, 16, 2, {1, 2}},
        {"the end byte ends the stream", {1, 5, 0, 1, 6, 0}, 16, 1, {5}},
        {"literals then a run", {2, 1, 2, 0x83, 3, 0}, 16, 5, {1, 2, 3, 3, 3}},
        {"a run past the room stops at the room", {0x85, 1, 0}, 3, -1, {1, 1, 1}},
        {"literals past the room stop at the room", {4, 1, 2, 3, 4, 0}, 2, -1, {1, 2}},
        {"no end byte", {2, 1, 2}, 16, -2, {1, 2}},
        {"literals running past the stream", {5, 1, 2}, 16, -2, {}},
        {"a run without its byte", {0x82}, 16, -2, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(16, 0xEE);
        EXPECT_EQ(rlen_unpack(c.stream.data(), c.stream.size(), out.data(), c.room), c.result) << c.shows;
        // The expected bytes are padded with the same filler, so one comparison checks both what
        // was written and that the rest was left alone.
        std::vector<uint8_t> expected = c.written;
        expected.resize(16, 0xEE);
        EXPECT_EQ(out, expected) << c.shows;
    }
}

TEST_F(TimImage, RefusedEntriesAreLoggedAndLeaveTheirPageEmpty) {
    // The pixel block starts at byte 52: 8 bytes of file header, 12 of palette block header and 16
    // colours of 2 bytes. Within the block the length is at 0, the width at 8 and the height at
    // 10.
    std::vector<uint8_t> long_block = tim_build(plain_4bit);
    const uint32_t huge = 0x100000;
    memcpy(&long_block[8 + 12 + 32], &huge, 4); // the pixel block's length
    // 900 x 4 units need 7200 bytes, far more than the block holds. The width is still below the
    // 1024 of video memory, so the entry is refused for its bytes and not for its rectangle.
    std::vector<uint8_t> wide = tim_build(plain_4bit);
    const uint16_t too_wide = 900;
    memcpy(&wide[8 + 12 + 32 + 8], &too_wide, 2); // the pixel block's width
    // Rectangles the GPU would take as 1024 columns or 512 lines, and then wait for their pixels.
    std::vector<uint8_t> no_columns = tim_build(plain_4bit);
    std::vector<uint8_t> no_lines = tim_build(plain_4bit);
    const uint16_t zero = 0;
    memcpy(&no_columns[8 + 12 + 32 + 8], &zero, 2);
    memcpy(&no_lines[8 + 12 + 32 + 10], &zero, 2);
    // The file's first word is the offset of entry 0; 0x4000 puts it well beyond this small file.
    std::vector<uint8_t> outside = entry_file({tim_build(plain_4bit)});
    const uint32_t past = 0x4000;
    memcpy(&outside[0], &past, 4);
    // A table without its closing 0: every word points at the sector's last word, no TIM.
    std::vector<uint8_t> endless(2048);
    // The sector holds 512 words, so entries 0 to 511 are read from it and the table runs out at
    // entry 512, the number in the expected log line.
    for (size_t at = 0; at < endless.size(); at += 4) {
        const uint32_t last = 2044;
        memcpy(&endless[at], &last, 4);
    }
    // A packed entry at the sector's end: its magic and size, and no stream left.
    std::vector<uint8_t> cut_stream(2048);
    // 2040 plus 4 bytes of magic and 4 of size is exactly 2048. The table's second word stays 0
    // and closes it after this entry.
    const uint32_t tail_entry = 2040;
    memcpy(&cut_stream[0], &tail_entry, 4);
    memcpy(&cut_stream[tail_entry], "RLEN", 4);
    struct {
        const char* shows;
        std::vector<uint8_t> file;
        // The 64 bytes used in one case are too few for the 16 x 4 image, whose pixels alone take
        // 128.
        int32_t work_size;
        const char* log;
        bool next_entry; // a good entry follows and lands one page on
    } cases[] = {
        {"a block longer than the file", entry_file({long_block, tim_build(plain_4bit)}), TIM_WORK_SIZE,
         "tim: file 0x640: entry 0: its blocks do not fit its bytes: not uploaded", true},
        {"width x height past the block", entry_file({wide, tim_build(plain_4bit)}), TIM_WORK_SIZE,
         "tim: file 0x640: entry 0: its blocks do not fit its bytes: not uploaded", true},
        {"a pixel block of width 0", entry_file({no_columns, tim_build(plain_4bit)}), TIM_WORK_SIZE,
         "tim: file 0x640: entry 0: a block's rectangle is empty or larger than video memory: not uploaded", true},
        {"a pixel block of height 0", entry_file({no_lines, tim_build(plain_4bit)}), TIM_WORK_SIZE,
         "tim: file 0x640: entry 0: a block's rectangle is empty or larger than video memory: not uploaded", true},
        {"a packed entry past work_size", entry_file({rlen_pack(tim_build(direct)), tim_build(plain_4bit)}), 64,
         "tim: file 0x640: entry 0 unpacks past the work buffer of 64 bytes: not uploaded", true},
        {"an offset outside the file", outside, TIM_WORK_SIZE, "tim: file 0x640: entry 0 lies outside the file", false},
        {"an offset table past the file", endless, TIM_WORK_SIZE,
         "tim: file 0x640: entry 512: the offset table runs past the file", false},
        {"a packed stream past the file", cut_stream, TIM_WORK_SIZE,
         "tim: file 0x640: entry 0: its packed stream runs past the file: not uploaded", false},
        {"a packed entry that is no TIM", entry_file({rlen_pack(std::vector<uint8_t>(16, 0x11)), tim_build(plain_4bit)}),
         TIM_WORK_SIZE, "tim: file 0x640: entry 0: its blocks do not fit its bytes: not uploaded", true},
    };
    for (const auto& c : cases) {
        memset(gpu_vram, 0, sizeof gpu_vram);
        // Every case uses the same file number, so the cached copy of the previous case has to go
        // before the new disc is read.
        game_disc_eject();
        cdload_module.cdload_flush();
        const uint8_t* file = loaded(c.file);
        ASSERT_NE(file, nullptr) << c.shows;
        // The previous case's upload moved the position, and one case shrinks the work buffer, so
        // both are set again for each case.
        tim_set_image_pos(512, 256);
        tim_set_work_size(c.work_size);
        testing::internal::CaptureStderr();
        tim_upload_file(file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.log), std::string::npos) << c.shows << ": " << log;
        // 16 x 4 covers the largest image a refused entry here was built from.
        EXPECT_EQ(vram_units(512, 256, 16, 4), std::vector<uint16_t>(64, 0)) << c.shows;
        if (c.next_entry) {
            // A refused entry still uses up its page: the good entry behind it lands at 512 + 64,
            // where it would have been anyway.
            EXPECT_EQ(vram_units(576, 256, 4, 4), tim_pixel_units(plain_4bit)) << c.shows << ": the next entry";
        }
    }
}

}} // namespace
