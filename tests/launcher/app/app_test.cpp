// The launcher's application object in its own window (SDL's offscreen driver, software
// renderer): pictures of the five pages, the page keys from the keyboard and a virtual
// gamepad, closing; and, drawn by the headless driver, the status line, the page keys while a
// field is edited, and the file dialog's answer.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/app.h"
#include "menu/ui_style.h"
#include "runtime/textures/png_io.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace {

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

TEST_F(AppWindow, PicturesOfTheFivePagesReachedWithCtrlPageDown) {
    App app(w.window, w.renderer, settings_dir_with(""), quiet_options());
    EXPECT_EQ(app.page, PAGE_DISC) << "no stored disc";
    app.page = PAGE_PLAY;
    for (int32_t i = 0; i < PAGE_COUNT; i++) {
        SCOPED_TRACE(page_name(i));
        ASSERT_EQ(app.page, i);
        for (int f = 0; f < FRAMES; f++) app.frame(nullptr);
        std::string path = ::testing::TempDir() + "launcher-page-" + page_name(i) + ".png";
        ASSERT_TRUE(app.frame(path.c_str())) << SDL_GetError();
        EXPECT_EQ(app.status_message(), "");
        png_pixels picture = {};
        char err[256] = "";
        ASSERT_EQ(png_read_rgba(path.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
        EXPECT_EQ(picture.width, 960);
        EXPECT_EQ(picture.height, 620);
        int accent = 0;  // the orange mark of the header
        for (int32_t p = 0; p < picture.width * picture.height; p++) {
            const uint8_t* px = picture.rgba + p * 4;
            accent += px[0] == 0xE8 && px[1] == 0x87 && px[2] == 0x3A;
        }
        EXPECT_GT(accent, 20);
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
    explicit DrivenApp(const SettingsDir& dir, ImVec2 display = ImVec2(1280, 800))
        : ui([this] {
              app->prepare_frame();
              app->draw();
          },
             display) {
        app = std::make_unique<App>(nullptr, nullptr, dir, quiet_options());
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

}  // namespace
}  // namespace kestrune
