// Play on the launcher in its own window (SDL's offscreen driver) with the launcher run as a
// fake game or a small script as the game: the settings check, the hidden window, the run log
// and its rotation, the crash view and its Copy text, the crash report's limits, the settings
// the game changed while it ran, a refusal in the least window with an input capture that
// was waiting, and the save before the check while another program holds the settings
// folder's lock.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "launcher/app.h"
#include "launcher/play_page.h"
#include "menu/pages_capture.h"
#include "menu/ui_style.h"
#include "settings/paths.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

const std::string kDigest(40, 'a');
const char kCue[] = "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";

// A settings directory whose stored disc the App counts as verified: the test's revision has
// the stored digest and the BIN's size.
class PlayWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error;
        ASSERT_TRUE(create_directories(dir / "disc", nullptr));
        write_file(dir / "disc/game.bin", std::string(16, '\0'));
        write_file(dir / "disc/game.cue", kCue);
        write_file(dir / "settings.json", settings_text(""));
    }

    static std::string settings_text(const std::string& more) {
        return "{\"schema\": 1, \"disc\": {\"path\": \"disc/game.cue\", \"sha1\": \"" + kDigest + "\"}" + more + "}\n";
    }

    std::unique_ptr<App> make_app(const std::string& game) {
        AppOptions options;
        options.check_updates = false;
        options.game = game;
        options.echo_game_output = false;
        options.disc_revisions = {{"Test revision", "TEST-00001", kDigest, "game.cue", "Europe", 16}};
        auto app = std::make_unique<App>(w.window, w.renderer, settings_dir_at(dir.path), options);
        app->frame(nullptr);
        return app;
    }

    bool hidden() const { return (SDL_GetWindowFlags(w.window) & SDL_WINDOW_HIDDEN) != 0; }

    // Frames pause_ms apart until neither the check nor the game runs; false after a minute of
    // pauses. The window must be hidden in every frame the game runs.
    bool run_until_idle(App& app, int* frames = nullptr, Uint32 pause_ms = 5) {
        for (Uint32 waited = 0; waited < 60000; waited += pause_ms) {
            if (!app.play.running()) return true;
            app.frame(nullptr);
            if (app.play.game.running() && !hidden()) hidden_while_running = false;
            if (frames != nullptr) ++*frames;
            SDL_Delay(pause_ms);
        }
        return false;
    }

    LauncherWindow w;
    ScratchDir dir;
    bool hidden_while_running = true;
};

// A game for the App: --print-settings ends well; a run runs the body.
std::string script_game(const std::string& path, const std::string& body) {
    return write_script(path, "for a; do [ \"$a\" = --print-settings ] && exit 0; done\n" + body);
}

// A game that first writes settings.json as another program saving it after the launcher
// would (after a pause of so many seconds), then runs this build's game program with its
// arguments: the settings file follows --config, the first.
std::string other_save_then_game(const std::string& path, const std::string& settings, const char* pause = "0") {
    return write_script(path, std::string("sleep ") + pause + "\nprintf '%s' '" + settings + "' > \"$2\"\nexec '" +
                                  QLM_GAME_BINARY + "' \"$@\"\n");
}

constexpr int kLeastWidth = 640, kLeastHeight = 420;

