// The map tiles in the running game with the widescreen mod on the hardware renderer (lavapipe):
// map 0x200 of a synthetic disc draws a tiles file of 5 x 3 blocks of one colour each with the
// camera at (170, 100), so the fifth column is drawn, its blocks take the three extra slots in
// the extended lines of video memory, and the widened picture shows them past the right edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "support/game_disc.h"
#include "support/lavapipe.h"
#include "support/picture_builder.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Images of 32 lines, the rectangles drawn from them 128 x 32: each unpacks in its first frame.
enum : int32_t { TILES_FILE = 600, COLUMNS = 5, ROWS = 3, BLOCK_BYTES = 3 * 2048, IMAGE_W = 64, IMAGE_H = 32 };

// Block n's colour (5-5-5); block 14 shares block 7's, so the software picture shows it too.
uint16_t colour_of(int32_t block) {
    if (block == 14) block = 7;
    return (uint16_t)((block * 2 + 1) | (31 - block * 2) << 5 | (block % 3 * 10) << 10);
}

// An 8-bit TIM of 64 x 32 units, every pixel index 1, palette entry 1 the block's colour.
std::vector<uint8_t> uniform_image(int32_t block) {
    std::vector<uint8_t> tim = tim_build({1, true, IMAGE_W, IMAGE_H, 256, 1});
    const size_t palette = 8 + 12, pixels = palette + 512 + 12;
    for (size_t i = 0; i < 512; i++) tim[palette + i] = 0;
    tim[palette + 2] = (uint8_t)colour_of(block);
    tim[palette + 3] = (uint8_t)(colour_of(block) >> 8);
    for (size_t i = pixels; i < tim.size(); i++) tim[i] = 1;
    return tim;
}

TEST(FieldTilesProgram, TheWidescreenColumnIsDrawnFromTheExtendedVideoMemory) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    std::vector<field_tile_block_fixture> blocks;
    for (int32_t n = 0; n < COLUMNS * ROWS; n++) {
        field_tile_block_fixture b;
        b.image = uniform_image(n);
        b.depths[0] = {{0, 0, 0, 0, 128, IMAGE_H}};
        blocks.push_back(b);
    }
    std::vector<game_disc_file> files = field_loader_files();
    files.push_back({TILES_FILE, field_tiles_file(COLUMNS, ROWS, BLOCK_BYTES, blocks)});
    game_disc_run disc = game_disc_write(game_disc_of_stages(files));
    const std::string dir = make_scratch_dir();
    // Game state 0x80048D34: the pending map at +0x26C8.
    std::ofstream(dir + "/tiles.json") << R"({"steps": [
        {"type": "wait_map", "map": 5632, "timeout": 200},
        {"type": "write_mem", "addr": "0x8004B3FC", "value": "0x200"},
        {"type": "wait_map", "map": 512, "timeout": 100},
        {"type": "wait_frames", "frames": 5000}]})";
    std::ofstream(dir + "/settings.json") << R"({"schema": 1, "video": {"window": false, "renderer": "gpu",
        "scene_2d": {"filter": "none"}}, "memcard1": null, "memcard2": null, "mods": {"widescreen": {"enabled": true}}})";
    // Map 0x200 is entered at frame 28 and its 15 blocks are all shown, faded in, from frame 123.
    std::vector<std::string> args = {"--config", dir + "/settings.json", "--renderer", "gpu", "--script",
                                     dir + "/tiles.json", "--script-mods", "--cd-speed", "instant", "--max-frames",
                                     "131", "--screenshot", "130:" + dir + "/s.ppm", "--gpu-screenshot",
                                     "130:" + dir + "/wide.ppm"};
    args.insert(args.end(), disc.args.begin(), disc.args.end());
    std::vector<std::string> env = disc.env;
    env.push_back("QLM_FIXTURE=field_tiles");
    program_run run = run_program(QLM_FIXTURES_BINARY, args, lavapipe_env(env));
    if (run.err.find("port: renderer: gpu unavailable") != std::string::npos) GPU_UNAVAILABLE(run.err);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "tiles:"), 0) << run.err;
    const ppm_picture software = read_ppm(dir + "/s.ppm");
    const ppm_picture wide = read_ppm(dir + "/wide.ppm");
    ASSERT_EQ(software.width, 320) << run.err;
    ASSERT_GT(wide.width, 320 + 2 * 31) << "at least 31 extra columns a side\n" << run.err;
    const int margin = (wide.width - 320) / 2;
    const std::string see = "see " + dir + "/s.ppm and " + dir + "/wide.ppm\n" + run.err;
    // Screen (x, y) shows the map's (x + 170, y + 100): the blocks' top 32 lines of row 1 from
    // y 28, of row 2 from y 156, column 2 from x 86, column 3 from 214, column 4 from 342.
    const std::vector<int> black = {0, 0, 0};
    const std::vector<int> block_7 = software.at(150, 40), block_12 = software.at(150, 170);
    const std::vector<int> block_13 = software.at(250, 170);
    EXPECT_NE(block_7, black) << see;
    EXPECT_NE(block_12, black) << see;
    EXPECT_NE(block_13, black) << see;
    EXPECT_NE(block_7, block_12) << see;
    EXPECT_NE(block_12, block_13) << see;
    EXPECT_EQ(wide.at(margin + 150, 170), block_12) << "the middle shows what the software picture shows, " << see;
    EXPECT_EQ(wide.at(margin + 250, 170), block_13) << see;
    EXPECT_EQ(wide.at(wide.width - 3, 170), block_7) << "block 14, the fifth column's, past the right edge, " << see;
}

}} // namespace
