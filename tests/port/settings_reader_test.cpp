// The game program's settings reader: values and defaults of a file, the exact message and
// status 64 of each bad file, unknown keys, the menu's protected re-read, and printing the
// effective settings back as a file that reads to the same text.
#include <gtest/gtest.h>

#include <fstream>

#include "port/settings_reader.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The temporary stream is destroyed at the end of its statement, so the text is on disk before the
// path is returned. Writing to the same path again replaces the old content, which the re-read
// test relies on.
std::string write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SettingsReader, ReadsValuesAndFillsDefaults) {
    std::string dir = make_scratch_dir();
    std::string path = write_file(dir + "/s.json", R"({
        "schema": 1,
        "disc": { "path": "games/q.bin", "sha1": "" },
        "video": { "window": false, "scale": 3, "refresh": 60, "renderer": "gpu", "scaling": "integer",
                   "subpixel": "perspective", "filter": "crt", "crt": { "scanlines": 10, "mask": 20, "curvature": 5 } },
        "audio": { "mute": true },
        "memcard2": null,
        "watchdog": 30,
        "mod_order": ["a", "b"]
    })");
    // The record starts zeroed and is filled in this process, so its fields can be checked
    // directly. What the read puts in it is released by port_settings_free at the end.
    port_settings s{};
    port_settings_read(&s, path.c_str());
    EXPECT_STREQ(s.path, path.c_str());
    EXPECT_STREQ(s.directory, dir.c_str());
    EXPECT_STREQ(s.disc_path, (dir + "/games/q.bin").c_str()) << "a relative disc path is the settings directory's";
    EXPECT_EQ(s.disc_sha1, nullptr) << "an empty sha1 is ignored";
    EXPECT_EQ(s.window, 0);
    EXPECT_EQ(s.scale, 3);
    EXPECT_EQ(s.refresh, 60);
    // Names are stored as numbers: "gpu" is 1 here, "integer" 1 and "perspective" 2.
    EXPECT_EQ(s.renderer, 1);
    EXPECT_EQ(s.scaling, 1);
    EXPECT_EQ(s.subpixel, 2);
    // The filter numbers follow the order in which the unknown-filter message lists the names,
    // counted from 0: "crt" is 3 and "smooth" is 4.
    EXPECT_EQ(s.filter_3d.filter, 3);
    EXPECT_EQ(s.filter_3d.scanlines, 10);
    EXPECT_EQ(s.filter_3d.mask, 20);
    EXPECT_EQ(s.filter_3d.curvature, 5);
    EXPECT_EQ(s.filter_2d.filter, 4) << "without scene_2d the 2D scenes get smooth";
    // This is a default. The 10 given under video.crt belongs to the 3D scenes and is not passed
    // on to the 2D ones.
    EXPECT_EQ(s.filter_2d.scanlines, 50);
    EXPECT_EQ(s.mute, 1);
    EXPECT_EQ(s.watchdog, 30);
    // The file has no memcard1 key, so slot 1 gets its default path beside the settings file. A
    // missing key and an explicit null therefore mean different things.
    EXPECT_STREQ(s.memcard_path[0], (dir + "/card1.mcd").c_str());
    EXPECT_EQ(s.memcard_path[1], nullptr) << "null leaves slot 2 without a card";
    ASSERT_NE(s.mod_order, nullptr);
    EXPECT_EQ(s.mod_order->count, 2u);
    // A file without a mods section leaves the pointer null, so code that walks the mods has to
    // test it first.
    EXPECT_EQ(s.mods, nullptr);
    port_settings_free(&s);
}

// One bad file and the start of the error it must give. The message may be a prefix, because the
// test compares only as many characters as it holds.
struct bad_file {
    const char* shows;
    const char* text;
    const char* message; // after "port: settings PATH: "
};

