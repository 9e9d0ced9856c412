// The in-game menu's shell in a window of SDL's offscreen driver with the software renderer:
// its environment knobs, the settings file and the mods it loads, opening and closing with the
// save and the live re-apply, the screenshot and its width check, shutdown, and the input it
// takes from the game through the runtime's real event pump.
#include "menu/in_game_menu.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "menu/menu_frame.h"
#include "menu/pages_capture.h"
#include "port/settings_reader.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/core/tick.h"
#include "runtime/input/input.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace { namespace QLM_UNIT {

// The program's log from its construction on: count() is the lines holding the needle.
class StderrLog {
  public:
    StderrLog() { testing::internal::CaptureStderr(); }
    ~StderrLog() { testing::internal::GetCapturedStderr(); }
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    int count(const std::string& needle) {
        text_ += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return count_lines_containing(text_, needle);
    }

  private:
    std::string text_;
};

// A hint for one scope.
class ScopedHint {
  public:
    ScopedHint(const char* name, const char* value) : name_(name) {
        if (const char* old = SDL_GetHint(name)) old_ = old, had_ = true;
        SDL_SetHint(name, value);
    }
    ~ScopedHint() {
        if (had_)
            SDL_SetHint(name_.c_str(), old_.c_str());
        else
            SDL_ResetHint(name_.c_str());
    }

  private:
    std::string name_, old_;
    bool had_ = false;
};

class MenuShell : public testing::Test {
  protected:
    MenuShell() {
        dir = make_scratch_dir();
        std::ofstream(dir + "/settings.json") << "{\"schema\": 1}\n";
        port_settings_load((dir + "/settings.json").c_str());
    }

