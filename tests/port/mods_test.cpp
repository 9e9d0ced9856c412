// The built-in mods' registry: its printed form, the mods part of the printed settings,
// values lowered without their toggle, the test pattern of fast-forward and skip dialogues
// from the environment, and live changes from the menu: mods switched on, changed and off
// while the game runs, and what the game and the CD drive do after.
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <fstream>

#include "port/game/patches.h"
#include "port/mods.h"
#include "port/settings_reader.h"
#include "runtime/cd/cd_fixture.h"
#include "runtime/core/json.h"
#include "runtime/core/tick.h"
#include "runtime/input/bindings.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The whole text that --print-mods must write, so each space, the order of mods and options and
// the newline after the last bracket count. A step of 0.1 stands as 0.10000000000000001, the
// double printed with 17 significant digits. A mod added to the registry has to be added here at
// the same place, and it also raises the count of 14 in the first test.
const char registry_text[] = R"([
  { "id": "fast_forward", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "hold", "type": "binding", "default": "Tab", "applies": "live" },
    { "id": "toggle", "type": "binding", "default": "", "applies": "live" },
    { "id": "speed", "type": "enum", "default": "4x", "applies": "live", "values": ["2x", "3x", "4x", "6x", "8x", "unlimited"] },
    { "id": "mute", "type": "bool", "default": true, "applies": "live" }
  ] },
  { "id": "fast_loading", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "speed", "type": "enum", "default": "4x", "applies": "live", "values": ["2x", "4x", "8x", "instant"] }
  ] },
  { "id": "skip_dialogues", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "toggle", "type": "binding", "default": "F2", "applies": "live" },
    { "id": "hold", "type": "binding", "default": "", "applies": "live" },
    { "id": "fast_forward_waits", "type": "bool", "default": false, "applies": "live" }
  ] },
  { "id": "battle_animations", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "hit_reaction", "type": "bool", "default": true, "applies": "live" }
  ] },
  { "id": "global_save", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "restore_map_state", "type": "bool", "default": true, "applies": "live" }
  ] },
  { "id": "preset_language", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "restart", "options": [
    { "id": "language", "type": "enum", "default": "english", "applies": "restart", "values": ["english", "french", "german", "italian", "spanish", "usa", "japanese", "portuguese_br"] }
  ] },
  { "id": "party_xp", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "share", "type": "int", "default": 50, "applies": "live", "min": 0, "max": 100, "step": 5 },
    { "id": "knocked_out", "type": "bool", "default": false, "applies": "live" },
    { "id": "catch_up", "type": "bool", "default": false, "applies": "live" }
  ] },
  { "id": "xp_boost", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "exp", "type": "float", "default": 2, "applies": "live", "min": 1, "max": 10, "step": 0.10000000000000001, "slider_max": 5, "input_toggle": "manual" },
    { "id": "form_exp", "type": "float", "default": 2, "applies": "live", "min": 1, "max": 10, "step": 0.10000000000000001, "slider_max": 5, "input_toggle": "manual" },
    { "id": "bits", "type": "float", "default": 2, "applies": "live", "min": 1, "max": 10, "step": 0.10000000000000001, "slider_max": 5, "input_toggle": "manual" },
    { "id": "manual", "type": "bool", "default": false, "applies": "live" }
  ] },
  { "id": "level_up_recover", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
  ] },
  { "id": "widescreen", "version": "0.2", "kind": "builtin", "requires_port": 1, "applies": "restart", "options": [
    { "id": "field", "type": "bool", "default": true, "applies": "restart" }
  ] },
  { "id": "random_encounters", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "toggle", "type": "binding", "default": "", "applies": "live" }
  ] },
  { "id": "fast_transitions", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "speed", "type": "enum", "default": "normal", "applies": "live", "values": ["normal", "fast", "instant"] }
  ] },
  { "id": "fast_travel", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
  ] },
  { "id": "training_success", "version": "0.1", "kind": "builtin", "requires_port": 1, "applies": "live", "options": [
    { "id": "bonus_round", "type": "enum", "default": "always", "applies": "live", "values": ["game", "always", "repeat"] }
  ] }
]
)";

