// The drawing objects in a run of the program on a synthetic disc: a fixture stage uploads a
// file of three TIM entries (the second packed) and a card picture, and an input script's
// video-memory dump holds their pixels and palettes where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/main/draw_objects.h"
#include "support/disc_builder.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

const tim_spec entries[] = {
    {2, false, 16, 8, 0, 1},  // 16-bit at (640, 0)
    {1, true, 8, 8, 32, 2},   // 8-bit, packed, at (704, 0)
    {0, true, 4, 8, 16, 3},   // 4-bit at (768, 0)
};
const tim_spec card_picture = {1, true, 16, 32, 256, 9};

// The 16-bit units of a rectangle of one picture of a vram dump.
std::vector<uint16_t> units_of(const std::string& dump, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::vector<uint16_t> units;
    for (int32_t line = y; line < y + h; line++)
        for (int32_t col = x; col < x + w; col++) {
            const size_t at = ((size_t)line * 1024 + (size_t)col) * 2;
            units.push_back((uint16_t)((uint8_t)dump[at] | (uint8_t)dump[at + 1] << 8));
        }
    return units;
}

TEST(DrawObjectsProgram, UploadedPicturesAreInVideoMemory) {
    std::vector<uint8_t> card_file(2 * CARD_PICTURE_BYTES, 0);
    const std::vector<uint8_t> tim = tim_build(card_picture);
    std::copy(tim.begin(), tim.end(), card_file.begin() + CARD_PICTURE_BYTES + 12); // card 2: record 1
    game_disc_run disc = game_disc_write(game_disc_of_stages(
        {{1700, entry_file({tim_build(entries[0]), rlen_pack(tim_build(entries[1])), tim_build(entries[2])})},
         {2038, card_file}}));
    const std::string dir = make_scratch_dir();
    ASSERT_TRUE(disc_write_file(dir + "/script.json", std::string(R"({"steps": [
        {"type": "wait_frames", "frames": 100}, {"type": "vram", "frames": 1, "name": "pictures"}]})")));
    std::vector<std::string> args = {"--max-frames", "150", "--script", dir + "/script.json"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=draw_objects");
    env.push_back("QLM_PORT_CHECKPOINT_DIR=" + dir);
    const program_run run = run_program(QLM_FIXTURES_BINARY, args, env);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "fixture: pictures uploaded, the last 4x8"), 1) << run.err;
    std::ifstream dump_file(dir + "/vram_pictures.bin", std::ios::binary);
    const std::string dump((std::istreambuf_iterator<char>(dump_file)), std::istreambuf_iterator<char>());
    ASSERT_GE(dump.size(), (size_t)1024 * 512 * 2) << run.err;
    EXPECT_TRUE(vram_picture_write(dump, 640, 0, 160, 32, dir + "/pictures.ppm")); // the pictures' slots
    const std::string see = "see " + dir + "/pictures.ppm";
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(units_of(dump, 640 + 64 * i, 0, entries[i].w, entries[i].h), tim_pixel_units(entries[i]))
            << "entry " << i << ", " << see;
    EXPECT_EQ(units_of(dump, 0, 480, 16, 1), tim_palette_units(entries[2])) << "the last entry's palette";
    const std::vector<uint16_t> packed_palette = tim_palette_units(entries[1]);
    EXPECT_EQ(units_of(dump, 16, 480, 16, 1), std::vector<uint16_t>(packed_palette.begin() + 16, packed_palette.end()))
        << "the packed entry's palette beyond the last one's";
    EXPECT_EQ(units_of(dump, 784, 0, 16, 32), tim_pixel_units(card_picture)) << "card 2 in slot (1, 0), " << see;
    EXPECT_EQ(units_of(dump, 0, 498, 256, 1), tim_palette_units(card_picture)) << "its palette on row 490 + 8";
}

}} // namespace