TEST_F(PlayWindow, AFailedRunThenACrashShowTheirEndsAndKeepBothLogs) {
    auto app = make_app(QLM_LAUNCHER_BINARY);
    ASSERT_EQ(app->disc_state(), DISC_VERIFIED);
    scoped_env mode("QLM_LAUNCHER_FAKE_GAME", "fail");
    app->start_play();
    EXPECT_EQ(app->play.play_message, "");
    EXPECT_TRUE(app->play.probe.running()) << "the check runs while the frames go on";
    EXPECT_EQ(play_block(app->play, app->disc_state(), app->settings_file->state, true), PLAY_CHECKING);
    ASSERT_TRUE(run_until_idle(*app));
    EXPECT_TRUE(hidden_while_running);
    EXPECT_FALSE(hidden()) << "shown again after the end";
    EXPECT_EQ(app->play.play_message, "The game stopped on a fatal error (status 1).");
    ASSERT_EQ(app->play.last_lines.size(), 40u);
    EXPECT_EQ(app->play.last_lines.front(), "line 211");
    EXPECT_EQ(app->play.last_lines.back(), "port: fatal: the stand-in's error");
    EXPECT_EQ(app->play.crash_report_path, "");
    EXPECT_EQ(app->play.last_command, std::string(QLM_LAUNCHER_BINARY) + " --config " + dir / "settings.json" +
                                          " --crash-dir " + dir / "crashes" + " --mods-dir " + dir / "mods");
    const std::string first_log = read_file(dir / "logs/last-run.log");
    EXPECT_EQ(first_log.rfind("line 0\n", 0), 0u);
    EXPECT_NE(first_log.find("line 249\n"), std::string::npos);

    app->page = PAGE_MODS;
    mode.set("crash");
    app->start_play();
    ASSERT_TRUE(run_until_idle(*app));
    EXPECT_TRUE(hidden_while_running);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(app->page, PAGE_PLAY) << "a run that went wrong shows the Play page";
    EXPECT_EQ(app->play.play_message, "The game was killed by signal 6 (SIGABRT).");
    EXPECT_EQ(app->play.crash_report_path, dir / "crashes/crash-selftest.txt");
    EXPECT_NE(app->play.crash_report_text.find("signal: SIGABRT (6)"), std::string::npos)
        << app->play.crash_report_text;
    EXPECT_EQ(app->play.game_version, "0.0-selftest (none)");
    EXPECT_EQ(read_file(dir / "logs/last-run.1.log"), first_log);
    EXPECT_NE(read_file(dir / "logs/last-run.log").find("port: crash report: "), std::string::npos);

    // Copy's text, piece by piece in its order.
    const std::string copy = app->crash_copy_text();
    size_t at = 0;
    for (const std::string& piece :
         {std::string("quilmo-launcher ") + port_version + " (" + port_commit + ") on " + SDL_GetPlatform() + "\n",
          "game: " + std::string(QLM_LAUNCHER_BINARY) + " (version 0.0-selftest (none))\n",
          "command: " + std::string(QLM_LAUNCHER_BINARY) + " --config ",
          std::string("result: The game was killed by signal 6"),
          "\n--- crash report: " + dir / "crashes/crash-selftest.txt" + " ---\nquilmo crash report\n",
          std::string("signal: SIGABRT (6)\n\n--- the last lines of the game's output ---\n"),
          std::string("port: crash report: "),
          "(the whole output: " + dir / "logs/last-run.log" + ")\n"}) {
        const size_t found = copy.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "after byte " << at << ": " << piece << "\nin:\n" << copy;
        at = found + piece.size();
    }
    EXPECT_EQ(at, copy.size()) << "the log's line ends the text";
}

TEST_F(PlayWindow, TheCrashReportIsReadWithinItsLimitsAndOnlyFromARegularFile) {
    const std::string game = script_game(dir / "game", "echo \"port: crash report: $QLM_TEST_REPORT\"\nexit 3\n");
    write_file(dir / "long.txt", std::string(70000, 'r'));
    write_file(dir / "exact.txt", std::string(65536, 'e'));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(create_directories(dir / "folder", nullptr));
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"long.txt", std::string(65536, 'r') + "\n(truncated)\n"},
        {"exact.txt", std::string(65536, 'e')},
        {"fifo", "(not a regular file: " + dir / "fifo" + ")"},
        {"folder", "(not a regular file: " + dir / "folder" + ")"},
        {"missing.txt", "(cannot read " + dir / "missing.txt" + ": No such file or directory)"},
    };
    auto app = make_app(game);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scoped_env report("QLM_TEST_REPORT", dir / c.name);
        app->start_play();
        ASSERT_TRUE(run_until_idle(*app));
        EXPECT_EQ(app->play.play_message,
                  "The game stopped at an unimplemented part of the port (status 3).");
        EXPECT_EQ(app->play.crash_report_path, dir / c.name);
        EXPECT_EQ(app->play.crash_report_text, c.text);
    }
}