TEST(SettingsReader, BadFilesEndWith64AndNameTheirKey) {
    // The two refresh cases reach different checks: 61 fails the 50 to 60 bounds, while 55 passes
    // them and is then refused as neither rate. In the text that is not JSON, column 14 is the
    // closing brace, since the comma before it is the thirteenth character.
    const bad_file cases[] = {
        {"a newer launcher's schema", R"({"schema": 2})",
         "schema: 2, but this game reads schema 1 (the file is a newer launcher's)"},
        {"an older, fractional schema", R"({"schema": 0.5})", "schema: 0.5, but this game reads schema 1"},
        {"no schema", R"({"video": {}})", "schema: missing (this game reads schema 1)"},
        {"a schema that is text", R"({"schema": "1"})", "schema: a number, not a string"},
        {"refresh 55 passes the bounds and is neither rate", R"({"schema": 1, "video": {"refresh": 55}})",
         "video.refresh: 50 (PAL) or 60, not 55"},
        {"refresh 61 is out of bounds", R"({"schema": 1, "video": {"refresh": 61}})",
         "video.refresh: an integer from 50 to 60, not 61"},
        {"an empty memory-card path", R"({"schema": 1, "memcard2": ""})",
         "memcard2: a path to a .mcd image (relative to the settings file), or null for no card"},
        {"a non-integer mod option", R"({"schema": 1, "mods": {"party_xp": {"share": 52.5}}})",
         "mods.party_xp.share: an integer from 0 to 100"},
        {"a mod option beyond its bounds", R"({"schema": 1, "mods": {"party_xp": {"share": 105}}})",
         "mods.party_xp.share: an integer from 0 to 100"},
        {"an enum value that is no name", R"({"schema": 1, "mods": {"fast_transitions": {"speed": "slow"}}})",
         "mods.fast_transitions.speed: one of \"normal\", \"fast\", \"instant\""},
        {"a mod binding that is a number", R"({"schema": 1, "mods": {"random_encounters": {"toggle": 5}}})",
         "mods.random_encounters.toggle: a binding (a string or a list: docs/LAUNCHER.md \"Input bindings\")"},
        {"a mod that is no object", R"({"schema": 1, "mods": {"xp_boost": true}})",
         "mods.xp_boost: an object ({ \"enabled\": ..., options })"},
        {"a mod's enabled that is no boolean", R"({"schema": 1, "mods": {"xp_boost": {"enabled": 1}}})",
         "mods.xp_boost.enabled: true or false"},
        {"a string where a number belongs", R"({"schema": 1, "video": {"scale": "3"}})", "video.scale: a number, not a string"},
        {"an array where an object belongs", R"({"schema": 1, "video": []})", "video: an object, not an array"},
        {"a 2D crt value out of range", R"({"schema": 1, "video": {"scene_2d": {"crt": {"mask": 101}}}})",
         "video.scene_2d.crt.mask: an integer from 0 to 100, not 101"},
        {"an unknown filter", R"({"schema": 1, "video": {"filter": "blur"}})",
         "video.filter: \"none\", \"sharp\", \"scanlines\", \"crt\" or \"smooth\", not \"blur\""},
        {"an unknown renderer", R"({"schema": 1, "video": {"renderer": "vulkan"}})",
         "video.renderer: \"software\" or \"gpu\", not \"vulkan\""},
        {"a mod order with a number", R"({"schema": 1, "mod_order": ["a", 2]})", "mod_order: a list of data mods' ids"},
        {"a watchdog beyond an hour", R"({"schema": 1, "watchdog": 3601})", "watchdog: an integer from 0 to 3600, not 3601"},
        {"settings that are a list", R"([1])", "the settings are an object, not an array"},
        {"text that is not JSON", R"({"schema": 1,})", "not JSON: line 1 column 14: "},
        {"an empty file", "", "not JSON: line 1 column 1: unexpected end of the text (the file is empty)\n"},
    };
    std::string dir = make_scratch_dir();
    for (const auto& c : cases) {
        std::string path = write_file(dir + "/bad.json", c.text);
        // A bad file ends the process, so each case runs the program separately. The frame limit
        // is there for a file that is wrongly accepted: the run still ends and the status check
        // reports it.
        program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path, "--max-frames", "1"});
        EXPECT_EQ(run.exit_status, 64) << c.shows;
        // The error is the last line: nothing of the start-up runs after it.
        std::string expected = "port: settings " + path + ": " + c.message;
        // The search starts before the final newline and finds the one that ends the previous
        // line. For "a\nb\n" it starts at index 2, finds 1 and gives 2. With a single line nothing
        // is found, and npos + 1 wraps to 0, the start of the text.
        size_t last_line = run.err.rfind('\n', run.err.size() - 2) + 1;
        // Only expected.size() characters are compared, so the JSON case that ends in a colon and
        // a space accepts whatever reason the parser adds.
        EXPECT_EQ(run.err.compare(last_line, expected.size(), expected), 0) << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: version"), 0) << c.shows << "\n" << run.err;
    }
}

