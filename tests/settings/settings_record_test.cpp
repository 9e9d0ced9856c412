// The settings record: the default file, the messages for refused values, and the
// merging write-back that keeps keys the record does not own.
#include "settings/settings.h"
#include "support/markdown_section.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace { namespace QLM_UNIT {

const char* const DEFAULT_TEXT =
    "{\n"
    "  \"schema\": 1,\n"
    "  \"disc\": {\n"
    "    \"path\": \"\",\n"
    "    \"sha1\": \"\"\n"
    "  },\n"
    "  \"video\": {\n"
    "    \"scale\": 2,\n"
    "    \"fullscreen\": false,\n"
    "    \"refresh\": 50,\n"
    "    \"renderer\": \"software\",\n"
    "    \"internal_scale\": 1,\n"
    "    \"subpixel\": \"on\"\n"
    "  },\n"
    "  \"audio\": {\n"
    "    \"mute\": false\n"
    "  },\n"
    "  \"memcard1\": \"card1.mcd\",\n"
    "  \"memcard2\": \"card2.mcd\"\n"
    "}\n";

JsonValue parse(const std::string& text) {
    std::string error;
    JsonValue v = json_from_text(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

Settings read(const std::string& text, std::vector<std::string>& messages) {
    return Settings::from_json(parse(text), &messages);
}

// The document after writing s into the given text, dumped.
std::string written(const Settings& s, const std::string& text) {
    JsonValue doc = parse(text);
    s.to_json(doc);
    return json_dump(doc);
}

TEST(SettingsRecord, DefaultsAndTheDefaultFile) {
    Settings s;
    EXPECT_EQ(s.video.scale, 2);
    EXPECT_EQ(s.video.filter, (VideoFilter{"none", 50, 30, 0}));
    EXPECT_EQ(s.video.scene_2d, default_scene_2d_filter());
    EXPECT_EQ(default_scene_2d_filter(), (VideoFilter{"smooth", 50, 30, 0}));
    EXPECT_TRUE(s.memcard2.inserted);
    EXPECT_EQ(s.launcher.steam.appid, 0u);
    EXPECT_TRUE(s.launcher.updates.check);
    EXPECT_EQ(s.input.player2, "off");

    std::vector<std::string> messages;
    Settings from_empty = read("{}", messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(written(from_empty, "{}"), DEFAULT_TEXT);
    EXPECT_EQ(written(s, "[1, 2]"), DEFAULT_TEXT) << "a document that is no object is replaced";
}

TEST(SettingsRecord, RefusedValues) {
    using Field = std::string (*)(const Settings&);
    // A Steam record the model ignores: its warning, and the appid left at 0.
    const std::string steam_ignored = "launcher.steam: expected the shortcut's dir, account, appid and exe; ignored "
                                      "(the shortcut, if there is one, stays in Steam)";
    const Field steam_appid = [](const Settings& s) { return std::to_string(s.launcher.steam.appid); };
    // A proof of the disc is taken whole or not at all.
    const std::string proof_ignored = "launcher.identified_disc: expected the disc image's sha1, size, modified time "
                                      "and unusable maps; ignored (the disc counts as not checked)";
    const Field proof = [](const Settings& s) {
        const IdentifiedDisc& d = s.launcher.identified_disc;
        std::string text = d.sha1 + " " + std::to_string(d.size) + " " + std::to_string(d.modified) + " " +
                           std::to_string(d.unusable_maps.count);
        for (const std::string& name : d.unusable_maps.names) text += " " + name;
        return text;
    };
    struct Case {
        const char* what;
        const char* json;
        std::vector<std::string> messages;
        Field field;
        const char* value;
    } cases[] = {
        {"refresh 55", R"({"video": {"refresh": 55}})", {"video.refresh: expected 50 or 60; using 50"},
         [](const Settings& s) { return std::to_string(s.video.refresh); }, "50"},
        {"refresh 70", R"({"video": {"refresh": 70}})", {"video.refresh: expected a whole number from 50 to 60; using 50"},
         [](const Settings& s) { return std::to_string(s.video.refresh); }, "50"},
        {"refresh 60", R"({"video": {"refresh": 60}})", {},
         [](const Settings& s) { return std::to_string(s.video.refresh); }, "60"},
        {"fractional scale", R"({"video": {"scale": 2.5}})", {"video.scale: expected a whole number from 1 to 16; using 2"},
         [](const Settings& s) { return std::to_string(s.video.scale); }, "2"},
        {"internal scale too big", R"({"video": {"internal_scale": 9}})",
         {"video.internal_scale: expected a whole number from 1 to 8; using 1"},
         [](const Settings& s) { return std::to_string(s.video.internal_scale); }, "1"},
        {"unknown renderer", R"({"video": {"renderer": "vulkan"}})",
         {"video.renderer: expected \"software\" or \"gpu\"; using \"software\""},
         [](const Settings& s) { return s.video.renderer; }, "software"},
        {"renderer as a number", R"({"video": {"renderer": 3}})", {"video.renderer: expected a string; using \"software\""},
         [](const Settings& s) { return s.video.renderer; }, "software"},
        {"fullscreen as a string", R"({"video": {"fullscreen": "yes"}})",
         {"video.fullscreen: expected true or false; using false"},
         [](const Settings& s) { return std::string(s.video.fullscreen ? "true" : "false"); }, "false"},
        {"subpixel", R"({"video": {"subpixel": "always"}})",
         {"video.subpixel: expected \"off\", \"on\" or \"perspective\"; using \"on\""},
         [](const Settings& s) { return s.video.subpixel; }, "on"},
        {"unknown filter keeps the previous name", R"({"video": {"filter": "blur"}})",
         {"video.filter: expected a filter's name (docs/LAUNCHER.md \"Members\"); using \"none\""},
         [](const Settings& s) { return s.video.filter.filter; }, "none"},
        {"filter value out of range", R"({"video": {"crt": {"scanlines": 101, "mask": 10}}})",
         {"video.crt.scanlines: expected a whole number from 0 to 100; using 50"},
         [](const Settings& s) { return std::to_string(s.video.filter.scanlines) + "," + std::to_string(s.video.filter.mask); },
         "50,10"},
        {"crt as a number", R"({"video": {"crt": 5}})", {"video.crt: expected an object; using the defaults"},
         [](const Settings& s) { return std::to_string(s.video.filter.scanlines); }, "50"},
        {"scene_2d filter alone", R"({"video": {"scene_2d": {"filter": "sharp"}}})", {},
         [](const Settings& s) {
             const VideoFilter& f = s.video.scene_2d;
             return f.filter + "," + std::to_string(f.scanlines) + "," + std::to_string(f.mask) + "," +
                    std::to_string(f.curvature);
         },
         "sharp,50,30,0"},
        {"scene_2d crt out of range", R"({"video": {"scene_2d": {"crt": {"curvature": -1}}}})",
         {"video.scene_2d.crt.curvature: expected a whole number from 0 to 100; using 0"},
         [](const Settings& s) { return s.video.scene_2d.filter; }, "smooth"},
        {"scene_2d not an object", R"({"video": {"scene_2d": "sharp"}})",
         {"video.scene_2d: expected an object; using the defaults"},
         [](const Settings& s) { return s.video.scene_2d.filter; }, "smooth"},
        {"scaling", R"({"video": {"scaling": "zoom"}})",
         {"video.scaling: expected \"fit\", \"integer\" or \"stretch\"; using \"fit\""},
         [](const Settings& s) { return s.video.scaling; }, "fit"},
        {"menu size", R"({"video": {"menu_size": "huge"}})",
         {"video.menu_size: expected \"smaller\", \"auto\" or \"larger\"; using \"auto\""},
         [](const Settings& s) { return s.video.menu_size; }, "auto"},
        {"section not an object", R"({"video": [], "disc": 1, "audio": null})",
         {"disc: expected an object; using the defaults", "video: expected an object; using the defaults",
          "audio: expected an object; using the defaults"},
         [](const Settings& s) { return std::to_string(s.video.scale); }, "2"},
        {"disc path as null", R"({"disc": {"path": null}})", {"disc.path: expected a string; using \"\""},
         [](const Settings& s) { return s.disc.path; }, ""},
        {"empty memory card", R"({"memcard1": ""})", {"memcard1: expected a file name or null; using \"card1.mcd\""},
         [](const Settings& s) { return s.memcard1.file + (s.memcard1.inserted ? " in" : " out"); }, "card1.mcd in"},
        {"null memory card", R"({"memcard2": null})", {},
         [](const Settings& s) { return s.memcard2.file + (s.memcard2.inserted ? " in" : " out"); }, "card2.mcd out"},
        {"memory card as a number", R"({"memcard2": 2})", {"memcard2: expected a file name or null; using \"card2.mcd\""},
         [](const Settings& s) { return s.memcard2.file; }, "card2.mcd"},
        {"keyboard with a gamepad name", R"({"input": {"keyboard": {"cross": "south", "nobutton": 5}}})",
         {"input.keyboard.cross: unknown key \"south\"; using the default"},
         [](const Settings& s) { return s.keyboard_binding("cross")[0]; }, "X"},
        {"gamepad not an object", R"({"input": {"gamepad": "south"}})",
         {"input.gamepad: expected an object; using the defaults"},
         [](const Settings& s) { return s.gamepad_binding("cross")[0]; }, "south"},
        {"player2", R"({"input": {"player2": "third"}})",
         {"input.player2: expected \"off\", \"first\" or \"second\"; using \"off\""},
         [](const Settings& s) { return s.input.player2; }, "off"},
        {"hotkey with nine triggers", R"({"input": {"hotkeys": {"pause": ["A","B","C","D","E","F","G","H","I"]}}})",
         {"input.hotkeys.pause: at most 8 triggers; using the default"},
         [](const Settings& s) { return binding_label(s.hotkey_binding("pause")); }, "P"},
        {"hotkeys not an object", R"({"input": {"hotkeys": []}})", {"input.hotkeys: expected an object; using the defaults"},
         [](const Settings& s) { return binding_label(s.hotkey_binding("menu")); }, "Escape or Pad Back + Pad Start"},
        {"updates not an object", R"({"launcher": {"updates": true}})",
         {"launcher.updates: expected an object; using the defaults"},
         [](const Settings& s) { return std::string(s.launcher.updates.check ? "check" : "no"); }, "check"},
        {"steam appid of the wrong type", R"({"launcher": {"steam": {"appid": "3000000000", "dir": "/s", "account": "1", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"steam appid too small", R"({"launcher": {"steam": {"appid": 5, "dir": "/s", "account": "1", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"steam account not a decimal id", R"({"launcher": {"steam": {"appid": 3000000000, "dir": "/s", "account": "../x", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"steam folder relative", R"({"launcher": {"steam": {"appid": 3000000000, "dir": "steam", "account": "7", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"steam shortcut taken", R"({"launcher": {"steam": {"appid": 4294967295, "dir": "/s", "account": "4294967295", "exe": "/q", "art": ["a.png", 3, "b.png"]}}})",
         {}, [](const Settings& s) { return std::to_string(s.launcher.steam.appid) + " " + s.launcher.steam.art[1]; },
         "4294967295 b.png"},
        {"steam account 0", R"({"launcher": {"steam": {"appid": 3000000000, "dir": "/s", "account": "00", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"steam account beyond 32 bits", R"({"launcher": {"steam": {"appid": 3000000000, "dir": "/s", "account": "4294967296", "exe": "/q"}}})",
         {steam_ignored}, steam_appid, "0"},
        {"a disc proof taken", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 734003200, "modified": "1718020800123456789", "unusable_maps": 0, "unusable_map_names": []}}})",
         {}, proof, "0123456789abcdef0123456789abcdef01234567 734003200 1718020800123456789 0"},
        {"a disc proof with maps the game cannot use", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7", "unusable_maps": 290, "unusable_map_names": ["WSTAG100", "WSTAG101", "WSTAG102"]}}})",
         {}, proof, "0123456789abcdef0123456789abcdef01234567 5 7 290 WSTAG100 WSTAG101 WSTAG102"},
        {"a disc proof without its time", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "unusable_maps": 0, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with a sha1 that is no digest", R"({"launcher": {"identified_disc": {"sha1": "0123456789ABCDEF0123456789abcdef01234567", "size": 5, "modified": "7", "unusable_maps": 0, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with a size in parts", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5.5, "modified": "7", "unusable_maps": 0, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with a time that is no number", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7 s", "unusable_maps": 0, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with a time as a number", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": 7, "unusable_maps": 0, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        // One an earlier launcher made, before the game told the maps it cannot use.
        {"a disc proof without its unusable maps", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7"}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with more map names than maps", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7", "unusable_maps": 1, "unusable_map_names": ["WSTAG100", "WSTAG101"]}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with a map name that is no text", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7", "unusable_maps": 1, "unusable_map_names": [100]}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof with unusable maps in parts", R"({"launcher": {"identified_disc": {"sha1": "0123456789abcdef0123456789abcdef01234567", "size": 5, "modified": "7", "unusable_maps": 0.5, "unusable_map_names": []}}})",
         {proof_ignored}, proof, " 0 0 0"},
        {"a disc proof that is no object", R"({"launcher": {"identified_disc": "checked"}})", {proof_ignored}, proof, " 0 0 0"},
        {"mod entries the game refuses", R"({"mods": {"fast_forward": {"enabled": "yes"}, "a_pack": 1, "b": {"enabled": false}}})",
         {"mods.fast_forward.enabled: expected true or false; the game program refuses it",
          "mods.a_pack: expected an object; the game program refuses it"},
         [](const Settings& s) { return std::to_string(s.video.scale); }, "2"},
        {"values the game refuses", R"({"mods": 5, "mod_order": ["a", 1], "watchdog": 4000, "video": {"window": 1}})",
         {"video.window: expected true or false; the game program refuses it",
          "watchdog: expected a whole number from 0 to 3600; the game program refuses it",
          "mods: expected an object; the game program refuses it",
          "mod_order: expected a list of data mods' ids; the game program refuses it"},
         [](const Settings& s) { return std::to_string(s.video.scale); }, "2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        Settings s = read(c.json, messages);
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(c.field(s), c.value) << c.what;
    }
}

// The refused filter's message sends the user to a section of docs/LAUNCHER.md: it is there
// and names every filter the file takes.
TEST(SettingsRecord, TheFilterMessageNamesASectionThatListsTheFilters) {
    std::vector<std::string> messages;
    read(R"({"video": {"filter": "blur"}})", messages);
    ASSERT_EQ(messages.size(), 1u);
    const std::string& message = messages[0];
    const size_t doc = message.find("docs/LAUNCHER.md \"");
    ASSERT_NE(doc, std::string::npos) << message;
    const size_t name = doc + std::string("docs/LAUNCHER.md \"").size();
    const std::string heading = "## " + message.substr(name, message.find('"', name) - name);
    std::string readme = QLM_PORT_README;
    const std::string launcher_doc = readme.substr(0, readme.size() - std::string("port/README.md").size()) +
                                     "docs/LAUNCHER.md";
    const std::string section = markdown_section(launcher_doc, heading);
    ASSERT_FALSE(section.empty()) << launcher_doc << " has no section \"" << heading << "\"";
    for (const char* filter : {"none", "sharp", "scanlines", "crt", "smooth"}) {
        std::vector<std::string> none;
        read(std::string(R"({"video": {"filter": ")") + filter + "\"}}", none);
        EXPECT_TRUE(none.empty()) << filter << " is taken";
        EXPECT_NE(section.find(std::string("`\"") + filter + "\"`"), std::string::npos)
            << heading << " does not name the filter " << filter;
    }
}

TEST(SettingsRecord, PadMapEntriesBeyondTheGamesLimit) {
    const std::string too_many =
        "input: 129 pad map entries (the keyboard and gamepad inputs of the PS1 buttons), more than 128; the game "
        "program refuses it";
    struct Case {
        const char* what;
        std::string json;
        std::vector<std::string> messages;
    } cases[] = {
        {"the defaults: 16 keys and 18 gamepad inputs", "{}", {}},
        {"128 with 95 keys for up", R"({"input": {"keyboard": {"up": )" + json_list_of("A", 95) + "}}}", {}},
        {"129 with 96 keys for up", R"({"input": {"keyboard": {"up": )" + json_list_of("A", 96) + "}}}", {too_many}},
        {"129 with a gamepad list", R"({"input": {"gamepad": {"cross": )" + json_list_of("south", 96) + "}}}", {too_many}},
        {"a button emptied makes room", R"({"input": {"keyboard": {"up": )" + json_list_of("A", 97) + R"(, "start": ""}}})",
         {}},
        {"a refused list keeps the button's default", R"({"input": {"keyboard": {"up": )" + json_list_of("A", 200) +
         R"(, "down": [3]}}})", {"input.keyboard.down: expected a name or a list of names; using the default",
         "input: 233 pad map entries (the keyboard and gamepad inputs of the PS1 buttons), more than 128; the game "
         "program refuses it"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        read(c.json, messages);
        EXPECT_EQ(messages, c.messages) << c.what;
    }
}

TEST(SettingsRecord, ReadsWithoutAMessageList) {
    Settings s = Settings::from_json(parse(R"({"video": {"scale": 99, "refresh": 60}})"), nullptr);
    EXPECT_EQ(s.video.scale, 2);
    EXPECT_EQ(s.video.refresh, 60);
}

TEST(SettingsRecord, WriteBack) {
    Settings sharp_2d;
    sharp_2d.video.scene_2d.filter = "sharp";
    Settings gpu;
    gpu.video.renderer = "gpu";
    gpu.video.scaling = "integer";
    Settings no_card;
    no_card.memcard2.inserted = false;
    Settings crt;
    crt.video.filter = VideoFilter{"crt", 60, 30, 5};
    struct Case {
        const char* what;
        Settings settings;
        const char* before;
        const char* video_after;  // json_dump of the "video" member, or the named member
        const char* member;
    } cases[] = {
        {"scene_2d written whole", sharp_2d, "{}",
         "{\n  \"scale\": 2,\n  \"fullscreen\": false,\n  \"refresh\": 50,\n  \"renderer\": \"software\",\n"
         "  \"internal_scale\": 1,\n  \"subpixel\": \"on\",\n  \"scene_2d\": {\n    \"filter\": \"sharp\",\n"
         "    \"crt\": {\n      \"scanlines\": 50,\n      \"mask\": 30,\n      \"curvature\": 0\n    }\n  }\n}\n",
         "video"},
        {"a present scaling stays", Settings(), R"({"video": {"scaling": "fit", "menu_size": "auto"}})",
         "{\n  \"scaling\": \"fit\",\n  \"menu_size\": \"auto\",\n  \"scale\": 2,\n  \"fullscreen\": false,\n"
         "  \"refresh\": 50,\n  \"renderer\": \"software\",\n  \"internal_scale\": 1,\n  \"subpixel\": \"on\"\n}\n",
         "video"},
        {"changed values join the end", gpu, "{}",
         "{\n  \"scale\": 2,\n  \"fullscreen\": false,\n  \"refresh\": 50,\n  \"renderer\": \"gpu\",\n"
         "  \"internal_scale\": 1,\n  \"subpixel\": \"on\",\n  \"scaling\": \"integer\"\n}\n",
         "video"},
        {"a crt that is a number is replaced", crt, R"({"video": {"crt": 5, "filter": "none"}})",
         "{\n  \"filter\": \"crt\",\n  \"scale\": 2,\n  \"fullscreen\": false,\n  \"refresh\": 50,\n"
         "  \"renderer\": \"software\",\n  \"internal_scale\": 1,\n  \"subpixel\": \"on\",\n"
         "  \"crt\": {\n    \"scanlines\": 60,\n    \"mask\": 30,\n    \"curvature\": 5\n  }\n}\n",
         "video"},
        {"no card is null", no_card, "{}", "null\n", "memcard2"},
    };
    for (const Case& c : cases) {
        JsonValue doc = parse(c.before);
        c.settings.to_json(doc);
        const JsonValue* member = json_find_const(doc, c.member);
        ASSERT_NE(member, nullptr) << c.what;
        EXPECT_EQ(json_dump(*member), c.video_after) << c.what;
    }
}

TEST(SettingsRecord, UnknownKeysSurviveInTheirPlaces) {
    const char* text = R"({"future": {"x": [1, 2]}, "schema": 1, "watchdog": 30,
        "video": {"window": false, "scale": 3, "later": true},
        "input": {"keyboard": {"cross": "A", "nobutton": "B"}, "extra": 1},
        "mods": {"m": {"enabled": true}}, "mod_order": ["m"], "launcher": {"theme": "dark"}})";
    std::vector<std::string> messages;
    JsonValue doc = parse(text);
    Settings s = Settings::from_json(doc, &messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(s.video.scale, 3);
    EXPECT_EQ(s.keyboard_binding("cross"), InputList{"A"});
    s.input.keyboard.erase("cross");
    s.to_json(doc);
    std::vector<std::string> keys;
    for (const JsonMember& m : doc.members) keys.push_back(m.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"future", "schema", "watchdog", "video", "input", "mods", "mod_order",
                                              "launcher", "disc", "audio", "memcard1", "memcard2"}));
    EXPECT_EQ(json_dump(*json_find_const(doc, "input")), "{\n  \"keyboard\": {\n    \"nobutton\": \"B\"\n  },\n  \"extra\": 1\n}\n");
    EXPECT_EQ(json_find_const(*json_find_const(doc, "video"), "window")->boolean, false);
    EXPECT_EQ(json_dump(*json_find_const(doc, "launcher")), "{\n  \"theme\": \"dark\"\n}\n");
    // Writing again changes nothing.
    std::string once = json_dump(doc);
    Settings::from_json(doc, nullptr).to_json(doc);
    EXPECT_EQ(json_dump(doc), once);
}

TEST(SettingsRecord, InputMembersComeAndGo) {
    Settings s;
    s.input.keyboard["cross"] = {"A", "B"};
    s.input.hotkeys["menu"] = {{"F1"}, {"pad:back", "pad:start"}};
    s.input.gamepad["start"] = {};
    JsonValue doc = json_object();
    s.to_json(doc);
    EXPECT_EQ(json_dump(*json_find_const(doc, "input")),
              "{\n  \"keyboard\": {\n    \"cross\": [\"A\", \"B\"]\n  },\n  \"gamepad\": {\n    \"start\": \"\"\n  },\n"
              "  \"hotkeys\": {\n    \"menu\": [\n      \"F1\",\n      [\"pad:back\", \"pad:start\"]\n    ]\n  }\n}\n");
    Settings back = Settings::from_json(doc, nullptr);
    EXPECT_EQ(back.input.keyboard, s.input.keyboard);
    EXPECT_EQ(back.input.gamepad, s.input.gamepad);
    EXPECT_EQ(back.input.hotkeys, s.input.hotkeys);
    EXPECT_EQ(back.gamepad_binding("start"), InputList{}) << "an empty entry is unbound, not the default";

    s.input = Settings().input;
    s.to_json(doc);
    EXPECT_EQ(json_find_const(doc, "input"), nullptr) << "an emptied input object goes";
    s.input.player2 = "first";
    s.to_json(doc);
    EXPECT_EQ(json_dump(*json_find_const(doc, "input")), "{\n  \"player2\": \"first\"\n}\n");
    s.input.player2 = "off";
    s.to_json(doc);
    EXPECT_EQ(json_dump(*json_find_const(doc, "input")), "{\n  \"player2\": \"off\"\n}\n") << "a present player2 stays";
}

TEST(SettingsRecord, LauncherMembers) {
    const std::string shortcut =
        R"({"launcher": {"steam": {"appid": 3123456789, "dir": "/home/u/.steam", "account": "123", "exe": "/q", "name": "Q", "old": 1}}})";
    struct Case {
        const char* what;
        std::string before;
        void (*change)(Settings&);
        const char* launcher;  // json_dump of "launcher", or "" for none
    } cases[] = {
        {"defaults add no launcher", "{}", [](Settings&) {}, ""},
        {"last_dir", "{}", [](Settings& s) { s.launcher.last_dir = "/d"; }, "{\n  \"last_dir\": \"/d\"\n}\n"},
        {"an emptied last_dir stays present", R"({"launcher": {"last_dir": "/d"}})",
         [](Settings& s) { s.launcher.last_dir.clear(); }, "{\n  \"last_dir\": \"\"\n}\n"},
        {"updates skipped", "{}", [](Settings& s) { s.launcher.updates.skipped = "1.2"; },
         "{\n  \"updates\": {\n    \"check\": true,\n    \"skipped\": \"1.2\"\n  }\n}\n"},
        {"updates skipped cleared", R"({"launcher": {"updates": {"skipped": "1.2", "check": true}}})",
         [](Settings& s) { s.launcher.updates.skipped.clear(); }, "{\n  \"updates\": {\n    \"check\": true\n  }\n}\n"},
        {"updates not an object replaced", R"({"launcher": {"updates": 1}})", [](Settings&) {},
         "{\n  \"updates\": {\n    \"check\": true\n  }\n}\n"},
        {"a shortcut is rewritten whole", shortcut, [](Settings& s) { s.launcher.steam.art = {"p.png"}; },
         "{\n  \"steam\": {\n    \"dir\": \"/home/u/.steam\",\n    \"account\": \"123\",\n    \"account_name\": \"\",\n"
         "    \"appid\": 3123456789,\n    \"exe\": \"/q\",\n    \"name\": \"Q\",\n    \"art\": [\"p.png\"]\n  }\n}\n"},
        {"a dropped shortcut is removed", shortcut, [](Settings& s) { s.launcher.steam = SteamShortcutSettings{}; }, "{}\n"},
        {"an ignored shortcut with a numeric appid is removed",
         R"({"launcher": {"steam": {"appid": 5, "dir": "/s", "account": "1", "exe": "/q"}}})", [](Settings&) {}, "{}\n"},
        {"an ignored shortcut with a text appid stays", R"({"launcher": {"steam": {"appid": "5"}}})", [](Settings&) {},
         "{\n  \"steam\": {\n    \"appid\": \"5\"\n  }\n}\n"},
        {"a disc proof, its time as decimal text", "{}",
         [](Settings& s) {
             s.launcher.identified_disc = {std::string(40, 'a'), 734003200, 1718020800123456789,
                                           {4, {"WSTAG204", "WSTAG310", "WSTAG526"}}};
         },
         "{\n  \"identified_disc\": {\n    \"sha1\": \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n"
         "    \"size\": 734003200,\n    \"modified\": \"1718020800123456789\",\n    \"unusable_maps\": 4,\n"
         "    \"unusable_map_names\": [\"WSTAG204\", \"WSTAG310\", \"WSTAG526\"]\n  }\n}\n"},
        {"a disc proof dropped", R"({"launcher": {"identified_disc": {"sha1": "x"}, "last_dir": "/d"}})",
         [](Settings& s) { s.launcher.identified_disc = IdentifiedDisc{}; }, "{\n  \"last_dir\": \"/d\"\n}\n"},
    };
    for (const Case& c : cases) {
        JsonValue doc = parse(c.before);
        Settings s = Settings::from_json(doc, nullptr);
        c.change(s);
        s.to_json(doc);
        const JsonValue* launcher = json_find_const(doc, "launcher");
        EXPECT_EQ(launcher ? json_dump(*launcher) : std::string(), c.launcher) << c.what;
    }
}

}}  // namespace
}  // namespace kestrune
