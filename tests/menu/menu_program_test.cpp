// The in-game menu in the running game: the input test opens it with its hotkey, re-applies
// the settings live while it is shown and closes it again; under an X server of the test's
// own, its screenshot on either renderer shows the menu over the dimmed game, on the Mods tab
// the built-in mods beside the program, and on the Hotkeys tab every action's label whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/textures/png_io.h"
#include "settings/bindings.h"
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
    std::function<void(const picture&)> also = {};  // further checks of the picture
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
    if (c.also) c.also(p);
}

uint32_t rgb_at(const picture& p, int x, int y) {
    const uint8_t* px = p.at(x, y);
    return (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2];
}

// A row of a binding table in the picture: its lines, where its first chip (a button's fill)
// begins, and the ink of its label between the page's edge and that chip.
struct table_row {
    int top, bottom, chip;
    int ink_left = -1, ink_right = -1;
    int ink_width() const { return ink_left < 0 ? 0 : ink_right - ink_left + 1; }
};

std::vector<table_row> binding_rows(const picture& p) {
    const uint32_t chip_fill = 0x2A2F39, window_fill = 0x15171C;  // the look's button and window
    std::vector<table_row> rows;
    for (int y = 0; y < p.height; y++) {
        int chip = -1;
        for (int x = 0; x < p.width && chip < 0; x++)
            if (rgb_at(p, x, y) == chip_fill) chip = x;
        if (chip < 0) continue;
        if (rows.empty() || rows.back().bottom != y - 1) rows.push_back({y, y, chip});
        rows.back().bottom = y;
        rows.back().chip = std::min(rows.back().chip, chip);
    }
    for (table_row& row : rows) {
        int edge = row.chip;
        while (edge > 0 && rgb_at(p, edge, (row.top + row.bottom) / 2) != window_fill) edge--;
        for (int y = row.top; y <= row.bottom; y++)
            for (int x = edge + 1; x < row.chip; x++) {
                const uint8_t* px = p.at(x, y);
                if (std::max({px[0], px[1], px[2]}) <= 0x70) continue;
                if (row.ink_left < 0 || x < row.ink_left) row.ink_left = x;
                row.ink_right = std::max(row.ink_right, x);
            }
    }
    return rows;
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

// The Hotkeys tab pictured on its first frames: every action's label is drawn whole before its
// chips. The font is monospaced: whole labels' ink is as wide as their letters, a letter as wide
// in every row; labels cut by their column (to two letters, once) all have the column's width.
TEST(MenuProgram, TheHotkeysTabsPictureShowsEveryLabelWhole) {
    check_shot_run({"hotkeys", {}, {"QLM_PORT_MENU_SCREEN=controls:hotkeys", "QLM_PORT_MENU_WINDOW=960x620"}, 960, 620,
                    false, [](const picture& p) {
                        const std::vector<table_row> rows = binding_rows(p);
                        const std::vector<kestrune::HotkeyInfo>& actions = kestrune::hotkey_actions();
                        ASSERT_EQ(rows.size(), actions.size()) << "a row of chips for each action";
                        float narrowest = 1e9f, widest = 0;
                        std::string inks;
                        for (size_t i = 0; i < rows.size(); i++) {
                            const float letter = (float)rows[i].ink_width() / (float)actions[i].label.size();
                            narrowest = std::min(narrowest, letter);
                            widest = std::max(widest, letter);
                            inks += " " + actions[i].label + " " + std::to_string(rows[i].ink_width()) + " px;";
                        }
                        EXPECT_GT(narrowest, 0) << inks;
                        EXPECT_LE(widest, narrowest * 1.15f) << "each label's ink before its chips:" << inks;
                    }});
}

}}  // namespace
