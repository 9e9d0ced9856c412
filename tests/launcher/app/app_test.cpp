// The launcher's application object in its own window (SDL's offscreen driver, software
// renderer): pictures of the five pages, the page keys from the keyboard and a virtual
// gamepad, closing; and, drawn by the headless driver, the status line, the page keys while a
// field is edited, and the file dialog's answer. With this build's game program: the Mods
// page lists the built-in mods the build put beside it, and one switched on there is on in
// the game's own reading of settings.json.
#include <SDL3/SDL.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/app.h"
#include "launcher/play_page.h"
#include <imgui_internal.h>
#include "menu/ui_style.h"
#include "runtime/core/durable_file.h"
#include "runtime/textures/png_io.h"
#include "settings/mod_values.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

constexpr int FRAMES = 3;  // the child windows and tables take their sizes in the first frames

AppOptions quiet_options() {
    AppOptions options;
    options.check_updates = false;
    return options;
}

void key_press(App& app, SDL_Keycode key, SDL_Keymod mod) {
    app.handle_event(launcher_key_event(app.window, key, mod, true));
    app.frame(nullptr);
    app.handle_event(launcher_key_event(app.window, key, mod, false));
    app.frame(nullptr);
}

class AppWindow : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error; }
    LauncherWindow w;
};

bool is_accent(const uint8_t* px) { return px[0] == 0xE8 && px[1] == 0x87 && px[2] == 0x3A; }

// Accent pixels left of the page list, in the window's margin: only a navigation frame around
// the whole list would draw there.
int accent_left_of_the_list(const png_pixels& picture) {
    int count = 0;
    for (int32_t y = 0; y < picture.height; y++)
        for (int32_t x = 0; x < 16; x++) count += is_accent(picture.rgba + (static_cast<size_t>(y) * picture.width + x) * 4);
    return count;
}

