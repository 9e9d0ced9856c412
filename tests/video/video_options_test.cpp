// The video option texts: filters, scaling, renderer, screenshot schedules, and the
// widescreen aspect chosen from the window's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/video/video_options.h"
#include "runtime/video/window.h"

namespace { namespace QLM_UNIT {

// Runs tables of option texts and numbers through the video parsers and setters, inside the test
// process and without opening a window. The filter parser writes into a set the caller passes in,
// so each case starts from a fresh copy of the set below, whose four values all differ so that a
// mixed-up field shows. The renderer, scale and scaling setters write the global video_st, and the
// screenshot parsers append to global tables. The tests of those therefore save and restore the
// state, or clear the tables around each case.
constexpr filter_params start_set{4, 50, 30, 7};

// One parse and the whole set expected after it. The set is compared for refused texts too,
// because a refusal can still have changed some parameters.
struct filter_case {
    const char* what;
    const char* text;
    int result;
    filter_params after; // the set after the parse, from start_set
    const char* message; // when result is 0
};

// Items are stored one at a time and the filter number last. In "crt:mask=5," the mask becomes 5,
// then the empty item after the comma is refused, so the set ends as {4, 5 for mask} with the old
// filter 4. A caller that needs the old set after a 0 has to keep its own copy.
TEST(VideoOptions, FilterOptionParsesOverTheCurrentSet) {
    const std::vector<filter_case> cases = {
        {"a name alone keeps the parameters", "crt", 1, {3, 50, 30, 7}, ""},
        {"crt with two keys keeps curvature", "crt:scanlines=80,mask=20", 1, {3, 80, 20, 7}, ""},
        {"every crt key, with a plus sign", "crt:curvature=+100,scanlines=0,mask=5", 1, {3, 0, 5, 100}, ""},
        {"scanlines takes scanlines", "scanlines:scanlines=10", 1, {2, 10, 30, 7}, ""},
        {"-0 is 0", "crt:mask=-0", 1, {3, 50, 0, 7}, ""},
        {"the last value of a repeated key wins", "scanlines:scanlines=10,scanlines=90", 1, {2, 90, 30, 7}, ""},
        {"an unknown name", "blur", 0, start_set, "none, sharp, scanlines, crt or smooth, not \"blur\""},
        {"names are exact", "CRT", 0, start_set, "none, sharp, scanlines, crt or smooth, not \"CRT\""},
        {"a long name is cut to 31 characters", "crtcrtcrtcrtcrtcrtcrtcrtcrtcrtcrtcrt:x=1", 0, start_set,
         "none, sharp, scanlines, crt or smooth, not \"crtcrtcrtcrtcrtcrtcrtcrtcrtcrtc\""},
        {"a filter without keys", "sharp:mask=10", 0, start_set, "sharp takes no parameters"},
        {"a filter without keys, no equals sign", "smooth:x", 0, start_set, "smooth takes no parameters"},
        {"a filter without keys, nothing after the colon", "smooth:", 0, start_set, "smooth takes no parameters"},
        {"a key without equals sign", "crt:mask", 0, start_set, "crt: KEY=V,... (scanlines, mask, curvature)"},
        {"a key the filter does not take", "scanlines:mask=10", 0, start_set, "scanlines takes scanlines, not mask"},
        {"nothing after the colon", "crt:", 0, start_set, "crt: KEY=V,... (scanlines, mask, curvature)"},
        {"a comma before the equals sign", "crt:mask,scanlines=3", 0, start_set,
         "crt: KEY=V,... (scanlines, mask, curvature)"},
        {"an empty key", "crt:=3", 0, start_set, "crt: KEY=V,... (scanlines, mask, curvature)"},
        {"a key of 32 characters", "crt:abcdefghijklmnopqrstuvwxyz012345=1", 0, start_set,
         "crt: KEY=V,... (scanlines, mask, curvature)"},
        {"above 100", "crt:scanlines=101", 0, start_set, "crt: scanlines from 0 to 100"},
        {"below 0", "crt:scanlines=-1", 0, start_set, "crt: scanlines from 0 to 100"},
        {"no digits", "crt:scanlines=", 0, start_set, "crt: scanlines from 0 to 100"},
        {"a letter after the digits", "crt:mask=5x", 0, start_set, "crt: mask from 0 to 100"},
        {"a huge number does not wrap", "crt:mask=99999999999999999999", 0, start_set, "crt: mask from 0 to 100"},
        {"a failing item keeps what the items before it stored, not the filter", "crt:scanlines=80,mask=200", 0,
         {4, 80, 30, 7}, "crt: mask from 0 to 100"},
        {"a trailing comma", "crt:mask=5,", 0, {4, 50, 5, 7}, "crt: KEY=V,... (scanlines, mask, curvature)"},
    };
    for (const auto& c : cases) {
        // A new copy for each case, since the parse changes the set in place and leftovers would
        // reach the next row.
        filter_params set = start_set;
        char err[160] = "";
        EXPECT_EQ(filter_option(c.text, &set, err, sizeof err), c.result) << c.what;
        EXPECT_EQ(set.filter, c.after.filter) << c.what;
        EXPECT_EQ(set.scanlines, c.after.scanlines) << c.what;
        EXPECT_EQ(set.mask, c.after.mask) << c.what;
        EXPECT_EQ(set.curvature, c.after.curvature) << c.what;
        // The message is compared for refusals only; the rows that succeed make no demand on the
        // buffer.
        if (!c.result) {
            EXPECT_STREQ(err, c.message) << c.what;
        }
    }
}

TEST(VideoOptions, NamesAndChoices) {
    // The argument picks the form of the list: 0 gives bare names, 1 puts each name in double
    // quotes.
    EXPECT_STREQ(filter_names_text(0), "none, sharp, scanlines, crt or smooth");
    EXPECT_STREQ(filter_names_text(1), "\"none\", \"sharp\", \"scanlines\", \"crt\" or \"smooth\"");
    const char* names[] = {"none", "sharp", "scanlines", "crt", "smooth"};
    // The position in this array is the filter's number, so a reordering of the filters would
    // break the numbers used in the tables above.
    for (int i = 0; i < 5; i++) EXPECT_EQ(filter_from_name(names[i]), i) << names[i];
    // The whole text has to match: one trailing blank is enough for -1.
    EXPECT_EQ(filter_from_name("crt "), -1);
    EXPECT_EQ(filter_from_name(""), -1);

    // Unlike the setter tested below, which turns a bad number into 0, the text parser reports a
    // bad text as -1.
    const struct {
        const char* text;
        int scaling;
    } scalings[] = {{"fit", 0}, {"integer", 1}, {"stretch", 2}, {"Fit", -1}, {"", -1}, {"integers", -1}};
    for (const auto& c : scalings) EXPECT_EQ(scaling_option(c.text), c.scaling) << c.text;
}

TEST(VideoOptions, SettersKeepTheirRanges) {
    // The cases write the global state, so it is copied here and put back at the end. The checks
    // between are EXPECTs, which do not leave the test early and skip the restore.
    video_state saved = video_st;
    const struct {
        const char* text;
        int result, gpu_after;
    } renderers[] = {{"gpu", 1, 1}, {"software", 1, 0}, {"GPU", 0, 0}, {"g", 0, 0}, {"", 0, 0}};
    for (const auto& c : renderers) {
        // Back to 0 before each row, so a 1 left by the "gpu" row cannot leak into the rows after
        // it.
        video_st.renderer_gpu = 0;
        EXPECT_EQ(renderer_option(c.text), c.result) << c.text;
        EXPECT_EQ(video_st.renderer_gpu, c.gpu_after) << c.text;
    }
    // The refused rows above started from 0; starting from 1 shows that a refusal does not reset
    // the renderer to software either.
    video_st.renderer_gpu = 1;
    EXPECT_EQ(renderer_option("soft"), 0);
    EXPECT_EQ(video_st.renderer_gpu, 1) << "a refused text changes nothing";

    // Pairs of the number given and the number stored. The scale is clamped to 1 to 8, so -5
    // becomes 1 and 9 becomes 8.
    const int scales[][2] = {{0, 1}, {-5, 1}, {1, 1}, {8, 8}, {9, 8}, {3, 3}};
    for (const auto& c : scales) {
        internal_scale_set(c[0]);
        EXPECT_EQ(video_st.internal_scale, c[1]) << c[0];
    }
    // Scaling is not clamped to the nearest value: 3 becomes 0, not 2, as does -1.
    const int scalings[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : scalings) {
        scaling_set(c[0]);
        EXPECT_EQ(video_st.scaling, c[1]) << c[0];
    }
    video_st = saved;
}

// Shared by both screenshot tables. A width and height of 0 stand for the natural size and are
// compared for GPU screenshots only; frame and path count only when the result is 1.
struct schedule_case {
    const char* what;
    const char* text;
    int result;
    int64_t frame;
    int32_t width, height;
    const char* path;
};

TEST(VideoOptions, ScreenshotSchedules) {
    const std::vector<schedule_case> shots = {
        {"frame and path", "60:shot.ppm", 1, 60, 0, 0, "shot.ppm"},
        {"hexadecimal frame", "0x10:a.ppm", 1, 16, 0, 0, "a.ppm"},
        {"octal frame", "010:a.ppm", 1, 8, 0, 0, "a.ppm"},
        {"a path with colons", "5:dir:x/a.ppm", 1, 5, 0, 0, "dir:x/a.ppm"},
        {"frame 0", "0:a.ppm", 0, 0, 0, 0, nullptr},
        {"no path", "5:", 0, 0, 0, 0, nullptr},
        {"no colon", "5", 0, 0, 0, 0, nullptr},
        {"a sign", "+5:a.ppm", 0, 0, 0, 0, nullptr},
        {"a blank first", " 5:a.ppm", 0, 0, 0, 0, nullptr},
        {"no frame", ":a.ppm", 0, 0, 0, 0, nullptr},
        {"a letter after the frame", "5a:a.ppm", 0, 0, 0, 0, nullptr},
        {"a size is not for --screenshot", "5@10x10:a.ppm", 0, 0, 0, 0, nullptr},
        {"a frame past 64 bits", "99999999999999999999:a.ppm", 0, 0, 0, 0, nullptr},
    };
    for (const auto& c : shots) {
        // Empties the software and the GPU table alike. Without it the entries of earlier rows
        // would add up, and index 0 would still be the first row's entry.
        screenshot_requests_clear();
        EXPECT_EQ(screenshot_option(c.text), c.result) << c.what;
        // The result doubles as the expected count: an accepted text adds one entry, a refused one
        // adds none. It is an ASSERT because entry 0 is dereferenced next.
        ASSERT_EQ(screenshot_count(), c.result) << c.what;
        if (!c.result) continue;
        EXPECT_EQ(screenshot_at(0)->frame, c.frame) << c.what;
        EXPECT_STREQ(screenshot_at(0)->path, c.path) << c.what;
    }
    // The frame number follows C's prefixes but the size does not: 0x10 as a frame is 16, while
    // 010 as a width is 10. Each side of a size runs from 1 to 8192.
    const std::vector<schedule_case> gpu_shots = {
        {"natural size", "10:a.ppm", 1, 10, 0, 0, "a.ppm"},
        {"a size", "10@320x240:a.ppm", 1, 10, 320, 240, "a.ppm"},
        {"the largest size", "10@8192x8192:a.ppm", 1, 10, 8192, 8192, "a.ppm"},
        {"hexadecimal frame", "0x10:a.ppm", 1, 16, 0, 0, "a.ppm"},
        {"a zero width", "10@0x100:a.ppm", 0, 0, 0, 0, nullptr},
        {"a height past 8192", "10@100x8193:a.ppm", 0, 0, 0, 0, nullptr},
        {"no height", "10@100x:a.ppm", 0, 0, 0, 0, nullptr},
        {"no x", "10@100:a.ppm", 0, 0, 0, 0, nullptr},
        {"another separator", "10@640*480:a.ppm", 0, 0, 0, 0, nullptr},
        {"no path at all", "10@640x480", 0, 0, 0, 0, nullptr},
        {"the size is decimal, not octal", "10@010x10:a.ppm", 1, 10, 10, 10, "a.ppm"},
        {"a hexadecimal size", "10@0x10x10:a.ppm", 0, 0, 0, 0, nullptr},
        {"no path after the size", "10@10x10:", 0, 0, 0, 0, nullptr},
        {"frame 0", "0@10x10:a.ppm", 0, 0, 0, 0, nullptr},
    };
    for (const auto& c : gpu_shots) {
        screenshot_requests_clear();
        EXPECT_EQ(gpu_screenshot_option(c.text), c.result) << c.what;
        ASSERT_EQ(gpu_screenshot_count(), c.result) << c.what;
        if (!c.result) continue;
        EXPECT_EQ(gpu_screenshot_at(0)->frame, c.frame) << c.what;
        EXPECT_EQ(gpu_screenshot_at(0)->width, c.width) << c.what;
        EXPECT_EQ(gpu_screenshot_at(0)->height, c.height) << c.what;
        EXPECT_STREQ(gpu_screenshot_at(0)->path, c.path) << c.what;
    }
    // The tables outlive the test, so the last row's entry is removed for whatever test runs next
    // in this process.
    screenshot_requests_clear();
}

TEST(VideoOptions, ScheduleTablesHoldSixtyFourAndCopyThePath) {
    screenshot_requests_clear();
    // A std::string rather than a literal, so that its characters can be overwritten after the
    // parse.
    std::string text = "7:first.ppm";
    ASSERT_EQ(screenshot_option(text.c_str()), 1);
    // The caller's text is now "7:Xirst.ppm"; a table that kept a pointer into it would show the
    // changed path.
    text[2] = 'X';
    EXPECT_STREQ(screenshot_at(0)->path, "first.ppm") << "the table keeps its own copy";
    // Starts at 1 because the screenshot table already holds first.ppm. With 63 more it is full,
    // and repeats of the same frame and path each take an entry.
    for (int i = 1; i < SCREENSHOT_REQUESTS_MAX; i++) {
        ASSERT_EQ(screenshot_option("7:a.ppm"), 1) << i;
        ASSERT_EQ(gpu_screenshot_option("7:a.ppm"), 1) << i;
    }
    // The GPU table began empty and has 63 entries after the loop; this one fills it as well.
    ASSERT_EQ(gpu_screenshot_option("7:a.ppm"), 1);
    // A full table refuses the text with 0 and keeps its count, as the checks below show.
    EXPECT_EQ(screenshot_option("7:a.ppm"), 0) << "a 65th entry";
    EXPECT_EQ(gpu_screenshot_option("7:a.ppm"), 0) << "a 65th entry";
    EXPECT_EQ(screenshot_count(), SCREENSHOT_REQUESTS_MAX);
    EXPECT_EQ(gpu_screenshot_count(), SCREENSHOT_REQUESTS_MAX);
    screenshot_requests_clear();
    EXPECT_EQ(screenshot_count(), 0);
}

TEST(VideoOptions, WidescreenAspectFromTheWindow) {
    // The aspect is held between 4:3 and 16:9, and a ratio in between is reduced: 1680x1050
    // divided by 210 is 8:5. At 768 high, 16:9 is 1365.33 wide, so 1364 still counts as 16:9, but
    // 1363 is kept as 1363:768, which has no common divisor.
    const struct {
        const char* what;
        int w, h, aspect_w, aspect_h;
    } cases[] = {
        {"wider than 16:9", 1366, 768, 16, 9},
        {"much wider", 2560, 1080, 16, 9},
        {"exactly 16:9", 1920, 1080, 16, 9},
        {"within a pixel of 16:9", 1365, 768, 16, 9},
        {"a pixel narrower than 16:9", 1364, 768, 16, 9},
        {"two pixels narrower keeps the window's own ratio", 1363, 768, 1363, 768},
        {"3:2", 1200, 800, 3, 2},
        {"4:3", 800, 600, 4, 3},
        {"narrower than 4:3", 640, 600, 4, 3},
        {"portrait", 600, 1000, 4, 3},
        {"16:10 reduced", 1680, 1050, 8, 5},
    };
    for (const auto& c : cases) {
        // Zeros match no expected aspect, so an output left unwritten fails the checks.
        int aw = 0, ah = 0;
        widescreen_aspect_of(c.w, c.h, &aw, &ah);
        EXPECT_EQ(aw, c.aspect_w) << c.what;
        EXPECT_EQ(ah, c.aspect_h) << c.what;
    }
}

}} // namespace