TEST_F(PlayWindow, ACleanEndLeavesThePageAsItWas) {
    auto app = make_app(QLM_LAUNCHER_BINARY);
    scoped_env mode("QLM_LAUNCHER_FAKE_GAME", "new");
    app->start_play();
    app->page = PAGE_SETTINGS;
    ASSERT_TRUE(run_until_idle(*app));
    EXPECT_FALSE(hidden());
    EXPECT_EQ(app->play.play_message, "");
    EXPECT_TRUE(app->play.last_lines.empty());
    EXPECT_EQ(app->page, PAGE_SETTINGS);
    EXPECT_NE(read_file(dir / "logs/last-run.log").find("port: start\n"), std::string::npos);
}

TEST_F(PlayWindow, WhatTheGameChangedInSettingsJsonIsKept) {
    const std::string game =
        script_game(dir / "game", "printf '%s' '" + settings_text(", \"video\": {\"scale\": 4}") + "' > \"$2\"\n");
    auto app = make_app(game);
    EXPECT_NE(app->settings_file->settings.video.scale, 4);
    app->start_play();
    ASSERT_TRUE(run_until_idle(*app));
    EXPECT_EQ(app->play.play_message, "");
    EXPECT_EQ(app->settings_file->settings.video.scale, 4) << "the Video page shows what the game wrote";

    app->settings_file->settings.audio.mute = true;
    app->pages.changed = true;
    app->frame(nullptr);
    SettingsFile saved;
    saved.load(dir.path);
    EXPECT_TRUE(saved.settings.audio.mute);
    EXPECT_EQ(saved.settings.video.scale, 4) << "a later launcher save keeps the game's change";
}

TEST_F(PlayWindow, RefusedPlaysStartNothing) {
    struct Case {
        const char* mode;
        const char* message_start;
        const char* in_message;
    };
    const Case cases[] = {
        {"old", "This game build is too old for the launcher: it has no --config.",
         "Rebuild it from the current source (bash scripts/build.sh)."},
        {"nomodsdir", "This game build is too old", "--config"},
        {"invalid", "The game does not accept the settings file:\nport: settings ", "video.scale"},
        {"abort", "The game could not be run: the settings check (--print-settings) was killed by signal 6", ""},
    };
    auto app = make_app(QLM_LAUNCHER_BINARY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scoped_env mode("QLM_LAUNCHER_FAKE_GAME", c.mode);
        app->start_play();
        app->page = PAGE_CONTROLS;  // the player turns to another page while the check runs
        ASSERT_TRUE(run_until_idle(*app));
        EXPECT_EQ(app->page, PAGE_PLAY) << "back on the Play page, which says why";
        EXPECT_EQ(app->play.play_message.rfind(c.message_start, 0), 0u) << app->play.play_message;
        EXPECT_NE(app->play.play_message.find(c.in_message), std::string::npos) << app->play.play_message;
        EXPECT_EQ(app->play.last_command, "") << "nothing was started";
        EXPECT_FALSE(file_exists(dir / "logs")) << "no run log";
    }

    auto missing = make_app(dir / "no-game");
    missing->start_play();
    EXPECT_EQ(missing->play.play_message, "The game was not found.");
    EXPECT_FALSE(missing->play.running());
}