TEST_F(AppWindow, PicturesOfTheFivePagesReachedWithCtrlPageDown) {
    App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
    EXPECT_EQ(app.page, PAGE_DISC) << "no stored disc";
    app.page = PAGE_PLAY;
    const std::string folder = make_scratch_dir();
    for (int32_t i = 0; i < PAGE_COUNT; i++) {
        SCOPED_TRACE(page_name(i));
        ASSERT_EQ(app.page, i);
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        std::string path = folder + "/launcher-page-" + page_name(i) + ".png";
        ASSERT_TRUE(app.frame(path.c_str())) << SDL_GetError();
        EXPECT_EQ(app.status_message(), "");
        png_pixels picture = {};
        char err[256] = "";
        ASSERT_EQ(png_read_rgba(path.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
        EXPECT_EQ(picture.width, 960);
        EXPECT_EQ(picture.height, 620);
        int accent = 0;  // the orange mark of the header
        for (int32_t p = 0; p < picture.width * picture.height; p++) accent += is_accent(picture.rgba + p * 4);
        EXPECT_GT(accent, 20);
        EXPECT_EQ(accent_left_of_the_list(picture), 0) << "no frame around the page list";
        png_pixels_free(&picture);
        key_press(app, SDLK_PAGEDOWN, SDL_KMOD_LCTRL);
    }
    EXPECT_EQ(app.page, PAGE_PLAY) << "Ctrl+PageDown on Mods wraps to Play";
}

TEST_F(AppWindow, PageKeysStepAndWrap) {
    struct Case {
        const char* what;
        int32_t from;
        SDL_Keycode key;
        SDL_Keymod mod;
        int32_t to;
    };
    const Case cases[] = {
        {"Ctrl+PageDown on Mods", PAGE_MODS, SDLK_PAGEDOWN, SDL_KMOD_LCTRL, PAGE_PLAY},
        {"Ctrl+PageUp on Play", PAGE_PLAY, SDLK_PAGEUP, SDL_KMOD_RCTRL, PAGE_MODS},
        {"Ctrl+PageUp on Settings", PAGE_SETTINGS, SDLK_PAGEUP, SDL_KMOD_LCTRL, PAGE_DISC},
        {"PageDown alone", PAGE_DISC, SDLK_PAGEDOWN, SDL_KMOD_NONE, PAGE_DISC},
        {"Shift+PageDown", PAGE_CONTROLS, SDLK_PAGEDOWN, SDL_KMOD_LSHIFT, PAGE_CONTROLS},
    };
    App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
    for (const Case& c : cases) {
        app.page = c.from;
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        key_press(app, c.key, c.mod);
        EXPECT_EQ(app.page, c.to) << c.what;
    }
}

TEST_F(AppWindow, GamepadShouldersStepPagesOncePerPress) {
    SDL_JoystickID id = attach_virtual_gamepad("launcher pad");
    ASSERT_NE(id, 0u);
    SDL_Joystick* joystick = SDL_OpenJoystick(id);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
    app.page = PAGE_MODS;
    auto frames = [&](int count) {
        for (int f = 0; f < count; f++) {
            SDL_UpdateJoysticks();
            for (SDL_Event e; SDL_PollEvent(&e);) app.handle_event(e);
            app.frame(nullptr);
        }
    };
    frames(FRAMES);
    SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    frames(FRAMES);
    EXPECT_EQ(app.page, PAGE_PLAY) << "R1 held for some frames";
    png_pixels picture = launcher_frame_picture(app, make_scratch_dir() + "/after-r1.png");
    EXPECT_EQ(accent_left_of_the_list(picture), 0) << "no frame around the page list";
    png_pixels_free(&picture);
    SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    frames(1);
    SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
    frames(FRAMES);
    EXPECT_EQ(app.page, PAGE_MODS) << "L1 back from Play";
    SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, false);
    frames(1);
    SDL_CloseJoystick(joystick);
    SDL_DetachVirtualJoystick(id);
}

TEST_F(AppWindow, CloseRequestsOfThisWindowAndQuitEventsEndTheLoop) {
    struct Case {
        const char* what;
        SDL_EventType type;
        bool own_window;
        bool quit;
    };
    const Case cases[] = {
        {"close request of the window", SDL_EVENT_WINDOW_CLOSE_REQUESTED, true, true},
        {"close request of another window", SDL_EVENT_WINDOW_CLOSE_REQUESTED, false, false},
        {"quit event", SDL_EVENT_QUIT, false, true},
    };
    for (const Case& c : cases) {
        App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
        SDL_Event e = {};
        e.type = c.type;
        e.window.windowID = SDL_GetWindowID(w.window) + (c.own_window ? 0 : 1);
        app.handle_event(e);
        EXPECT_EQ(app.quit, c.quit) << c.what;
    }
}

TEST_F(AppWindow, AFailedScreenshotLeadsTheStatusLine) {
    App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
    std::string path = make_scratch_dir() + "/no such folder/shot.png";
    app.frame(path.c_str());
    EXPECT_EQ(app.status_message().rfind("screenshot " + path + ": ", 0), 0u) << app.status_message();
    EXPECT_GT(app.status_message().size(), ("screenshot " + path + ": ").size()) << "with the reason";
}

// The App drawn by the headless driver: no window, no renderer back end.
struct DrivenApp {
    explicit DrivenApp(const SettingsDir& dir, ImVec2 display = ImVec2(1280, 800),
                       const AppOptions& options = quiet_options())
        : ui([this] {
              app->prepare_frame();
              app->draw();
          },
             display) {
        app = std::make_unique<App>(nullptr, nullptr, dir, options);
        ui.in_window = false;
    }
    std::unique_ptr<App> app;
    ImguiDriver ui;
};

ImU32 red() { return ImGui::ColorConvertFloat4ToU32(rgb_color(0xE5534B)); }

TEST(AppStatusLine, SaysWhereSettingsAreOrWhyNot) {
    std::string deep = make_scratch_dir() + "/a-rather-long-folder-name/another-long-folder-name/and-one-more";
    ASSERT_TRUE(create_directories(deep, nullptr));
    SettingsDir none;
    none.dir = "";
    none.error = "no per-user directory: neither XDG_DATA_HOME nor HOME is set";
    {
        DrivenApp d(none);
        const UiFrame& f = d.ui.frames(FRAMES);
        EXPECT_TRUE(f.shows("No settings directory: " + none.error)) << f.text;
        EXPECT_EQ(f.color_of("No settings directory"), red());
    }
    {
        DrivenApp d(settings_dir_at(deep), ImVec2(700, 500));
        const UiFrame& f = d.ui.frames(FRAMES);
        EXPECT_TRUE(f.shows("/and-one-more/settings.json")) << f.text;
        EXPECT_FALSE(f.shows(deep)) << "cut at its front to the width: " << f.text;
        d.app->pages.save_error = "cannot write " + deep + "/settings.json: No space left on device";
        const UiFrame& g = d.ui.frame();
        EXPECT_EQ(g.color_of("cannot write"), red()) << g.text;
    }
}

// A settings file with mistakes: the status line names the first in red, with how many more, on
// every page and without scrolling (the Settings page lists them all at its end, out of sight);
// all of them when the mouse rests on it. An error of the status line still comes first.
TEST(AppStatusLine, NamesTheSettingsWarningsOnEveryPage) {
    const SettingsDir dir = settings_dir_with("{\"schema\": 1, \"video\": {\"scale\": 40, \"refresh\": 55}, \"audio\": 3}");
    const ImVec2 display(1280, 800);
    DrivenApp d(dir, display);
    const std::vector<std::string> warnings = d.app->settings_warnings();
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].rfind("video.scale: ", 0), 0u) << warnings[0];
    const std::string line = "Settings: " + warnings[0] + " (and 2 more at the end of the Settings page)";
    for (int32_t page = 0; page < PAGE_COUNT; page++) {
        SCOPED_TRACE(page_name(page));
        d.app->page = page;
        const UiFrame& f = d.ui.frames(FRAMES);
        const UiTextRun* run = f.run_of("Settings: video.scale");
        ASSERT_NE(run, nullptr) << f.text;
        EXPECT_EQ(run->text, line);
        EXPECT_EQ(run->color, red());
        EXPECT_GT(run->min.y, display.y - 2 * ImGui::GetFrameHeightWithSpacing()) << "the window's last line";
        EXPECT_LE(run->max.y, display.y);
    }
    const UiFrame& hovered = d.ui.hover(d.ui.last().run_of("Settings: video.scale")->center());
    for (const std::string& warning : warnings) EXPECT_TRUE(hovered.shows(warning)) << hovered.text;

    // In the launcher's first window and in its least one, with its look at scale 1: the
    // setting and its fault kept whole, the count and what is done about it cut first.
    const struct {
        ImVec2 display;
        std::string shown;
    } narrower[] = {
        {ImVec2(960, 620), "Settings: " + warnings[0] + " (and 2 more)"},
        {ImVec2(640, 420), "Settings: video.scale: expected a whole number from 1 to 16; usi..."},
    };
    for (const auto& c : narrower) {
        SCOPED_TRACE(c.display.x);
        DrivenApp narrow(dir, c.display);
        apply_ui_style(1.0f);
        const UiFrame& n = narrow.ui.frames(FRAMES);
        const UiTextRun* cut = n.run_of("Settings: video.scale");
        ASSERT_NE(cut, nullptr) << n.text;
        EXPECT_EQ(cut->text, c.shown);
        EXPECT_LE(cut->max.x, c.display.x);
    }

    d.app->pages.save_error = "cannot write " + path_join(dir.dir, "settings.json") + ": No space left on device";
    const UiFrame& error = d.ui.frame();
    EXPECT_EQ(error.color_of("cannot write"), red()) << error.text;
    EXPECT_FALSE(error.shows("Settings: video.scale")) << "the error first: " << error.text;
}