std::string write_settings(const std::string& text) {
    std::string path = make_scratch_dir() + "/s.json";
    // The unnamed stream dies at the end of this statement, which flushes and closes the file. The
    // path is therefore returned only when a reader, even a child process, can see the whole text.
    std::ofstream(path) << text;
    return path;
}

// Compares the child program's whole output with the text above, so settings printed beside the
// mods would fail the second case. The text is then parsed here, because equal bytes alone would
// not show that it is well-formed JSON.
TEST(Mods, TheRegistryPrintsByteForByte) {
    struct print_case {
        const char* shows;
        std::vector<std::string> args;
    } cases[] = {
        {"--print-mods alone", {"--print-mods"}},
        {"--print-mods wins over --print-settings", {"--print-settings", "--print-mods"}},
    };
    for (const auto& c : cases) {
        program_run run = run_program(QLM_STANDIN_BINARY, c.args);
        EXPECT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        EXPECT_EQ(run.out, registry_text) << c.shows;
    }
    char err[256];
    json_node* root = port_json_parse(registry_text, sizeof registry_text - 1, err, sizeof err);
    ASSERT_NE(root, nullptr) << err;
    EXPECT_EQ(root->count, 14u);
    port_json_free(root);
}

// Checks both streams of one run: the settings on stdout, with defaults for what the file leaves
// out, and the notes about changed values on stderr. Here exp and bits ask for 7, which is inside
// the option's max of 10 but above its slider_max of 5. With manual off both print as 5, while
// form_exp, not named in the file, prints its default of 2.
TEST(Mods, PrintedSettingsListEveryModWithItsValues) {
    std::string path = write_settings(R"({"schema": 1, "mods": {
        "xp_boost": {"enabled": true, "exp": 7, "bits": 7, "manual": false},
        "fast_forward": {"hold": ["Tab", ["pad:back", "pad:south"]]}}})");
    program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path, "--print-settings"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: settings: mods.xp_boost.exp: 7 is above 5 without manual, 5 used"), 1)
        << run.err;
    // Each part is looked up on its own, so their order in this list proves nothing. Their edges
    // do: the first begins with the opening of the mods object, which makes fast_forward the first
    // mod, and the last runs through the closing braces, which makes training_success the last.
    // The party_xp part shows a mod the file does not name, printed as off with its defaults.
    const char* expected_parts[] = {
        "  \"mods\": {\n    \"fast_forward\": {\n      \"enabled\": false,\n      \"hold\": [\"Tab\", [\"pad:back\", "
        "\"pad:south\"]],\n      \"toggle\": \"\",\n      \"speed\": \"4x\",\n      \"mute\": true\n    },\n",
        "    \"xp_boost\": {\n      \"enabled\": true,\n      \"exp\": 5,\n      \"form_exp\": 2,\n      \"bits\": 5,\n"
        "      \"manual\": false\n    },\n",
        "    \"party_xp\": {\n      \"enabled\": false,\n      \"share\": 50,\n      \"knocked_out\": false,\n"
        "      \"catch_up\": false\n    },\n",
        "    \"training_success\": {\n      \"enabled\": false,\n      \"bonus_round\": \"always\"\n    }\n  }\n}\n",
    };
    for (const char* part : expected_parts) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;

    // The same 7 with manual on, which moves the limit from slider_max to max. The mod itself is
    // not enabled here, so the rule holds for a mod that is off too.
    std::string manual = write_settings(R"({"schema": 1, "mods": {"xp_boost": {"exp": 7, "manual": true}}})");
    program_run kept = run_program(QLM_STANDIN_BINARY, {"--config", manual, "--print-settings"});
    EXPECT_NE(kept.out.find("\"exp\": 7,"), std::string::npos) << "with manual the value stays\n" << kept.out;
    EXPECT_EQ(count_lines_containing(kept.err, "is above"), 0) << kept.err;
}