// The real game, whose first memory card another running game holds (here this test, by the
// same lock): it refuses to start with status 64, and the Play page's message says that the
// card is in use and what to do, with the game's own line among the last ones.
TEST_F(PlayWindow, AGameThatRefusesToStartShowsItsReason) {
    write_file(dir / "settings.json", "{\"schema\": 1, \"video\": {\"window\": false}}\n");
    write_file(dir / "card1.mcd", std::string(128 * 1024, '\0'));
    const int held = open((dir / "card1.mcd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    auto app = make_app(QLM_GAME_BINARY);
    app->start_play();
    ASSERT_TRUE(run_until_idle(*app));
    close(held);
    const std::string line = "port: memcard 1: " + dir / "card1.mcd" + ": another running game uses this card file";
    EXPECT_EQ(app->play.play_message, "The game did not start: memory card 1 (" + dir / "card1.mcd" +
                                          ") is in use by another running game. Close that game, or give this one "
                                          "another card file (Settings, Memory cards), then press Play again.");
    ASSERT_FALSE(app->play.last_lines.empty());
    EXPECT_EQ(app->play.last_lines.back(), line);
    EXPECT_EQ(app->play.crash_report_path, "") << "a refusal, not a crash";
    EXPECT_EQ(app->page, PAGE_PLAY);

    // A picture to look at: the Play page with the message in red above the last lines.
    app->frame(nullptr);
    const std::string shot = make_scratch_dir() + "/card-in-use.png";
    ASSERT_TRUE(app->frame(shot.c_str())) << SDL_GetError();
    png_pixels picture = {};
    char err[256] = "";
    ASSERT_EQ(png_read_rgba(shot.c_str(), 4096, 4096, &picture, err, sizeof err), 1) << err;
    EXPECT_GT(launcher_picture_count(picture, 0xE5534B), 500) << shot;
    png_pixels_free(&picture);
}

// The real game refuses settings.json as another program left it after the launcher saved it.
// In the launcher's least window the Play page shows the line that refused and what to do
// about it, whole and in view without scrolling, and none of the game's other lines.
TEST_F(PlayWindow, ARefusedPlayShowsTheRefusingLineAndWhatToDoInTheLeastWindow) {
    ASSERT_TRUE(SDL_SetWindowSize(w.window, kLeastWidth, kLeastHeight)) << SDL_GetError();
    SDL_SyncWindow(w.window);
    struct Case {
        const char* name;
        const char* member;  // as another program left it in settings.json
        const char* refusal;
        const char* step;
    };
    const Case cases[] = {
        {"scale-99", "\"video\": {\"scale\": 99}", "video.scale: an integer from 1 to 16, not 99",
         "Change Window size on the Settings page, then press Play again."},
        {"window-yes", "\"video\": {\"window\": \"yes\"}", "video.window: a boolean, not a string",
         "The launcher has no control for video.window: settings.json must hold true or false there. Edit the file "
         "(Settings page: Open the directory), then press Play again."},
        // The game says first that the mods folder has no data mods, then refuses.
        {"mod-enabled-3", "\"mods\": {\"fast_forward\": {\"enabled\": 3}}", "mods.fast_forward.enabled: true or false",
         "Change it on the Mods page, then press Play again."},
    };
    const std::string folder = make_scratch_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = make_app(other_save_then_game(dir / c.name, settings_text(std::string(", ") + c.member)));
        app->start_play();
        ASSERT_TRUE(run_until_idle(*app));
        EXPECT_EQ(app->play.play_message, "The game does not accept the settings file:\nport: settings " +
                                              dir / "settings.json" + ": " + c.refusal + "\n" + c.step);
        EXPECT_EQ(app->page, PAGE_PLAY);
        for (int f = 0; f < 3; f++) app->frame(nullptr);  // the page scrolls in the frame after
        const std::string shot = folder + "/" + c.name + ".png";
        png_pixels picture = launcher_frame_picture(*app, shot);
        const PictureRect view = launcher_page_view();
        const ColourExtent red = launcher_colour_extent(picture, UI_WARNING, view);
        EXPECT_GT(red.count, 500) << "the reason is in view: " << shot;
        // A line cut by the page's edge would have its pixels on the edge.
        EXPECT_GT(red.top, view.top + 2) << shot;
        EXPECT_LT(red.bottom, view.bottom - 4) << shot;
        png_pixels_free(&picture);
        write_file(dir / "settings.json", settings_text(""));
    }
}

// The player turns to the Controls page while the check runs and asks there for a key for
// Cross; the check refuses. Back on the Play page the capture has ended with its dialog: a
// later key press binds nothing, and the mouse reaches the page again (its wheel scrolls it).
TEST_F(PlayWindow, ACaptureStartedDuringTheCheckEndsWhenPlayIsRefused) {
    ASSERT_TRUE(SDL_SetWindowSize(w.window, kLeastWidth, kLeastHeight)) << SDL_GetError();
    SDL_SyncWindow(w.window);
    auto app = make_app(other_save_then_game(dir / "game", settings_text(", \"video\": {\"scale\": 99}"), "1"));
    app->start_play();
    app->page = PAGE_CONTROLS;
    app->frame(nullptr);
    pages_capture_binding(app->pages, CAPTURE_TARGET_KEYBOARD, "cross");  // what its "+" does
    app->frame(nullptr);
    app->frame(nullptr);
    ASSERT_TRUE(app->play.probe.running()) << "the capture waits during the check";
    ASSERT_TRUE(app->pages.capture.active);
    ASSERT_TRUE(run_until_idle(*app));
    for (int f = 0; f < 3; f++) app->frame(nullptr);
    EXPECT_EQ(app->page, PAGE_PLAY);
    EXPECT_FALSE(app->pages.capture.active);
    const std::string folder = make_scratch_dir();
    png_pixels refused = launcher_frame_picture(*app, folder + "/refused.png");
    constexpr uint32_t POPUP = 0x22262E;  // a popup's background
    EXPECT_EQ(launcher_picture_count(refused, POPUP, 0), 0) << "no dialog: " << folder;
    const ColourExtent before = launcher_colour_extent(refused, UI_WARNING, launcher_page_view());
    png_pixels_free(&refused);
    ASSERT_GT(before.count, 0) << "the reason in view: " << folder;

    app->handle_event(launcher_key_event(w.window, SDLK_V, SDL_KMOD_NONE, true));
    app->frame(nullptr);
    app->handle_event(launcher_key_event(w.window, SDLK_V, SDL_KMOD_NONE, false));
    for (int f = 0; f < 3; f++) app->frame(nullptr);
    EXPECT_EQ(app->settings_file->settings.keyboard_binding("cross"), InputList{"X"});
    const std::string saved = read_file(dir / "settings.json");
    EXPECT_EQ(saved.find("\"input\""), std::string::npos) << saved;

    SDL_Event motion = {};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(w.window);
    motion.motion.x = kLeastWidth * 0.6f;
    motion.motion.y = kLeastHeight * 0.5f;
    app->handle_event(motion);
    app->frame(nullptr);
    SDL_Event wheel = {};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(w.window);
    wheel.wheel.y = 20;  // up, to the page's top
    wheel.wheel.mouse_x = motion.motion.x;
    wheel.wheel.mouse_y = motion.motion.y;
    app->handle_event(wheel);
    for (int f = 0; f < 3; f++) app->frame(nullptr);
    png_pixels scrolled = launcher_frame_picture(*app, folder + "/scrolled.png");
    const ColourExtent after = launcher_colour_extent(scrolled, UI_WARNING, launcher_page_view());
    png_pixels_free(&scrolled);
    EXPECT_TRUE(after.count == 0 || after.top > before.top) << "the wheel scrolled the page: " << folder;
}

TEST_F(PlayWindow, ACheckThatHangsEndsAfterItsLimitWhileFramesGoOn) {
    const std::string game = write_script(dir / "game", "echo $$ > \"" + dir / "pid" + "\"\nexec sleep 60\n");
    auto app = make_app(game);
    app->start_play();
    int frames = 0;
    // The check's 20 s pass whatever the frames do: a frame every 100 ms leaves the cores to others.
    ASSERT_TRUE(run_until_idle(*app, &frames, 100));
    EXPECT_EQ(app->play.play_message,
              "The game could not be run: the settings check (--print-settings) did not end within 20 s");
    // A check that held the page loop would end inside the one frame that started it, however
    // fast or slow the machine draws.
    EXPECT_GE(frames, 2) << "the frames went on during the check";
    const pid_t pid = static_cast<pid_t>(std::stol(read_file(dir / "pid")));
    EXPECT_EQ(kill(pid, 0), -1) << "the check's process is gone";
    EXPECT_EQ(errno, ESRCH);
}

// Play pressed, with a change to save, while another program holds the lock of the settings
// folder: the frames go on with the status bar saying in orange that the save waits, and
// nothing is checked or started. Once the other lets go, the next frame saves the change, and
// the check and the game follow.
TEST_F(PlayWindow, PlayWaitsForAnotherProgramsLockWithTheFramesGoingThenStartsTheGame) {
    auto app = make_app(QLM_LAUNCHER_BINARY);
    scoped_env mode("QLM_LAUNCHER_FAKE_GAME", "new");
    LockHoldingProcess other(dir.path);
    ASSERT_TRUE(other.held());
    app->settings_file->settings.audio.mute = true;  // changed in the frame that presses Play
    testing::internal::CaptureStderr();
    app->start_play();
    app->frame(nullptr);
    const std::string folder = make_scratch_dir();
    png_pixels waiting = launcher_frame_picture(*app, folder + "/play-waiting.png");
    EXPECT_GT(launcher_status_bar_count(waiting, UI_ACCENT), 100) << "the status bar says so: " << folder;
    EXPECT_EQ(launcher_picture_count(waiting, UI_WARNING), 0) << "nothing refused: " << folder;
    png_pixels_free(&waiting);
    EXPECT_EQ(play_block(app->play, app->disc_state(), app->settings_file->state, true), PLAY_SAVING);
    EXPECT_FALSE(app->play.probe.running()) << "no check before the save";
    EXPECT_FALSE(hidden());
    EXPECT_TRUE(app->busy()) << "the loop wakes to try again";
    EXPECT_EQ(read_file(dir / "settings.json"), settings_text(""));

    other.let_go();
    ASSERT_TRUE(run_until_idle(*app));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->play.play_message, "");
    EXPECT_NE(app->play.last_command, "") << "the game was started";
    EXPECT_TRUE(hidden_while_running);
    EXPECT_NE(read_file(dir / "logs/last-run.log").find("port: start\n"), std::string::npos);
    EXPECT_NE(read_file(dir / "settings.json").find("\"mute\": true"), std::string::npos);
    EXPECT_NE(log.find("launcher: settings: " + dir / "settings.json" + ": waiting up to 5 seconds for the lock"),
              std::string::npos)
        << log;
}

