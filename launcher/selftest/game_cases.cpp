// The self-test's "game" group: the launcher's side of running the game, with the launcher
// itself as a fake game (QLM_LAUNCHER_FAKE_GAME): the lookup, the settings check, the exit
// texts, a run's output and crash report, the command line; and, when QLM_SELFTEST_GAME names
// one, the real game given a file with every kind of binding and mod option changed, run
// headless for 300 frames when QLM_SELFTEST_DISC names a disc.
#include <SDL3/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/disc_check.h"
#include "launcher/game_exit.h"
#include "launcher/game_process.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/mod_values.h"
#include "settings/mods_dir.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// Polls the child until it ends, at most tries times, pause ms apart.
void wait_for(GameProcess& game, int tries, Uint32 pause) {
    // Gives up without a word when the tries run out, so callers check running() afterwards. 2000
    // tries of 5 ms allow about ten seconds.
    for (int i = 0; i < tries && game.poll(); i++) SDL_Delay(pause);
}

void probe_cases(SelftestEnv& mode, const std::string& launcher_exe, const std::string& settings_path) {
    // One row for each kind of answer a probe can give here: the fake game's mode, the expected
    // kind, the check's label and a piece of text the answer must contain.
    struct Case {
        const char* mode;
        GameProbeKind kind;
        const char* label;
        const char* in_text;  // "" : anything
    };
    // "new" is none of the modes the fake game knows by name, so it gets the game that starts and
    // ends well. Signal 6 is SIGABRT, which abort() raises.
    static const Case cases[] = {
        {"new", PROBE_OK, "the probe: a game with --config", ""},
        {"old", PROBE_TOO_OLD, "the probe: a game without --config", ""},
        {"nomodsdir", PROBE_TOO_OLD, "the probe: a game without --mods-dir", ""},
        {"invalid", PROBE_REJECTED, "the probe: a file the game rejects, with its message", "video.scale"},
        {"abort", PROBE_FAILED, "the probe: a game that crashes: ", "signal 6"},
    };
    for (const Case& c : cases) {
        // Has to come before the probe, as the child takes its mode from the environment it
        // inherits.
        mode.set(c.mode);
        const GameProbe probe = game_probe(launcher_exe, settings_path);
        std::string label = c.label;
        // The label of the crash case ends in a colon and is completed with the probe's own text.
        if (c.kind == PROBE_FAILED) label += probe.text;
        selftest_check(probe.kind == c.kind && selftest_contains(probe.text, c.in_text), label);
    }
}

void exit_text_cases() {
    // Statuses 0 and 7 are compared in full, the others by the word that matters. 7 stands for a
    // status without a text of its own.
    selftest_check(game_exit_text(0) == "ended normally" && selftest_contains(game_exit_text(1), "fatal error") &&
                       selftest_contains(game_exit_text(4), "watchdog") && selftest_contains(game_exit_text(64), "64") &&
                       game_exit_text(7) == "ended with status 7",
                   "game_exit_text: the port's statuses");
    // A negative status is a signal's number with the sign changed: -11 is SIGSEGV and -6 SIGABRT.
    // The positive 3 is an ordinary exit status.
    selftest_check(game_exit_text(-11) == "was killed by signal 11 (a crash: SIGSEGV)" &&
                       selftest_contains(game_exit_text(-6), "SIGABRT") && selftest_contains(game_exit_text(3), "unimplemented"),
                   "game_exit_text: signals and the port's status 3");
}

void run_cases(SelftestEnv& mode, const std::string& folder, const std::string& launcher_exe,
               const std::string& settings_path) {
    mode.set("fail");
    {
        // Each run has a GameProcess of its own, so the lines and the status of this one can't
        // satisfy the checks on the crash below.
        GameProcess game;
        std::string error;
        selftest_check(game.start({launcher_exe, "--config", settings_path}, error, false, ""),
                       {"the stand-in starts: ", error});
        wait_for(game, 2000, 5);
        selftest_check(!game.running() && game.exit_status == 1, "the run's exit status");
        selftest_check(game.lines.size() == 200 && game.lines.back() == "port: fatal: the stand-in's error" &&
                           game.lines.front() == "line 51",
                       "the last 200 lines are kept, the unterminated last one too");
    }
    mode.set("crash");
    const std::string crash_dir = path_join(folder, "crashes");
    const std::string run_log = path_join(folder, "run.log");
    GameProcess game;
    std::string error;
    // Unlike the run before, this one is given a crash folder and a log file, and the checks below
    // expect both paths back.
    selftest_check(game.start({launcher_exe, "--config", settings_path, "--crash-dir", crash_dir}, error, false, run_log),
                   {"the crashing stand-in starts: ", error});
    wait_for(game, 2000, 5);
    selftest_check(!game.running() && game.exit_status == -6, "the crashing run's exit status is abort()'s");
    // The report must be in the folder that was passed on the command line, and it must exist, so
    // a path that was merely printed isn't enough.
    selftest_check(game.crash_report_path == path_join(crash_dir, "crash-selftest.txt") &&
                       path_is_file(game.crash_report_path),
                   {"the crash report's path is taken from the output: ", game.crash_report_path});
    selftest_check(game.version == "0.0-selftest (none)", {"the game's version line is kept: ", game.version});
    selftest_check(game.log_path == run_log && selftest_contains(selftest_read_text(run_log), "port: crash report: "),
                   "the whole output went to the log file");
}

