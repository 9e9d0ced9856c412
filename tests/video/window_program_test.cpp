// The window and screenshots as a user runs them: the stand-in game draws a picture into a
// shown 320 x 240 display (dark blue field, red and green blocks, a white marker at x = 8 x the
// frame it was drawn in), and SDL's offscreen video driver stands in for a display.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/debug_client.h"
#include "support/lavapipe.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace { namespace QLM_UNIT {

// A window without a display: SDL's offscreen driver with its software renderer and window
// surface (the default would draw through Mesa's EGL, whose driver leaks at exit).
std::vector<std::string> offscreen(std::vector<std::string> more = {}) {
    std::vector<std::string> env{"SDL_VIDEO_DRIVER=offscreen", "SDL_RENDER_DRIVER=software",
                                 "SDL_FRAMEBUFFER_ACCELERATION=0"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}


bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

const std::vector<int> field{0, 0, 66}, red{255, 0, 0}, green{0, 255, 0}, white{255, 255, 255}, black{0, 0, 0};

// The stand-in game's picture at console scale s (1 for a screenshot, 2 for a window of scale 2),
// drawn in frame drawn_in.
void expect_standin_picture(const ppm_picture& p, int s, int drawn_in, const std::string& what) {
    ASSERT_EQ(p.width, 320 * s) << what;
    ASSERT_EQ(p.height, 240 * s) << what;
    const struct {
        int x, y;
        std::vector<int> colour;
    } points[] = {
        {0, 0, field},        {319, 239, field},      {32, 32, red},        {127, 95, red},
        {128, 95, field},     {192, 32, green},       {287, 95, green},     {160, 64, field},
        {drawn_in * 8 % 320, 200, white},             {drawn_in * 8 % 320 + 7, 207, white},
        {drawn_in * 8 % 320 + 8, 200, field},         {drawn_in * 8 % 320, 208, field},
    };
    for (const auto& pt : points)
        EXPECT_EQ(p.at(pt.x * s, pt.y * s), pt.colour) << what << " at " << pt.x << "," << pt.y;
}

TEST(WindowProgram, WindowRunWritesScreenshotsReadBackAndItsExitLine) {
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY,
                                  {"--window", "--max-frames", "120", "--screenshot", "60:" + dir + "/shot.ppm",
                                   "--screenshot", "60:" + dir + "/again.ppm", "--gpu-screenshot",
                                   "61:" + dir + "/gpu.ppm"},
                                  offscreen({"QLM_STANDIN_PLAN=2:picture",
                                             "QLM_PORT_PRESENT_READBACK=5:" + dir + "/window.ppm",
                                             "VK_ICD_FILENAMES=/nonexistent/icd.json"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: window: SDL 3.2.10, video driver offscreen, renderer software, 640x480"))
        << "the default scale is 2\n" << run.err;
    for (const char* line : {"port: screenshot: frame 60, 320x240 -> {}/shot.ppm",
                             "port: screenshot: frame 60, 320x240 -> {}/again.ppm",
                             "port: present readback: frame 5, 640x480 -> {}/window.ppm",
                             "port: gpu screenshot: frame 61 skipped (no GPU device) -> {}/gpu.ppm",
                             "port: video: scene 2d, vsync 1", "port: exit 0 after 120 frame(s): frame cap"}) {
        std::string want = line;
        if (size_t at = want.find("{}"); at != std::string::npos) want.replace(at, 2, dir);
        EXPECT_TRUE(has_line(run.err, want)) << "no line " << want << " in\n" << run.err;
    }
    EXPECT_NE(run.err.find("port: window: 120 frames presented in "), std::string::npos) << run.err;
    EXPECT_FALSE(exists(dir + "/gpu.ppm"));

    ppm_picture shot = read_ppm(dir + "/shot.ppm");
    expect_standin_picture(shot, 1, 59, "frame 60's screenshot");
    EXPECT_EQ(read_ppm(dir + "/again.ppm").rgb, shot.rgb) << "two screenshots of one frame";
    expect_standin_picture(read_ppm(dir + "/window.ppm"), 2, 4, "the window at frame 5");
}

TEST(WindowProgram, TheWindowShowsExactlyTheScreenshotAtScaleOne) {
    std::string dir = make_scratch_dir();
    program_run run = run_program(
        QLM_STANDIN_BINARY, {"--scale", "1", "--max-frames", "12", "--screenshot", "10:" + dir + "/shot.ppm"},
        offscreen({"QLM_STANDIN_PLAN=3:picture", "QLM_PORT_PRESENT_READBACK=0xA:" + dir + "/w.ppm"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    ppm_picture shot = read_ppm(dir + "/shot.ppm");
    expect_standin_picture(shot, 1, 9, "frame 10");
    ppm_picture window = read_ppm(dir + "/w.ppm");
    EXPECT_EQ(window.width, 320);
    EXPECT_EQ(window.rgb, shot.rgb);
}

TEST(WindowProgram, HeadlessScreenshots) {
    const struct {
        const char* what;
        const char* plan;
        std::vector<int> corner, red_block;
    } cases[] = {
        {"the game's picture", "QLM_STANDIN_PLAN=2:picture", field, red},
        {"a display never shown is black", "QLM_STANDIN_PLAN=", black, black},
    };
    for (const auto& c : cases) {
        std::string dir = make_scratch_dir();
        program_run run = run_program(QLM_STANDIN_BINARY,
                                      {"--max-frames", "40", "--screenshot", "30:" + dir + "/h.ppm", "--screenshot",
                                       "50:" + dir + "/never.ppm"},
                                      {c.plan});
        ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
        EXPECT_TRUE(has_line(run.err, "port: screenshot: frame 30, 320x240 -> " + dir + "/h.ppm")) << run.err;
        EXPECT_EQ(run.err.find("port: window:"), std::string::npos) << "headless: no window\n" << run.err;
        EXPECT_FALSE(exists(dir + "/never.ppm")) << "frame 50 never came";
        // Said at the end of the run, before its exit line; the one taken is not named.
        const size_t never = run.err.find("port: screenshot: frame 50 never came: " + dir + "/never.ppm not written\n");
        EXPECT_NE(never, std::string::npos) << run.err;
        EXPECT_LT(never, run.err.find("port: exit 0 after 40 frame(s)")) << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "never came"), 1) << run.err;
        ppm_picture p = read_ppm(dir + "/h.ppm");
        ASSERT_EQ(p.width, 320) << c.what;
        EXPECT_EQ(p.at(0, 0), c.corner) << c.what;
        EXPECT_EQ(p.at(40, 40), c.red_block) << c.what;
    }
}

TEST(WindowProgram, HeadlessGpuScreenshotWithoutADeviceIsSkipped) {
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY,
                                  {"--max-frames", "20", "--gpu-screenshot", "10@64x48:" + dir + "/g.ppm",
                                   "--gpu-screenshot", "21:" + dir + "/late.ppm"},
                                  {"VK_ICD_FILENAMES=/nonexistent/icd.json", "SDL_VIDEO_DRIVER=offscreen"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("port: renderer: gpu unavailable (SDL_CreateGPUDevice: "), std::string::npos) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu screenshot: frame 10 skipped (no GPU device) -> " + dir + "/g.ppm"))
        << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu screenshot: frame 21 never came: " + dir + "/late.ppm not written"))
        << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "never came"), 1) << "a skipped one was said already\n" << run.err;
    EXPECT_TRUE(has_line(run.err, "port: exit 0 after 20 frame(s): frame cap")) << "the run goes on\n" << run.err;
}

// Without a usable video driver a window cannot open: a fatal end that names the way out. A
// headless run that wants the hardware renderer goes on without it, with no other driver tried
// in its place: its GPU screenshot is skipped and its software one taken.
TEST(WindowProgram, WithoutAVideoDriverTheWindowIsFatalAndGpuScreenshotsAreSkipped) {
    const struct {
        const char* what;
        const char* driver; // SDL_VIDEO_DRIVER, or nullptr for none
        const char* sdl_error;
    } cases[] = {
        {"a driver that does not exist", "nonexistent", "nonexistent not available"},
        {"no display and no driver named", nullptr, "No available video device"},
    };
    for (const auto& c : cases) {
        scoped_env driver("SDL_VIDEO_DRIVER", c.driver);
        const std::vector<std::string> no_display{"DISPLAY=", "WAYLAND_DISPLAY=", "QLM_STANDIN_PLAN=2:picture"};
        const std::string dir = make_scratch_dir();
        program_run window = run_program(
            QLM_STANDIN_BINARY, {"--window", "--max-frames", "5", "--crash-dir", test_crash_dir()}, no_display);
        EXPECT_EQ(window.exit_status, 1) << c.what << "\n" << window.err;
        EXPECT_NE(window.err.find(std::string("port: fatal: SDL_Init: ") + c.sdl_error +
                                  " (a host without a display: SDL_VIDEO_DRIVER=offscreen)\n"),
                  std::string::npos)
            << c.what << "\n" << window.err;
        program_run headless = run_program(QLM_STANDIN_BINARY,
                                           {"--renderer", "gpu", "--max-frames", "12", "--gpu-screenshot",
                                            "10:" + dir + "/g.ppm", "--screenshot", "10:" + dir + "/s.ppm"},
                                           no_display);
        ASSERT_EQ(headless.exit_status, 0) << c.what << "\n" << headless.err;
        EXPECT_TRUE(has_line(headless.err, std::string("port: renderer: gpu unavailable (SDL_InitSubSystem: ") +
                                               c.sdl_error + ")"))
            << c.what << "\n" << headless.err;
        EXPECT_EQ(headless.err.find("port: renderer: gpu for the screenshots"), std::string::npos)
            << c.what << "\n" << headless.err;
        EXPECT_TRUE(has_line(headless.err, "port: gpu screenshot: frame 10 skipped (no GPU device) -> " + dir + "/g.ppm"))
            << c.what << "\n" << headless.err;
        EXPECT_FALSE(exists(dir + "/g.ppm")) << c.what;
        EXPECT_TRUE(has_line(headless.err, "port: screenshot: frame 10, 320x240 -> " + dir + "/s.ppm"))
            << c.what << "\n" << headless.err;
        expect_standin_picture(read_ppm(dir + "/s.ppm"), 1, 9, std::string(c.what) + ": the software screenshot");
    }
}

// The hardware renderer opened without a window for the GPU screenshots (Mesa's software
// Vulkan, so no real GPU is picked): its picture is the software one, fitted when sized.
TEST(WindowProgram, HeadlessGpuScreenshotsMatchTheSoftwarePicture) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY,
                                  {"--renderer", "gpu", "--filter-2d", "none", "--max-frames", "12", "--screenshot",
                                   "10:" + dir + "/s.ppm", "--gpu-screenshot", "10:" + dir + "/g.ppm",
                                   "--gpu-screenshot", "10@640x360:" + dir + "/wide.ppm"},
                                  lavapipe_env({"QLM_STANDIN_PLAN=2:picture"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    if (run.err.find("port: renderer: gpu unavailable") != std::string::npos) GPU_UNAVAILABLE(run.err);
    EXPECT_NE(run.err.find("port: renderer: gpu for the screenshots (" + lavapipe_device_text()), std::string::npos)
        << "the start-up line names the device\n" << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu screenshot: frame 10, 320x240 -> " + dir + "/g.ppm")) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu screenshot: frame 10, 640x360 -> " + dir + "/wide.ppm")) << run.err;
    ppm_picture software = read_ppm(dir + "/s.ppm");
    expect_standin_picture(software, 1, 9, "the software screenshot");
    EXPECT_EQ(read_ppm(dir + "/g.ppm").rgb, software.rgb) << "the GPU screenshot at its natural size";
    ppm_picture wide = read_ppm(dir + "/wide.ppm");
    ASSERT_EQ(wide.width, 640);
    // 4:3 fitted into 640 x 360: 480 x 360 from x = 80, black bars beside it.
    EXPECT_EQ(wide.at(40, 180), black);
    EXPECT_EQ(wide.at(600, 180), black);
    EXPECT_EQ(wide.at(82, 2), field);
    EXPECT_EQ(wide.at(80 + 40 * 3 / 2, 40 * 3 / 2), red);
}

// The debug channel's GPU screenshot is the hardware renderer's picture at its internal scale:
// at scale 2 each console pixel of the software screenshot of the same frame as 2 x 2 pixels.
TEST(WindowProgram, TheDebugChannelsGpuScreenshotIsAtTheInternalScale) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    debugged_program p(QLM_STANDIN_BINARY, {"--renderer", "gpu", "--internal-scale", "2", "--filter-2d", "none"},
                       lavapipe_env({"QLM_STANDIN_PLAN=2:picture"}));
    const int fd = p.connect_client();
    ASSERT_GE(fd, 0) << p.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 9})")), 10) << p.log();
    const std::string software = p.dir + "/s.ppm", gpu = p.dir + "/g.ppm";
    EXPECT_EQ(request(fd, R"({"id": 1, "op": "screenshot", "path": ")" + software + "\"}"),
              R"({"id": 1, "ok": true, "w": 320, "h": 240, "path": ")" + software + "\"}");
    const std::string answer = request(fd, R"({"id": 2, "op": "screenshot", "path": ")" + gpu + R"(", "renderer": "gpu"})");
    if (answer.find("no GPU renderer") != std::string::npos) GPU_UNAVAILABLE(p.log());
    EXPECT_EQ(answer, R"({"id": 2, "ok": true, "w": 640, "h": 480, "path": ")" + gpu + "\"}") << p.log();
    request(fd, R"({"op": "quit"})");
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
    const ppm_picture small = read_ppm(software), large = read_ppm(gpu);
    EXPECT_EQ(small.at(40, 40), red) << "the game's picture is shown";
    ASSERT_EQ(large.width, 640);
    ASSERT_EQ(large.height, 480);
    int differing = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) differing += large.at(x, y) != small.at(x / 2, y / 2);
    EXPECT_EQ(differing, 0) << "see " << software << " and " << gpu;
}

