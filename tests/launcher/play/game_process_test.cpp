// The launcher's side of the game program: the exit texts, the lookup, the command line, the
// settings check against the launcher run as a fake game, and a run's output (kept lines, the
// crash-report and version lines, the run log).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "launcher/game_exit.h"
#include "launcher/game_process.h"
#include "support/markdown_section.h"
#include "support/test_support.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Polls the run until it ends; false when it is still running after ten seconds.
bool wait_for_end(GameProcess& game) {
    // Up to 2000 rounds with a 5 ms delay make the ten seconds. The delay is skipped as soon as
    // poll() returns false, so a short run costs the tests little time.
    for (int i = 0; i < 2000 && game.poll(); i++) SDL_Delay(5);
    // The loop also ends when its rounds run out, so the answer comes from running() and not from
    // the loop having ended.
    return !game.running();
}

// A status of 0 or above is an exit code, a negative one the number of the signal that ended the
// game, negated: -11 is signal 11. Codes and signals without a phrase of their own fall back to
// the bare number, as 7, 65 and -15 do. -255 is worded as a status, so not every negative value is
// taken for a signal.
TEST(GameExitText, NamesThePortsStatusesAndTheSignalsThatMatter) {
    struct Case {
        int32_t status;
        const char* text;
    };
    const Case cases[] = {
        {0, "ended normally"},
        {1, "stopped on a fatal error (status 1)"},
        {2, "halted (status 2: the game stopped itself)"},
        {3, "stopped at an unimplemented part of the port (status 3)"},
        {4, "was stopped by the watchdog (status 4: no frame for too long)"},
        {64, "rejected its options or settings (status 64)"},
        {7, "ended with status 7"},
        {65, "ended with status 65"},
        {-9, "was killed by signal 9 (SIGKILL)"},
        {-6, "was killed by signal 6 (SIGABRT)"},
        {-11, "was killed by signal 11 (a crash: SIGSEGV)"},
        {-15, "was killed by signal 15"},
        {-255, "ended with status -255"},
    };
    for (const Case& c : cases) EXPECT_EQ(game_exit_text(c.status), c.text) << c.status;
}

// The Play page's message: the phrase alone, a refusal with its reason (the last line said
// it), and a card that another running game holds told as such with what to do.
TEST(GameExitMessage, TellsARefusalByItsLastLineAndACardInUseByItsOwnWords) {
    // The path holds ": " itself, so the line cannot be split at each ": ". The number 2 ends at
    // the first one after "memcard", the path is what lies between that and the fixed words ":
    // another running game uses this card file", here "/home/p/quilmo: cards/card2.mcd".
    const std::string card = "port: memcard 2: /home/p/quilmo: cards/card2.mcd: another running game uses this card file";
    const std::string in_use = "The game did not start: memory card 2 (/home/p/quilmo: cards/card2.mcd) is in use by "
                               "another running game. Close that game, or give this one another card file (Settings, "
                               "Memory cards), then press Play again.";
    // Left without its end, because the rows below finish it in two ways: "." when the game said
    // nothing, or ":", a line feed and the game's last line.
    const std::string refused = "The game rejected its options or settings (status 64)";
    struct Case {
        const char* what;
        int32_t status;
        std::deque<std::string> lines;
        std::string message;
    };
    // The lines matter at status 64 alone: the same card line at status 1 gives the plain phrase.
    // At 64 the last line that is not empty decides, so trailing "" entries are skipped and a card
    // line followed by "port: other" is not used. A card line that lacks its number or its path is
    // shown as the game wrote it, since the sentence about the card would have a gap.
    const Case cases[] = {
        {"a fatal error", 1, {"port: fatal: x"}, "The game stopped on a fatal error (status 1)."},
        {"a card line but not a refusal", 1, {card}, "The game stopped on a fatal error (status 1)."},
        {"a refusal without output", 64, {}, refused + "."},
        {"a refusal with only empty lines", 64, {"", ""}, refused + "."},
        {"a refusal says its last line", 64, {"a", "port: settings: video.scale: bad", ""},
         refused + ":\nport: settings: video.scale: bad"},
        {"a refusal of settings.json says what to do", 64,
         {"port: mods: /s/mods: No such file or directory (no data mods)",
          "port: settings /s/settings.json: audio.mute: a boolean, not a number"},
         refused + ":\nport: settings /s/settings.json: audio.mute: a boolean, not a number\n"
                   "Change Mute on the Settings page, then press Play again."},
        {"a card in use, its path with \": \" in it", 64, {"port: version 1", card, ""}, in_use},
        {"a card line before the last line", 64, {card, "port: other"}, refused + ":\nport: other"},
        {"a card line without its path", 64, {"port: memcard 1: : another running game uses this card file"},
         refused + ":\nport: memcard 1: : another running game uses this card file"},
        {"a card line without its number", 64, {"port: memcard x: /c.mcd: another running game uses this card file"},
         refused + ":\nport: memcard x: /c.mcd: another running game uses this card file"},
    };
    // The status and the kept lines are the whole input, so the message can be checked without
    // running a game.
    for (const Case& c : cases) EXPECT_EQ(game_exit_message(c.status, c.lines), c.message) << c.what;
}

