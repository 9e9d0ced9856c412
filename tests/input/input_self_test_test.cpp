// The input self-test ("--input-test") run by the stand-in game in a headless window: every
// part with the default bindings, the player-2 modes, bindings that give no step, a script
// that owns the pads, bad bindings; and the live settings file it copies for the menu.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "port/settings_reader.h"
#include "runtime/input/input_test.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The input test needs SDL's events and gamepads, not a picture: the dummy video driver gives
// them without loading a GL driver (the offscreen driver's EGL leaks at exit under LeakSanitizer).
const std::vector<std::string> window_env = {"SDL_VIDEO_DRIVER=dummy", "SDL_AUDIO_DRIVER=dummy",
                                             "SDL_JOYSTICK_HIDAPI=0"};

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. Returning the path lets a call stand directly in an
// argument list.
std::string write_file(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    return path;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empty settings mean that no --config is passed, so the run uses the default bindings. The quick
// state goes into the caller's scratch directory, which keeps runs apart, and the arguments in
// more come last.
program_run run_input_test(const std::string& dir, const std::string& settings, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--input-test", "--mute", "--quick-state", dir + "/quick.state"};
    if (!settings.empty()) {
        args.push_back("--config");
        args.push_back(write_file(dir + "/settings.json", settings));
    }
    args.insert(args.end(), more.begin(), more.end());
    return run_program(QLM_STANDIN_BINARY, args, window_env);
}

// An input as the settings name it.
std::string input_name(int32_t input) {
    // One integer holds both kinds of input: values from INPUT_PAD_BASE up index the gamepad input
    // names, and lower ones are SDL scancodes.
    if (input >= INPUT_PAD_BASE) return std::string("pad:") + input_pad_input_names[input - INPUT_PAD_BASE];
    return SDL_GetScancodeName((SDL_Scancode)input);
}

// A failed check names its step by number ("step %d", from 1): with the default bindings each
// number stands for the same inputs, the pad map's keys and gamepad inputs in the map's order,
// then the chord, then the hotkeys' triggers.
TEST(InputSelfTest, TheStepsFollowTheDefaultPadMapInItsOrder) {
    // A null tree stands for settings without bindings and gives the defaults. It must come before
    // input_test_start, which builds the steps from the bindings loaded at that moment.
    input_load_bindings(nullptr);
    input_test_start();
    std::vector<std::vector<std::string>> steps;
    std::vector<int32_t> actions;
    // Inputs are turned into names so that a mismatch prints readable steps instead of numbers.
    for (int32_t i = 0; i < input_test.step_count; i++) {
        const input_test_step& s = input_test.steps[i];
        steps.emplace_back();
        for (int32_t k = 0; k < s.count; k++) steps.back().push_back(input_name(s.inputs[k]));
        actions.push_back(s.action);
    }
    // The run is global state, so it is cleared once copied; otherwise a started self-test would
    // remain for the later tests in this process.
    input_test = input_test_run{};
    // 16 keys, 18 gamepad inputs, the chord and 6 hotkey triggers make 41 steps. A changed default
    // binding shifts the numbers of the steps after it, so this list has to change with the
    // defaults.
    const std::vector<std::vector<std::string>> expected = {
        {"Up"}, {"Right"}, {"Down"}, {"Left"}, {"X"}, {"C"}, {"Z"}, {"S"}, {"Return"}, {"Keypad Enter"},
        {"Backspace"}, {"Right Shift"}, {"Q"}, {"E"}, {"1"}, {"3"},
        {"pad:south"}, {"pad:east"}, {"pad:west"}, {"pad:north"}, {"pad:back"}, {"pad:start"},
        {"pad:leftshoulder"}, {"pad:rightshoulder"}, {"pad:dpup"}, {"pad:dpdown"}, {"pad:dpleft"},
        {"pad:dpright"}, {"pad:lefttrigger"}, {"pad:righttrigger"}, {"pad:leftx-"}, {"pad:leftx+"},
        {"pad:lefty-"}, {"pad:lefty+"},
        {"Up", "Right", "pad:south"}, // step 35: the first two keys and the first gamepad input
        {"P"}, {"F11"}, {"F5"}, {"F9"}, {"Escape"}, {"pad:back", "pad:start"},
    };
    // Stops here on a mismatch, because the actions below are matched to the steps by position and
    // would mean nothing against a different list.
    ASSERT_EQ(steps, expected);
    // The first 35 entries are -1, for the 34 pad map steps and the chord. The menu stands twice
    // at the end because it has two triggers, Escape and the back and start chord.
    const std::vector<int32_t> expected_actions = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, input_hotkey_pause, input_hotkey_fullscreen,
        input_hotkey_save_state, input_hotkey_load_state, input_hotkey_menu, input_hotkey_menu,
    };
    EXPECT_EQ(actions, expected_actions) << "pad map steps and the chord press no action";
}