// A value for the option that differs from its default where its type allows.
JsonValue changed_value(const ModOption& option) {
    const JsonValue& def = option.default_value;
    switch (option.type) {
    // Turns a boolean default round. A default of another type, or none, gives true.
    case MOD_OPTION_BOOL: return json_bool(def.type == JSON_BOOLEAN ? !def.boolean : true);
    case MOD_OPTION_INT:
    case MOD_OPTION_FLOAT:
        // The upper bound comes first, then the lower, and without bounds the default plus one. In
        // the every_type fixture, "count" (1 to 9, default 3) becomes 9 and "free" (default 10)
        // becomes 11. The step is not taken into account.
        if (option.has_max) return json_number(option.max);
        if (option.has_min) return json_number(option.min);
        return json_number(def.type == JSON_NUMBER ? def.number + 1 : 1);
    case MOD_OPTION_ENUM: {
        if (option.values.empty()) return JsonValue{};
        const std::string current = def.type == JSON_STRING ? def.string : "";
        const std::string& last = option.values.back().id;
        // Takes the last value, or the first when the last is already the default: a speed of 4x
        // becomes "unlimited", while a mode whose default "b" is the last becomes "a". An enum
        // with a single value keeps it.
        return json_string(last == current ? option.values.front().id : last);
    }
    case MOD_OPTION_BINDING: {
        // Two alternatives, a chord of two pad buttons or the key F9. The chord is an array inside
        // the binding's array, and put in flat its buttons would be two more alternatives.
        JsonValue chord = json_array();
        chord.elements = {json_string("pad:guide"), json_string("pad:north")};
        JsonValue binding = json_array();
        binding.elements = {chord, json_string("F9")};
        return binding;
    }
    }
    return JsonValue{};
}