TEST(SettingsReader, AMissingFileNamesTheSystemError) {
    std::string path = make_scratch_dir() + "/none.json";
    program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path});
    EXPECT_EQ(run.exit_status, 64);
    // The whole error output is compared, so nothing else may be printed before or after this
    // line.
    EXPECT_EQ(run.err, "port: settings " + path + ": cannot read: No such file or directory\n");
}

// A settings path that cannot be made absolute names the system's reason: a path longer than the
// system takes, given so or reached from a current directory that deep, or a current directory
// that is gone.
TEST(SettingsReader, APathThatCannotBeMadeAbsoluteGivesTheSystemsReason) {
    const std::string dir = make_scratch_dir();
    // The file name alone has more than 4095 bytes, so the path is too long whatever the length of
    // the scratch folder.
    const std::string long_path = dir + "/" + std::string(4096, 's') + ".json";
    // Each folder name is short enough to be created by itself, but 22 of them with their slashes
    // add 22 * 201 = 4422 bytes, past the 4095 limit.
    const std::string name_part(200, 'd');
    const std::string too_long = "port: fatal: settings: the settings path made absolute is longer than 4095 bytes (File "
                                 "name too long): ";
    // The deep-folder script does not use exec, because the shell must outlive the program to
    // remove the folders. It keeps the program's status in s so that rm cannot replace it, and
    // exits with 9 if a folder cannot be made, which differs from the expected 1. The long path is
    // matched only by its first 200 characters.
    const struct {
        const char* shows;
        std::string script; // $1 the scratch folder, $2 the program
        std::string line;
    } cases[] = {
        {"an absolute path", "exec \"$2\" --config " + long_path, too_long + long_path.substr(0, 200)},
        // The deep folders are made and removed by the shell, with cd -P: dash's plain cd goes by
        // the whole path, which is too long.
        {"a relative path in a folder deeper than the system takes",
         "cd \"$1\" && for i in $(seq 22); do mkdir " + name_part + " && cd -P " + name_part + " || exit 9; done; \"$2\" "
         "--config s.json; s=$?; cd \"$1\" && rm -rf " + name_part + "; exit $s",
         too_long + "s.json"},
        {"a current folder that is gone", "mkdir \"$1/gone\" && cd \"$1/gone\" && rmdir \"$1/gone\" && exec \"$2\" "
                                          "--config s.json",
         "port: fatal: settings: getcwd: No such file or directory"},
    };
    for (const auto& c : cases) {
        // With -c, the argument after the script becomes $0. The extra "sh" fills that place, so
        // the scratch folder is $1 and the program $2.
        program_run run = run_program("/bin/sh", {"-c", c.script, "sh", dir, QLM_STANDIN_BINARY});
        // These failures end with status 1, not the 64 of a bad or missing settings file.
        EXPECT_EQ(run.exit_status, 1) << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, c.line), 1) << c.shows << "\n" << run.err;
    }
}

TEST(SettingsReader, UnknownKeysAreLoggedWithTheirSectionAndIgnored) {
    std::string dir = make_scratch_dir();
    // Unknown keys are placed at the top level, inside a nested section, as a mod's name and as an
    // option of a known mod, because each place has its own message or key path.
    std::string path = write_file(dir + "/s.json", R"({"schema": 1, "colour": 1, "video": {"window": false, "crt": {"glow": 3}},
        "mods": {"no_such": {}, "party_xp": {"enabled": true, "bonus": 2}}})");
    program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path, "--max-frames", "1"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The last line shows that party_xp is still turned on although one of its options is unknown.
    for (const char* line : {"port: settings: colour: unknown key, ignored", "port: settings: video.crt.glow: unknown key, ignored",
                             "port: settings: mods.party_xp.bonus: unknown option, ignored",
                             "port: settings: mods.no_such: no such mod in this build, ignored", "port: mods: party_xp on"})
        EXPECT_EQ(count_lines_containing(run.err, line), 1) << line << "\n" << run.err;
}