// A warning that begins with a long path: the path loses its folders, down to the file name,
// before the words lose anything; in a window too narrow even for that, the words lose their
// end, what is done about it, and what is wrong stays.
TEST(AppStatusLine, AWarningKeepsItsCauseAndShortensItsPathFirst) {
    const std::string deep = make_scratch_dir() + "/a-rather-long-folder-name/another-long-folder-name/and-one-more";
    ASSERT_TRUE(create_directories(deep, nullptr));
    put_file(path_join(deep, "settings.json"), "{\"video\": {\"scale\": 4}}");
    const std::string cause = ": no valid \"schema\" number";
    struct Case {
        float width;
        std::string begins, ends;
    };
    const Case cases[] = {
        {640, "Settings: .../", "/settings.json" + cause + "; read as schema 1"},
        {420, "Settings: settings.json" + cause + "; ", "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DrivenApp d(settings_dir_at(deep), ImVec2(c.width, 480));
        const std::vector<std::string> warnings = d.app->settings_warnings();
        ASSERT_EQ(warnings, std::vector<std::string>{path_join(deep, "settings.json") + cause + "; read as schema 1"});
        const UiFrame& f = d.ui.frames(FRAMES);
        const UiTextRun* line = f.run_of("Settings: ");
        ASSERT_NE(line, nullptr) << f.text;
        EXPECT_TRUE(line->text.starts_with(c.begins)) << line->text;
        EXPECT_TRUE(line->text.ends_with(c.ends)) << line->text;
        EXPECT_FALSE(line->text.find("a-rather-long") != std::string::npos) << line->text;
        EXPECT_LE(line->max.x, c.width);
        EXPECT_EQ(line->color, red());
    }
}

// The tooltip's text, drawn last, from its last run that begins with its first words on; its
// lines joined, without blanks (a line may break inside a long path). Each of its runs must lie
// within the display's width.
std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::string tooltip_text(const UiFrame& f, std::string_view first_words, float width) {
    size_t first = f.runs.size();
    for (size_t i = 0; i < f.runs.size(); i++)
        if (f.runs[i].text.starts_with(first_words)) first = i;
    std::string text;
    for (size_t i = first; i < f.runs.size(); i++) {
        EXPECT_GE(f.runs[i].min.x, 0.0f) << f.runs[i].text;
        EXPECT_LE(f.runs[i].max.x, width) << f.runs[i].text;
        text += f.runs[i].text;
    }
    return without_blanks(text);
}

// A settings file that cannot be read: the status line names it from "~" and keeps what is
// wrong with it in a window of the launcher's least width; its tooltip holds the whole text,
// wrapped within the window.
TEST(AppStatusLine, AnUnreadableFileNamesItsCauseWithinTheWindow) {
    const std::string home = make_scratch_dir();
    const std::string dir = home + "/.local/share/quilmo";
    scoped_env home_env("HOME", home);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"nested too deep", std::string(65, '[') + std::string(65, ']')},
        {"not JSON", "video.scale = 3\n"},
        {"a JSON array", "[1]"},
    };
    constexpr float WIDTH = 640;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_file(path_join(dir, "settings.json"), c.text);
        std::string cause;
        json_from_text(c.text, &cause);
        if (cause.empty()) cause = "not a JSON object";
        DrivenApp d(settings_dir_at(dir), ImVec2(WIDTH, 480));
        const std::string message = path_join(dir, "settings.json") + ": " + cause +
                                    "; the defaults are used, and the first save keeps the old file as "
                                    "settings.json.broken";
        ASSERT_EQ(d.app->settings_warnings(), std::vector<std::string>{message});
        const UiFrame& f = d.ui.frames(FRAMES);
        const UiTextRun* line = f.run_of("/settings.json: " + cause + "; ");
        ASSERT_NE(line, nullptr) << f.text;
        EXPECT_LE(line->max.x, WIDTH - ImGui::GetStyle().WindowPadding.x) << line->text;
        EXPECT_EQ(line->color, red());
        const UiFrame& hovered = d.ui.hover(line->center());
        EXPECT_EQ(tooltip_text(hovered, message.substr(0, 20), WIDTH), without_blanks(message)) << "the whole text";
    }
}