// A pattern from the environment stands in for the key, and the log shows the result. The pattern
// repeats every 3 + 2 = 5 vsyncs and is on while the frame number modulo 5 is below 3. Frames 1
// and 2 are on, 3 and 4 off, 5 to 7 give 0 to 2 and are on, and frame 8 gives 3, which is off
// again.
TEST(Mods, FastForwardFollowsItsTestPattern) {
    std::string path = write_settings(
        R"({"schema": 1, "video": {"window": false}, "mods": {"fast_forward": {"enabled": true, "speed": "3x"}}})");
    program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path, "--max-frames", "9"}, {"QLM_PORT_FAST_FORWARD=3:2"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "port: fast-forward: test pattern 3 vsyncs on, 2 off"), 1) << run.err;
    // Frames 1-2 and 5-7 are inside the pattern's 3 of every 5; the cap ends frame 9 before the mods.
    const char* switches[] = {"on at frame 1, ", "off at frame 3, ", "on at frame 5, ", "off at frame 8, "};
    size_t at = 0;
    // Each search starts where the last match was found, so the four lines must come in this order
    // and not merely be somewhere in the log.
    for (const char* s : switches) {
        size_t found = run.err.find(std::string("port: fast-forward: ") + s, at);
        ASSERT_NE(found, std::string::npos) << s << "\n" << run.err;
        at = found;
    }
    EXPECT_EQ(count_lines_containing(run.err, "port: fast-forward: on at"), 2) << run.err;
    // Two switches on at 3 times 50, and two off at the old pace. Testing the second round
    // matters: a mod that multiplied the pace already raised would show 450 there and miss the
    // count.
    EXPECT_EQ(count_lines_containing(run.err, "(pace 150)"), 2) << "3x of 50 Hz\n" << run.err;
    EXPECT_EQ(count_lines_containing(run.err, "(pace 50)"), 2) << "the pace kept at the start comes back\n" << run.err;

    // The same pattern without a settings file: the variable drives a mod that is enabled, but
    // does not enable it.
    program_run off = run_program(QLM_STANDIN_BINARY, {"--max-frames", "9"}, {"QLM_PORT_FAST_FORWARD=3:2"});
    EXPECT_EQ(count_lines_containing(off.err, "fast-forward"), 0) << "the mod is off without settings\n" << off.err;
    program_run bad = run_program(QLM_STANDIN_BINARY, {"--config", path, "--max-frames", "3"}, {"QLM_PORT_FAST_FORWARD=3:0"});
    EXPECT_EQ(count_lines_containing(bad.err, "fast-forward"), 0) << "both counts must be above 0\n" << bad.err;
}

// Only the value 1 starts the skipping. With the word yes the mod is enabled but idle, so the
// program still exits with 0 and writes neither of the two lines.
TEST(Mods, SkipDialoguesCanStartOnFromTheEnvironment) {
    std::string path =
        write_settings(R"({"schema": 1, "video": {"window": false}, "mods": {"skip_dialogues": {"enabled": true}}})");
    struct env_case {
        const char* shows;
        const char* env;
        int on_lines;
    } cases[] = {{"exactly 1", "QLM_PORT_SKIP_DIALOGUES=1", 1}, {"anything else", "QLM_PORT_SKIP_DIALOGUES=yes", 0}};
    for (const auto& c : cases) {
        program_run run = run_program(QLM_STANDIN_BINARY, {"--config", path, "--max-frames", "3"}, {c.env});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: skip dialogues: on from the start (QLM_PORT_SKIP_DIALOGUES)"),
                  c.on_lines)
            << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: skip dialogues: on at frame 1"), c.on_lines) << c.shows;
    }
}