// The same, with the other program holding the lock past the 5 seconds, while the player turned
// to another page: the frames go on through the wait; then Play is refused, back on the Play
// page in red, with the refusal in red in the status bar, and nothing is checked or started.
TEST_F(PlayWindow, PlayHeldPastTheWaitIsRefusedInRedAndStartsNothing) {
    auto app = make_app(QLM_LAUNCHER_BINARY);
    scoped_env mode("QLM_LAUNCHER_FAKE_GAME", "new");
    LockHoldingProcess other(dir.path);
    ASSERT_TRUE(other.held());
    app->settings_file->settings.audio.mute = true;
    testing::internal::CaptureStderr();
    app->start_play();
    app->page = PAGE_CONTROLS;
    int frames = 0;
    ASSERT_TRUE(run_until_idle(*app, &frames, 100));
    testing::internal::GetCapturedStderr();
    const std::string file = dir / "settings.json";
    EXPECT_EQ(app->play.play_message, "The settings could not be saved: cannot save " + file +
                                          ": another program has held the lock of its folder for 5 seconds; the "
                                          "changes are kept for the next save");
    EXPECT_EQ(app->page, PAGE_PLAY) << "back on the Play page, which says why";
    // A save that held the frames would end inside the one frame that pressed Play.
    EXPECT_GE(frames, 2) << "the frames went on during the wait";
    EXPECT_EQ(app->play.last_command, "") << "nothing was started";
    EXPECT_FALSE(file_exists(dir / "logs")) << "no run log";
    EXPECT_EQ(read_file(file), settings_text(""));

    for (int f = 0; f < 3; f++) app->frame(nullptr);  // the page scrolls in the frame after
    const std::string folder = make_scratch_dir();
    png_pixels refused = launcher_frame_picture(*app, folder + "/play-refused.png");
    EXPECT_GT(launcher_colour_extent(refused, UI_WARNING, launcher_page_view()).count, 500)
        << "the reason on the page: " << folder;
    EXPECT_GT(launcher_status_bar_count(refused, UI_WARNING), 100)
        << "the refusal in the status bar: " << folder;
    png_pixels_free(&refused);
}

}}  // namespace
}  // namespace kestrune
