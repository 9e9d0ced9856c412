// The presenter's pure rules: the viewport for each scaling mode, the display area turned
// into a picture (15-bit, 24-bit, wrapping, display off), PPM bytes, the read-back variable
// and the window title.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/video/ppm.h"
#include "runtime/video/window.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The picture's width is not passed, so it follows from the height and the aspect. Integer scaling
// wants the largest whole n that fits both ways: 240 lines at 4:3 in 700x1000 could go 4 times by
// height but only 2 by width, which gives 640x480 at (30, 260). When even n=1 does not fit, the
// fit result is expected: 480 lines in 800x400 give 533x400, and the 267 spare columns put x at
// 133, the half dropped.
TEST(WindowViewport, EachScalingModeAndWindowSize) {
    const struct {
        const char* what;
        int ww, wh, picture_h, aw, ah, scaling;
        viewport_rect want;
    } cases[] = {
        {"integer: 640x480 in 1280x960 doubles", 1280, 960, 480, 4, 3, SCALING_INTEGER, {0, 0, 1280, 960}},
        {"integer: 640x480 in 1000x700 stays at 1", 1000, 700, 480, 4, 3, SCALING_INTEGER, {180, 110, 640, 480}},
        {"integer: 320x240 in 1920x1080 is 4 times", 1920, 1080, 240, 4, 3, SCALING_INTEGER, {320, 60, 1280, 960}},
        {"integer: a narrow window lowers n", 700, 1000, 240, 4, 3, SCALING_INTEGER, {30, 260, 640, 480}},
        {"integer: a window lower than the picture fits", 800, 400, 480, 4, 3, SCALING_INTEGER, {133, 0, 533, 400}},
        {"integer: a window too narrow for n=1 fits", 300, 800, 240, 4, 3, SCALING_INTEGER, {0, 287, 300, 225}},
        {"integer: a widened aspect", 1920, 1080, 240, 4 * 427, 3 * 320, SCALING_INTEGER,
         {106, 60, 1708, 960}},
        {"fit: 320x240 in 1920x1080", 1920, 1080, 240, 4, 3, SCALING_FIT, {240, 0, 1440, 1080}},
        {"fit: 320x240 in 800x1000", 800, 1000, 240, 4, 3, SCALING_FIT, {0, 200, 800, 600}},
        {"fit: an exact 4:3 window", 640, 480, 240, 4, 3, SCALING_FIT, {0, 0, 640, 480}},
        {"fit: rounds to the nearest pixel", 1001, 1000, 240, 4, 3, SCALING_FIT, {0, 124, 1001, 751}},
        {"fit: 16:9 in a 4:3 window", 640, 480, 240, 16, 9, SCALING_FIT, {0, 60, 640, 360}},
        {"stretch fills the window", 1000, 700, 480, 4, 3, SCALING_STRETCH, {0, 0, 1000, 700}},
    };
    for (const auto& c : cases) {
        viewport_rect r = viewport_compute(c.ww, c.wh, c.picture_h, c.aw, c.ah, c.scaling);
        EXPECT_EQ(r.x, c.want.x) << c.what;
        EXPECT_EQ(r.y, c.want.y) << c.what;
        EXPECT_EQ(r.w, c.want.w) << c.what;
        EXPECT_EQ(r.h, c.want.h) << c.what;
    }
}

TEST(WindowViewport, TheCallbackUsesTheCurrentPicture) {
    // The callback takes only the window size, so the rest comes from the globals set here. This
    // copy puts video_st back for later tests.
    video_state saved = video_st;
    display_pic.height = 480;
    video_st.aspect_w = 4;
    video_st.aspect_h = 3;
    video_st.scaling = SCALING_INTEGER;
    int x, y, w, h;
    present_viewport_cb(1000, 700, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{180, 110, 640, 480}));
    video_st = saved;
}

// Video memory as one row-major block of 16-bit words, zeroed at the start, so a place that no
// test writes reads as black. at() neither wraps nor checks: x must be 0 to 1023 and y 0 to 511.
struct vram_image {
    std::vector<uint16_t> words = std::vector<uint16_t>(1024 * 512);
    uint16_t& at(int x, int y) { return words[y * 1024 + x]; }
};

// Red takes the low five bits, then green, then blue. Each part must be 0 to 31, since a larger
// one spills into its neighbour; rgb15(16, 8, 4) is 0x10 | 0x100 | 0x1000 = 0x1110.
uint16_t rgb15(int r, int g, int b) { return (uint16_t)(r | g << 5 | b << 10); }

