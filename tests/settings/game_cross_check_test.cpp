// The settings file is the contract between the launcher and the game program: a file this
// model writes is accepted by `quilmo --print-settings`, and what the game prints reads back
// into the same settings (the game prints card files as absolute paths).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/json_value.h"
#include "settings/paths.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

using namespace kestrune;

// Gives the same settings to SettingsFile and to the real game binary and checks that the two
// agree. The first test changes a few values in the model, saves them and reads back what the game
// prints. The second starts from hand-written files, including ones that one or both sides object
// to, and takes each through load, a run of the game and, if neither objects, a second load of the
// printed text. Settings are compared through dump_of, as JSON text, so a failure shows both sides
// in full.
std::string dump_of(const Settings& settings) {
    JsonValue document = json_object();
    settings.to_json(document);
    return json_dump(document);
}

TEST(SettingsCrossCheck, GameReadsWhatTheModelWritesAndPrintsItBack) {
    SettingsFile file;
    // The scratch folder is new, so the values set below are changes to what the model holds when
    // there is no file yet.
    file.load(make_scratch_dir());
    file.settings.video.scale = 3;
    file.settings.video.refresh = 60;
    file.settings.video.renderer = "gpu";
    file.settings.video.filter.filter = "crt";
    file.settings.audio.mute = true;
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;

    program_run run = run_program(QLM_GAME_BINARY, {"--config", file.path, "--print-settings"});
    ASSERT_EQ(run.exit_status, 0) << run.err;

    std::string parse_error;
    JsonValue printed = json_from_text(run.out, &parse_error);
    ASSERT_TRUE(parse_error.empty()) << parse_error << "\n" << run.out;
    std::vector<std::string> messages;
    Settings read_back = Settings::from_json(printed, &messages);
    // Any message about the game's own output is a failure: what it prints must be readable
    // without complaint.
    for (const auto& m : messages) ADD_FAILURE() << m;
    Settings expected = file.settings;
    // Only the expected copy is changed. The model keeps card files as they were given, so they
    // are resolved against the settings file's folder before the comparison.
    for (MemoryCardSetting* card : {&expected.memcard1, &expected.memcard2}) card->file = file.resolve_path(card->file);
    EXPECT_EQ(dump_of(read_back), dump_of(expected)) << run.out;
}

// The two expectations give three outcomes. With both empty, the file must survive the whole round
// trip. With a model message only, the game must still read the file, but the results are not
// compared. With both set, the game must refuse it. A refusal by the game without a model message
// is an error in itself.
struct CrossCase {
    const char* shows;
    std::string text;                    // the settings file
    std::vector<std::string> model_says; // the model's messages; "@" stands for the file's path
    std::string game_says;               // the game's refusal after "port: settings PATH: "; "" when it reads the file
};

// Every member the loaded document's object at key held is in the printed one with its value.
void expect_members_kept(const JsonValue& loaded, const JsonValue& printed, const char* key, const char* shows) {
    const JsonValue* was = json_find_const(loaded, key);
    // A file without this key has nothing to keep, so there is nothing to check.
    if (!was) return;
    const JsonValue* now = json_find_const(printed, key);
    ASSERT_NE(now, nullptr) << shows << ": " << key;
    // The check goes one way: the printed document may hold more entries and members than the
    // loaded one, but may not lose or change any.
    for (const JsonMember& entry : was->members) {
        const JsonValue* printed_entry = json_find_const(*now, entry.key);
        ASSERT_NE(printed_entry, nullptr) << shows << ": " << key << "." << entry.key;
        for (const JsonMember& member : entry.value.members) {
            const JsonValue* value = json_find_const(*printed_entry, member.key);
            EXPECT_TRUE(value && json_equal(*value, member.value)) << shows << ": " << key << "." << entry.key << "."
                                                                   << member.key;
        }
    }
}

