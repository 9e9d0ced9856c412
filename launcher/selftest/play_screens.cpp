// The self-test's "play" group: Play with the launcher as the fake game (a failing run, a
// crash with its report and Copy text, a game too old, a file the game rejects, that refusal in
// the least window with a prompt the player opened meanwhile), then the Controls prompt, two
// virtual gamepads, the Settings page in four states, the Disc screen's refusals and a disc
// whose maps the game cannot all use, each with its picture in the screens folder.
#include <SDL3/SDL.h>

#include <memory>
#include <string>

#include "launcher/app.h"
#include "launcher/play_page.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "menu/pages_capture.h"
#include "settings/json_value.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The limits count frames, not time. A check of the stored disc gets three times as many as one of
// the dropped file, because that BIN can have the full size of a disc while the dropped file has
// three bytes.
constexpr int kGameFrames = 2000;
constexpr int kDiscCheckFrames = 2000;
constexpr int kNewCheckFrames = 6000;

// disc/game.bin of the revision's size (one byte when the build knows none), its .cue, and a
// settings file that stores it with a digest the App takes as verified without hashing: the
// revision's, or in a build without one a proof of the BIN as it is now.
bool make_disc_fixture(const std::string& play_dir) {
    // Needs at least one known revision, since front() on an empty list is undefined.
    const DiscRevision& revision = known_disc_revisions().front();
    create_directories(path_join(play_dir, "disc"), nullptr);
    const Sint64 size = revision.size > 0 ? static_cast<Sint64>(revision.size) : 1;
    SDL_IOStream* bin = SDL_IOFromFile(path_join(play_dir, "disc/game.bin").c_str(), "wb");
    const char zero = 0;
    // Seeking to the last byte and writing just that one gives the file its full length without
    // writing the rest. With a size of 1 the seek goes to 0 and the single byte is the whole file.
    // The null test comes first, so a file that did not open is not touched.
    bool made = bin != nullptr && SDL_SeekIO(bin, size - 1, SDL_IO_SEEK_SET) == size - 1 &&
                SDL_WriteIO(bin, &zero, 1) == 1;
    // The close stands before made in the expression, so the stream is closed even when the write
    // failed. A close that fails counts as well, as buffered data may be written only then.
    made = (bin == nullptr || SDL_CloseIO(bin)) && made;
    if (!made) {
        selftest_check(false, [&] { return std::string("a file of the BIN's size: ") + SDL_GetError(); });
        return false;
    }
    selftest_write_text(path_join(play_dir, "disc/game.cue"),
                        "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    // Without a known digest, forty digits, the length of a SHA-1 in hex. The same text goes into
    // the disc entry and into the proof, so the two agree.
    const std::string sha1 = revision.sha1.empty() ? std::string(40, '5') : revision.sha1;
    // Taken after the file is closed, when its size and time are final. Writing to the BIN again
    // after this line would leave the proof describing an older file.
    const FileStamp stamp = file_stamp(path_join(play_dir, "disc/game.bin"));
    // Begins with its own comma, so that the settings text below is valid JSON both with it and
    // with the empty string. The time is written as a string, the size as a number.
    const std::string proof = revision.sha1.empty() ? ", \"launcher\": {\"identified_disc\": {\"sha1\": \"" + sha1 +
                                                          "\", \"size\": " + std::to_string(stamp.size) +
                                                          ", \"modified\": \"" + std::to_string(stamp.modified) +
                                                          "\", \"unusable_maps\": 0, \"unusable_map_names\": []}}"
                                                    : "";
    // The disc's path is relative to the settings folder; later steps turn it into a full one with
    // resolve_path.
    selftest_write_text(path_join(play_dir, "settings.json"),
                        "{\"schema\": 1, \"disc\": {\"path\": \"disc/game.cue\", \"sha1\": \"" + sha1 + "\"}" + proof + "}\n");
    return true;
}

bool window_hidden(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0; }

// Play, then frames until its settings check has ended.
void press_play(App& app) {
    app.start_play();
    // Waits for the settings check alone. When it accepts the file the game may still be running
    // on return, so a caller that needs the end of the run waits for play.game itself. When it
    // refuses, play_message has the reason and no game was started.
    selftest_run_until(app, [&] { return !app.play.probe.running(); }, kGameFrames);
}

void play_runs(SDL_Window* window, App& app, const std::string& play_dir, const std::string& screens) {
    const std::string exe = selftest_launcher_exe();
    // The launcher is its own fake game, and this variable selects how it behaves. The one object
    // is kept for the whole function and set again before each further run, so a mode must be set
    // before Play is pressed.
    SelftestEnv mode("QLM_LAUNCHER_FAKE_GAME", "fail");
    selftest_two_frames(app);
    press_play(app);
    // Either outcome passes: a game that runs or a message that says why not. The check fails only
    // when Play had no result to show.
    selftest_check(app.play.game.running() || !app.play.play_message.empty(),
                   {"Play starts the game: ", app.play.play_message});
    selftest_check(window_hidden(window), "the launcher hides while the game runs");
    selftest_run_until(app, [&] { return !app.play.game.running(); }, kGameFrames);
    selftest_check(selftest_contains(app.play.play_message, "fatal error (status 1)"),
                   {"the exit status is shown: ", app.play.play_message});
    selftest_check(!window_hidden(window), "the launcher comes back when the game ends");
    selftest_two_frames(app);
    app.frame(path_join(screens, "5-Play-error.png").c_str());
    selftest_check(path_is_file(path_join(play_dir, "logs/last-run.log")), "the run's output went to logs/last-run.log");
    // Has to be tested before the crash below, which fills this path.
    selftest_check(app.play.crash_report_path.empty(), "no crash report on a fatal error of the stand-in");

    mode.set("crash");
    press_play(app);
    selftest_run_until(app, [&] { return !app.play.game.running(); }, kGameFrames);
    selftest_check(selftest_contains(app.play.play_message, "signal 6"),
                   {"the crash's exit status is shown: ", app.play.play_message});
    const std::string report = path_join(play_dir, "crashes/crash-selftest.txt");
    selftest_check(app.play.crash_report_path == report,
                   {"the crash report's path is shown: ", app.play.crash_report_path});

    // Built from the last run, so it is read here, after the crash and before the next Play
    // replaces the message.
    const std::string copy = app.crash_copy_text();
    const std::string log = path_join(play_dir, "logs/last-run.log");
    // Compares the first 16 characters, the length of the name with its space, so the text must
    // begin with it and not just contain it. The number has to change along with the name.
    selftest_check(copy.compare(0, 16, "quilmo-launcher ") == 0 && selftest_contains(copy, SDL_GetPlatform()),
                   "Copy's header names the launcher and the platform");
    selftest_check(selftest_contains(copy, "game: ") && selftest_contains(copy, exe) && selftest_contains(copy, " (version 0.0-selftest (none))"),
                   "Copy's header names the game and its version");
    selftest_check(selftest_contains(copy, "command: ") && selftest_contains(copy, exe) && selftest_contains(copy, " --config "), "Copy has the command");
    selftest_check(selftest_contains(copy, "result: The game was killed by signal 6"), "Copy has the result");
    selftest_check(selftest_contains(copy, "--- crash report: " + report) && selftest_contains(copy, "signal: SIGABRT (6)"),
                   "Copy has the crash report's text");
    selftest_check(selftest_contains(copy, "--- the last lines") && selftest_contains(copy, "port: crash report: "), "Copy has the last lines");
    selftest_check(selftest_contains(copy, "(the whole output: " + log + ")"), "Copy names the log file");
    // The crash was the second run, so the failing run's output has moved from last-run.log to
    // last-run.1.log. Another game run put between the two would move it again and break this
    // check.
    selftest_check(selftest_contains(selftest_read_text(log), "port: crash report: ") &&
                       selftest_contains(selftest_read_text(path_join(play_dir, "logs/last-run.1.log")), "line 249"),
                   "logs/last-run.log is the crash's, last-run.1.log the previous run's");
    selftest_two_frames(app);
    app.frame(path_join(screens, "5b-Play-crash.png").c_str());

    // In this mode and the next one the settings check refuses, so no game starts and there is no
    // run to wait for after press_play. The window is not hidden either.
    mode.set("old");
    press_play(app);
    selftest_check(!app.play.game.running() && selftest_contains(app.play.play_message, "too old"),
                   {"a game without --config is reported: ", app.play.play_message});
    mode.set("invalid");
    press_play(app);
    // The message must carry both names of the setting: the key in the file, video.scale, and the
    // label the player sees, Window size.
    selftest_check(!app.play.game.running() && selftest_contains(app.play.play_message, "video.scale") &&
                       selftest_contains(app.play.play_message, "Change Window size on the Settings page"),
                   {"a file the game rejects is reported with what to do: ", app.play.play_message});
}

// In the launcher's least window, Play refused while the player opened the Controls page's
// prompt for a key: the page scrolls to the reason, and the prompt ends with the refusal, so
// that the next key binds nothing.
void refused_play_screen(SDL_Window* window, App& app, const std::string& screens) {
    // Kept to put the window back at the end, as the pictures that follow are taken in the same
    // window.
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_SetWindowSize(window, 640, 420);
    // A resize is only a request to the window system. This waits for it to take effect, so that
    // the frames below are laid out at 640 by 420.
    SDL_SyncWindow(window);
    SelftestEnv mode("QLM_LAUNCHER_FAKE_GAME", "invalid");
    // Not press_play, which would return only after the check has ended: the prompt has to open
    // while it still runs.
    app.start_play();
    app.page = PAGE_CONTROLS;
    selftest_pump_frame(app);
    pages_capture_binding(app.pages, CAPTURE_TARGET_KEYBOARD, "cross");
    selftest_pump_frame(app);
    // Makes sure of the situation under test. If the check had already ended or no prompt were
    // open, the last check of this function would pass without showing anything.
    selftest_check(app.play.probe.running() && app.pages.capture.active, "a prompt opened while the check runs");
    selftest_run_until(app, [&] { return !app.play.probe.running(); }, kGameFrames);
    selftest_two_frames(app);
    app.frame(path_join(screens, "5c-Play-refused.png").c_str());
    selftest_press_key(app, SDL_SCANCODE_V, SDL_KMOD_NONE);
    selftest_run_frames(app);
    // Had the prompt stayed open, V would have been added and cross would be X and V, as
    // controls_screens gets it on purpose. This step therefore has to run before that one, while
    // cross still has X alone.
    selftest_check(app.page == PAGE_PLAY && !app.pages.capture.active &&
                       app.settings_file->settings.keyboard_binding("cross") == InputList{"X"},
                   "a refused Play ends the prompt: the next key binds nothing");
    SDL_SetWindowSize(window, width, height);
    SDL_SyncWindow(window);
}

void controls_screens(SDL_Window* window, App& app, const std::string& screens) {
    app.page = PAGE_CONTROLS;
    selftest_two_frames(app);  // the page whose "+" opens the prompt
    pages_capture_binding(app.pages, CAPTURE_TARGET_KEYBOARD, "cross");
    selftest_two_frames(app);
    app.frame(path_join(screens, "7-Controls-prompt.png").c_str());
    // Down and up are handled in separate frames, so the prompt sees the key held and then
    // released, as from a real keyboard.
    selftest_key_down(window, SDL_SCANCODE_V, SDL_KMOD_NONE);
    selftest_pump_frame(app);
    selftest_key_up(window, SDL_SCANCODE_V, SDL_KMOD_NONE);
    selftest_run_frames(app);
    selftest_check(!app.pages.capture.active &&
                       app.settings_file->settings.keyboard_binding("cross") == InputList{"X", "V"},
                   "the prompt adds a key");
    // Read back from the file, not from the app's memory, so this also shows that the change was
    // written. Each lookup is guarded by the one before it, and a missing level ends as a failed
    // check instead of a crash.
    const JsonValue saved = json_from_text(selftest_read_text(app.settings_file->path), nullptr);
    const JsonValue* input = json_find_const(saved, "input");
    const JsonValue* keyboard = input != nullptr ? json_find_const(*input, "keyboard") : nullptr;
    const JsonValue* cross = keyboard != nullptr ? json_find_const(*keyboard, "cross") : nullptr;
    selftest_check(cross != nullptr && json_equal(*cross, json_from_text("[\"X\", \"V\"]", nullptr)),
                   "the new binding is saved");

    // Set directly in the settings, without the prompt. V is on cross as well since the step
    // above, so the picture shows a key that two buttons share.
    app.settings_file->settings.input.keyboard["circle"] = {"C", "V"};
    selftest_two_frames(app);
    app.frame(path_join(screens, "8-Controls-keyboard.png").c_str());

    pages_capture_binding(app.pages, CAPTURE_TARGET_HOTKEY, "pause");
    selftest_pump_frame(app);
    selftest_key_down(window, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    selftest_pump_frame(app);
    selftest_key_up(window, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    selftest_two_frames(app);
    // Counts the entries instead of comparing a binding: a cancelled prompt must not leave even an
    // empty list for pause.
    selftest_check(!app.pages.capture.active && app.settings_file->settings.input.hotkeys.count("pause") == 0,
                   "Escape leaves the hotkey");
}

void gamepad_screen(App& app, const std::string& screens) {
    SDL_JoystickID pads[2] = {0, 0};
    const char* const names[2] = {"kestrune self-test pad A", "kestrune self-test pad B"};
    for (int i = 0; i < 2; i++) {
        SDL_VirtualJoystickDesc desc;
        // SDL needs the structure's version field, its size, to be set before it accepts the
        // description; this macro clears the rest and sets it.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.name = names[i];
        // Returns 0 on failure. The check reports it and the loop goes on, which is why the
        // detaching below skips an id of 0.
        pads[i] = SDL_AttachVirtualJoystick(&desc);
        selftest_check(pads[i] != 0, [&] { return std::string("a virtual gamepad: ") + SDL_GetError(); });
    }
    app.settings_file->settings.input.player2 = "second";
    app.pages.controls_tab = "gamepad";
    // New devices reach the app as events, so it gets a few frames to take them in before the
    // picture.
    for (int i = 0; i < 4; i++) selftest_pump_frame(app);
    int count = 0;
    // Only the count is wanted, but the list SDL returns belongs to the caller and is freed at
    // once.
    SDL_free(SDL_GetGamepads(&count));
    // At least two, not exactly two: gamepads plugged into the machine are in the same list.
    selftest_check(count >= 2,
                   [&] { return "the two virtual gamepads are connected (" + std::to_string(count) + ")"; });
    app.frame(path_join(screens, "8b-Controls-gamepad.png").c_str());
    // Detached here and the settings put back below, so that the later pages are drawn without the
    // two pads.
    for (SDL_JoystickID pad : pads)
        if (pad != 0) SDL_DetachVirtualJoystick(pad);
    app.settings_file->settings.input.player2 = "off";
    app.pages.controls_tab = "keyboard";
    selftest_two_frames(app);
}

void settings_screens(SDL_Window* window, App& app, const std::string& screens) {
    // A reference into the app's own settings: the assignments below change what the page draws on
    // its next frame, with no click on the page. They add up from picture to picture, so the one
    // with crt still has the gpu renderer and the scale of 4.
    Settings::Video& video = app.settings_file->settings.video;
    app.page = PAGE_SETTINGS;
    selftest_two_frames(app);
    app.frame(path_join(screens, "9-Settings.png").c_str());
    video.renderer = "gpu";
    video.internal_scale = 4;
    selftest_two_frames(app);
    app.frame(path_join(screens, "9b-Settings-gpu.png").c_str());
    video.filter.filter = "crt";
    selftest_two_frames(app);
    app.frame(path_join(screens, "9c-Settings-crt.png").c_str());
    video.scene_2d.filter = "scanlines";
    app.pages.on_screen_filter = ON_SCREEN_FILTER_2D;
    selftest_scroll(window, app, 4);
    app.frame(path_join(screens, "9d-Settings-scenes.png").c_str());
    // Undoes every change made above, because the same App goes on to the disc pages.
    app.pages.on_screen_filter = ON_SCREEN_FILTER_NONE;
    video.scene_2d = default_scene_2d_filter();
    video.filter.filter = "none";
    video.renderer = "software";
    video.internal_scale = 1;
    selftest_two_frames(app);
}

void disc_screens(SDL_Window* window, App& app, const std::string& play_dir, const std::string& screens) {
    const std::string wrong = path_join(play_dir, "wrong.bin");
    selftest_write_text(wrong, "abc");
    SDL_Event drop = {};
    drop.drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = SDL_GetWindowID(window);
    // The event holds a bare pointer to the path's characters, and pushing it copies the pointer,
    // not the text. The string must live until the frame below has handled the drop.
    drop.drop.data = wrong.c_str();
    SDL_PushEvent(&drop);
    selftest_pump_frame(app);
    selftest_check(app.page == PAGE_DISC, "a dropped file opens the disc screen");
    selftest_run_until(app, [&] { return app.disc_check.state_field() != DISC_CHECK_RUNNING; }, kDiscCheckFrames);
    selftest_check(selftest_contains(app.disc_message, " is not " + app.disc_revision_name()),
                   {"a wrong file is refused: ", app.disc_message});
    // A reference, so the checks further down see the values as each step leaves them. Here the
    // refused file has not replaced the stored one.
    const Settings::Disc& disc = app.settings_file->settings.disc;
    selftest_check(disc.path == "disc/game.cue" && app.disc_state() == DISC_VERIFIED, "the verified disc stays");
    selftest_two_frames(app);
    app.frame(path_join(screens, "6-Disc-wrong-file.png").c_str());

    // Naming the same disc again starts a real check instead of relying on the stored digest. The
    // fixture cannot pass it: that digest was written into the settings, not calculated from the
    // file. The SHA-1 is dropped and the path is kept.
    app.set_disc_path(app.settings_file->resolve_path("disc/game.cue"));
    selftest_run_until(app, [&] { return app.disc_check.state_field() != DISC_CHECK_RUNNING; }, kNewCheckFrames);
    selftest_check(app.disc_state() == DISC_REFUSED && disc.sha1.empty() && disc.path == "disc/game.cue",
                   "a stored disc that fails a new check loses its SHA-1 and reads as refused");
    // No frames are run before the check: for a path that cannot be read the message is there as
    // soon as the call returns, without a disc check. The path comes with spaces and quotes around
    // it, as pasted text may.
    app.set_disc_path("  \"" + path_join(play_dir, "nothing.cue") + "\"  ");
    selftest_check(selftest_contains(app.disc_message, "cannot read"),
                   {"a typed path that does not exist: ", app.disc_message});
}

// A disc the game identifies though it cannot use the stage overlays of four maps: the Disc and
// Play pages say so instead of "checked", Play stays, and the settings keep what was found. A
// build with the disc's digest never asks the game.
void unusable_maps_screens(App& app, const std::string& play_dir, const std::string& screens) {
    if (!known_disc_revisions().front().sha1.empty()) return;
    // Set before the path is given, since the check that starts there asks the game about the
    // disc.
    SelftestEnv mode("QLM_LAUNCHER_FAKE_GAME", "maps");
    app.page = PAGE_DISC;
    app.set_disc_path(app.settings_file->resolve_path("disc/game.cue"));
    selftest_run_until(app, [&] { return app.disc_check.state_field() != DISC_CHECK_RUNNING; }, kNewCheckFrames);
    const DiscState state = app.disc_state();
    const UnusableMaps maps = app.unusable_maps(state);
    // The count and the names are separate: four maps but three names. The texts below work out
    // the rest, 4 minus 3, as "and 1 more", so names.size() must not be used as the number of
    // maps.
    selftest_check(state == DISC_VERIFIED && maps.count == 4 &&
                       maps.names == std::vector<std::string>{"WSTAG204", "WSTAG310", "WSTAG526"},
                   {"a disc with unusable stage overlays is identified, its maps counted and named: ",
                    app.disc_message});
    const std::string status = disc_status_text(state, app.disc_revision_name(), maps);
    selftest_check(status == app.disc_revision_name() + ": 4 maps cannot be used", {"not \"checked\": ", status});
    const std::string note = unusable_maps_text(maps);
    selftest_check(selftest_contains(note, "stage overlays (WSTAG204, WSTAG310, WSTAG526 and 1 more)") &&
                       selftest_contains(note, "(\"game data: WSTAG204 is unusable: ...\")") &&
                       selftest_contains(note, "with \"Choose a file...\" below.") &&
                       !selftest_contains(note, "--print-game-data"),
                   {"the Disc page names the maps, the game's error and the step to take on the page: ", note});
    selftest_two_frames(app);
    app.frame(path_join(screens, "6b-Disc-maps-unusable.png").c_str());
    app.page = PAGE_PLAY;
    // Asked with the state found above: maps that cannot be used do not make the disc count as
    // refused.
    selftest_check(play_block(app.play, state, app.settings_file->state, !app.settings_dir.dir.empty()) == PLAY_READY,
                   "Play stays available");
    selftest_two_frames(app);
    app.frame(path_join(screens, "6c-Play-maps-unusable.png").c_str());
    // A second SettingsFile, loaded from the folder, so the comparison is with what was saved and
    // not with what the app holds in memory.
    SettingsFile saved;
    saved.load(play_dir);
    const UnusableMaps kept = saved.settings.launcher.identified_disc.unusable_maps;
    selftest_check(kept.count == 4 && kept.names == maps.names, "the settings keep the maps that cannot be used");
}

}  // namespace

// One App goes through all the steps, so their order matters. The runs of the game come first,
// while the disc counts as verified; the refused Play needs cross at its default; disc_screens
// ends with the disc refused, and unusable_maps_screens then has it checked anew.
void selftest_play(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string play_dir = path_join(self_test_folder, "play");
    const std::string screens = path_join(self_test_folder, "screens");
    // Must come before the App is made, which reads the settings file written here. On failure the
    // reason has already been reported, and without the disc none of the steps would mean
    // anything.
    if (!make_disc_fixture(play_dir)) return;
    AppOptions options;
    options.check_updates = false;
    options.game = selftest_launcher_exe();
    options.echo_game_output = false;
    auto app = std::make_unique<App>(window, renderer, SettingsDir{play_dir, SETTINGS_DIR_CONFIG_DIR, ""}, options);
    selftest_check(app->disc_state() == DISC_VERIFIED && app->page == PAGE_PLAY, "a verified disc: the launcher opens on Play");
    play_runs(window, *app, play_dir, screens);
    refused_play_screen(window, *app, screens);
    controls_screens(window, *app, screens);
    gamepad_screen(*app, screens);
    settings_screens(window, *app, screens);
    disc_screens(window, *app, play_dir, screens);
    unusable_maps_screens(*app, play_dir, screens);
}

}  // namespace kestrune