TEST(WindowDisplay, FifteenBitWithWrapAtColumn1024AndLine512) {
    vram_image v;
    v.at(1023, 511) = rgb15(31, 0, 0) | 0x8000; // bit 15 is ignored
    v.at(0, 511) = rgb15(0, 31, 0);
    v.at(1023, 0) = rgb15(0, 0, 1);
    v.at(0, 0) = rgb15(16, 8, 4);
    // The 2x2 area starts at the last word of memory, so its pixels come from (1023, 511), (0,
    // 511), (1023, 0) and (0, 0), in that order.
    gpu_disp_state d{1023, 511, 2, 2, 0, 0, 1};
    static display_picture pic;
    display_convert(&d, v.words.data(), &pic);
    EXPECT_EQ(pic.width, 2);
    EXPECT_EQ(pic.height, 2);
    EXPECT_EQ(pic.is_15bit, 1);
    EXPECT_EQ(pic.origin_x, 1023);
    EXPECT_EQ(pic.origin_y, 511);
    // Five bits widen to eight by repeating their top three bits below them: 16 becomes 128 + 4 =
    // 0x84, 31 becomes 0xFF and 1 becomes 8.
    const uint32_t want[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF000008u, 0xFF844221u};
    for (int i = 0; i < 4; i++) EXPECT_EQ(pic.pixels[i], want[i]) << "pixel " << i;
}

TEST(WindowDisplay, TwentyFourBitReadsThreeBytesAPixelAndWraps) {
    vram_image v;
    // Bytes from column 1022: 11 22 33 44 | wrap to column 0: 55 66 77 88.
    v.at(1022, 5) = 0x2211;
    // The low byte of a word comes first, so 0x4433 ends the first pixel with 33 and starts the
    // second with 44, whose other two bytes come from column 0.
    v.at(1023, 5) = 0x4433;
    v.at(0, 5) = 0x6655;
    v.at(1, 5) = 0x8877;
    v.at(100, 6) = 0xBBAA;
    v.at(101, 6) = 0xDDCC;
    gpu_disp_state d{1022, 5, 2, 2, 1, 0, 1};
    static display_picture pic;
    display_convert(&d, v.words.data(), &pic);
    EXPECT_EQ(pic.is_15bit, 0);
    EXPECT_EQ(pic.pixels[0], 0xFF112233u);
    EXPECT_EQ(pic.pixels[1], 0xFF445566u);
    EXPECT_EQ(pic.pixels[2], 0xFF000000u) << "line 6 at column 1022 is empty";

    gpu_disp_state second{100, 6, 1, 1, 1, 0, 1};
    display_convert(&second, v.words.data(), &pic);
    EXPECT_EQ(pic.pixels[0], 0xFFAABBCCu);
}

TEST(WindowDisplay, SizesAndADisplayThatIsOff) {
    vram_image v;
    // White everywhere, so a black result cannot come from empty memory, only from the display
    // being treated as off.
    for (auto& w : v.words) w = 0x7FFF;
    // A width of zero or less becomes 320 and a height of zero or less 240, each on its own, and
    // such a display stays black even when its last field is 1. Sizes above 640x576 are cut to
    // that. A black picture reports is_15bit as 0.
    const struct {
        const char* what;
        gpu_disp_state d;
        int width, height, is_15bit;
        uint32_t pixel;
    } cases[] = {
        {"off", {0, 0, 320, 240, 0, 0, 0}, 320, 240, 0, 0xFF000000u},
        {"zero width", {0, 0, 0, 240, 0, 0, 1}, 320, 240, 0, 0xFF000000u},
        {"zero height", {0, 0, 256, 0, 0, 0, 1}, 256, 240, 0, 0xFF000000u},
        {"negative size", {0, 0, -4, -4, 0, 0, 1}, 320, 240, 0, 0xFF000000u},
        {"too large, clamped, off", {0, 0, 700, 600, 0, 0, 0}, 640, 576, 0, 0xFF000000u},
        {"too large, clamped, shown", {0, 0, 700, 600, 0, 0, 1}, 640, 576, 1, 0xFFFFFFFFu},
        {"a 512-wide display", {0, 0, 512, 480, 0, 0, 1}, 512, 480, 1, 0xFFFFFFFFu},
    };
    static display_picture pic;
    for (const auto& c : cases) {
        display_convert(&c.d, v.words.data(), &pic);
        EXPECT_EQ(pic.width, c.width) << c.what;
        EXPECT_EQ(pic.height, c.height) << c.what;
        EXPECT_EQ(pic.is_15bit, c.is_15bit) << c.what;
        EXPECT_EQ(pic.pixels[0], c.pixel) << c.what;
        // The last pixel shows that the fill reaches the end of the packed rows; at 640x576 that
        // is index 368639.
        EXPECT_EQ(pic.pixels[c.width * c.height - 1], c.pixel) << c.what;
    }
}

