// The GP0 text format and a whole scene as a picture: the scene's PPM goes to the test's
// temporary directory for a person to open, and its CRC-32 pins every pixel.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "gpu_cases.h"
#include "runtime/gpu/vram_picture.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

class ReplayTest : public GpuTest {};

TEST_F(ReplayTest, TextFormatAcceptsPrefixesCommentsAndGp1Lines) {
    struct text_case {
        const char* shows;
        const char* text;
        int bad_line; // 0 when the whole text is accepted
    };
    const std::vector<text_case> cases = {
        {"words with and without 0x, comments, blanks", "0xE1000000\n\n  e6000000 # mask\n# only a comment\n", 0},
        {"GP1 lines are ignored", "GP1 08000000\nE1000000\n", 0},
        {"windows line ends", "E1000000\r\nE1000000\r\n", 0},
        {"a word of nine digits", "E1000000\n123456789\n", 2},
        {"text after a word", "E1000000 E2000000\n", 1},
        {"GP1 without a word", "GP1\n", 1},
        {"not hexadecimal", "\nzz\n", 2},
    };
    for (const text_case& c : cases) EXPECT_EQ(gp0_feed_text(c.text), c.bad_line) << c.shows;
}

TEST_F(ReplayTest, EmptyVideoMemoryHasTheCrcOfAMegabyteOfZeros) {
    EXPECT_EQ(gpu_vram_crc32(), 0xA738EA1Cu);
}


TEST_F(ReplayTest, SceneMatchesItsPicture) {
    // The replay tool's starting point: everything zero, no area until the list sets one.
    gpu_reset_draw_state();
    ASSERT_EQ(gp0_feed_text(gpu_replay_scene), 0);
    const std::string path = make_scratch_dir() + "/gpu_scene.ppm";
    ASSERT_EQ(gpu_write_vram_ppm(path.c_str()), 0);
    std::printf("picture: %s\n", path.c_str());
    std::ifstream in(path, std::ios::binary);
    const std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P6\n1024 512\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 1024 * 512 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    // Pixel (0, 480) is CLUT entry 0 = 0x0000; (1, 480) is red 31, widened to 255.
    EXPECT_EQ((uint8_t)ppm[header.size() + (480 * 1024 + 1) * 3], 255);
    EXPECT_EQ((uint8_t)ppm[header.size() + (480 * 1024 + 1) * 3 + 1], 0);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", gpu_vram_crc32());
    EXPECT_STREQ(crc, "e598d8da");
}

}} // namespace