// What the model accepts without a message, the game reads, and the file it prints reads back
// into the same settings; what the game refuses, the model names.
TEST(SettingsCrossCheck, WhatTheModelAcceptsTheGameReadsAndPrintsBackWhole) {
    const std::string shortcut = R"("launcher": {"steam": {"dir": "/home/u/.steam", "account": "ACCOUNT",
        "account_name": "u", "appid": 3123456789, "exe": "/opt/q/quilmo-launcher", "name": "Quillmoor"}})";
    auto with_account = [&](const std::string& account) {
        std::string text = R"({"schema": 1, )" + shortcut + "}";
        // The search is case-sensitive, so it finds the capital placeholder and not the keys
        // "account" or "account_name". 7 is the placeholder's length; the quotes around it stay,
        // so the id remains a JSON text.
        return text.replace(text.find("ACCOUNT"), 7, account);
    };
    // Expected for the ids 0 and 4294967296, just outside both ends of the accepted range, whose
    // top is 4294967295 (2^32 - 1). The game still reads these files.
    const std::string steam_ignored = "launcher.steam: expected the shortcut's dir, account, appid and exe; ignored (the "
                                      "shortcut, if there is one, stays in Steam)";
    // The pad map rows count the defaults of buttons the file does not mention: 95 keys for up
    // plus 33 others make 128, and 96 inputs for cross plus 33 make 129. With start's two keys
    // cleared 31 others remain, so 97 fit. There "up" comes before "start", so a count taken
    // midway would reach 130; the limit has to apply to the finished map.
    const std::vector<CrossCase> cases = {
        {"the menu's size", R"({"schema": 1, "video": {"menu_size": "larger", "scale": 3}})", {}, ""},
        {"relative paths", R"({"schema": 1, "disc": {"path": "discs/q.cue"}, "memcard2": "cards/two.mcd"})", {}, ""},
        {"a mod on with an option", R"({"schema": 1, "mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})", {},
         ""},
        {"a mod the build does not know", R"({"schema": 1, "mods": {"my_pack": {"enabled": true, "n": 1}}})", {}, ""},
        {"a mod entry that is off", R"({"schema": 1, "mods": {"fast_loading": {"enabled": false}}})", {}, ""},
        {"a mod's enabled as a text", R"({"schema": 1, "mods": {"fast_forward": {"enabled": "yes"}}})",
         {"mods.fast_forward.enabled: expected true or false; the game program refuses it"},
         "mods.fast_forward.enabled: true or false"},
        {"a mod's entry that is no object", R"({"schema": 1, "mods": {"fast_loading": true}})",
         {"mods.fast_loading: expected an object; the game program refuses it"},
         "mods.fast_loading: an object ({ \"enabled\": ..., options })"},
        {"schema 0", R"({"schema": 0})", {"@: schema 0 is older than this launcher's (1); read as schema 1"},
         "schema: 0, but this game reads schema 1"},
        {"no schema", R"({"video": {"scale": 3}})", {"@: no valid \"schema\" number; read as schema 1"},
         "schema: missing (this game reads schema 1)"},
        {"128 pad map entries", R"({"schema": 1, "input": {"keyboard": {"up": )" + json_list_of("A", 95) + "}}}", {}, ""},
        {"128 once start's two keys are gone, whatever the order",
         R"({"schema": 1, "input": {"keyboard": {"up": )" + json_list_of("A", 97) + R"(, "start": ""}}})", {}, ""},
        {"129 pad map entries", R"({"schema": 1, "input": {"gamepad": {"cross": )" + json_list_of("south", 96) + "}}}",
         {"input: 129 pad map entries (the keyboard and gamepad inputs of the PS1 buttons), more than 128; the game "
          "program refuses it"},
         "input.gamepad.cross: more than 128 pad map entries"},
        {"the largest account id", with_account("4294967295"), {}, ""},
        {"a usual account id", with_account("39734383"), {}, ""},
        {"the account id 0", with_account("0"), {steam_ignored}, ""},
        {"an account id beyond 32 bits", with_account("4294967296"), {steam_ignored}, ""},
    };
    for (const CrossCase& c : cases) {
        const std::string dir = make_scratch_dir();
        SettingsFile file;
        const std::string path = path_join(dir, "settings.json");
        {
            // The text is written directly and not through the model's save, so that files the
            // model would not produce can be tried. It must be closed before the model and the
            // game open it.
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(c.text.c_str(), f);
            fclose(f);
        }
        file.load(dir);
        std::vector<std::string> expected;
        // The loop takes a copy because replace changes the string. Only an "@" at the very start
        // stands for the path, which differs from case to case.
        for (std::string m : c.model_says) expected.push_back(m[0] == '@' ? m.replace(0, 1, path) : m);
        EXPECT_EQ(file.messages, expected) << c.shows;

        program_run run = run_program(QLM_GAME_BINARY, {"--config", path, "--print-settings"});
        if (!c.game_says.empty()) {
            EXPECT_EQ(run.exit_status, 64) << c.shows << "\n" << run.err;
            // The trailing newline is part of the search, so the refusal must end exactly there;
            // other output may stand around it.
            EXPECT_NE(run.err.find("port: settings " + path + ": " + c.game_says + "\n"), std::string::npos)
                << c.shows << "\n" << run.err;
            EXPECT_FALSE(file.messages.empty()) << c.shows << ": the game refuses what the model took silently";
            continue;
        }
        ASSERT_EQ(run.exit_status, 0) << c.shows << "\n" << run.err;
        // Where the model had something to say, it may have read the file differently from the
        // game, so only the exit status is required.
        if (!file.messages.empty()) continue;
        const std::string printed_dir = make_scratch_dir();
        {
            // The printed text gets a folder of its own, which leaves the case's original file as
            // it was written.
            FILE* f = fopen(path_join(printed_dir, "settings.json").c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(run.out.c_str(), f);
            fclose(f);
        }
        SettingsFile printed;
        printed.load(printed_dir);
        EXPECT_EQ(printed.messages, std::vector<std::string>{}) << c.shows << "\n" << run.out;
        // The game prints its paths made absolute against the settings file's folder.
        Settings loaded = file.settings;
        // An empty disc path stays empty, while both card files are resolved in every case. The
        // printed side is not resolved, so a path the game left relative shows up as a difference.
        if (!loaded.disc.path.empty()) loaded.disc.path = file.resolve_path(loaded.disc.path);
        for (MemoryCardSetting* card : {&loaded.memcard1, &loaded.memcard2}) card->file = file.resolve_path(card->file);
        EXPECT_EQ(dump_of(printed.settings), dump_of(loaded)) << c.shows << "\n" << run.out;
        // Mods are checked in the raw documents, so the options of a mod the build does not know,
        // like "n" of my_pack, must come back too.
        expect_members_kept(file.document, printed.document, "mods", c.shows);
        const JsonValue* launcher = json_find_const(file.document, "launcher");
        const JsonValue* printed_launcher = json_find_const(printed.document, "launcher");
        if (launcher) {
            // The launcher's part must come back equal as a whole, with nothing added, which is
            // stricter than the check on mods.
            EXPECT_TRUE(printed_launcher && json_equal(*launcher, *printed_launcher)) << c.shows;
        }
    }
}

}} // namespace