// Both runs read the same settings file with random_encounters enabled, and --script-mods alone
// decides whether the script run keeps it. The script has no steps, so it completes after one
// frame and the log of the start is what there is to check.
TEST(Mods, AScriptRunsWithoutTheSettingsModsUnlessAsked) {
    std::string path = write_settings(
        R"({"schema": 1, "video": {"window": false}, "mods": {"random_encounters": {"enabled": true}}})");
    std::string script = make_scratch_dir() + "/empty.json";
    std::ofstream(script) << R"({"steps": []})";
    struct script_case {
        const char* shows;
        std::vector<std::string> args;
        int on_lines;
    } cases[] = {
        {"a script alone: every mod off", {"--script", script}, 0},
        {"--script-mods keeps the settings' mods", {"--script", script, "--script-mods"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--config", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        program_run run = run_program(QLM_STANDIN_BINARY, args);
        EXPECT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: exit 0 after 1 frame(s): script complete"), 1) << run.err;
        EXPECT_EQ(count_lines_containing(run.err, "port: mods: random_encounters on"), c.on_lines) << c.shows << "\n"
                                                                                                  << run.err;
    }
}

// Parses a mods object for the tests that call the mods in this process. A failed parse marks the
// test as failed without stopping it and returns null; otherwise the caller owns the tree and must
// hand it to port_json_free.
json_node* parse(const char* text) {
    char err[256];
    json_node* root = port_json_parse(text, strlen(text), err, sizeof err);
    EXPECT_NE(root, nullptr) << err;
    return root;
}

// Applies a second set of mods over a running first set, with one mod for each outcome. party_xp
// is on in both while its share goes from 20 to 40, so its values change; fast_transitions goes
// off; training_success is missing from the first tree and comes on; preset_language applies only
// at a start, so its change is put off. All of it runs in this process, which lets the test read
// the patch state directly.
TEST(Mods, LiveChangesStartStopAndDeferRestartMods) {
    testing::internal::CaptureStderr();
    json_node* before = parse(R"({"party_xp": {"enabled": true, "share": 20}, "fast_transitions": {"enabled": true}})");
    mods_load_settings(before);
    mods_start(1);
    EXPECT_EQ(patches.party_xp_share, 20);
    json_node* after = parse(R"({"party_xp": {"enabled": true, "share": 40}, "preset_language": {"enabled": true},
        "fast_transitions": {"enabled": false}, "training_success": {"enabled": true, "bonus_round": "repeat"}})");
    mods_apply_changes(after);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(patches.party_xp_share, 40) << "on_start reads the new values";
    EXPECT_EQ(patches.fast_transitions_speed, 0);
    // Enum options reach the game as numbers: repeat is the third of game, always and repeat, so
    // it arrives as 2.
    EXPECT_EQ(patches.training_bonus_round, 2);
    EXPECT_EQ(patches.preset_language_active, 0) << "a restart mod keeps running as it was";
    EXPECT_EQ(mods_find("preset_language")->enabled, 0);
    for (const char* line : {"port: mods: party_xp values changed", "port: mods: fast_transitions off",
                             "port: mods: training_success on",
                             "port: mods: preset_language: on at the next start (it applies at the start)"})
        EXPECT_EQ(count_lines_containing(err, line), 1) << line << "\n" << err;
    EXPECT_STREQ(fast_forward_suffix(), "") << "no mod here describes itself";
    // The mods are global to this process, so the test ends by loading no settings and starting
    // again with 0; otherwise a later test would begin with these mods on. The trees are freed
    // only after that.
    mods_load_settings(nullptr);
    mods_start(0);
    port_json_free(before);
    port_json_free(after);
}

// What each game mod's start hands the game: the patch state its code reads, and the line.
TEST(Mods, GameModsStartWithTheirOptionsInThePatchState) {
    // The directory is made but no pack is written to it, so portuguese_br must take its fallback:
    // it logs the missing file and hands the game 2, the number english has.
    const std::string missing_pack = make_scratch_dir() + "/none.pack";
    scoped_env pack_variable("QLM_PORT_TEXT_PACK", missing_pack);
    struct start_case {
        const char* mods;
        std::vector<std::string> lines;
        int32_t patch_state::*field;
        // For the languages this number is not the position in the option's list: english stands
        // first and gives 2, german third and gives 5, italian fourth and gives 4, usa sixth and
        // gives 1.
        int32_t value;
    } cases[] = {
        {R"({"preset_language": {"enabled": true}})",
         {"port: preset language: english (records_language 2), no language select screen"},
         &patch_state::preset_language_number, 2},
        {R"({"preset_language": {"enabled": true, "language": "french"}})",
         {"port: preset language: french (records_language 3), no language select screen"},
         &patch_state::preset_language_number, 3},
        {R"({"preset_language": {"enabled": true, "language": "german"}})", {"(records_language 5)"},
         &patch_state::preset_language_number, 5},
        {R"({"preset_language": {"enabled": true, "language": "italian"}})", {"(records_language 4)"},
         &patch_state::preset_language_number, 4},
        {R"({"preset_language": {"enabled": true, "language": "spanish"}})", {"(records_language 6)"},
         &patch_state::preset_language_number, 6},
        {R"({"preset_language": {"enabled": true, "language": "usa"}})", {"(records_language 1)"},
         &patch_state::preset_language_number, 1},
        {R"({"preset_language": {"enabled": true, "language": "japanese"}})", {"(records_language 0)"},
         &patch_state::preset_language_number, 0},
        {R"({"preset_language": {"enabled": true, "language": "portuguese_br"}})",
         {"port: preset language: portuguese_br (records_language 2), no language select screen",
          "port: text pack: " + missing_pack + ": No such file or directory: the game plays in English"},
         &patch_state::preset_language_number, 2},
        {R"({"xp_boost": {"enabled": true, "exp": 2.25, "bits": 4.96}})",
         {"port: xp boost: experience 2.3x, form experience 2.0x, bits 5.0x"}, &patch_state::xp_boost_active, 1},
        {R"({"training_success": {"enabled": true, "bonus_round": "repeat"}})",
         {"port: training success: bonus round repeat"}, &patch_state::training_bonus_round, 2},
        {R"({"fast_transitions": {"enabled": true, "speed": "fast"}})", {"port: fast transitions: fast"},
         &patch_state::fast_transitions_speed, 1},
        {R"({"battle_animations": {"enabled": true, "hit_reaction": false}})", {"port: mods: battle_animations on"},
         &patch_state::hit_reaction, 0},
        {R"({"global_save": {"enabled": true, "restore_map_state": false}})", {"port: mods: global_save on"},
         &patch_state::restore_map_state, 0},
    };
    for (const auto& c : cases) {
        // A value left by an earlier row could otherwise pass for this row's, as english and
        // portuguese_br expect the same 2 in the same field.
        patches_clear();
        json_node* mods = parse(c.mods);
        testing::internal::CaptureStderr();
        mods_load_settings(mods);
        mods_start(1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(patches.*c.field, c.value) << c.mods;
        for (const auto& line : c.lines) EXPECT_EQ(count_lines_containing(err, line), 1) << line << "\n" << err;
        // The factors are stored as whole tenths, so 2.25 is 22.5 tenths and goes up to 23, and
        // 4.96 is 49.6 tenths and becomes 50. The log line shows these rounded values, not the
        // ones in the file.
        if (std::string(c.mods).find("xp_boost") != std::string::npos) {
            EXPECT_EQ(patches.xb_tenths[0], 23) << "2.25 rounds to 2.3";
            EXPECT_EQ(patches.xb_tenths[2], 50) << "4.96 rounds to 5.0";
        }
        mods_load_settings(nullptr);
        mods_start(0);
        port_json_free(mods);
    }
    patches_clear();
}

// Loads bindings, frees the tree they came from and only then prints them, so a binding that still
// pointed into the tree would read released memory. The hold option has both forms, a single key
// and an inner list of two pad buttons, and both must print as they were given.
TEST(Mods, BindingsOutliveTheSettingsTreeTheyWereReadFrom) {
    json_node* mods = parse(R"({"fast_forward": {"enabled": true, "hold": ["F3", ["pad:back", "pad:south"]]}})");
    mods_load_settings(mods);
    // A re-read frees the old tree before the menu's apply hands the mods the new one.
    port_json_free(mods);
    char* printed = nullptr;
    size_t size = 0;
    // The stream grows a heap buffer and sets printed and size, which may be read only after a
    // flush or close. Hence the order below: close, copy into a string, then free the buffer,
    // which belongs to the caller.
    FILE* out = open_memstream(&printed, &size);
    ASSERT_NE(out, nullptr);
    port_settings_print_mods(out, 0);
    fclose(out);
    const std::string text(printed, size);
    free(printed);
    EXPECT_NE(text.find("\"hold\": [\"F3\", [\"pad:back\", \"pad:south\"]],\n"), std::string::npos) << text;
    mods_load_settings(nullptr);
}

// With two such mods on, their texts are joined by a comma and a blank. Both checks come after a
// tick, which gives the mods one frame to bring the suffix up to date.
TEST(Mods, TheTitleSuffixNamesTheModsThatDescribeThemselves) {
    testing::internal::CaptureStderr();
    json_node* mods = parse(R"({"random_encounters": {"enabled": true}, "fast_transitions": {"enabled": true, "speed": "instant"}})");
    mods_load_settings(mods);
    mods_start(1);
    mods_tick();
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(fast_forward_suffix(), "no encounters, instant transitions");
    mods_load_settings(nullptr);
    mods_start(0);
    mods_tick();
    EXPECT_STREQ(fast_forward_suffix(), "");
    port_json_free(mods);
}

// Unlimited: no pacing at all while it is on, the title says so, and the pace kept at the
// start comes back when it goes off.
TEST(Mods, UnlimitedFastForwardRunsUnthrottledAndNamesItInTheTitle) {
    // One vsync on and one off: even frame numbers are on and odd ones off, so frames 2 and 3 make
    // one switch each way.
    scoped_env pattern("QLM_PORT_FAST_FORWARD", "1:1");
    json_node* mods = parse(R"({"fast_forward": {"enabled": true, "speed": "unlimited"}})");
    const int64_t frames = port_frames;
    // Must come before mods_start, because the mod notes the pace at its start and goes back to
    // that one when it switches off.
    port_set_pace(50);
    testing::internal::CaptureStderr();
    mods_load_settings(mods);
    mods_start(1);
    port_frames = 2; // inside the pattern's first vsync of two
    mods_tick();
    const int64_t pace_on = port_pace();
    const std::string title_on = fast_forward_suffix();
    port_frames = 3;
    mods_tick();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pace_on, 0) << err;
    EXPECT_EQ(title_on, "fast-forward, unlimited");
    EXPECT_EQ(port_pace(), 50) << err;
    EXPECT_STREQ(fast_forward_suffix(), "");
    // The comma and blank after the number belong to the check: without them a line for frame 20
    // would match too.
    EXPECT_EQ(count_lines_containing(err, "port: fast-forward: on at frame 2, "), 1) << err;
    EXPECT_EQ(count_lines_containing(err, "(pace 0)"), 1) << err;
    mods_load_settings(nullptr);
    mods_start(0);
    mods_tick();
    port_frames = frames;
    port_json_free(mods);
}

// The menu saves the settings file and applies it live: a game mod switched off there hands the
// game its own behaviour back at once, and the frames after keep it so.
TEST(Mods, AGameModSwitchedOffInTheMenuGivesTheGameItsOwnBehaviourBack) {
    // Enabled alone, skip_dialogues waits idle for its key. This variable makes it start on, so
    // its field reads 1 after the first tick as the fields of the other mods do.
    scoped_env skip_from_start("QLM_PORT_SKIP_DIALOGUES", "1");
    struct off_case {
        const char* id;
        // Begins with a comma because it is pasted behind the enabled value. Only party_xp needs
        // it: knocked_out and catch_up are false by default and would read 0 with the mod on,
        // while hit_reaction and restore_map_state are true by default.
        const char* options; // besides "enabled"
        // Each field must be 1 with the mod on and 0 after it goes off, so a mod that clears its
        // active flag but leaves an option set is caught.
        std::vector<int32_t patch_state::*> read_by_the_game;
        const char* title; // the window title's suffix while it is on
    } cases[] = {
        {"skip_dialogues", "", {&patch_state::skip_dialogues_on}, "skip dialogues"},
        {"battle_animations", "", {&patch_state::battle_animations_active, &patch_state::hit_reaction}, ""},
        {"global_save", "", {&patch_state::global_save_active, &patch_state::restore_map_state}, ""},
        {"party_xp",
         R"(, "knocked_out": true, "catch_up": true)",
         {&patch_state::party_xp_active, &patch_state::party_xp_knocked_out, &patch_state::party_xp_catch_up},
         ""},
        {"xp_boost", "", {&patch_state::xp_boost_active}, ""},
        {"level_up_recover", "", {&patch_state::level_up_recover_active}, ""},
        {"random_encounters", "", {&patch_state::encounters_off}, "no encounters"},
        {"fast_travel", "", {&patch_state::fast_travel_active}, ""},
        {"training_success", "", {&patch_state::training_success_active}, ""},
    };
    const std::string path = make_scratch_dir() + "/s.json";
    auto settings = [&](const off_case& c, bool on) {
        std::ofstream(path) << R"({"schema": 1, "video": {"window": false}, "mods": {")" << c.id
                            << R"(": {"enabled": )" << (on ? "true" : "false") << c.options << "}}}";
    };
    for (const auto& c : cases) {
        patches_clear();
        settings(c, true);
        testing::internal::CaptureStderr();
        port_settings_load(path.c_str());
        mods_load_settings(port_settings_get()->mods);
        mods_start(1);
        mods_tick();
        for (auto field : c.read_by_the_game) EXPECT_EQ(patches.*field, 1) << c.id << ": on";
        EXPECT_STREQ(fast_forward_suffix(), c.title) << c.id;

        settings(c, false);
        // This call takes no path and reads again the file given to port_settings_load, so the
        // file has to be rewritten before it.
        EXPECT_EQ(port_settings_apply_live(), 1) << c.id;
        // Several ticks, because a mod whose frame code still wrote its fields could pass a check
        // made right after the change and spoil the state a frame later.
        for (int frame = 0; frame < 3; frame++) mods_tick();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines_containing(err, std::string("port: mods: ") + c.id + " off"), 1) << err;
        for (auto field : c.read_by_the_game) EXPECT_EQ(patches.*field, 0) << c.id << ": off\n" << err;
        EXPECT_STREQ(fast_forward_suffix(), "") << c.id;
        EXPECT_EQ(mods_find(c.id)->enabled, 0) << c.id;
    }
    mods_load_settings(nullptr);
    mods_start(0);
    patches_clear();
}