TEST(SettingsReader, PrintedSettingsReadBackToTheSameText) {
    std::string dir = make_scratch_dir();
    // memcard2 is left out so that its default has to be printed. The relative paths, nested
    // lists, fractional number and launcher section give the printer different kinds of values to
    // carry through.
    write_file(dir + "/s.json", R"({
        "schema": 1,
        "disc": {"path": "q.bin", "sha1": "abc"},
        "video": {"scale": 4, "filter": "scanlines", "scene_2d": {"filter": "sharp"}},
        "memcard1": "cards/one.mcd",
        "input": {"hotkeys": {"pause": ["P", ["pad:back", "pad:south"]]}},
        "mods": {"xp_boost": {"enabled": true, "exp": 2.1, "manual": true}, "my_pack": {"enabled": true, "n": [1, {"a": null}]}},
        "mod_order": ["my_pack"],
        "launcher": {"theme": "dark"}
    })");
    // The watchdog comes only from the command line, so the printed text must show the effective
    // value and not just the file's content.
    program_run first = run_program(QLM_STANDIN_BINARY, {"--config", dir + "/s.json", "--print-settings", "--watchdog", "7"});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    char err[256];
    // The parsed tree belongs to the test and is released by port_json_free below. The strings
    // read from it are used only before that.
    json_node* root = port_json_parse(first.out.data(), first.out.size(), err, sizeof err);
    ASSERT_NE(root, nullptr) << err << "\n" << first.out;
    // Paths are printed with the settings directory already joined on, so the second read must
    // leave them as they are and not join it again.
    EXPECT_STREQ(port_json_get(port_json_get(root, "disc"), "path")->string, (dir + "/q.bin").c_str());
    EXPECT_STREQ(port_json_get(root, "memcard1")->string, (dir + "/cards/one.mcd").c_str());
    EXPECT_STREQ(port_json_get(root, "memcard2")->string, (dir + "/card2.mcd").c_str());
    EXPECT_EQ(port_json_get(root, "watchdog")->number, 7) << "the command line's value";
    // An exact comparison is intended: the printed number must parse to the same double as the
    // literal 2.1.
    EXPECT_EQ(port_json_get(port_json_get(port_json_get(root, "mods"), "xp_boost"), "exp")->number, 2.1);
    port_json_free(root);

    write_file(dir + "/p.json", first.out);
    // No --watchdog here. The 7 now has to come from the printed file, otherwise the two outputs
    // differ.
    program_run second = run_program(QLM_STANDIN_BINARY, {"--config", dir + "/p.json", "--print-settings"});
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
}

TEST(SettingsReader, ReReadKeepsThePreviousValuesOnAnError) {
    std::string dir = make_scratch_dir();
    std::string path = write_file(dir + "/s.json", R"({"schema": 1, "video": {"scale": 3}})");
    // The capture stays open over the first load and all three re-reads, so the counts at the end
    // cover the whole sequence.
    testing::internal::CaptureStderr();
    // The re-reads take no path, so this load must come first: it fixes the file they return to
    // and the values they fall back on.
    port_settings_load(path.c_str());
    // The new scale is valid by itself, and only the mod share is wrong. Finding 3 afterwards
    // shows that a re-read is taken whole or not at all.
    write_file(path, R"({"schema": 1, "video": {"scale": 5}, "mods": {"party_xp": {"share": 7.5}}})");
    EXPECT_EQ(port_settings_reread(), 0) << "a bad mod value keeps the whole old record";
    EXPECT_EQ(port_settings_get()->scale, 3);
    // Text that cannot be parsed also returns 0 here, where at start-up it would end the program
    // with 64.
    write_file(path, "{ not json");
    EXPECT_EQ(port_settings_reread(), 0);
    EXPECT_EQ(port_settings_get()->scale, 3);
    // A good file after two failures must still be accepted, so a failed re-read does not block
    // later ones.
    write_file(path, R"({"schema": 1, "video": {"scale": 5}})");
    EXPECT_EQ(port_settings_reread(), 1);
    EXPECT_EQ(port_settings_get()->scale, 5);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(err, "port: settings: mods.party_xp.share: an integer from 0 to 100 (re-read in the "
                                          "menu: the previous values stay)"),
              1)
        << err;
    EXPECT_EQ(count_lines_containing(err, "port: settings: not JSON: "), 1) << err;
    // There is one such line for three re-reads, so the two failures do not report success.
    EXPECT_EQ(count_lines_containing(err, "port: settings: re-read " + path), 1) << err;
}

}} // namespace