// The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
// empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowPpm, HeaderThenRgbRowsTopFirst) {
    std::string dir = make_scratch_dir();
    // The second pixel has a zero top byte and must still come out as 40 50 60: alpha is dropped,
    // not blended.
    const uint32_t pixels[] = {0xFF102030u, 0x00405060u, 0xFFFFFFFFu, 0xFF000000u, 0xFF0A0B0Cu, 0xFF800001u};
    ASSERT_EQ(ppm_write((dir + "/a.ppm").c_str(), pixels, 3, 2), 1);
    std::string want = "P6\n3 2\n255\n";
    want += std::string("\x10\x20\x30\x40\x50\x60\xFF\xFF\xFF", 9);
    // The length is given because a plain C string would end at the first zero byte.
    want += std::string("\x00\x00\x00\x0A\x0B\x0C\x80\x00\x01", 9);
    EXPECT_EQ(file_bytes(dir + "/a.ppm"), want);
    EXPECT_EQ(ppm_write((dir + "/missing/a.ppm").c_str(), pixels, 3, 2), 0);
    // On Linux /dev/full opens normally and fails when data is written, so this covers a write
    // error and not an open error.
    EXPECT_EQ(ppm_write("/dev/full", pixels, 3, 2), 0) << "a failed write is a failure";
}

// Each failure says why; a FIFO that no program reads is refused at once, never waited on.
TEST(WindowPpm, AFailedWriteGivesItsReason) {
    const std::string dir = make_scratch_dir(), fifo = dir + "/fifo.ppm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const uint32_t pixels[] = {0xFF102030u, 0xFF405060u};
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir + "/missing/a.ppm", "its folder does not exist"},
        {"/dev/full", "No space left on device"},
        {dir, "a folder, not a file: give the path of a file to write the screenshot to"},
        {fifo, "a FIFO (a named pipe) that no program reads: give the path of a file to write the screenshot to, or "
               "start its reader first"},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so a reason left from the row before cannot pass for this one.
        char why[256] = "";
        EXPECT_EQ(ppm_write(c.path.c_str(), pixels, 2, 1, why, sizeof why), 0) << c.path;
        EXPECT_EQ(std::string(why), c.why) << c.path;
    }
    EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{"fifo.ppm"}) << "no temporary file is left";
}

TEST(WindowReadback, TheVariableArmsOnlyForNumberColonPath) {
    // The number follows C's prefixes, so 0x10 is 16 and 010 is 8. Zero and a sign are refused,
    // and a colon and a path that is not empty must follow directly.
    const struct {
        const char* what;
        const char* value;
        int armed;
        int64_t frame;
        const char* path;
    } cases[] = {
        {"frame 5", "5:shot.ppm", 1, 5, "shot.ppm"},
        {"hexadecimal", "0x10:a.ppm", 1, 16, "a.ppm"},
        {"octal", "010:a.ppm", 1, 8, "a.ppm"},
        {"absent", nullptr, 0, 0, nullptr},
        {"frame 0", "0:a.ppm", 0, 0, nullptr},
        {"a number alone", "5", 0, 0, nullptr},
        {"a letter after the number", "5a:a.ppm", 0, 0, nullptr},
        {"no path", "5:", 0, 0, nullptr},
        {"a sign", "-5:a.ppm", 0, 0, nullptr},
        {"empty", "", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        int64_t frame = 0;
        const char* path = nullptr;
        EXPECT_EQ(present_readback_parse(c.value, &frame, &path), c.armed) << c.what;
        if (c.armed) {
            EXPECT_EQ(frame, c.frame) << c.what;
            EXPECT_STREQ(path, c.path) << c.what;
        }
    }
}

// A null suffix and an empty one both add nothing. The paused mark comes before the suffix, each
// in its own parentheses.
TEST(WindowTitle, PausedAndSuffix) {
    const struct {
        int paused;
        const char* suffix;
        const char* want;
    } cases[] = {
        {0, nullptr, "quilmo"},
        {0, "", "quilmo"},
        {1, "", "quilmo (paused)"},
        {0, "fast forward", "quilmo (fast forward)"},
        {1, "fast forward", "quilmo (paused) (fast forward)"},
    };
    for (const auto& c : cases) {
        char title[96];
        window_title_text(title, sizeof title, c.paused, c.suffix);
        EXPECT_STREQ(title, c.want);
    }
}

}} // namespace