// The mod's toggle key gives the player the encounters back while it runs, and takes them away
// again; the title says which.
TEST(Mods, TheRandomEncountersToggleTurnsEncountersBackOnAndOffAgain) {
    json_node* mods = parse(R"({"random_encounters": {"enabled": true, "toggle": "F5"}})");
    const int64_t frames = port_frames;
    // The first poll runs at frame 40 and the count goes up after each one, so the second is frame
    // 41 and the fifth frame 44, the numbers in the expected lines.
    port_frames = 40;
    testing::internal::CaptureStderr();
    mods_load_settings(mods);
    mods_start(1);
    struct poll {
        const char* shows;
        bool f5_down;
        // The reverse of the words in the log line: a 0 here goes with "on", because the line
        // speaks of the encounters and not of the mod.
        int32_t encounters_off;
        const char* line; // nullptr: none
        const char* title;
    } polls[] = {
        {"started: no encounters", false, 1, nullptr, "no encounters"},
        {"a press: encounters back", true, 0, "port: random encounters: on at frame 41", ""},
        {"held: no second press", true, 0, nullptr, ""},
        {"released", false, 0, nullptr, ""},
        {"pressed again: off again", true, 1, "port: random encounters: off at frame 44", "no encounters"},
    };
    std::vector<uint8_t> down(INPUT_IDS), consumed(INPUT_IDS);
    // Ends the capture that took the lines of the start, so each poll counts only what its own
    // tick wrote.
    testing::internal::GetCapturedStderr();
    for (const auto& p : polls) {
        down[SDL_SCANCODE_F5] = p.f5_down;
        // The keys are evaluated before the tick, which acts on the press. A press is the change
        // from up to down: in the third poll F5 is still down, and the encounters must not switch
        // again.
        input_actions_evaluate(down.data(), consumed.data());
        testing::internal::CaptureStderr();
        mods_tick();
        const std::string err = testing::internal::GetCapturedStderr();
        port_frames++;
        EXPECT_EQ(patches.encounters_off, p.encounters_off) << p.shows;
        EXPECT_EQ(count_lines_containing(err, "port: random encounters: "), p.line ? 1 : 0) << p.shows << "\n" << err;
        if (p.line) {
            EXPECT_EQ(count_lines_containing(err, p.line), 1) << p.shows << "\n" << err;
        }
        EXPECT_STREQ(fast_forward_suffix(), p.title) << p.shows;
    }
    // F5 is still down from the last poll. Evaluating once with all keys up, while the binding is
    // still loaded, keeps the held key from reaching a later test.
    down.assign(INPUT_IDS, 0);
    input_actions_evaluate(down.data(), consumed.data());
    mods_load_settings(nullptr);
    mods_start(0);
    mods_tick();
    patches_clear();
    port_frames = frames;
    port_json_free(mods);
}