// The refusing line of settings.json with what the player does about it: the launcher's page
// and control for the member, or what the file must hold where the launcher has none. The
// FILE part of the line may hold ": " and member names itself.
TEST(GameRefusal, NamesWhereTheLauncherSetsTheMemberOrWhatTheFileMustHold) {
    // This path holds both ": " and the word "video". Taking the text after the first ": " that
    // follows "port: settings" would give "video/settings.json" as the member, where the row means
    // "video.scale" or another one.
    const std::string file = "port: settings /home/p/a: video/settings.json: ";
    const std::string by_hand = " (Settings page: Open the directory), then press Play again.";
    struct Case {
        std::string line;
        std::string step;  // "": the line stands alone
    };
    // Where the launcher has no control, the expected form is reworded for the player: "a boolean,
    // not a string" becomes "true or false", and "an integer from 0 to 3600, not 5000" loses the
    // part about the wrong value. "a list of data mods' ids" has no such rewording, so the step
    // points back to the line. A text that is not JSON names no member at all. The last two lines
    // do not refuse a settings file by its path, so they get no step.
    const Case cases[] = {
        {file + "video.scale: an integer from 1 to 16, not 99",
         "Change Window size on the Settings page, then press Play again."},
        {file + "video.scene_2d.crt.mask: an integer from 0 to 100, not 101",
         "Change the filter of the field and the menus on the Settings page (shown with the GPU renderer), then "
         "press Play again."},
        {file + "memcard2: a path to a .mcd image (relative to the settings file), or null for no card",
         "Change Slot 2 under Memory cards on the Settings page, then press Play again."},
        {file + "input.hotkeys.pause: \"Pouse\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")",
         "Change it on the Controls page, Hotkeys tab, then press Play again."},
        {file + "input.player2: \"off\", \"first\" or \"second\" (the gamepad by connection order)",
         "Change Player 2 on the Controls page, Gamepad tab, then press Play again."},
        {file + "mods.fast_forward.hold: a binding (a string or a list: docs/LAUNCHER.md \"Input bindings\")",
         "Change it on the Mods page, then press Play again."},
        {file + "video.window: a boolean, not a string",
         "The launcher has no control for video.window: settings.json must hold true or false there. Edit the file" +
             by_hand},
        {file + "watchdog: an integer from 0 to 3600, not 5000",
         "The launcher has no control for watchdog: settings.json must hold an integer from 0 to 3600 there. Edit the "
         "file" + by_hand},
        {file + "mods: an object, not an array",
         "The launcher has no control for mods: settings.json must hold an object there. Edit the file" + by_hand},
        {file + "mod_order: a list of data mods' ids",
         "The launcher has no control for mod_order: edit settings.json as the line says" + by_hand},
        {file + "not JSON: line 1 column 2: expected a value", "Edit settings.json" + by_hand},
        {"port: settings: video.foo: unknown key, ignored", ""},
        {"port: memcard 1: /c.mcd: cannot open", ""},
    };
    // With an empty step the line must come back unchanged, without even a line feed after it.
    for (const Case& c : cases)
        EXPECT_EQ(game_refusal(c.line), c.step.empty() ? c.line : c.line + "\n" + c.step) << c.line;

    struct Output {
        const char* output;
        const char* line;
    };
    // The last line with something in it is wanted, without its line ending. In
    // "a\r\nlast\r\n\r\n\n" the lines after "last" are a lone CR and an empty one; both count as
    // empty, so the answer is "last". Output without a closing line feed still gives its line, and
    // output with nothing in it gives "".
    const Output outputs[] = {
        {"port: mods: /m: No such file or directory (no data mods)\nport: settings /s: video.scale: x\n",
         "port: settings /s: video.scale: x"},
        {"a\r\nlast\r\n\r\n\n", "last"},
        {"only", "only"},
        {"\n\n", ""},
        {"", ""},
    };
    for (const Output& o : outputs) EXPECT_EQ(refusing_line(o.output), o.line) << o.output;
}