TEST(InputSelfTest, EveryPartPassesWithTheDefaultBindings) {
    std::string dir = make_scratch_dir();
    program_run run = run_input_test(dir, "");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Lines that contain a frame number are cut off just before it, since the frame can differ
    // between runs. The 82 checks are twice the 41 steps of the default bindings.
    const char* lines[] = {
        "port: input: gamepad quilmo input test 2",
        "port: input test: 82 of 82 checks passed (16 keys, 18 gamepad inputs, 1 chord, 6 hotkey triggers)",
        ("port: input test: the players (input.player2 \"off\"): 8 of 8 checks passed (3 presses, 0 hotkey triggers on "
         "the second gamepad, 2 unplugs)"),
        "port: input test: the pause: passed (3 polls paused at frame ",
        "port: input test: the quick slot, running: passed (saved at the end of frame ",
        "port: input test: the quick slot, paused: passed (6 polls paused at frame ",
        "port: input test: the menu: passed (3 polls paused at frame ",
        "input test passed",
    };
    // Each line must appear exactly once, so a part that is skipped and a part that runs twice
    // both fail.
    for (const char* line : lines) EXPECT_EQ(count_lines_containing(run.err, line), 1) << line << "\n" << run.err;
    // The hotkeys as the tick handles them: four pauses (the menu's last), two quick saves and
    // two quick loads.
    std::string slot = dir + "/quick.state.input-test";
    // The self-test saves to the --quick-state path with ".input-test" added, so the slot named on
    // the command line is not the one it writes and removes.
    EXPECT_EQ(count_lines_containing(run.err, "port: pause at frame "), 4) << "the quick load from the pause pauses again";
    EXPECT_EQ(count_lines_containing(run.err, "port: resume at frame "), 4) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: menu: shown"), 1) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: menu: hidden"), 1) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, " saved to " + slot), 2) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, " loaded from " + slot), 2) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "input test: frame"), 0) << "no failed check\n" << run.err;
    EXPECT_NE(access(slot.c_str(), F_OK), 0) << "the test removes its slot file";
}

TEST(InputSelfTest, PlayerTwoGetsTheSecondGamepadInEveryMode) {
    // Compared with the 8 checks and 0 triggers of mode "off", these modes give 10 checks and 1
    // trigger: a second gamepad that is not player 2's can still press hotkeys.
    struct mode_case {
        const char* mode;
        const char* players_line;
    } cases[] = {
        {"first", "port: input test: the players (input.player2 \"first\"): 10 of 10 checks passed (3 presses, 1 hotkey "
                  "triggers on the second gamepad, 2 unplugs)"},
        {"second", "port: input test: the players (input.player2 \"second\"): 10 of 10 checks passed (3 presses, 1 "
                   "hotkey triggers on the second gamepad, 2 unplugs)"},
    };
    for (const auto& c : cases) {
        std::string dir = make_scratch_dir();
        program_run run = run_input_test(
            dir, std::string(R"({"schema": 1, "input": {"player2": ")") + c.mode + R"("}})");
        EXPECT_EQ(run.exit_status, 0) << c.mode << "\n" << run.err;
        // The steps come out as with the default settings, because the player-2 mode changes only
        // the players part.
        EXPECT_EQ(count_lines_containing(run.err, "port: input test: 82 of 82 checks passed"), 1) << c.mode << run.err;
        EXPECT_EQ(count_lines_containing(run.err, c.players_line), 1) << c.mode << "\n" << run.err;
    }
}

TEST(InputSelfTest, BindingsWithoutStepsSkipToTheEnd) {
    std::string buttons;
    // Builds one list of the 14 buttons, each bound to an empty string, as in "select": "",
    // "start": "", and uses it for the keyboard and the gamepad alike.
    for (const char* b : {"select", "start", "up", "right", "down", "left", "l1", "r1", "l2", "r2", "triangle", "circle",
                          "cross", "square"})
        buttons += std::string(buttons.empty() ? "" : ", ") + "\"" + b + "\": \"\"";
    // The hotkeys have to be emptied too, since one remaining trigger would still give a step. The
    // menu uses an empty list, so both ways of writing no binding are covered.
    std::string settings = R"({"schema": 1, "input": {"keyboard": {)" + buttons + R"(}, "gamepad": {)" + buttons +
                           R"(}, "hotkeys": {"pause": "", "fullscreen": "", "save_state": "", "load_state": "", "menu": []}}})";
    std::string dir = make_scratch_dir();
    program_run run = run_input_test(dir, settings);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Both parts must say why they were skipped, and the run still counts as passed with exit
    // status 0.
    for (const char* line : {"port: input test: the steps: skipped (the bindings give no input or trigger to press)",
                             "port: input test: the players: skipped (no gamepad input in the map that no hotkey takes "
                             "alone)",
                             "input test passed"})
        EXPECT_EQ(count_lines_containing(run.err, line), 1) << line << "\n" << run.err;
}

TEST(InputSelfTest, AHotkeyOnAPadMapKeyHoldsItBack) {
    std::string dir = make_scratch_dir();
    // The counts stay at the defaults: X keeps its place among the 16 keys, and as the pause's
    // trigger it replaces P, which leaves 6 triggers.
    program_run run = run_input_test(dir, R"({"schema": 1, "input": {"hotkeys": {"pause": "X"}}})");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: input test: 82 of 82 checks passed (16 keys, 18 gamepad inputs, "
                                              "1 chord, 6 hotkey triggers)"),
              1)
        << "X is a pad key whose step expects nothing, and the pause's trigger\n"
        << run.err;
}