class FastLoadingMod : public CdDrive {
protected:
    // Sectors a new data read at single speed delivers over its first two vsyncs.
    size_t two_ticks_of_a_read() {
        CdControl(CD_CMD_READN, nullptr, nullptr);
        // At single speed a CD gives 75 sectors a second, which at 50 vsyncs a second is 1.5 for
        // each. Two ticks make that a whole 3, so the checks can compare exact counts.
        return tick_count() + tick_count();
    }
};

// The fast-loading mod speeds the CD's data reads from its start; a new speed from the menu
// applies at once, and switched off the drive reads at the console's speed again.
TEST_F(FastLoadingMod, SpeedsTheDrivesDataReadsUntilTheMenuSwitchesItOff) {
    CdReadyCallback(cd_test_ready);
    const std::string path = make_scratch_dir() + "/s.json";
    auto settings = [&](const char* mod) {
        std::ofstream(path) << R"({"schema": 1, "video": {"window": false}, "mods": {"fast_loading": )" << mod << "}}";
    };
    settings(R"({"enabled": true, "speed": "8x"})");
    // The first step of the loop reads this capture, as it has no change of its own to capture. It
    // therefore covers the load and the start as well as the first tick.
    testing::internal::CaptureStderr();
    port_settings_load(path.c_str());
    mods_load_settings(port_settings_get()->mods);
    mods_start(1);
    struct step {
        const char* shows;
        const char* mod; // the menu's new settings, or nullptr for the start
        const char* line;
        // The 3 sectors of single speed times the mod's speed: 8x gives 24 and 2x gives 6, and
        // switched off it is 3 again. Instant has a figure of its own, 150, which is fifty times
        // single speed.
        size_t sectors;
    } steps[] = {
        {"8x from the start", nullptr, "port: fast loading: the CD's data reads 8x at frame ", 24},
        {"instant from the menu", R"({"enabled": true, "speed": "instant"})",
         "port: fast loading: the CD's data reads instant at frame ", 150},
        {"2x from the menu", R"({"enabled": true, "speed": "2x"})", "port: fast loading: the CD's data reads 2x at frame ",
         6},
        {"switched off", R"({"enabled": false, "speed": "2x"})", "port: fast loading: off at frame ", 3},
    };
    for (const auto& s : steps) {
        if (s.mod) {
            settings(s.mod);
            testing::internal::CaptureStderr();
            EXPECT_EQ(port_settings_apply_live(), 1) << s.shows;
        }
        mods_tick();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines_containing(err, s.line), 1) << s.shows << "\n" << err;
        EXPECT_EQ(count_lines_containing(err, "port: fast loading: "), 1) << s.shows << ": once\n" << err;
        EXPECT_EQ(two_ticks_of_a_read(), s.sectors) << s.shows;
    }
    mods_load_settings(nullptr);
    mods_start(0);
}

}} // namespace