// The watchdog of a game that the launcher starts (always with --config): the game's own reading
// of a settings file without "watchdog", and the default that docs/LAUNCHER.md's table of
// members gives, agree.
TEST(GameWatchdog, TheDocumentedDefaultIsTheOneAGameFromTheLauncherRunsWith) {
    // The file holds the schema and nothing else, so the value printed for "watchdog" can only be
    // the game's default for a settings file that leaves it out.
    ScratchDir dir;
    write_file(dir / "settings.json", "{\"schema\": 1}\n");
    const program_run run = run_program(QLM_GAME_BINARY, {"--config", dir / "settings.json", "--print-settings"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string key = "\"watchdog\": ";
    const size_t printed = run.out.find(key);
    ASSERT_NE(printed, std::string::npos) << run.out;
    // Takes the digits that follow the key: from "watchdog": 0 and whatever comes after it, "0" is
    // left. Should the output end with the digits, the count becomes very large and substr stops
    // at the end of the text.
    const std::string seconds = run.out.substr(printed + key.size(), run.out.find_first_not_of("0123456789", printed + key.size()) -
                                                                         (printed + key.size()));
    EXPECT_EQ(seconds, "0");

    // The search is kept to the Members section, so that a mention of `watchdog` in another table
    // of the document cannot be taken for its row.
    const std::string members = markdown_section(QLM_LAUNCHER_DOC, "## Members");
    const size_t row = members.find("| `watchdog` |");
    ASSERT_NE(row, std::string::npos) << QLM_LAUNCHER_DOC;
    // The row runs to its line feed. Its closing " |" is cut off next, so that the text after the
    // last " | " is the last cell alone, without the table's border.
    std::string line = members.substr(row, members.find('\n', row) - row);
    ASSERT_TRUE(line.ends_with(" |")) << line;
    line.resize(line.size() - 2);
    const std::string documented = line.substr(line.rfind(" | ") + 3);
    // The closing backquote is part of the comparison: with seconds "0", a cell that begins with
    // `0` passes and one that begins with `0.5` does not. Words after the value are allowed.
    EXPECT_TRUE(documented.starts_with("`" + seconds + "`")) << documented;
}

TEST(FindGame, LooksOnlyAtGameWhenGivenElseBesideTheLauncherThenTheBuildTree) {
    ScratchDir dir;
    const std::string game = write_script(dir / "mygame", "exit 0\n");
    // A QLM_GAME set in the shell that runs the tests would be one more candidate and would change
    // the lists expected below.
    scoped_env no_env("QLM_GAME", nullptr);
    std::vector<std::string> looked;
    EXPECT_EQ(find_game(game, "/nowhere", &looked), game);
    EXPECT_EQ(looked, std::vector<std::string>{game});
    looked.clear();
    // A given path that does not exist ends the search with "": the launcher must not quietly
    // start some other game than the one named.
    EXPECT_EQ(find_game(dir / "missing", "/nowhere", &looked), "");
    EXPECT_EQ(looked, std::vector<std::string>{dir / "missing"});

    looked.clear();
    EXPECT_EQ(find_game("", "/nowhere/launcher", &looked), "");
    // The second candidate is in a folder next to the launcher's own: /nowhere/launcher leads to
    // /nowhere/port-sdl. The order matters, since the search stops at the first program found.
    EXPECT_EQ(looked, (std::vector<std::string>{"/nowhere/launcher/quilmo", "/nowhere/port-sdl/quilmo"}));

    scoped_env empty("QLM_GAME", "");
    looked.clear();
    find_game("", "/nowhere/launcher", &looked);
    EXPECT_EQ(looked.size(), 2u) << "an empty QLM_GAME is no candidate";

    // The three scoped_env objects set the same variable on top of each other. They are destroyed
    // in reverse order at the end of the test, so each one undoes its own change before the one
    // below it does.
    scoped_env named("QLM_GAME", game);
    looked.clear();
    EXPECT_EQ(find_game("", "/nowhere/launcher", &looked), game);
    EXPECT_EQ(looked, std::vector<std::string>{game}) << "found first: nothing after it is looked at";
}

TEST(GameArgv, PassesTheSettingsFileAndTheFoldersOfItsDirectory) {
    SettingsFile file;
    // Nothing here creates /data/D, so the paths must follow from the directory's name alone and
    // not from what exists on the disk.
    file.load("/data/D");
    EXPECT_EQ(game_argv("g", file), (std::vector<std::string>{"g", "--config", "/data/D/settings.json", "--crash-dir",
                                                              "/data/D/crashes", "--mods-dir", "/data/D/mods"}));
}

// The launcher's own binary plays the game: the variable QLM_LAUNCHER_FAKE_GAME, which the started
// program inherits, picks the answer it gives. The variable is set anew for each case and is gone
// again before the missing program is tried.
TEST(GameProbe, TellsTheGamesAnswerToTheSettingsCheck) {
    ScratchDir dir;
    write_file(dir / "settings.json", "{\"schema\": 1}\n");
    struct Case {
        const char* mode;
        GameProbeKind kind;
        const char* in_text;  // "" : the text is empty
    };
    const Case cases[] = {
        {"new", PROBE_OK, ""},
        {"old", PROBE_TOO_OLD, ""},  // a usage without --config
        {"nomodsdir", PROBE_TOO_OLD, ""},  // --config and --crash-dir, no --mods-dir
        {"invalid", PROBE_REJECTED, "video.scale: an integer from 1 to 16, not 17"},
        {"abort", PROBE_FAILED, "the settings check (--print-settings) was killed by signal 6 (SIGABRT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scoped_env mode("QLM_LAUNCHER_FAKE_GAME", c.mode);
        const GameProbe probe = game_probe(QLM_LAUNCHER_BINARY, dir / "settings.json");
        EXPECT_EQ(probe.kind, c.kind) << probe.text;
        // An empty in_text asks for an empty text. Searching for it would prove nothing, because
        // an empty string is found in any text.
        if (c.in_text[0] == '\0') EXPECT_EQ(probe.text, "");
        else EXPECT_NE(probe.text.find(c.in_text), std::string::npos) << probe.text;
        // The text goes into a message for the player, so the line ending of the game's output
        // must not be left at its end.
        EXPECT_TRUE(probe.text.empty() || (probe.text.back() != '\n' && probe.text.back() != '\r')) << probe.text;
    }
    const GameProbe missing = game_probe(dir / "no-game", dir / "settings.json");
    EXPECT_EQ(missing.kind, PROBE_FAILED);
    // Only the front is compared, as the reason after it is not fixed by this test. rfind with
    // position 0 can match at the very start alone, so 0 means "begins with".
    EXPECT_EQ(missing.text.rfind("cannot run " + dir / "no-game" + ": ", 0), 0u) << missing.text;
}

TEST(GameProcessRun, KeepsTheLast200LinesWithTheUnterminatedOneAndLogsEverything) {
    ScratchDir dir;
    scoped_env mode("QLM_LAUNCHER_FAKE_GAME", "fail");
    GameProcess game;
    std::string error;
    ASSERT_TRUE(game.start({QLM_LAUNCHER_BINARY, "--config", dir / "settings.json"}, error, false, dir / "run.log"))
        << error;
    EXPECT_EQ(game.command, std::string(QLM_LAUNCHER_BINARY) + " --config " + dir / "settings.json");
    ASSERT_TRUE(wait_for_end(game));
    EXPECT_EQ(game.exit_status, 1);
    ASSERT_EQ(game.lines.size(), 200u);
    EXPECT_EQ(game.lines.front(), "line 51");
    EXPECT_EQ(game.lines.back(), "port: fatal: the stand-in's error");
    EXPECT_EQ(game.crash_report_path, "");
    EXPECT_EQ(game.log_path, dir / "run.log");
    const std::string log = read_file(dir / "run.log");
    EXPECT_EQ(log.rfind("line 0\nline 1\n", 0), 0u);
    EXPECT_NE(log.find("line 249\nport: fatal: the stand-in's error\n"), std::string::npos)
        << "the unterminated line ends with a line feed in the log too";
}

TEST(GameProcessRun, CrLfLinesLoseTheCrInMemoryNotInTheLog) {
    ScratchDir dir;
    GameProcess game;
    std::string error;
    // The doubled backslashes reach the shell as \r and \n, and its printf turns them into the
    // real CR LF bytes.
    ASSERT_TRUE(game.start({"/bin/sh", "-c", "printf 'one\\r\\ntwo\\r\\n'"}, error, false, dir / "run.log")) << error;
    ASSERT_TRUE(wait_for_end(game));
    EXPECT_EQ(std::vector<std::string>(game.lines.begin(), game.lines.end()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(read_file(dir / "run.log"), "one\r\ntwo\r\n");
}

TEST(GameProcessRun, AVeryLongLineIsCutInMemoryAndLoggedWhole) {
    ScratchDir dir;
    GameProcess game;
    std::string error;
    // 102400 zero bytes become as many "x", and the first echo ends that line. In memory 65536 of
    // them stay; the other 36864 are dropped and do not start a line of their own, so "after" is
    // the second line.
    ASSERT_TRUE(game.start({"/bin/sh", "-c", "head -c 102400 /dev/zero | tr '\\0' x; echo; echo after"}, error, false,
                           dir / "run.log"))
        << error;
    ASSERT_TRUE(wait_for_end(game));
    ASSERT_EQ(game.lines.size(), 2u);
    EXPECT_EQ(game.lines[0], std::string(65536, 'x'));
    EXPECT_EQ(game.lines[1], "after");
    EXPECT_EQ(read_file(dir / "run.log"), std::string(102400, 'x') + "\nafter\n");
}

// The output is handed over directly, without a process. The two kinds of line follow opposite
// rules: a later report line wins even when it is empty, while the first version line that has a
// version stays.
TEST(GameProcessOutput, TakesTheLastCrashReportLineAndTheFirstVersionLine) {
    struct Case {
        const char* what;
        const char* output;
        const char* crash_report;
        const char* version;
    };
    // In the last row the game's output holds a backslash before xE9, before n and before another
    // backslash. The path must come back as the byte 0xE9, a line feed and one backslash, or the
    // file could not be opened under that name.
    const Case cases[] = {
        {"a report line", "port: crash report: /c/one.txt\n", "/c/one.txt", ""},
        {"a second report line replaces the first", "port: crash report: /c/one.txt\nport: crash report: /c/two.txt\n",
         "/c/two.txt", ""},
        {"the bare prefix names no file", "port: crash report: /c/one.txt\nport: crash report: \n", "", ""},
        {"the game's failure to write one is taken as it is", "port: crash report: could not be written\n",
         "could not be written", ""},
        {"only the first version line counts", "port: version 0.6.1 (abc)\nport: version 9.9 (x)\n", "", "0.6.1 (abc)"},
        {"a version line without a version leaves room for the next", "port: version \nport: version 1.0 (y)\n", "",
         "1.0 (y)"},
        {"the fake game's version", "port: version 0.0-selftest (none)\n", "", "0.0-selftest (none)"},
        {"an unended line is not taken yet", "port: crash report: /c/late.txt", "", ""},
        {"a path the game wrote as one readable line is taken as it is on disk",
         "port: crash report: /c/caf\\xE9\\nnew\\\\x/one.txt\n", "/c/caf\xE9\nnew\\x/one.txt", ""},
    };
    // Each case needs a fresh GameProcess, because the path, the version and an unfinished line
    // carry over from one take_output call to the next.
    for (const Case& c : cases) {
        GameProcess game;
        const std::string output = c.output;
        // In two pieces, so that a line split between reads counts once.
        game.take_output(output.data(), output.size() / 2);
        game.take_output(output.data() + output.size() / 2, output.size() - output.size() / 2);
        EXPECT_EQ(game.crash_report_path, c.crash_report) << c.what;
        EXPECT_EQ(game.version, c.version) << c.what;
    }
}

TEST(GameProcessRun, StartingWhileRunningIsRefusedAndLeavesTheRunAlone) {
    ScratchDir dir;
    GameProcess game;
    std::string error;
    // exec puts sleep in the place of the shell, so stop() ends the very process that was started
    // and no child is left behind. The 30 seconds keep the run alive through the checks below.
    ASSERT_TRUE(game.start({"/bin/sh", "-c", "echo first; exec sleep 30"}, error, false, dir / "first.log")) << error;
    EXPECT_FALSE(game.start({"/bin/sh", "-c", "echo second"}, error, false, dir / "second.log"));
    EXPECT_EQ(error, "the game is already running");
    EXPECT_TRUE(game.running());
    EXPECT_EQ(game.log_path, dir / "first.log");
    EXPECT_EQ(game.command, "/bin/sh -c echo first; exec sleep 30") << "joined by blanks, nothing quoted";
    // The refusal must come before the log is opened; otherwise a second press of Play could
    // create or empty a file for a run that never began.
    EXPECT_FALSE(file_exists(dir / "second.log"));
    game.stop();
    EXPECT_FALSE(game.running());
    // stop() has already collected the status when it returns, without a further poll(). -9 is
    // SIGKILL in the negated form that game_exit_text reads.
    EXPECT_EQ(game.exit_status, -9);
}

TEST(GameProcessRun, AProgramThatCannotStartIsNamed) {
    ScratchDir dir;
    GameProcess game;
    std::string error;
    // start() itself must report the failure, and the object must not count as running afterwards,
    // or the next start would be refused.
    EXPECT_FALSE(game.start({dir / "nothing"}, error, false, ""));
    EXPECT_EQ(error.rfind("cannot start " + dir / "nothing" + ": ", 0), 0u) << error;
    EXPECT_FALSE(game.running());
}

TEST(GameProcessRun, TheGameSeesQlmLauncherAndTheExtraVariables) {
    GameProcess game;
    // The extra variables must be in place before start(), which hands them to the new process.
    // QLM_LAUNCHER is not among them: the "1" printed below comes from start() itself.
    game.environment = {{"QLM_TEST_EXTRA", "yes"}};
    std::string error;
    ASSERT_TRUE(game.start({"/bin/sh", "-c", "echo \"$QLM_LAUNCHER $QLM_TEST_EXTRA\""}, error, false, "")) << error;
    ASSERT_TRUE(wait_for_end(game));
    ASSERT_EQ(game.lines.size(), 1u);
    EXPECT_EQ(game.lines[0], "1 yes");
    EXPECT_EQ(SDL_getenv("QLM_TEST_EXTRA"), nullptr) << "the launcher's own environment is left alone";
}

}}  // namespace
}  // namespace kestrune
