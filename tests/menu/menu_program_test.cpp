// The in-game menu in the running game: the input test opens it with its hotkey, re-applies
// the settings live while it is shown and closes it again; under an X server of the test's
// own, its screenshot on either renderer shows the menu over the dimmed game, and on the
// Mods tab the built-in mods beside the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/textures/png_io.h"
#include "support/lavapipe.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace { namespace QLM_UNIT {

struct picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

picture read_png(const std::string& path) {
    picture p;
    png_pixels image{};
    char err[256] = "";
    if (!png_read_rgba(path.c_str(), 4096, 4096, &image, err, sizeof err)) {
        ADD_FAILURE() << path << ": " << err;
        return p;
    }
    p.width = image.width;
    p.height = image.height;
    p.rgba.assign(image.rgba, image.rgba + (size_t)image.width * image.height * 4);
    png_pixels_free(&image);
    return p;
}

// The accent's orange as the "Resume" button fills it.
bool orange(const uint8_t* px) { return px[0] > 0xB0 && px[1] > 0x60 && px[1] < 0x90 && px[2] < 0x50; }

struct shot_case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int width, height;
    bool game_tab;
};

// One run of the input test under its own X server, with the menu's screenshot.
void check_shot_run(const shot_case& c) {
    xvfb server;
    ASSERT_EQ(server.start(), "") << "(Xvfb comes with scripts/deps.sh)";
    const std::string dir = make_scratch_dir();
    const std::string shot = dir + "/menu.png";
    std::ofstream(dir + "/settings.json") << "{\"schema\": 1}\n";
    std::vector<std::string> args = {"--window", "--config", dir + "/settings.json", "--input-test", "--mute",
                                     "--quick-state", dir + "/quick.state"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto renderer = std::find(c.args.begin(), c.args.end(), "--renderer");
    const bool hardware = renderer != c.args.end() && renderer + 1 != c.args.end() && renderer[1] == "gpu";
    std::vector<std::string> env = c.env;
    // SDL unloads the X11 client libraries at exit, whose kept blocks a leak check reports.
    for (const char* v : {"SDL_VIDEO_DRIVER=x11", "SDL_AUDIO_DRIVER=dummy", "SDL_JOYSTICK_HIDAPI=0",
                          "ASAN_OPTIONS=detect_leaks=0"})
        env.push_back(v);
    env.push_back("DISPLAY=" + server.display);
    env.push_back("QLM_PORT_MENU_SHOT=" + shot);
    // A run with the hardware renderer draws on lavapipe, in this X server's window.
    const program_run run = run_program(QLM_STANDIN_BINARY, args, hardware ? lavapipe_env(env) : env);
    ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    for (const std::string& line : {std::string("port: input test: the menu: passed (3 polls paused at frame "),
                                   std::string("port: input test: the settings re-applied live in the menu: passed"),
                                   "port: menu: shot: " + size + " -> " + shot,
                                   std::string("port: menu: shot: nothing wider than its window"),
                                   std::string("input test passed")})
        EXPECT_EQ(count_lines_containing(run.err, line), 1) << c.what << ": " << line << "\n" << run.err;
    EXPECT_EQ(count_lines_containing(run.err, hardware ? "port: menu: Dear ImGui 1.92.2b on SDL_GPU"
                                                       : "port: menu: Dear ImGui 1.92.2b on SDL_Renderer"),
              1)
        << c.what << "\n" << run.err;

    const picture p = read_png(shot);
    ASSERT_EQ(p.width, c.width) << c.what;
    ASSERT_EQ(p.height, c.height) << c.what;
    // Outside the menu's 96 x 94 % the dimmed game (black here); inside it the menu's panel.
    const uint8_t* corner = p.at(2, 2);
    const uint8_t* panel = p.at(c.width / 2, c.height - c.height * 4 / 100);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 20) << c.what;
    EXPECT_GT(panel[0] + panel[1] + panel[2], corner[0] + corner[1] + corner[2] + 30) << c.what;
    int resume = 0;
    for (int y = c.height / 4; y < c.height * 3 / 8; y++)
        for (int x = c.width / 4; x < c.width * 3 / 4; x++) resume += orange(p.at(x, y));
    EXPECT_EQ(resume > 1000, c.game_tab) << c.what << ": the Game tab's Resume button, " << resume << " pixels";
}

// Each renderer in a test of its own: the GPU run on the software Vulkan takes a while.
TEST(MenuProgram, TheSoftwareRenderersScreenshotShowsTheGameTabOverTheDimmedGame) {
    check_shot_run({"software", {}, {}, 640, 480, true});
}

// The Mods tab of the program, with the built-in mods the build put beside it.
TEST(MenuProgram, TheModsTabShowsTheBuiltInModsBesideTheProgram) {
    check_shot_run({"mods", {}, {"QLM_PORT_MENU_SCREEN=mods:xp_boost", "QLM_PORT_MENU_WINDOW=1280x800"}, 1280, 800,
                    false});
}

// Without the 2D scenes' smooth filter, which on the software Vulkan takes a third of a core-second
// a frame; the filters have tests of their own.
TEST(MenuProgram, TheGpuRenderersScreenshotGoesThroughItsReadBack) {
    check_shot_run({"gpu", {"--renderer", "gpu", "--filter-2d", "none"},
                    {"QLM_PORT_MENU_SCREEN=controls:gamepad", "QLM_PORT_MENU_WINDOW=960x620"}, 960, 620,
                    false});
}

}}  // namespace