// A headless run of 12 frames in the stand-in game's field stage with the widescreen mod on,
// the hardware renderer and no 2D filter.
program_run widescreen_run(const std::string& dir, const std::vector<std::string>& more) {
    std::ofstream(dir + "/settings.json") << R"({"schema": 1, "video": {"window": false, "renderer": "gpu",
        "scene_2d": {"filter": "none"}}, "memcard1": null, "memcard2": null, "mods": {"widescreen": {"enabled": true}}})";
    std::vector<std::string> args = {"--config", dir + "/settings.json", "--max-frames", "12"};
    args.insert(args.end(), more.begin(), more.end());
    return run_program(QLM_STANDIN_BINARY, args, lavapipe_env({"QLM_STANDIN_PLAN=2:overlay:358,3:picture"}));
}

// With the widescreen mod on in the field stage the GPU screenshot is the widened copy: its
// middle 320 columns show what the software picture shows, the blocks too, which the graphics
// library clears through a drawing area of the whole video memory.
TEST(WindowProgram, WidescreenGpuScreenshotHoldsThePictureInItsMiddle) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    std::string dir = make_scratch_dir();
    program_run run =
        widescreen_run(dir, {"--screenshot", "10:" + dir + "/s.ppm", "--gpu-screenshot", "10:" + dir + "/wide.ppm"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu screenshot: frame 10, 426x240 -> " + dir + "/wide.ppm")) << run.err;
    ppm_picture software = read_ppm(dir + "/s.ppm");
    expect_standin_picture(software, 1, 9, "the software screenshot");
    ppm_picture wide = read_ppm(dir + "/wide.ppm");
    ASSERT_EQ(wide.width, 426);
    ASSERT_EQ(wide.height, 240);
    int differing = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) differing += wide.at(x + 53, y) != software.at(x, y);
    EXPECT_EQ(differing, 0) << "the display's columns of the widened picture";
    EXPECT_EQ(wide.at(10, 120), field) << "the field's clear is a fill over the whole display: it covers the extra columns";
    EXPECT_EQ(wide.at(415, 120), field);
}

