// The GP0 text format and a whole scene as a picture: the scene's PPM goes to the test's
// temporary directory for a person to open, and its CRC-32 pins every pixel.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "gpu_fixture.h"
#include "runtime/gpu/vram_picture.h"

namespace {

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

// Every primitive family over one frame, the environment set as a game would.
const char* const scene = R"(
E1000200   # dither on
E3000000
E407FFFF
E5000000
02402010   # fill: dark blue background
00000000
01E003C0   # 960 x 480 (a height of 512 would wrap to 0)
# a 16-colour CLUT and a 4-bit checker texture uploaded to page 8
A0000000
01E00000   # x 0, y 480
00010010   # 16 x 1
001F0000
03E0001F
7C0003FF
7FFF7C1F
00000000
00000000
00000000
00000000
A0000000
00000200   # x 512, y 0
00100004   # 4 x 16 words = 16 x 16 texels
10101010
10101010
10101010
10101010
10101010
10101010
10101010
10101010
01010101
01010101
01010101
01010101
01010101
01010101
01010101
01010101
23232323
23232323
23232323
23232323
23232323
23232323
23232323
23232323
32323232
32323232
32323232
32323232
32323232
32323232
32323232
32323232
20FF4020   # flat triangle
00200020
00400180
01400040
380000FF   # dithered gouraud quad
00300200
0000FF00
003003C0
00FF0000
01200220
00FFFFFF
01000380
3C808080   # textured gouraud quad over the 4-bit page
01600040
78000000   # CLUT at y 480
00C08080
016001C0
0008000F   # page 8, 4-bit
80808080
01F00040
00000F00
FF808080
01F001C0
00000F0F
E1000228   # semi mode 1, page 8 4-bit again
6280C0FF   # variable-size semi-transparent rectangle
00800100
00800180
7C808080   # 16 x 16 sprites along a row
01A00200
78000000
7C808080
01A00210
78000004
7C808080
01A00220
78000008
48FFFF00   # flat poly-line
01000300
01400340
01000380
013003C0
55555555
5000FF00   # gouraud line
01C00240
00FF00FF
01F003F0
)";

TEST_F(ReplayTest, SceneMatchesItsPicture) {
    // The replay tool's starting point: everything zero, no area until the list sets one.
    gpu_reset_draw_state();
    ASSERT_EQ(gp0_feed_text(scene), 0);
    const std::string path = ::testing::TempDir() + "gpu_scene.ppm";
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

} // namespace