// The real game: it accepts the launcher's file with everything changed, and with a disc runs
// 300 frames headless from the launcher's command line.
void real_game_cases(const std::string& folder, std::string game) {
    // "beside" is not a path but asks for the game next to the launcher. The parameter is a copy
    // because the path that is found replaces it.
    const bool beside = game == "beside";
    if (beside) {
        const char* base = SDL_GetBasePath();
        const std::string expected = path_join(base != nullptr ? path_strip_slash(base) : "", kGameFileName);
        std::vector<std::string> tried;
        {
            // The lookup's own first candidate must not decide it.
            SelftestEnv no_env("QLM_GAME", nullptr);
            game = find_game("", base != nullptr ? path_strip_slash(base) : "", &tried);
        }
        // A game found elsewhere would make all later checks speak of the wrong program, so the
        // function ends here.
        if (!selftest_check(game == expected, [&] {
                return "the game beside the launcher is found by its own lookup: " + expected +
                       " (found: " + (game.empty() ? "none" : game) + ")";
            }))
            return;
        std::fprintf(stderr, "self-test: the game beside the launcher: %s\n", game.c_str());
    }
    const std::string real_dir = path_join(folder, "real");
    SettingsFile file;
    file.load(real_dir);
    // A reference, so the changes below land in the object that file.save() writes.
    Settings& settings = file.settings;
    const char* disc = SDL_getenv("QLM_SELFTEST_DISC");
    if (disc != nullptr && disc[0] != '\0') {
        settings.disc.path = disc;
        // The digest is that of the first known revision, whatever file the variable names. The
        // run is later required to print this same digest, so the disc has to be that revision.
        settings.disc.sha1 = known_disc_revisions().front().sha1;
    }
    settings.input.keyboard["cross"] = {"X", "V"};
    settings.input.gamepad["circle"] = {"east", "rightx+"};
    // An empty list, here and for the fullscreen hotkey, tries an action with nothing bound to it,
    // next to others that have two bindings.
    settings.input.gamepad["select"] = {};
    settings.input.hotkeys["pause"] = {{"pad:guide", "pad:start"}, {"P"}};
    settings.input.hotkeys["fullscreen"] = {};
    settings.input.player2 = "second";

    int manifests = 0, options = 0;
    for (const Mod& mod : mods_scan(path_join(path_dir(game), "mods"), false)) {
        manifests++;
        // A manifest with an error fails its check and is passed over, but still counts as found.
        if (!selftest_check(mod.error.empty(), [&] { return "the game's manifest " + mod.id + ": " + mod.error; }))
            continue;
        // Mod values go into the file's JSON document, while the input and disc changes above go
        // into the Settings struct. One save covers both.
        mod_enabled_write(file.document, mod.id, true);
        for (const ModOption& option : mod.options) {
            mod_option_store(file.document, mod, option, changed_value(option));
            options++;
        }
    }
    // A game given by its path may come without mods. The one beside the launcher must have some.
    if (beside)
        selftest_check(manifests != 0,
                       [&] { return "the mods' manifests beside the game: " + path_join(path_dir(game), "mods"); });
    // This pack is placed in the settings directory and not beside the game, so the game can meet
    // it just through --mods-dir. The check on the data mod at the end rests on that.
    selftest_write_manifest(path_join(real_dir, "mods"), "selftest_pack",
                            R"({"schema": 1, "id": "selftest_pack", "name": "Self-test pack", "kind": "data", "textures": {}})");
    mod_enabled_write(file.document, "selftest_pack", true);
    std::string error;
    selftest_check(file.save(&error), {"the real game's settings: ", error});
    const GameProbe probe = game_probe(game, file.path);
    selftest_check(probe.kind == PROBE_OK, {"the real game accepts the launcher's file: ", probe.text});
    std::fprintf(stderr, "self-test: the real game accepts the file (%d mod options set)\n", options);
    // Without a disc there is nothing to run, and after a refused file the run would merely fail
    // again for the same reason.
    if (settings.disc.path.empty() || probe.kind != PROBE_OK) return;

    std::vector<std::string> args = game_argv(game, file);
    // The frame limit lets the game end by itself, which is why status 0 can be demanded below.
    args.insert(args.end(), {"--max-frames", "300", "--fps", "0"});
    GameProcess run;
    // The child's own environment: the launcher's drivers stay as they are for the screens.
    run.environment = {{"SDL_VIDEO_DRIVER", "offscreen"}, {"SDL_AUDIO_DRIVER", "dummy"}};
    selftest_check(run.start(args, error, false, ""), {"the real game starts: ", error});
    // 12000 tries of 10 ms, about two minutes.
    wait_for(run, 12000, 10);
    bool data_mod = false, verified = false;
    const std::string digest_text = "SHA-1 " + settings.disc.sha1;
    // Looks through the kept output, which the "fail" run above shows to be the last 200 lines, so
    // both messages must still be among them. Each needs its two pieces of text on the same line.
    for (const std::string& line : run.lines) {
        data_mod = data_mod || (selftest_contains(line, "mods: ") && selftest_contains(line, ": 1 data mod"));
        verified = verified || (selftest_contains(line, "disc: ") && selftest_contains(line, digest_text));
    }
    std::string label = "the real game runs 300 frames from the launcher's command: it " + game_exit_text(run.exit_status);
    if (!run.lines.empty()) label += "; last line: " + run.lines.back();
    selftest_check(!run.running() && run.exit_status == 0 && verified, label);
    selftest_check(path_is_file(path_join(real_dir, "card1.mcd")), "the game made memory card 1 in the settings directory");
    selftest_check(data_mod, "the game found the data mod in the settings directory's mods/ (--mods-dir)");
    // For a game that is still running after the two minutes.
    run.stop();
}

}  // namespace

void selftest_game(const std::string& folder) {
    const std::string launcher_exe = selftest_launcher_exe();
    const std::string settings_path = path_join(folder, "settings.json");
    create_directories(folder, nullptr);
    selftest_write_text(settings_path, "{\"schema\": 1}\n");
    selftest_check(path_is_file(launcher_exe), {"the launcher's own executable: ", launcher_exe});

    std::vector<std::string> tried;
    // One entry in the list of tried paths shows that naming a game ends the lookup there, even
    // though a launcher folder is given as well.
    selftest_check(find_game(launcher_exe, "/nowhere", &tried) == launcher_exe && tried.size() == 1,
                   "--game is the only place looked at");
    // Emptied so that the last path checked below comes from the second lookup.
    tried.clear();
    {
        SelftestEnv no_env("QLM_GAME", nullptr);
        selftest_check(find_game("", "/nowhere/launcher", &tried).empty() && !tried.empty() &&
                           tried.back() == std::string("/nowhere/port-sdl/") + kGameFileName,
                       "the development tree's SDL build is looked at last");
    }
    {
        // The block keeps the fake mode to these three groups of checks. Each case sets the mode
        // it needs.
        SelftestEnv mode("QLM_LAUNCHER_FAKE_GAME", nullptr);
        probe_cases(mode, launcher_exe, settings_path);
        exit_text_cases();
        run_cases(mode, folder, launcher_exe, settings_path);
    }
    SettingsFile command;
    command.load(path_join(folder, "command"));
    // Compares the whole list, order included. "g" need not exist, as the arguments are built here
    // but nothing is started.
    selftest_check(game_argv("g", command) ==
                       std::vector<std::string>{"g", "--config", command.path, "--crash-dir",
                                                path_join(command.dir, "crashes"), "--mods-dir",
                                                path_join(command.dir, "mods")},
                   "the --config --crash-dir --mods-dir command");

    // An unset and an empty variable both leave out the real game.
    const char* game = SDL_getenv("QLM_SELFTEST_GAME");
    if (game != nullptr && game[0] != '\0') real_game_cases(folder, game);
}

}  // namespace kestrune