// In integer scaling a widened picture keeps square pixels: fitted into 1000 x 300 it is its
// own 426 x 240 pixels, centred (a 16:9 aspect would stretch it to 533 x 300).
TEST(WindowProgram, IntegerScalingKeepsAWidenedPicturesPixelsSquare) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    std::string dir = make_scratch_dir();
    program_run run = widescreen_run(dir, {"--scaling", "integer", "--gpu-screenshot", "10:" + dir + "/wide.ppm",
                                           "--gpu-screenshot", "10@1000x300:" + dir + "/fitted.ppm"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const ppm_picture wide = read_ppm(dir + "/wide.ppm"), fitted = read_ppm(dir + "/fitted.ppm");
    ASSERT_EQ(wide.width, 426) << run.err;
    ASSERT_EQ(fitted.width, 1000) << run.err;
    EXPECT_EQ(wide.at(10, 120), field) << "the widened picture is drawn, its extra columns too";
    int differing = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 426; x++) differing += fitted.at(287 + x, 30 + y) != wide.at(x, y);
    EXPECT_EQ(differing, 0) << "see " << dir;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{286, 150}, {713, 150}, {500, 29}, {500, 270}})
        EXPECT_EQ(fitted.at(x, y), black) << "outside the picture at " << x << "," << y;
}