// A disc and a game in a folder, as far as Play needs them: options that find the game and know
// the disc's revision, and the disc as a check that passed leaves it in the settings (which,
// without a settings directory, are never saved).
struct CheckedDisc {
    explicit CheckedDisc(const std::string& folder) : folder(folder) {
        put_file(folder + "/game.bin", "abcd");
        put_file(folder + "/game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        put_file(folder + "/quilmo", "#!/bin/sh\nexit 0\n");
        EXPECT_EQ(chmod((folder + "/quilmo").c_str(), 0755), 0);
        options.game = folder + "/quilmo";
        options.disc_revisions = {{"Test revision", "TEST-00001", digest, "game.cue", "Europe", 4}};
    }
    void put_into(App& app) const {
        app.settings_file->settings.disc.path = folder + "/game.cue";
        app.settings_file->settings.disc.sha1 = digest;
    }
    std::string folder;
    std::string digest = std::string(40, 'b');
    AppOptions options = quiet_options();
};

// No settings directory (no HOME, a per-user folder that is a file, or one in a folder no one may
// write to): the status line says why within the window, with its cause; its tooltip and the
// Play page say what to do.
TEST(AppStatusLine, WithoutASettingsDirectoryItSaysWhyAndPlayWhatToDo) {
    const std::string scratch = make_scratch_dir();
    const std::string deep = scratch + "/a-rather-long-folder-name/another-long-folder-name/data";
    put_file(deep, "not a folder");
    const CheckedDisc disc(scratch);
    const struct {
        const char* what;
        std::string xdg_data_home, home;
        std::string cause;  // the end of the line, kept whole
        float width;
    } cases[] = {
        {"neither XDG_DATA_HOME nor HOME", "", "", "neither XDG_DATA_HOME nor HOME is set", 640},
        {"XDG_DATA_HOME a file", deep, "/nowhere", ": " + std::string(strerror(ENOTDIR)), 640},
        {"XDG_DATA_HOME a file in the home folder", deep, path_dir(deep), ": " + std::string(strerror(ENOTDIR)), 760},
        {"a folder no one may write to", "/sys", "/nowhere", "", 640},
    };
    for (const auto& c : cases) {
        const float WIDTH = c.width;
        SCOPED_TRACE(c.what);
        scoped_env home("HOME", c.home.empty() ? nullptr : c.home.c_str());
        SystemEnv env;
        env.getenv = [&](const char* name) {
            if (std::string(name) == "XDG_DATA_HOME") return c.xdg_data_home;
            if (std::string(name) == "HOME") return c.home;
            return std::string();
        };
        const SettingsDir none = settings_dir_resolve(dir_lookup_from_system("", env));
        ASSERT_EQ(none.dir, "");
        ASSERT_TRUE(none.error.ends_with(c.cause)) << none.error;
        // Root may not write there either: the system's reason, whichever it gives.
        const std::string cause = c.cause.empty() ? none.error.substr(none.error.rfind(": ")) : c.cause;
        DrivenApp d(none, ImVec2(WIDTH, 480), disc.options);
        disc.put_into(*d.app);
        d.app->page = PAGE_PLAY;
        const UiFrame& f = d.ui.frames(FRAMES);
        const UiTextRun* line = f.run_of("No settings directory: no per-user directory: ");
        ASSERT_NE(line, nullptr) << f.text;
        EXPECT_TRUE(line->text.ends_with(cause)) << line->text;
        EXPECT_LE(line->max.x, WIDTH - ImGui::GetStyle().WindowPadding.x) << line->text;
        EXPECT_EQ(line->color, red());
        if (c.home == path_dir(deep)) {
            EXPECT_TRUE(line->text.ends_with(" ~/data/quilmo" + cause)) << line->text;
        }

        ASSERT_NE(f.find("Play"), nullptr);
        EXPECT_TRUE(f.find("Play")->disabled);
        const std::string step = no_settings_dir_step();
        EXPECT_TRUE(step.find("--config-dir DIR") != std::string::npos && step.find("writable") != std::string::npos);
        std::string page;  // the Play page's lines under the button, joined
        for (const UiTextRun& r : f.runs) {
            if (r.min.y <= f.find("Play")->max.y || r.min.y >= line->min.y - 1) continue;
            EXPECT_LE(r.max.x, WIDTH) << r.text;
            page += (page.empty() ? "" : " ") + r.text;
        }
        EXPECT_EQ(page, std::string(play_block_text(PLAY_NO_SETTINGS_DIR)) + " " + step);

        const UiFrame& hovered = d.ui.hover(line->center());
        EXPECT_EQ(tooltip_text(hovered, "No settings directory: ", WIDTH),
                  without_blanks("No settings directory: " + none.error + step));
    }
}

// The same in the launcher's window, as pictures to look at: a red line at the foot of the Play
// page with the mistake, none without it.
TEST_F(AppWindow, PicturesOfTheSettingsWarningAtTheFootOfThePlayPage) {
    const std::string folder = make_scratch_dir();
    auto red_at_the_foot = [&](const std::string& settings_json, const std::string& name) {
        App app(w.window, w.renderer, settings_dir_with(settings_json), quiet_options());
        app.page = PAGE_PLAY;
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        png_pixels picture = launcher_frame_picture(app, folder + "/" + name);
        const int red = launcher_picture_count(picture, UI_WARNING, picture.height - 40);
        png_pixels_free(&picture);
        return red;
    };
    EXPECT_GT(red_at_the_foot("{\"schema\": 1, \"video\": {\"scale\": 40}}", "settings-warning.png"), 100) << folder;
    EXPECT_EQ(red_at_the_foot("{\"schema\": 1, \"video\": {\"scale\": 4}}", "settings-fine.png"), 0) << folder;
}

// The rows of a picture from first_row down.
PictureRect rows_from(const png_pixels& picture, int32_t first_row) {
    return {0, first_row, picture.width, picture.height};
}

// The status line's problems in the launcher's window at its least size, as pictures to look
// at, before and while the mouse rests on the line: the red line ends inside the window's
// margin (a line too long would run on to its edge), and the tooltip opens within the window.
TEST_F(AppWindow, PicturesOfTheStatusLineInTheLeastWindow) {
    constexpr int WIDTH = 640, HEIGHT = 420;
    ASSERT_TRUE(SDL_SetWindowSize(w.window, WIDTH, HEIGHT)) << SDL_GetError();
    SDL_SyncWindow(w.window);
    const std::string folder = make_scratch_dir();
    const std::string home = make_scratch_dir();
    scoped_env home_env("HOME", home);
    const std::string settings = home + "/.local/share/quilmo";
    put_file(settings + "/settings.json", std::string(65, '[') + std::string(65, ']'));
    const std::string xdg = home + "/a-rather-long-folder-name/another-long-folder-name/data";
    put_file(xdg, "not a folder");
    SystemEnv env;
    env.getenv = [&](const char* name) { return std::string(name) == "XDG_DATA_HOME" ? xdg : std::string(); };
    const CheckedDisc disc(folder);  // so that the Play page says what stops Play, if anything
    const struct {
        const char* name;
        SettingsDir dir;
    } cases[] = {
        {"status-unreadable", settings_dir_at(settings)},
        {"status-no-directory", settings_dir_resolve(dir_lookup_from_system("", env))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app(w.window, w.renderer, c.dir, disc.options);
        disc.put_into(app);
        app.page = PAGE_PLAY;
        SDL_Event motion = {};
        motion.type = SDL_EVENT_MOUSE_MOTION;
        motion.motion.windowID = SDL_GetWindowID(w.window);
        motion.motion.x = WIDTH / 2;
        motion.motion.y = 40;  // on the page's title, away from the line
        app.handle_event(motion);
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        SDL_Event wheel = {};  // the page scrolled to its end, where the Play button's line is
        wheel.type = SDL_EVENT_MOUSE_WHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(w.window);
        wheel.wheel.y = -20;
        app.handle_event(wheel);
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        png_pixels picture = launcher_frame_picture(app, folder + "/" + c.name + ".png");
        EXPECT_EQ(picture.width, WIDTH);
        EXPECT_EQ(picture.height, HEIGHT);
        const int32_t foot = picture.height - 30;
        EXPECT_GT(launcher_picture_count(picture, UI_WARNING, foot), 100) << folder;
        const ColourExtent line = launcher_colour_extent(picture, UI_WARNING, rows_from(picture, foot));
        EXPECT_LT(line.right, WIDTH - ImGui::GetStyle().WindowPadding.x) << folder;
        constexpr uint32_t TOOLTIP = 0x22262E;  // a popup's background
        EXPECT_EQ(launcher_picture_count(picture, TOOLTIP, 0), 0) << folder;
        png_pixels_free(&picture);

        motion.motion.x = 60;
        motion.motion.y = static_cast<float>(line.top + line.bottom) / 2;
        app.handle_event(motion);
        const Uint64 until = SDL_GetTicks() + 1200;  // the tooltip's delay, as a person rests the mouse
        while (SDL_GetTicks() < until) {
            app.frame(nullptr);
            SDL_Delay(30);
        }
        png_pixels hovered = launcher_frame_picture(app, folder + "/" + c.name + "-tooltip.png");
        EXPECT_GT(launcher_picture_count(hovered, TOOLTIP, 0), 5000) << "the tooltip: " << folder;
        // A tooltip wider than the window would fill it to its last column.
        EXPECT_LT(launcher_colour_extent(hovered, TOOLTIP, rows_from(hovered, 0)).right, WIDTH - 1) << folder;
        png_pixels_free(&hovered);
    }
}

// The Disc page in the launcher's least window, as a picture: every dimmed word of it is in
// view, as many pixels of them as in a window wide enough for each line; a line that ran on
// would be cut at the page's edge.
TEST_F(AppWindow, TheDiscPagesLinesAreWholeInTheLeastWindow) {
    const std::string folder = make_scratch_dir();
    const SettingsDir dir = settings_dir_with("");
    auto dimmed_in_view = [&](int width, const std::string& name) {
        EXPECT_TRUE(SDL_SetWindowSize(w.window, width, 420)) << SDL_GetError();
        SDL_SyncWindow(w.window);
        App app(w.window, w.renderer, dir, quiet_options());
        EXPECT_EQ(app.page, PAGE_DISC) << "no stored disc";
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        png_pixels picture = launcher_frame_picture(app, folder + "/" + name);
        constexpr uint32_t DIMMED = 0x8A8F98;
        const int count = launcher_colour_extent(picture, DIMMED, launcher_page_view()).count;
        png_pixels_free(&picture);
        return count;
    };
    const int wide = dimmed_in_view(1280, "disc-wide.png");
    EXPECT_GT(wide, 300) << folder;
    EXPECT_EQ(dimmed_in_view(640, "disc.png"), wide) << folder;
}

// A save whose rename took place but whose folder could not be flushed afterwards (here: no
// descriptor left to open the folder with) saved the file: the status line says what the log
// says, in red as a settings problem, until the next save goes well.
TEST(AppStatusLine, ASaveWhoseFolderCannotBeFlushedIsSavedAndShown) {
    const SettingsDir dir = settings_dir_with("");
    const std::string file = path_join(dir.dir, "settings.json");
    DrivenApp d(dir);
    d.ui.frames(FRAMES);
    static rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    durable_step_hook = [](durable_step step, const durable_file*) {
        if (step == DURABLE_STEP_RENAME) {
            rlimit none = saved;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_NOFILE, &none);
        }
        return 0;
    };
    d.app->settings_file->settings.audio.mute = true;
    d.app->pages.changed = true;
    testing::internal::CaptureStderr();
    d.app->save_settings();
    setrlimit(RLIMIT_NOFILE, &saved);
    durable_step_hook = nullptr;
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string said = "saved " + file + ", but its folder could not be flushed to disk (" + strerror(EMFILE) +
                             "): after a power loss the previous file may be back";
    EXPECT_EQ(log, "launcher: settings: " + said + "\n");
    EXPECT_EQ(d.app->pages.save_error, "");
    EXPECT_EQ(d.app->status_message(), said);
    const UiFrame& f = d.ui.frame();
    EXPECT_TRUE(f.shows("its folder could not be flushed to disk")) << f.text;
    EXPECT_EQ(f.color_of("saved " + file), red()) << f.text;
    EXPECT_FALSE(f.shows("Settings: ")) << f.text;
    std::string text, error;
    ASSERT_TRUE(read_text_file(file, text, &error)) << error;
    EXPECT_NE(text.find("\"mute\": true"), std::string::npos) << text;

    d.app->settings_file->settings.audio.mute = false;
    d.app->pages.changed = true;
    d.app->save_settings();
    EXPECT_EQ(d.app->status_message(), "");
    const UiFrame& g = d.ui.frame();
    EXPECT_TRUE(g.shows("Settings: ")) << g.text;
    EXPECT_FALSE(g.shows("could not be flushed")) << g.text;
}

// Another program (a second launcher, the game's menu) saves settings.json while the launcher
// shows its Settings page: the page shows what the file holds from the next frame on, and the
// launcher's next save keeps it.
TEST(AppSettings, ShowWhatAnotherProgramSaved) {
    const SettingsDir dir = settings_dir_with("{\"schema\": 1}");
    DrivenApp d(dir);
    d.app->page = PAGE_SETTINGS;
    const UiFrame& before = d.ui.frames(FRAMES);
    ASSERT_TRUE(before.shows("(x) Fit")) << before.text;

    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        SettingsFile theirs;
        theirs.load(dir);
        theirs.settings.video.scaling = "stretch";
        _exit(theirs.save(nullptr) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const UiFrame& after = d.ui.frame();
    EXPECT_TRUE(after.shows("(x) Stretch")) << after.text;
    EXPECT_FALSE(after.shows("(x) Fit")) << after.text;
    d.app->settings_file->settings.audio.mute = true;
    d.app->pages.changed = true;
    d.app->save_settings();
    SettingsFile back;
    back.load(dir);
    EXPECT_EQ(back.settings.video.scaling, "stretch");
    EXPECT_TRUE(back.settings.audio.mute);
}

// A settings folder of {"schema": 1} and its App on the Settings page after its first frames,
// with a change of the mute setting (as the page's checkbox makes it) made while another program
// holds the folder's lock: held() tells whether the other program took it.
struct ChangeUnderAnothersLock {
    SettingsDir dir = settings_dir_with("{\"schema\": 1}");
    std::string file = path_join(dir.dir, "settings.json");
    App app;
    std::optional<LockHoldingProcess> other;

    explicit ChangeUnderAnothersLock(LauncherWindow& w) : app(w.window, w.renderer, dir, quiet_options()) {
        app.page = PAGE_SETTINGS;
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        other.emplace(dir.dir);
        app.settings_file->settings.audio.mute = true;
        app.pages.changed = true;
    }
    bool held() const { return other->held(); }
};

// A change saved while another program holds the lock of the settings folder: the frames go
// on, each trying the save again without waiting, and the status bar says in orange that the
// save waits (a picture to look at), while the log says it once. Once the other lets go, the
// next frame saves the change, and the line says where the settings are again.
TEST_F(AppWindow, ASaveThatWaitsForAnotherProgramsLockLeavesTheFramesGoing) {
    ChangeUnderAnothersLock c(w);
    ASSERT_TRUE(c.held());
    App& app = c.app;
    const std::string folder = make_scratch_dir();
    testing::internal::CaptureStderr();
    constexpr int WAITING_FRAMES = 10;  // a frame that waited would have waited out the 5 seconds
    for (int f = 0; f < WAITING_FRAMES; f++) app.frame(nullptr);
    png_pixels waiting = launcher_frame_picture(app, folder + "/save-waiting.png");
    EXPECT_GT(launcher_status_bar_count(waiting, UI_ACCENT), 100) << folder;
    EXPECT_EQ(launcher_status_bar_count(waiting, UI_WARNING), 0) << "not refused: " << folder;
    png_pixels_free(&waiting);
    EXPECT_TRUE(app.busy()) << "the loop wakes to try again";
    EXPECT_EQ(read_text(c.file), "{\"schema\": 1}");

    c.other->let_go();
    app.frame(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "launcher: settings: " + c.file + ": waiting up to 5 seconds for the lock of its folder " + c.dir.dir +
                  ", which another program holds, to save it\n");
    EXPECT_NE(read_text(c.file).find("\"mute\": true"), std::string::npos) << read_text(c.file);
    EXPECT_FALSE(app.busy());
    png_pixels saved = launcher_frame_picture(app, folder + "/save-done.png");
    EXPECT_EQ(launcher_status_bar_count(saved, UI_ACCENT), 0) << folder;
    png_pixels_free(&saved);
}

// The words of that status bar, at the window's largest and least sizes: the whole line, and
// the same with the path's front folders left out.
TEST(AppStatusLine, SaysThatAChangeWaitsForAnotherProgramsLock) {
    const SettingsDir dir = settings_dir_with("{\"schema\": 1}");
    const std::string file = path_join(dir.dir, "settings.json");
    const ImU32 orange = ImGui::ColorConvertFloat4ToU32(rgb_color(UI_ACCENT));
    const struct {
        ImVec2 display;
        std::vector<std::string> shows;
        bool whole_path;
    } cases[] = {
        {ImVec2(1280, 800), {"Waiting up to 5 seconds to save " + file + ": another program holds its lock"}, true},
        {ImVec2(640, 420),
         {"Waiting up to 5 seconds to save .../", "/settings.json: another program holds its lock"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.x);
        DrivenApp d(dir, c.display);
        d.ui.frames(FRAMES);
        LockHoldingProcess other(dir.dir);
        ASSERT_TRUE(other.held());
        d.app->settings_file->settings.audio.mute = !d.app->settings_file->settings.audio.mute;
        d.app->pages.changed = true;
        testing::internal::CaptureStderr();
        pages_save_if_changed(d.app->pages);  // what the launcher's frame does once it is drawn
        testing::internal::GetCapturedStderr();
        const UiFrame& f = d.ui.frame();
        for (const std::string& shown : c.shows) EXPECT_TRUE(f.shows(shown)) << shown << "\n" << f.text;
        EXPECT_EQ(f.shows(file), c.whole_path) << f.text;
        EXPECT_EQ(f.color_of("Waiting up to 5 seconds"), orange) << f.text;
        EXPECT_FALSE(f.shows("Settings: ")) << f.text;

        other.let_go();
        pages_save_if_changed(d.app->pages);
        const UiFrame& g = d.ui.frame();
        EXPECT_TRUE(g.shows("Settings: ")) << g.text;
        EXPECT_FALSE(g.shows("Waiting")) << g.text;
    }
}

SDL_Event close_request(SDL_Window* window) {
    SDL_Event e = {};
    e.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    e.window.windowID = SDL_GetWindowID(window);
    return e;
}

// The window closed while a change waits for another program's lock of the settings folder:
// the window goes on drawing with the status bar saying in orange that the save waits, and
// takes no more input (a page key turns no page); the launcher ends in the frame after the
// other lets go, with the change saved.
TEST_F(AppWindow, ACloseWaitsForAnotherProgramsLockWithTheFramesGoingThenEnds) {
    ChangeUnderAnothersLock c(w);
    ASSERT_TRUE(c.held());
    App& app = c.app;
    const std::string folder = make_scratch_dir();
    testing::internal::CaptureStderr();
    app.frame(nullptr);  // the frame's save meets the lock
    app.handle_event(close_request(w.window));
    EXPECT_FALSE(app.quit) << "not before the save";
    key_press(app, SDLK_PAGEDOWN, SDL_KMOD_CTRL);
    EXPECT_EQ(app.page, PAGE_SETTINGS) << "a closing window takes no input";
    png_pixels waiting = launcher_frame_picture(app, folder + "/close-waiting.png");
    EXPECT_GT(launcher_status_bar_count(waiting, UI_ACCENT), 100) << folder;
    EXPECT_EQ(launcher_status_bar_count(waiting, UI_WARNING), 0) << "not refused: " << folder;
    png_pixels_free(&waiting);
    EXPECT_FALSE(app.quit);
    EXPECT_TRUE(app.busy()) << "the loop wakes to try again";
    EXPECT_EQ(read_text(c.file), "{\"schema\": 1}");

    c.other->let_go();
    app.frame(nullptr);
    EXPECT_TRUE(app.quit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "launcher: settings: " + c.file + ": waiting up to 5 seconds for the lock of its folder " + c.dir.dir +
                  ", which another program holds, to save it\n")
        << "no refusal";
    EXPECT_NE(read_text(c.file).find("\"mute\": true"), std::string::npos) << read_text(c.file);
}

// A save refused when the launcher closes (here a folder is where settings.json would be) is
// logged, as no later save will try it again; the launcher ends.
TEST_F(AppWindow, ASaveRefusedAtTheCloseIsLogged) {
    const SettingsDir dir = settings_dir_with("");
    const std::string file = path_join(dir.dir, "settings.json");
    ASSERT_TRUE(create_directories(path_join(file, "in-the-way"), nullptr));
    App app(w.window, w.renderer, dir, quiet_options());
    app.frame(nullptr);
    app.settings_file->settings.audio.mute = true;
    app.pages.changed = true;
    testing::internal::CaptureStderr();
    app.handle_event(close_request(w.window));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.quit);
    const std::string& reason = app.pages.save_error;
    EXPECT_NE(reason.find(file), std::string::npos) << reason;
    EXPECT_EQ(log, "launcher: settings: " + reason + "; the launcher's changes are lost\n");
}

TEST(AppPageKeys, DoNothingWhileAFieldIsEdited) {
    DrivenApp d(settings_dir_with(""));
    d.ui.frames(FRAMES);
    ASSERT_EQ(d.app->page, PAGE_DISC);
    ASSERT_TRUE(d.ui.click("##path"));
    ASSERT_TRUE(d.ui.last().item_active);
    d.ui.key(ImGuiMod_Ctrl, true);
    d.ui.tap(ImGuiKey_PageDown);
    EXPECT_EQ(d.app->page, PAGE_DISC) << "typing in the path field";
    d.ui.key(ImGuiMod_Ctrl, false);
    d.ui.tap(ImGuiKey_Escape);
    ASSERT_FALSE(d.ui.last().item_active);
    d.ui.key(ImGuiMod_Ctrl, true);
    d.ui.tap(ImGuiKey_PageDown);
    EXPECT_EQ(d.app->page, PAGE_SETTINGS) << "the field let go";
}

// Dear ImGui's navigation takes the page keys too (Page Down moves it a page, and a gamepad's
// cursor stays where it was): after a page key no navigation frame is left showing, around the
// page list or anything else.
TEST(AppPageKeys, LeaveNoNavigationFrame) {
    struct Case {
        const char* what;
        std::vector<ImGuiKey> before;  // tapped first
        std::vector<ImGuiKey> keys;    // held together
        int32_t page;
    };
    const Case cases[] = {
        {"Ctrl+PageDown", {}, {ImGuiMod_Ctrl, ImGuiKey_PageDown}, PAGE_CONTROLS},
        {"R1 with the gamepad's cursor shown", {ImGuiKey_GamepadDpadDown}, {ImGuiKey_GamepadR1}, PAGE_CONTROLS},
        {"Ctrl+PageUp with the cursor shown", {ImGuiKey_DownArrow}, {ImGuiMod_Ctrl, ImGuiKey_PageUp}, PAGE_DISC},
    };
    for (const Case& c : cases) {
        DrivenApp d(settings_dir_with(""));
        ImGuiIO& io = ImGui::GetIO();
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        d.app->page = PAGE_SETTINGS;
        d.ui.frames(FRAMES);
        for (ImGuiKey key : c.before) d.ui.tap(key);
        if (!c.before.empty()) {
            ASSERT_TRUE(ImGui::GetCurrentContext()->NavCursorVisible) << c.what << ": shown before";
        }
        for (ImGuiKey key : c.keys) d.ui.key(key, true);
        d.ui.frame();
        for (ImGuiKey key : c.keys) d.ui.key(key, false);
        d.ui.frames(FRAMES);
        EXPECT_EQ(d.app->page, c.page) << c.what;
        EXPECT_FALSE(ImGui::GetCurrentContext()->NavCursorVisible) << c.what;
    }
}

TEST(AppFileDialog, ItsAnswerIsTakenOnce) {
    DrivenApp d(settings_dir_with(""));
    App& app = *d.app;
    d.ui.frames(FRAMES);
    auto open_dialog = [&] {
        std::lock_guard<std::mutex> lock(app.dialog_mutex);
        app.dialog_open = true;
    };

    open_dialog();
    const UiFrame& open = d.ui.frame();
    ASSERT_NE(open.find("Choose a file..."), nullptr);
    EXPECT_TRUE(open.find("Choose a file...")->disabled) << "one dialog at a time";

    // No dialog service: the reason once, and nothing restarts.
    SDL_SetError("no dialog service");
    App::dialog_callback(&app, nullptr, -1);
    const UiFrame& failed = d.ui.frame();
    EXPECT_TRUE(failed.shows("The file dialog is not available (no dialog service). Drag the .cue or .bin onto "
                             "this window, or type its path."))
        << failed.text;
    EXPECT_FALSE(failed.find("Choose a file...")->disabled);
    app.disc_message = "typed over";
    d.ui.frames(FRAMES);
    EXPECT_EQ(app.disc_message, "typed over") << "the answer is acted on once";

    // Cancelled: the message stays.
    open_dialog();
    const char* const none[] = {nullptr};
    App::dialog_callback(&app, none, -1);
    d.ui.frames(FRAMES);
    EXPECT_EQ(app.disc_message, "typed over");

    // A chosen file: exactly one check.
    std::string bin = make_scratch_dir() + "/chosen.bin";
    put_file(bin, std::string(2352, 'x'));
    open_dialog();
    const char* const chosen[] = {bin.c_str(), nullptr};
    App::dialog_callback(&app, chosen, 0);
    d.ui.frames(FRAMES);
    EXPECT_EQ(app.disc_check.starts(), 1);
    EXPECT_EQ(app.disc_check.path(), bin);
}

AppOptions with_this_builds_game() {
    AppOptions options = quiet_options();
    options.game = QLM_GAME_BINARY;
    return options;
}

// The names of the game's mods as the list shows them, in its order (by name).
const std::vector<std::string> kBuiltinModNames = {
    "Experience boost", "Fast loading",        "Fast transitions",          "Fast travel",    "Fast-forward",
    "No random encounters", "Party experience", "Preset language",          "Recover on level up",
    "Save anywhere",    "Shorter battle animations", "Skip dialogues", "Training success", "Widescreen"};

TEST(AppBuiltinMods, TheModsPageListsTheGamesModsAndOneSwitchedOnIsOnInTheGame) {
    const SettingsDir dir = settings_dir_with("");
    DrivenApp d(dir, ImVec2(1280, 900), with_this_builds_game());
    App& app = *d.app;
    EXPECT_EQ(app.pages.builtin_mods_dir, path_join(path_dir(QLM_GAME_BINARY), "mods"));
    ASSERT_EQ(app.pages.mods.size(), kBuiltinModNames.size());
    for (size_t i = 0; i < kBuiltinModNames.size(); i++) {
        EXPECT_EQ(app.pages.mods[i].name, kBuiltinModNames[i]);
        EXPECT_EQ(app.pages.mods[i].error, "") << app.pages.mods[i].id;
    }
    app.page = PAGE_MODS;
    pages_select_mod(app.pages, "xp_boost");
    const UiFrame& f = d.ui.frames(FRAMES);
    const std::vector<const UiItem*> rows = f.find_all("##on");
    ASSERT_EQ(rows.size(), kBuiltinModNames.size()) << "every mod's row shown: " << f.text;
    for (const std::string& name : kBuiltinModNames) EXPECT_NE(f.run_of(name), nullptr) << name;
    // The chosen mod's panel: its description, presets and options.
    for (const char* shown : {"Battles give more experience, form experience and bits.",
                              "Presets [ 1x ] [ 2x ] [ 5x ] [ 10x ]", "| Experience |", "| Form experience |",
                              "| Bits |", "| Up to 10x | [ ] |", "Built into the game (mod interface 1)."})
        EXPECT_TRUE(f.shows(shown)) << shown << "\n" << f.text;

    ASSERT_TRUE(d.ui.click(rows[6])) << "Party experience";
    EXPECT_TRUE(mod_enabled_read(app.pages.file.document, "party_xp"));
    pages_save_if_changed(app.pages);  // what the launcher's frame does once it is drawn
    ASSERT_EQ(app.pages.save_error, "");
    const program_run run =
        run_program(QLM_GAME_BINARY, {"--config", path_join(dir.dir, "settings.json"), "--print-settings"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string error;
    const JsonValue printed = json_from_text(run.out, &error);
    ASSERT_EQ(error, "") << run.out;
    const JsonValue* mods = json_find_const(printed, "mods");
    ASSERT_NE(mods, nullptr) << run.out;
    for (const Mod& mod : app.pages.mods) {
        const JsonValue* entry = json_find_const(*mods, mod.id);
        const JsonValue* enabled = entry != nullptr ? json_find_const(*entry, "enabled") : nullptr;
        ASSERT_NE(enabled, nullptr) << mod.id << ": " << run.out;
        EXPECT_EQ(enabled->boolean, mod.id == "party_xp") << mod.id;
    }
}

// Pixels of the warning red in the page's picture: an unusable mod's "!" and its reason, a
// refused value's warning, the Disc page's status without a disc.
int red_pixels(App& app, const std::string& path) {
    for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
    EXPECT_TRUE(app.frame(path.c_str())) << SDL_GetError();
    EXPECT_EQ(app.status_message(), "") << path;
    png_pixels picture = {};
    char err[256] = "";
    EXPECT_EQ(png_read_rgba(path.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
    const int red = launcher_picture_count(picture, UI_WARNING);
    png_pixels_free(&picture);
    return red;
}

// Pictures of the launcher's Mods page with the game's mods, for a person to look at: no mod
// is marked unusable.
TEST_F(AppWindow, PicturesOfTheModsPageWithTheGamesMods) {
    App app(w.window, w.renderer, settings_dir_with(""), with_this_builds_game());
    const std::string folder = make_scratch_dir();
    app.page = PAGE_DISC;
    EXPECT_GT(red_pixels(app, folder + "/launcher-disc.png"), 20) << "the status without a disc";
    app.page = PAGE_MODS;
    for (const char* id : {"xp_boost", "fast_forward", "preset_language"}) {
        pages_select_mod(app.pages, id);
        EXPECT_EQ(red_pixels(app, folder + "/launcher-mods-" + id + ".png"), 0) << id;
    }
}

}}  // namespace
}  // namespace kestrune