TEST(InputSelfTest, UnderAScriptTheTestChecksWithoutSendingAndTheScriptEndsTheRun) {
    std::string dir = make_scratch_dir();
    // The script presses nothing and only keeps the run going. Its 200 frames have to outlast the
    // steps and the players part, because the run ends with the script and both result lines are
    // expected before that.
    std::string script =
        write_file(dir + "/wait.json", R"({"steps": [{"type": "wait_frames", "frames": 200}]})");
    program_run run = run_input_test(dir, "", {"--script", script});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: input test: 82 of 82 checks passed (16 keys, 18 gamepad inputs, 1 "
                                              "chord, 6 hotkey triggers); the script owned the pad: nothing was sent"),
              1)
        << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "checks passed (3 presses, 0 hotkey triggers on the second gamepad, 2 "
                                              "unplugs); the script owned the pad: nothing was sent"),
              1)
        << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "input test: the pause"), 0) << "the script decides after the players";
    EXPECT_EQ(count_lines_containing(run.err, "script complete"), 1) << run.err;
}

TEST(InputSelfTest, ABadBindingEndsTheRunWithItsContext) {
    // Each line holds what follows the settings path in the message, from the colon to the
    // newline, so the full dotted name of the setting is checked along with the reason. The cases
    // cover a wrong key name, a wrong gamepad input and a value of the wrong JSON type.
    struct bad_case {
        const char* input;
        const char* line;
    } cases[] = {
        {R"({"hotkeys": {"pause": "Pouse"}})",
         ": input.hotkeys.pause: \"Pouse\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")\n"},
        {R"({"gamepad": {"cross": "a"}})",
         ": input.gamepad.cross: \"a\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")\n"},
        {R"({"player2": true})",
         ": input.player2: \"off\", \"first\" or \"second\" (the gamepad by connection order)\n"},
    };
    for (const auto& c : cases) {
        std::string dir = make_scratch_dir();
        program_run run = run_input_test(dir, std::string(R"({"schema": 1, "input": )") + c.input + "}");
        // 64 sets a settings error apart from a failed self-test and from a normal end, which is
        // 0.
        EXPECT_EQ(run.exit_status, 64) << c.input << "\n" << run.err;
        EXPECT_NE(run.err.find("port: settings " + dir + "/settings.json" + c.line), std::string::npos)
            << c.input << "\n" << run.err;
    }
}

TEST(InputLiveFile, TheLiveFileReplacesTheSettingsWhole) {
    std::string dir = make_scratch_dir();
    std::string settings = write_file(dir + "/s.json", R"({"schema": 1})");
    // The 10000 leading spaces make the file too long for one piece of the copy and are still
    // valid JSON. The added "audio" object makes its content differ from the settings as well.
    std::string live = write_file(dir + "/live.json", std::string(10000, ' ') + R"({"schema": 1, "audio": {}})");
    testing::internal::CaptureStderr();
    // input_test_live_file takes no arguments: its target is the settings file loaded here and its
    // source is the environment variable, so both must be set before the call.
    port_settings_load(settings.c_str());
    setenv("QLM_PORT_MENU_LIVE_FILE", live.c_str(), 1);
    input_test_live_file();
    unsetenv("QLM_PORT_MENU_LIVE_FILE");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(settings), read_file(live)) << "copied across several pieces";
    EXPECT_EQ(count_lines_containing(err, "port: input test: live file " + live + " in place of the settings"), 1) << err;
    EXPECT_EQ(access(temp_of(settings).c_str(), F_OK), -1) << "no temporary file left";

    // This is now the live file's text, since the first copy has already replaced the settings.
    std::string before = read_file(settings);
    // The variable is set inside the child process, so this process's environment stays clean. The
    // file on disk is shared, though, so the comparison afterwards would show damage done by the
    // child.
    EXPECT_EXIT(
        {
            setenv("QLM_PORT_MENU_LIVE_FILE", (dir + "/missing.json").c_str(), 1);
            input_test_live_file();
        },
        testing::ExitedWithCode(6), "input test: live file .*/missing\\.json: cannot copy over .*/s\\.json");
    EXPECT_EQ(read_file(settings), before) << "a failed copy leaves the settings as they were";
}

}} // namespace