// A window on the hardware renderer needs a display its device can present to: a virtual X
// server of its own (not xvfb-run's, whose authority file in $TMPDIR it names unquoted).
TEST(WindowProgram, GpuWindowPresentsAndItsVideoMemoryMatches) {
    if (!lavapipe_installed()) GPU_UNAVAILABLE(std::string("Mesa's lavapipe is not installed: ") + lavapipe_icd);
    xvfb server;
    ASSERT_EQ(server.start(), "") << "(Xvfb comes with scripts/deps.sh)";
    std::string dir = make_scratch_dir();
    program_run run = run_program(QLM_STANDIN_BINARY,
                                  {"--renderer", "gpu", "--window", "--filter-2d", "none", "--max-frames", "12",
                                   "--screenshot", "10:" + dir + "/s.ppm", "--gpu-screenshot", "10:" + dir + "/g.ppm"},
                                  lavapipe_env({"QLM_STANDIN_PLAN=2:picture", "QLM_PORT_GPU_VRAM_CHECK=5",
                                                "SDL_VIDEO_DRIVER=x11", "DISPLAY=" + server.display}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    if (run.err.find("port: renderer: gpu unavailable") != std::string::npos) GPU_UNAVAILABLE(run.err);
    EXPECT_NE(run.err.find(", renderer gpu (" + lavapipe_device_text()), std::string::npos)
        << "the window's start-up line names the device\n" << run.err;
    EXPECT_NE(run.err.find("port: renderer: gpu: scene 2d (filter none), vsync 1\n"), std::string::npos) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: gpu vram check: 2 checks, 0 with differences")) << run.err;
    EXPECT_NE(run.err.find("port: window: 12 frames presented in "), std::string::npos) << run.err;
    ppm_picture software = read_ppm(dir + "/s.ppm");
    expect_standin_picture(software, 1, 9, "the software screenshot");
    EXPECT_EQ(read_ppm(dir + "/g.ppm").rgb, software.rgb);
}

TEST(WindowProgram, UnwritableScreenshotsAreFatal) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* line;
    } cases[] = {
        {"a screenshot on a full device", {"--max-frames", "5", "--screenshot", "3:/dev/full"}, {},
         "port: fatal: screenshot: cannot write /dev/full: No space left on device"},
        {"the window read-back", {"--window", "--max-frames", "5"},
         offscreen({"QLM_PORT_PRESENT_READBACK=3:/nonexistent/dir/w.ppm"}),
         "port: fatal: QLM_PORT_PRESENT_READBACK: cannot read back or write /nonexistent/dir/w.ppm: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--crash-dir", test_crash_dir()});
        program_run run = run_program(QLM_STANDIN_BINARY, args, c.env);
        EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << c.what << "\n" << run.err;
    }
}

// A stop signal with a window open ends the run as the game's quit does, as it does without
// one (the program's handler, not SDL's quit event); the window closes with its exit line. The
// run is held by the debug channel after a few frames, so the signal finds the window open.
TEST(WindowProgram, AStopSignalWithAWindowEndsTheRunWithZero) {
    debugged_program p(QLM_STANDIN_BINARY, {"--window"}, offscreen());
    const int fd = p.connect_client();
    ASSERT_GE(fd, 0) << p.log();
    ASSERT_EQ(frame_of(request(fd, R"({"op": "step", "frames": 3})")), 4) << p.log();
    ASSERT_GT(p.pid, 0);
    ASSERT_EQ(kill(p.pid, SIGINT), 0);
    EXPECT_EQ(p.wait_exit(), 0) << p.log();
    close(fd);
    EXPECT_EQ(count_lines_containing(p.log(), "port: window: "), 2) << "the opening and the exit lines\n" << p.log();
    EXPECT_TRUE(has_line(p.log(), "port: exit 0 after 4 frame(s): stopped by SIGINT")) << p.log();
}

}} // namespace