    void SetUp() override {
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
        window = SDL_CreateWindow("menu", 640, 480, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    void TearDown() override {
        menu_shutdown();
        menu_hooks_install(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD);
    }

    void init() { menu_init_renderer(window, renderer); }

    // One pass of the pause loop: a frame, drawn over a cleared picture. Its answer.
    int pass() {
        const int answer = menu_frame();
        SDL_SetRenderDrawColor(renderer, 40, 90, 160, 255);
        SDL_RenderClear(renderer);
        menu_render_renderer(renderer);
        SDL_RenderPresent(renderer);
        return answer;
    }

    MenuState& m = menu_state();
    std::string dir;
    scoped_offscreen_video video;
    ScopedHint hidapi{SDL_HINT_JOYSTICK_HIDAPI, "0"};
    scoped_env no_shot{"QLM_PORT_MENU_SHOT", nullptr};
    scoped_env no_screen{"QLM_PORT_MENU_SCREEN", nullptr};
    scoped_env no_window{"QLM_PORT_MENU_WINDOW", nullptr};
    scoped_env no_launcher{"QLM_LAUNCHER", nullptr};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(MenuShell, TheScreenKnobPicksTheStartTabAndThePagesDetail) {
    struct Case {
        const char* value;
        int32_t tab;
        const char* selected_mod;  // nullptr: the first mod, as without a request
        const char* controls_tab;
    } cases[] = {
        {"mods", MENU_TAB_MODS, nullptr, ""},
        {"CONTROLS:gamepad", MENU_TAB_CONTROLS, nullptr, "gamepad"},
        {"Mods:widescreen", MENU_TAB_MODS, "widescreen", ""},
        {"Game:x", MENU_TAB_GAME, "x", ""},
        {"Video", MENU_TAB_GAME, nullptr, ""},
        {"settings", MENU_TAB_SETTINGS, nullptr, ""},
    };
    for (const Case& c : cases) {
        scoped_env screen("QLM_PORT_MENU_SCREEN", c.value);
        init();
        const std::string first_mod = m.pages.mods.empty() ? "" : m.pages.mods.front().id;
        menu_set_open(1);
        EXPECT_EQ(m.tab, c.tab) << c.value;
        EXPECT_EQ(m.pages.selected_mod, c.selected_mod ? c.selected_mod : first_mod) << c.value;
        EXPECT_EQ(m.pages.controls_tab, c.controls_tab) << c.value;
        menu_shutdown();
    }
}

// The tabs edit the file the game was started with and re-reads, whatever its name.
TEST_F(MenuShell, TheSettingsTabsReadAndWriteTheGamesOwnFileWhateverItsName) {
    const std::string mine = dir + "/my.json";
    std::ofstream(mine) << "{\"schema\": 1, \"video\": {\"scale\": 3}}\n";
    port_settings_load(mine.c_str());
    const std::string shot = dir + "/settings-tab.png";
    scoped_env screen("QLM_PORT_MENU_SCREEN", "settings");
    scoped_env knob("QLM_PORT_MENU_SHOT", shot);
    init();
    EXPECT_EQ(m.pages.file.path, mine);
    EXPECT_EQ(m.pages.file.state, kestrune::SETTINGS_READ);
    EXPECT_EQ(m.pages.file.settings.video.scale, 3);
    EXPECT_EQ(m.pages.file.settings.video.menu_size, "auto");
    StderrLog log;
    menu_set_open(1);
    for (int i = 0; i < 3; i++) pass();
    EXPECT_TRUE(file_exists(shot)) << "the Settings tab at x3";
    m.pages.file.settings.audio.mute = true;  // as the tab's checkbox changes it
    m.pages.changed = true;
    menu_set_open(0);
    const std::string written = read_file(mine);
    EXPECT_NE(written.find("\"mute\": true"), std::string::npos) << written;
    EXPECT_NE(written.find("\"scale\": 3"), std::string::npos) << written;
    EXPECT_EQ(read_file(dir + "/settings.json"), "{\"schema\": 1}\n") << "the settings.json beside it is not the game's";
    EXPECT_EQ(log.count("settings: applied live"), 1);
    EXPECT_EQ(port_settings_get()->mute, 1) << "the game read the change";
    EXPECT_EQ(port_settings_get()->scale, 3);
}

// The launcher saves the game's file while the game runs with its menu: the menu's save keeps
// the launcher's change beside its own, and the game applies both.
TEST_F(MenuShell, ClosingKeepsWhatTheLauncherSavedMeanwhile) {
    init();
    ASSERT_EQ(m.pages.file.state, kestrune::SETTINGS_READ);
    kestrune::SettingsFile launcher;
    launcher.load(dir);
    launcher.settings.video.scale = 4;
    std::string error;
    ASSERT_TRUE(launcher.save(&error)) << error;

    StderrLog log;
    menu_set_open(1);
    pass();
    m.pages.file.settings.audio.mute = true;
    m.pages.changed = true;
    menu_set_open(0);
    const std::string written = read_file(dir + "/settings.json");
    EXPECT_NE(written.find("\"mute\": true"), std::string::npos) << written;
    EXPECT_NE(written.find("\"scale\": 4"), std::string::npos) << written;
    EXPECT_EQ(m.pages.file.settings.video.scale, 4) << "the menu's pages show the launcher's change";
    EXPECT_EQ(log.count("settings: applied live"), 1);
    EXPECT_EQ(port_settings_get()->mute, 1);
    EXPECT_EQ(port_settings_get()->scale, 4);

    // And the other way: the launcher, saving after the menu, keeps the menu's change.
    launcher.settings.video.fullscreen = true;
    ASSERT_TRUE(launcher.save(&error)) << error;
    kestrune::SettingsFile back;
    back.load(dir);
    EXPECT_TRUE(back.settings.audio.mute);
    EXPECT_TRUE(back.settings.video.fullscreen);
    EXPECT_EQ(back.settings.video.scale, 4);
}

// Another program (an editor, another version: a process of its own) writes values the game
// cannot take into its file while it runs: before the menu is set up, or while the menu is
// shown. The menu's save reads the file as a load does: those values become the ones their
// warnings name, the other's scaling and key stay, the game takes the file live, the file ends
// byte for byte the same either way, and a game started on it accepts it.
TEST_F(MenuShell, ASaveReplacesWhatTheGameCannotTakeWhoeverWroteFirst) {
    const std::string file = dir + "/settings.json";
    const std::string theirs =
        R"({"schema": 1, "video": {"scale": 99, "renderer": "vulkan2", "scaling": "stretch"}, "later": {"x": 1}})";
    std::vector<std::string> ends;
    for (const bool before_the_menu : {true, false}) {
        SCOPED_TRACE(before_the_menu ? "written before the menu was set up" : "written while the menu is shown");
        std::ofstream(file) << "{\"schema\": 1}\n";
        port_settings_load(file.c_str());
        if (before_the_menu) {
            ASSERT_TRUE(write_from_another_process(file, theirs));
        }
        init();
        StderrLog log;
        menu_set_open(1);
        pass();
        if (!before_the_menu) {
            ASSERT_TRUE(write_from_another_process(file, theirs));
        }
        m.pages.file.settings.audio.mute = true;  // as the tab's checkbox changes it
        m.pages.changed = true;
        menu_set_open(0);
        EXPECT_EQ(log.count("settings: applied live"), 1) << "the game took the file";
        EXPECT_EQ(port_settings_get()->mute, 1);
        EXPECT_EQ(port_settings_get()->scale, 2);
        EXPECT_EQ(port_settings_get()->scaling, 2) << "the other's stretch";
        const std::string written = read_file(file);
        EXPECT_NE(written.find("\"later\""), std::string::npos) << written;
        ends.push_back(written);
        menu_shutdown();
    }
    EXPECT_EQ(ends[1], ends[0]);
    const program_run run = run_program(QLM_GAME_BINARY, {"--config", file, "--print-settings"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
}

// Reads fd into text until it holds needle (needle "": until the fd ends); false when that did
// not come within a minute.
bool read_until(int fd, const std::string& needle, std::string& text) {
    const Uint64 until = SDL_GetTicks() + 60000;
    while (needle.empty() || text.find(needle) == std::string::npos) {
        pollfd p = {fd, POLLIN, 0};
        const int left = static_cast<int>(until - std::min(until, SDL_GetTicks()));
        if (left == 0 || poll(&p, 1, left) <= 0) return false;
        char block[4096];
        const ssize_t n = read(fd, block, sizeof block);
        if (n <= 0) return needle.empty();
        text.append(block, static_cast<size_t>(n));
    }
    return true;
}

// The game's watchdog is 1 second, and another program (the test, a process apart from the
// game's) holds the lock of the settings folder when the menu saves a change: the menu's
// frames go on without waiting; closing the menu waits until the other lets go and then saves;
// the game's end waits out the 5 seconds and logs that the menu's changes are lost. Neither
// wait ends the run by the watchdog.
TEST_F(MenuShell, ASaveThatWaitsForAnotherProgramsLockNeverTripsTheWatchdog) {
    const std::string file = dir + "/settings.json";
    const std::string waiting = "port: settings: " + file + ": waiting up to 5 seconds for the lock of its folder " +
                                dir + ", which another program holds, to save it\n";
    const struct {
        const char* what;
        bool closes;  // the menu closes, and the other lets go 1.5 seconds into the wait
    } cases[] = {{"the menu closes", true}, {"the game ends with the menu shown", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file) << "{\"schema\": 1}\n";
        port_settings_load(file.c_str());
        init();
        int err[2], go[2];
        ASSERT_EQ(pipe(err), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            skip_leak_check_at_exit();
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            close(go[1]);
            char held;
            if (read(go[0], &held, 1) != 1) _exit(90);  // the other holds the lock from here on
            menu_install();  // as the game program has it from its start: its end shuts the menu down
            watchdog_arm(1);
            menu_set_open(1);
            pass();
            m.pages.file.settings.audio.mute = true;
            m.pages.changed = true;
            for (int i = 0; i < 3; i++) {
                pass();
                watchdog_rearm();  // as the pause loop does after each of its polls
            }
            if (c.closes) menu_set_open(0);
            port_exit(0, "quit from the menu");
        }
        close(err[1]);
        close(go[0]);
        held_folder_lock other(dir);
        ASSERT_TRUE(other.held()) << other.why_not();
        ASSERT_EQ(write(go[1], "g", 1), 1);
        close(go[1]);
        std::string log;
        const bool said = read_until(err[0], waiting, log);
        if (c.closes) {
            SDL_Delay(1500);
            other.release();
        }
        const bool ended = read_until(err[0], "", log);
        EXPECT_TRUE(ended) << "the game did not end: " << log;
        if (!ended) kill(game, SIGKILL);
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        other.release();
        EXPECT_TRUE(said) << log;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log;
        EXPECT_EQ(count_lines_containing(log, "watchdog"), 0) << log;
        EXPECT_EQ(count_lines_containing(log, waiting.substr(0, waiting.size() - 1)), 1) << log;
        if (c.closes) {
            EXPECT_EQ(count_lines_containing(log, "port: settings: applied live"), 1) << log;
            EXPECT_EQ(count_lines_containing(log, "could not be saved"), 0) << log;
            EXPECT_NE(read_file(file).find("\"mute\": true"), std::string::npos) << read_file(file);
        } else {
            EXPECT_TRUE(has_line(log, "port: settings: cannot save " + file +
                                          ": another program has held the lock of its folder for 5 seconds; the "
                                          "menu's changes are lost"))
                << log;
            EXPECT_EQ(read_file(file), "{\"schema\": 1}\n");
        }
        menu_shutdown();
    }
}

// The Mods tab lists the built-in mods whose manifests the build put beside the program.
TEST_F(MenuShell, TheModsTabListsTheBuiltInModsBesideTheProgram) {
    init();
    EXPECT_EQ(m.pages.builtin_mods_dir, kestrune::path_join(kestrune::path_dir(QLM_GAME_BINARY), "mods"));
    ASSERT_EQ(m.pages.mods.size(), 14u);
    for (const kestrune::Mod& mod : m.pages.mods) {
        EXPECT_EQ(mod.kind, "builtin") << mod.id;
        EXPECT_EQ(mod.error, "") << mod.id;
    }
}

TEST_F(MenuShell, WithoutTheSettingsTabsTheMenuOpensOnTheGameTab) {
    scoped_env screen("QLM_PORT_MENU_SCREEN", "Mods");
    init();
    EXPECT_EQ(m.start_tab, MENU_TAB_MODS);
    m.settings_present = false;
    menu_set_open(1);
    EXPECT_EQ(m.tab, MENU_TAB_GAME);
}

TEST_F(MenuShell, TheLauncherIsKnownByItsVariableBeingSetAtAll) {
    struct Case {
        const char* value;  // nullptr: unset
        bool launcher;
    } cases[] = {{nullptr, false}, {"", true}, {"1", true}};
    for (const Case& c : cases) {
        scoped_env launcher("QLM_LAUNCHER", c.value);
        init();
        EXPECT_EQ(m.launcher, c.launcher) << (c.value ? c.value : "unset");
        menu_shutdown();
    }
}

TEST_F(MenuShell, TheWindowKnobResizesOnlyForTwoSizesAboveZero) {
    struct Case {
        const char* value;
        int width, height;
        int logged;
    } cases[] = {
        {"1280x720", 1280, 720, 1}, {"0x720", 640, 480, 0}, {"1280", 640, 480, 0}, {"x", 640, 480, 0},
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, 640, 480);
        SDL_SyncWindow(window);
        scoped_env knob("QLM_PORT_MENU_WINDOW", c.value);
        StderrLog log;
        init();
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, c.width) << c.value;
        EXPECT_EQ(h, c.height) << c.value;
        EXPECT_EQ(log.count("menu: window 1280x720 (QLM_PORT_MENU_WINDOW)"), c.logged) << c.value;
        EXPECT_EQ(log.count("menu: window "), c.logged) << c.value;
        menu_shutdown();
    }
}

TEST_F(MenuShell, TheScaleIsLoggedWhenItChanges) {
    init();
    menu_set_open(1);
    StderrLog log;
    pass();
    pass();
    EXPECT_EQ(log.count("menu: scale 1.00 (640x480, size auto)"), 1);
    SDL_SetWindowSize(window, 1280, 720);
    SDL_SyncWindow(window);
    pass();
    pass();
    EXPECT_EQ(log.count("menu: scale 1.16 (1280x720, size auto)"), 1);
    m.pages.file.settings.video.menu_size = "smaller";  // as the Settings tab's choice
    pass();
    pass();
    EXPECT_EQ(log.count("menu: scale 1.00 (1280x720, size smaller)"), 1);
    EXPECT_EQ(log.count("menu: scale "), 3);
}

TEST_F(MenuShell, TheScreenshotIsTheSecondDrawnFrameOfAnOpening) {
    const std::string shot = dir + "/menu.png";
    scoped_env knob("QLM_PORT_MENU_SHOT", shot);
    init();
    StderrLog log;
    for (int i = 0; i < 3; i++) pass();
    EXPECT_FALSE(file_exists(shot)) << "never opened";
    EXPECT_EQ(log.count("menu: shot"), 0);

    menu_set_open(1);
    pass();
    menu_set_open(0);
    menu_set_open(1);
    pass();
    EXPECT_FALSE(file_exists(shot)) << "closing and reopening starts the count again";
    pass();
    ASSERT_TRUE(file_exists(shot));
    EXPECT_EQ(log.count("menu: shot: 640x480 -> " + shot), 1);
    EXPECT_EQ(log.count("menu: shot: nothing wider than its window"), 1);

    remove(shot.c_str());
    menu_set_open(0);
    menu_set_open(1);
    for (int i = 0; i < 3; i++) pass();
    EXPECT_FALSE(file_exists(shot)) << "one screenshot a run";
    EXPECT_EQ(log.count("menu: shot"), 2);
}

TEST_F(MenuShell, AScreenshotThatCannotBeWrittenIsLoggedOnce) {
    const std::string shot = dir + "/missing/menu.png";
    scoped_env knob("QLM_PORT_MENU_SHOT", shot);
    init();
    menu_set_open(1);
    StderrLog log;
    for (int i = 0; i < 4; i++) pass();
    EXPECT_EQ(log.count("menu: shot " + shot + ": "), 1);
    EXPECT_EQ(log.count("menu: shot: nothing wider than its window"), 1) << "the width check in any case";
}

TEST_F(MenuShell, ClosingSavesAndAppliesAChangeOnce) {
    init();
    StderrLog log;
    menu_set_open(1);
    pass();
    menu_set_open(0);
    EXPECT_EQ(log.count("settings: applied live"), 0) << "no change, nothing applied";
    const std::string before = read_file(dir + "/settings.json");

    menu_set_open(1);
    pass();
    m.pages.file.settings.audio.mute = true;  // as a widget changes it, still held
    m.pages.changed = true;
    menu_set_open(0);
    EXPECT_NE(read_file(dir + "/settings.json"), before);
    EXPECT_NE(read_file(dir + "/settings.json").find("\"mute\": true"), std::string::npos);
    EXPECT_EQ(log.count("settings: applied live"), 1);
    menu_set_open(1);
    menu_set_open(0);
    EXPECT_EQ(log.count("settings: applied live"), 1);
    EXPECT_EQ(log.count("menu: shown"), 3);
    EXPECT_EQ(log.count("menu: hidden"), 3);
}

TEST_F(MenuShell, AFailedSaveIsLoggedAndNothingIsApplied) {
    init();
    menu_set_open(1);
    pass();
    m.pages.file.path = dir + "/missing/settings.json";
    m.pages.file.settings.audio.mute = true;
    m.pages.changed = true;
    StderrLog log;
    menu_set_open(0);
    EXPECT_EQ(log.count("menu: the settings could not be saved: "), 1);
    EXPECT_EQ(log.count("settings: applied live"), 0);
    EXPECT_FALSE(menu_is_open());
}

// A save refused in a frame of the menu (the file made read-only meanwhile) keeps its change:
// closing the menu tries it again, and tells of that try alone. Saved then, no line says it
// could not be; still refused, one line does.
TEST_F(MenuShell, ClosingTriesARefusedSaveAgainAndTellsOnlyOfThatTry) {
    const std::string file = dir + "/settings.json";
    for (const bool writable_again : {true, false}) {
        SCOPED_TRACE(writable_again ? "writable again" : "still read-only");
        init();
        menu_set_open(1);
        pass();
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        m.pages.file.settings.audio.mute = !m.pages.file.settings.audio.mute;
        const std::string changed = m.pages.file.settings.audio.mute ? "\"mute\": true" : "\"mute\": false";
        m.pages.changed = true;
        pass();
        ASSERT_EQ(m.pages.save_error, "cannot replace " + file + ": the file is read-only");
        if (writable_again) {
            ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        }
        StderrLog log;
        menu_set_open(0);
        EXPECT_EQ(log.count("menu: the settings could not be saved: "), writable_again ? 0 : 1);
        EXPECT_EQ(log.count("settings: applied live"), writable_again ? 1 : 0);
        EXPECT_EQ(read_file(file).find(changed) != std::string::npos, writable_again) << read_file(file);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        menu_shutdown();
    }
}

TEST_F(MenuShell, ShutdownWhileOpenSavesAndForgetsEverything) {
    init();
    StderrLog log;
    init();
    EXPECT_EQ(log.count("menu: Dear ImGui"), 0) << "a second set-up is ignored";
    menu_set_open(1);
    pass();
    m.pages.file.settings.audio.mute = true;
    m.pages.changed = true;
    menu_shutdown();
    EXPECT_NE(read_file(dir + "/settings.json").find("\"mute\": true"), std::string::npos);
    EXPECT_FALSE(menu_is_open());
    EXPECT_FALSE(m.initialised);
    EXPECT_EQ(log.count("settings: applied live"), 0);
    EXPECT_EQ(menu_frame(), MENU_STAY);
    init();
    EXPECT_EQ(log.count("menu: Dear ImGui " IMGUI_VERSION " on SDL_Renderer"), 1) << "set up anew";
}

// The input the menu takes, through the runtime's pump with the menu installed and the
// default bindings ("menu" on Escape, "fullscreen" on F11).
class MenuInput : public MenuShell {
  protected:
    void SetUp() override {
        MenuShell::SetUp();
        menu_install();
        input_load_bindings(nullptr);
        init();
        menu_set_open(1);
        pass();
    }
    void TearDown() override {
        input_load_bindings(nullptr);
        MenuShell::TearDown();
    }

    void key(SDL_Scancode code, bool down) {
        SDL_Event e = kestrune::key_event(code, down);
        e.key.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
        input_pump_events();
    }
};

TEST_F(MenuInput, EscapeDuringACaptureCancelsItAndLeavesTheMenuOpen) {
    kestrune::pages_capture_binding(m.pages, kestrune::CAPTURE_TARGET_HOTKEY, "pause");
    ASSERT_TRUE(m.pages.capture.active);
    key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_FALSE(input_action_pressed(input_hotkey_menu));
    EXPECT_EQ(input_st.keys[SDL_SCANCODE_ESCAPE], 0);
    key(SDL_SCANCODE_ESCAPE, false);
    pass();
    EXPECT_FALSE(m.pages.capture.active);
    EXPECT_TRUE(menu_is_open());
    key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_TRUE(input_action_pressed(input_hotkey_menu)) << "outside a capture the hotkey closes the menu";
    key(SDL_SCANCODE_ESCAPE, false);
}

TEST_F(MenuInput, CapturingF11LeavesTheWindowAsItWas) {
    kestrune::pages_capture_binding(m.pages, kestrune::CAPTURE_TARGET_HOTKEY, "pause");
    const SDL_WindowFlags before = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    key(SDL_SCANCODE_F11, true);
    EXPECT_FALSE(input_action_pressed(input_hotkey_fullscreen));
    key(SDL_SCANCODE_F11, false);
    pass();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, before);
    EXPECT_NE(kestrune::binding_label(m.pages.file.settings.hotkey_binding("pause")).find("F11"), std::string::npos)
        << "the capture took F11";
}

TEST_F(MenuInput, KeysTypedIntoATextFieldNeverReachTheHotkeys) {
    kestrune::put_file(dir + "/m.json", R"({"schema": 1, "input": {"hotkeys": {"menu": "M"}}})");
    port_settings_load((dir + "/m.json").c_str());
    input_load_bindings(port_settings_get()->input);
    ImGui::GetIO().WantTextInput = true;  // a memory card path has the keyboard
    key(SDL_SCANCODE_M, true);
    EXPECT_FALSE(input_action_pressed(input_hotkey_menu));
    EXPECT_EQ(input_st.keys[SDL_SCANCODE_M], 0);
    key(SDL_SCANCODE_M, false);
    ImGui::GetIO().WantTextInput = false;
    key(SDL_SCANCODE_M, true);
    EXPECT_TRUE(input_action_pressed(input_hotkey_menu));
    key(SDL_SCANCODE_M, false);
    port_settings_load((dir + "/settings.json").c_str());
}

TEST_F(MenuInput, AGamepadChordCapturedForAHotkeyNeverClosesTheMenu) {
    const SDL_JoystickID id = kestrune::attach_virtual_gamepad("menu test pad");
    ASSERT_NE(id, 0u);
    SDL_Joystick* pad = SDL_OpenJoystick(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    input_pump_events();  // the runtime opens the gamepad
    kestrune::pages_capture_binding(m.pages, kestrune::CAPTURE_TARGET_HOTKEY, "pause");
    int fired = 0;
    auto step = [&](SDL_GamepadButton button, bool down) {
        SDL_SetJoystickVirtualButton(pad, button, down);
        SDL_UpdateJoysticks();
        input_pump_events();
        fired += input_action_pressed(input_hotkey_menu);
        pass();
    };
    step(SDL_GAMEPAD_BUTTON_BACK, true);
    step(SDL_GAMEPAD_BUTTON_START, true);
    step(SDL_GAMEPAD_BUTTON_START, false);
    step(SDL_GAMEPAD_BUTTON_BACK, false);
    step(SDL_GAMEPAD_BUTTON_BACK, false);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(menu_is_open());
    EXPECT_FALSE(m.pages.capture.active);
    EXPECT_EQ(kestrune::binding_label(m.pages.file.settings.hotkey_binding("pause")), "P or Pad Back + Pad Start")
        << "the chord added";
    SDL_CloseJoystick(pad);
    SDL_DetachVirtualJoystick(id);
    input_pump_events();
}

// The width check over the windows of a frame, named as the log line lists them.
TEST(MenuWidthCheck, ListsWindowsWhoseContentsReachPastTheirWorkRectangle) {
    struct Case {
        float page_overflow, tool_overflow;
        const char* listed;
    } cases[] = {
        {12.4f, 0, "page (12 px)"},
        {0.6f, 0, ""},
        {0, 30, "Tool (30 px)"},
        {2, 30, "page (2 px), Tool (30 px)"},
    };
    for (const Case& c : cases) {
        ImguiDriver ui(
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(600, 400));
                ImGui::Begin("##menu");
                ImGui::BeginChild("page", ImVec2(300, 200));
                ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x + c.page_overflow, 10));
                ImGui::EndChild();
                ImGui::End();
                ImGui::SetNextWindowPos(ImVec2(650, 0));
                ImGui::SetNextWindowSize(ImVec2(200, 100));
                ImGui::Begin("Tool");
                ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x + c.tool_overflow, 10));
                ImGui::End();
            },
            ImVec2(1280, 720));
        ui.in_window = false;
        ui.frames(3);
        EXPECT_EQ(menu_wider_windows(), c.listed) << c.page_overflow << " " << c.tool_overflow;
    }
}

}}  // namespace
