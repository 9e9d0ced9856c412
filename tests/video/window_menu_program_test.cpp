// The in-game menu as the window shows it with SDL's 2D renderer: the input test opens the menu
// over the stand-in game's picture, and the window's read-back of the frame it opened in (the
// whole render output as presented) holds the menu over the dimmed game. SDL's offscreen driver
// stands in for a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

const std::vector<int> field{0, 0, 66}; // the stand-in game's picture around its blocks

// A run of the input test in a window of scale 2 over the stand-in game's picture, with the
// given variables.
program_run menu_run(const std::string& dir, std::vector<std::string> env) {
    std::ofstream(dir + "/settings.json") << "{\"schema\": 1}\n";
    for (const char* v : {"SDL_VIDEO_DRIVER=offscreen", "SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0",
                          "SDL_AUDIO_DRIVER=dummy", "SDL_JOYSTICK_HIDAPI=0", "QLM_STANDIN_PLAN=2:picture"})
        env.push_back(v);
    return run_program(QLM_STANDIN_BINARY,
                       {"--window", "--config", dir + "/settings.json", "--input-test", "--mute", "--quick-state",
                        dir + "/quick.state"},
                       env);
}

// The frame the input test opened the menu in, from its line; -1 without one.
long menu_frame(const std::string& err) {
    std::smatch m;
    const std::regex line("port: input test: the menu: passed \\(3 polls paused at frame ([0-9]+),");
    return std::regex_search(err, m, line) ? std::stol(m[1]) : -1;
}

// The accent's orange as the "Resume" button fills it.
bool orange(const std::vector<int>& px) { return px[0] > 0xB0 && px[1] > 0x60 && px[1] < 0x90 && px[2] < 0x50; }

TEST(WindowMenuProgram, TheSoftwarePresentShowsTheMenuOverTheDimmedGame) {
    const std::string dir = make_scratch_dir();
    // The input test's timeline is its own: the first run finds the frame the menu opens in.
    const program_run first = menu_run(dir, {});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    const long frame = menu_frame(first.err);
    ASSERT_GT(frame, 0) << first.err;

    // The menu pauses the game in that frame; each present of the pause reads the window back,
    // the last one with the menu drawn.
    const std::string window = dir + "/window.ppm";
    const program_run run = menu_run(dir, {"QLM_PORT_PRESENT_READBACK=" + std::to_string(frame) + ":" + window});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    ASSERT_EQ(menu_frame(run.err), frame) << run.err;
    EXPECT_TRUE(has_line(run.err, "port: present readback: frame " + std::to_string(frame) + ", 640x480 -> " + window))
        << run.err;
    std::fprintf(stderr, "picture: %s\n", window.c_str());
    const ppm_picture p = read_ppm(window);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Outside the menu's panel the game's blue field, darkened; inside it the Game tab's
    // "Resume" button in the accent's orange.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {637, 2}, {2, 477}, {637, 477}}) {
        const std::vector<int> at = p.at(x, y);
        EXPECT_EQ(at[0], 0) << "at " << x << "," << y;
        EXPECT_EQ(at[1], 0) << "at " << x << "," << y;
        EXPECT_GT(at[2], 0) << "the game shows through, at " << x << "," << y;
        EXPECT_LT(at[2], field[2]) << "the game is dimmed, at " << x << "," << y;
    }
    int resume = 0;
    for (int y = 480 / 4; y < 480 * 3 / 8; y++)
        for (int x = 640 / 4; x < 640 * 3 / 4; x++) resume += orange(p.at(x, y));
    EXPECT_GT(resume, 1000) << "the Game tab's Resume button, " << resume << " pixels";
}

}} // namespace
