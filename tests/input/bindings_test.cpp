// Input bindings without SDL's event queue: names, the binding grammar and its messages, the
// default map and hotkeys, loading the settings' input object, and the evaluation of triggers,
// chords and held-back inputs over synthetic down flags.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "port/settings_reader.h"
#include "runtime/core/json.h"
#include "runtime/input/bindings.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A parsed JSON text that frees itself.
struct json_text {
    // Owned by this object and freed in the destructor. Copying a json_text would make two owners
    // of one tree, so the tests only construct it in place.
    json_node* root = nullptr;
    explicit json_text(const std::string& text) {
        char err[256];
        // A parse failure gives null and a text in err. EXPECT_NE reports it but does not stop the
        // test, so root can still be null afterwards.
        root = port_json_parse(text.data(), text.size(), err, sizeof err);
        EXPECT_NE(root, nullptr) << err << "\n" << text;
    }
    ~json_text() { port_json_free(root); }
};

// Loads with every input up: a trigger made while its inputs are held starts as fired.
void load(const char* text) {
    // Only the evaluation's side effect is wanted here, the memory of which inputs are down;
    // consumed is thrown away.
    uint8_t none[INPUT_IDS] = {}, consumed[INPUT_IDS];
    input_actions_evaluate(none, consumed);
    if (!text) {
        input_load_bindings(nullptr);
        return;
    }
    json_text j(text);
    // The tree is freed as soon as this function returns, so the loaded bindings must not point
    // into it.
    input_load_bindings(j.root);
}

// The death-test pattern of a settings error's line: its context and message, literally.
std::string settings_line(const std::string& context, const std::string& message) {
    std::string literal = ": " + context + ": " + message, out;
    for (char c : literal) {
        if (strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        out += c;
    }
    return out;
}

// Keys and gamepad inputs share one id space. A key's id is its scancode, and a gamepad input's id
// is its position in input_pad_input_names plus INPUT_PAD_BASE.
constexpr int32_t pad(int32_t n) { return INPUT_PAD_BASE + n; }
constexpr int32_t key(SDL_Scancode code) { return (int32_t)code; }

// Copies only the first count entries, the part of the array that is in use, so a single key gives
// a list of one and a chord a list of several.
std::vector<int32_t> trigger_inputs(const input_trigger& t) { return {t.inputs, t.inputs + t.count}; }

// An action's triggers in order, each as a list of ids. The outer level holds the alternatives and
// the inner level the inputs that must be down together; an unbound action gives an empty result.
std::vector<std::vector<int32_t>> triggers_of(int32_t action) {
    std::vector<std::vector<int32_t>> out;
    const input_action& a = input_binds.actions[action];
    for (int32_t i = 0; i < a.trigger_count; i++) out.push_back(trigger_inputs(a.triggers[i]));
    return out;
}

// Collects every input mapped to one button, in map order. Several inputs can share a bit, and the
// order shows whether an entry was kept or added again at the end.
std::vector<int32_t> inputs_of(uint16_t bit) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < input_binds.pad_map_count; i++)
        if (input_binds.pad_map[i].bit == bit) out.push_back(input_binds.pad_map[i].input);
    return out;
}

// The gamepad numbers are written out here, not read from the name table, so a change in that
// table's order shows up as a failure. Each half of an axis is an input of its own, as with
// pad:leftx- and pad:righty+.
TEST(InputNames, NamesGiveTheirInputIds) {
    struct name_case {
        const char* name;
        int32_t id;
    } cases[] = {
        {"Tab", key(SDL_SCANCODE_TAB)},
        {"F2", key(SDL_SCANCODE_F2)},
        {"Keypad Enter", key(SDL_SCANCODE_KP_ENTER)},
        {"right shift", key(SDL_SCANCODE_RSHIFT)}, // SDL's names match without regard to case
        {"pad:south", pad(0)},
        {"pad:touchpad", pad(20)},
        {"pad:lefttrigger", pad(21)},
        {"pad:leftx-", pad(23)},
        {"pad:righty+", pad(30)},
    };
    for (const auto& c : cases) EXPECT_EQ(input_parse_name(c.name, "input.test"), c.id) << c.name;
}

TEST(InputNames, EveryGamepadNameIsItsOwnInput) {
    // Goes over the whole table, so a name that appeared twice or could not be parsed would fail
    // at its position.
    for (int32_t n = 0; n < INPUT_PAD_INPUTS; n++)
        EXPECT_EQ(input_parse_name((std::string("pad:") + input_pad_input_names[n]).c_str(), "input.test"), pad(n));
}

TEST(InputNames, UnknownNamesAreSettingsErrors) {
    // Only the "pad:" prefix selects the gamepad names. Plain "south" is therefore looked up as a
    // key and gets the key message, while "pad:" with nothing after it gets the gamepad one.
    struct error_case {
        const char* name;
        const char* message;
    } cases[] = {
        {"Nope", "\"Nope\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")"},
        {"", "\"\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")"},
        {"pad:", "\"pad:\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")"},
        {"pad:a", "\"pad:a\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")"},
        {"south", "\"south\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(input_parse_name(c.name, "mods.m.o"), testing::ExitedWithCode(64),
                    settings_line("mods.m.o", c.message))
            << c.name;
}

TEST(InputBindings, WithoutSettingsTheDefaultsHold) {
    load(nullptr);
    // One entry for each input, so a button with several inputs appears several times: Return,
    // Keypad Enter and pad(6) all give 0x0008. The four left stick directions, pad(23) to pad(26),
    // repeat the bits of pad(11) to pad(14).
    const struct {
        int32_t input;
        uint16_t bit;
    } expected_map[] = {
        {key(SDL_SCANCODE_UP), 0x0010},       {key(SDL_SCANCODE_RIGHT), 0x0020},    {key(SDL_SCANCODE_DOWN), 0x0040},
        {key(SDL_SCANCODE_LEFT), 0x0080},     {key(SDL_SCANCODE_X), 0x4000},        {key(SDL_SCANCODE_C), 0x2000},
        {key(SDL_SCANCODE_Z), 0x8000},        {key(SDL_SCANCODE_S), 0x1000},        {key(SDL_SCANCODE_RETURN), 0x0008},
        {key(SDL_SCANCODE_KP_ENTER), 0x0008}, {key(SDL_SCANCODE_BACKSPACE), 0x0001}, {key(SDL_SCANCODE_RSHIFT), 0x0001},
        {key(SDL_SCANCODE_Q), 0x0400},        {key(SDL_SCANCODE_E), 0x0800},        {key(SDL_SCANCODE_1), 0x0100},
        {key(SDL_SCANCODE_3), 0x0200},        {pad(0), 0x4000},                     {pad(1), 0x2000},
        {pad(2), 0x8000},                     {pad(3), 0x1000},                     {pad(4), 0x0001},
        {pad(6), 0x0008},                     {pad(9), 0x0400},                     {pad(10), 0x0800},
        {pad(11), 0x0010},                    {pad(12), 0x0040},                    {pad(13), 0x0080},
        {pad(14), 0x0020},                    {pad(21), 0x0100},                    {pad(22), 0x0200},
        {pad(23), 0x0080},                    {pad(24), 0x0020},                    {pad(25), 0x0010},
        {pad(26), 0x0040},
    };
    // In this order: the input test steps through the map in it.
    std::vector<std::pair<int32_t, uint16_t>> expected, mapped;
    for (const auto& e : expected_map) expected.push_back({e.input, e.bit});
    for (int32_t i = 0; i < input_binds.pad_map_count; i++)
        mapped.push_back({input_binds.pad_map[i].input, input_binds.pad_map[i].bit});
    // Comparing the whole vectors checks order and length together, so an extra or missing entry
    // fails as well.
    EXPECT_EQ(mapped, expected);
    struct hotkey_case {
        const char* name;
        int32_t index;
        std::vector<std::vector<int32_t>> triggers;
    } hotkeys[] = {
        {"pause", input_hotkey_pause, {{key(SDL_SCANCODE_P)}}},
        {"fullscreen", input_hotkey_fullscreen, {{key(SDL_SCANCODE_F11)}}},
        {"save_state", input_hotkey_save_state, {{key(SDL_SCANCODE_F5)}}},
        {"load_state", input_hotkey_load_state, {{key(SDL_SCANCODE_F9)}}},
        {"menu", input_hotkey_menu, {{key(SDL_SCANCODE_ESCAPE)}, {pad(4), pad(6)}}},
    };
    // Must hold before the loop, which reads five actions by index.
    ASSERT_EQ(input_binds.action_count, 5);
    for (int32_t i = 0; i < 5; i++) {
        EXPECT_EQ(hotkeys[i].index, i) << hotkeys[i].name << ": the hotkeys come first, in order";
        EXPECT_STREQ(input_binds.actions[i].name, hotkeys[i].name);
        // The menu is the one default with two triggers: Escape alone, or the chord of pad(4) and
        // pad(6). Each other hotkey has a single key.
        EXPECT_EQ(triggers_of(i), hotkeys[i].triggers) << hotkeys[i].name;
    }
    EXPECT_EQ(input_binds.player2, PLAYER2_OFF);
}

TEST(InputBindings, TheInputObjectChangesWhatItNames) {
    const int32_t X = key(SDL_SCANCODE_X), SPACE = key(SDL_SCANCODE_SPACE), V = key(SDL_SCANCODE_V);
    struct load_case {
        const char* shows;
        const char* input;
        uint16_t bit;               // the button whose inputs are checked
        // Naming a button in one object removes that button's entries of the same device and
        // appends the new ones. With cross set to Space, X goes, pad(0) stays where it was and
        // Space follows it. The other device's entries are left alone.
        std::vector<int32_t> inputs; // its inputs, in map order
    } cases[] = {
        {"cross to Space replaces X and keeps the gamepad's south", R"({"keyboard": {"cross": "Space"}})", 0x4000,
         {pad(0), SPACE}},
        {"cross to an empty string leaves cross without a key", R"({"keyboard": {"cross": ""}})", 0x4000, {pad(0)}},
        {"cross to a list of two keys gives both", R"({"keyboard": {"cross": ["Space", "V"]}})", 0x4000,
         {pad(0), SPACE, V}},
        {"the gamepad's cross to east keeps the key X", R"({"gamepad": {"cross": "east"}})", 0x4000, {X, pad(1)}},
        {"an unknown button is ignored", R"({"keyboard": {"circle2": "Space"}})", 0x4000, {X, pad(0)}},
        {"an unknown member is ignored", R"({"mouse": {}})", 0x4000, {X, pad(0)}},
    };
    for (const auto& c : cases) {
        // The rows with unknown members write a log line. It is captured only to keep the test
        // output quiet; its text is checked in UnknownKeysAreLoggedAndIgnored.
        testing::internal::CaptureStderr();
        // Every load starts from the defaults, so a row sees nothing of the one before it.
        load(c.input);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(inputs_of(c.bit), c.inputs) << c.shows;
        EXPECT_EQ(input_binds.action_count, 5) << c.shows;
    }
}

TEST(InputBindings, HotkeysAndPlayer2ComeFromTheirMembers) {
    const int32_t F1 = key(SDL_SCANCODE_F1), LCTRL = key(SDL_SCANCODE_LCTRL), P = key(SDL_SCANCODE_P);
    struct hotkey_case {
        const char* shows;
        const char* input;
        // A pointer, so that the index is read after the load and not when the table is built.
        int32_t* hotkey;
        std::vector<std::vector<int32_t>> triggers;
        // In a list, each string is a trigger of its own and a nested list is a chord. ["F1",
        // ["Left Ctrl", "P"]] is therefore two triggers, the second needing both keys. Rows that
        // leave out hotkeys expect the default P to remain.
        int32_t player2;
    } cases[] = {
        {"an empty string unbinds", R"({"hotkeys": {"pause": ""}})", &input_hotkey_pause, {}, PLAYER2_OFF},
        {"an empty list unbinds", R"({"hotkeys": {"menu": []}})", &input_hotkey_menu, {}, PLAYER2_OFF},
        {"a key and a chord", R"({"hotkeys": {"pause": ["F1", ["Left Ctrl", "P"]]}})", &input_hotkey_pause,
         {{F1}, {LCTRL, P}}, PLAYER2_OFF},
        {"empty triggers in a list add nothing", R"({"hotkeys": {"pause": ["", "F1", ""]}})", &input_hotkey_pause,
         {{F1}}, PLAYER2_OFF},
        {"a chord of four", R"({"hotkeys": {"menu": [["pad:back", "pad:start", "pad:north", "F1"]]}})",
         &input_hotkey_menu, {{pad(4), pad(6), pad(3), F1}}, PLAYER2_OFF},
        {"player 2 first", R"({"player2": "first"})", &input_hotkey_pause, {{P}}, PLAYER2_FIRST},
        {"player 2 second", R"({"player2": "second"})", &input_hotkey_pause, {{P}}, PLAYER2_SECOND},
        {"player 2 off", R"({"player2": "off"})", &input_hotkey_pause, {{P}}, PLAYER2_OFF},
    };
    for (const auto& c : cases) {
        load(R"({"player2": "second"})"); // a later load must not keep the mode
        load(c.input);
        EXPECT_EQ(triggers_of(*c.hotkey), c.triggers) << c.shows;
        EXPECT_EQ(input_binds.player2, c.player2) << c.shows;
    }
}

TEST(InputBindings, UnknownKeysAreLoggedAndIgnored) {
    testing::internal::CaptureStderr();
    // The value 1 for mouse would be wrong for a binding object, but an unknown member is reported
    // by name only. Each of the four mistakes gets one line, and none of them ends the load.
    load(R"({"mouse": 1, "keyboard": {"circle2": "A"}, "gamepad": {"l3": "leftstick"}, "hotkeys": {"jump": "J"}})");
    std::string err = testing::internal::GetCapturedStderr();
    for (const char* line : {"port: settings: input.mouse: unknown key, ignored",
                             "port: settings: input.keyboard.circle2: unknown PS1 button, ignored",
                             "port: settings: input.gamepad.l3: unknown PS1 button, ignored",
                             "port: settings: input.hotkeys.jump: unknown action, ignored"})
        EXPECT_EQ(count_lines_containing(err, line), 1) << line << "\n" << err;
}

TEST(InputBindings, BadBindingsAreSettingsErrorsWithTheirContext) {
    // Just over the limit. The default map has 34 entries and replacing cross removes one, so 33 +
    // 96 = 129 against a maximum of 128. Repeated names are not merged; each "A" takes an entry.
    std::string many_keys = R"({"keyboard": {"cross": [)";
    for (int i = 0; i < 96; i++) many_keys += i ? ", \"A\"" : "\"A\"";
    many_keys += "]}}";
    // The input is a std::string because one row is built at run time; the loop passes it on with
    // c_str().
    struct error_case {
        std::string input;
        const char* context;
        // The rows include the places where emptiness is an error: [[]] is a chord without inputs,
        // and "" inside a chord is an unknown name. At the level above, "" and [] simply unbind.
        // The keyboard and gamepad objects also take names without the "pad:" prefix, so
        // "pad:south" is refused there.
        const char* message;
    } cases[] = {
        {R"({"keyboard": []})", "input.keyboard", "an object (a PS1 button -> a name or a list of names)"},
        {R"({"gamepad": "south"})", "input.gamepad", "an object (a PS1 button -> a name or a list of names)"},
        {R"({"keyboard": {"cross": 5}})", "input.keyboard.cross", "a key name or a list of them"},
        {R"({"keyboard": {"cross": ["A", null]}})", "input.keyboard.cross", "a key name or a list of them"},
        {R"({"keyboard": {"cross": "Nope"}})", "input.keyboard.cross", "\"Nope\": not a key name (SDL3's scancode names)"},
        {R"({"gamepad": {"cross": {}}})", "input.gamepad.cross", "a gamepad input name or a list of them"},
        {R"({"gamepad": {"cross": "pad:south"}})", "input.gamepad.cross",
         "\"pad:south\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")"},
        {many_keys, "input.keyboard.cross", "more than 128 pad map entries"},
        {R"({"player2": "third"})", "input.player2", "\"off\", \"first\" or \"second\" (the gamepad by connection order)"},
        {R"({"player2": 2})", "input.player2", "\"off\", \"first\" or \"second\" (the gamepad by connection order)"},
        {R"({"hotkeys": []})", "input.hotkeys", "an object (an action -> a binding)"},
        {R"({"hotkeys": {"pause": 5}})", "input.hotkeys.pause", "a binding is a string or a list, not number"},
        {R"({"hotkeys": {"save_state": {"key": "F5"}}})", "input.hotkeys.save_state",
         "a binding is a string or a list, not object"},
        {R"({"hotkeys": {"pause": ["A", "B", "C", "D", "E", "F", "G", "H", "I"]}})", "input.hotkeys.pause",
         "at most 8 triggers"},
        {R"({"hotkeys": {"menu": [["A", "B", "C", "D", "E"]]}})", "input.hotkeys.menu",
         "a trigger is an input name or a chord (a list of 1 to 4 names)"},
        {R"({"hotkeys": {"menu": [[]]}})", "input.hotkeys.menu",
         "a trigger is an input name or a chord (a list of 1 to 4 names)"},
        {R"({"hotkeys": {"menu": [7]}})", "input.hotkeys.menu",
         "a trigger is an input name or a chord (a list of 1 to 4 names)"},
        {R"({"hotkeys": {"menu": [["A", 1]]}})", "input.hotkeys.menu", "a chord is a list of input names"},
        {R"({"hotkeys": {"load_state": [["A", ""]]}})", "input.hotkeys.load_state",
         "\"\": not a key name (SDL3's scancode names, e.g. \"Tab\", \"F2\")"},
        {R"({"hotkeys": {"fullscreen": "pad:select"}})", "input.hotkeys.fullscreen",
         "\"pad:select\": not a gamepad input (docs/LAUNCHER.md \"Input bindings\")"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(load(c.input.c_str()), testing::ExitedWithCode(64), settings_line(c.context, c.message))
            << c.input;
}

TEST(InputBindings, EightTriggersAndLongPadMapsAreAllowed) {
    std::string keys = R"({"keyboard": {"cross": [)";
    // One key fewer than in the error test: 33 remaining entries + 95 = 128, which fills the map
    // exactly.
    for (int i = 0; i < 95; i++) keys += i ? ", \"A\"" : "\"A\"";
    keys += R"(]}, "hotkeys": {"pause": ["A", "B", "C", "D", "E", "F", "G", "H"]}})";
    load(keys.c_str());
    EXPECT_EQ(input_binds.pad_map_count, INPUT_PAD_MAP_MAX);
    // Eight triggers are the most one action can have; a ninth is the "at most 8 triggers" error
    // of the previous test.
    EXPECT_EQ(input_binds.actions[input_hotkey_pause].trigger_count, INPUT_TRIGGERS_MAX);
}

TEST(InputActions, ModsAddActionsThatTheNextLoadDrops) {
    load(nullptr);
    // With no node from the settings, the last argument is used, a default written as JSON text;
    // that is why the key name carries its own quotes. The new index is 5 because the hotkeys hold
    // 0 to 4.
    int hold = input_action_add("fast_forward.hold", nullptr, "mods.fast_forward.hold", "\"Tab\"");
    EXPECT_EQ(hold, 5);
    EXPECT_STREQ(input_binds.actions[hold].name, "fast_forward.hold");
    EXPECT_EQ(triggers_of(hold), (std::vector<std::vector<int32_t>>{{key(SDL_SCANCODE_TAB)}}));
    {
        json_text given(R"(["F3", ["pad:guide", "pad:south"]])");
        char name[32] = "skip_dialogues.toggle"; // the caller's buffer: the action keeps a copy
        // The given node wins over the default, so F2 does not appear among the triggers. The
        // caller names the context, which serves only error messages here.
        int toggle = input_action_add(name, given.root, "mods.skip_dialogues.toggle", "\"F2\"");
        // Overwrites the caller's buffer before the name is compared, so an action that had kept
        // the pointer would now read "gone".
        strcpy(name, "gone");
        EXPECT_STREQ(input_binds.actions[toggle].name, "skip_dialogues.toggle");
        EXPECT_EQ(triggers_of(toggle),
                  (std::vector<std::vector<int32_t>>{{key(SDL_SCANCODE_F3)}, {pad(5), pad(0)}}));
    }
    json_text checked(R"(["F4", "F6"])");
    // Validates a binding without registering it, so the count stays at 5 hotkeys + 2 added
    // actions = 7.
    input_binding_check(checked.root, "mods.m.o");
    EXPECT_EQ(input_binds.action_count, 7) << "a check adds no action";
    // A load rebuilds the action list from the hotkeys alone. Indices returned by input_action_add
    // are stale after it, and the actions have to be added again.
    load(nullptr);
    EXPECT_EQ(input_binds.action_count, 5);
}

TEST(InputActions, LimitsAndBadDefaultsAreFatal) {
    EXPECT_EXIT(
        {
            load(nullptr);
            for (int i = 0; i < 28; i++) input_action_add("m.a", nullptr, "mods.m.a", "\"\"");
        },
        testing::ExitedWithCode(1), "port: fatal: input: more than 32 actions");
    // The default is missing its closing bracket. A bad default is the program's own mistake and
    // exits with 1, while a bad binding from the settings, as in the last check here, exits with
    // 64.
    EXPECT_EXIT(input_action_add("m.a", nullptr, "mods.m.a", "[\"Tab\""), testing::ExitedWithCode(1),
                "port: fatal: input: m\\.a: the default binding \\[\"Tab\": line 1 column ");
    json_text bad("{\"a\": 1}");
    EXPECT_EXIT(input_binding_check(bad.root, "mods.m.o"), testing::ExitedWithCode(64),
                settings_line("mods.m.o", "a binding is a string or a list, not object"));
}

// One poll's down flags from a list of inputs.
std::vector<uint8_t> down_of(std::initializer_list<int32_t> inputs) {
    // Full size, one flag for each id, because the evaluation is handed the bare pointer and no
    // length.
    std::vector<uint8_t> down(INPUT_IDS, 0);
    for (int32_t i : inputs) down[i] = 1;
    return down;
}

// One step of a sequence. The result depends on the polls before it, since a press needs a change
// and a held-back input stays so until it is released; rows therefore cannot be reordered or run
// alone.
struct poll_case {
    const char* shows;
    std::vector<uint8_t> down;
    int32_t* action;
    int pressed, held;
    uint16_t word; // port 0's word after the held-back inputs
};

// Loads the bindings once, then feeds the polls in order without resetting anything between them.
void run_polls(const char* bindings, const std::vector<poll_case>& polls) {
    load(bindings);
    uint8_t consumed[INPUT_IDS];
    for (const poll_case& p : polls) {
        // Has to come before the pad word: it fills consumed, which input_pad_word uses to leave
        // out the inputs taken by triggers.
        input_actions_evaluate(p.down.data(), consumed);
        EXPECT_EQ(input_action_pressed(*p.action), p.pressed) << p.shows;
        EXPECT_EQ(input_action_held(*p.action), p.held) << p.shows;
        EXPECT_EQ(input_pad_word(p.down.data(), consumed), p.word) << p.shows;
    }
}

TEST(InputActions, TheMenuChordFiresOnceAndHoldsItsInputsBack) {
    const int32_t back = pad(4), start = pad(6);
    int32_t* menu = &input_hotkey_menu;
    // pad(4) is select, 0x0001, and pad(6) is start, 0x0008. When only start is let go the word
    // stays 0 and does not fall back to 0x0001; otherwise the game would see a select press each
    // time the chord is released. The input counts again only after it has been up for a poll.
    run_polls(nullptr, {
                           {"back alone reaches the game as select", down_of({back}), menu, 0, 0, 0x0001},
                           {"start completes the chord: it fires, both held back", down_of({back, start}), menu, 1, 1, 0},
                           {"still both: held, no second press", down_of({back, start}), menu, 0, 1, 0},
                           {"start let go: back stays held back", down_of({back}), menu, 0, 0, 0},
                           {"both released", down_of({}), menu, 0, 0, 0},
                           {"back again reaches the game", down_of({back}), menu, 0, 0, 0x0001},
                           {"Escape is the menu's other trigger", down_of({key(SDL_SCANCODE_ESCAPE)}), menu, 1, 1, 0},
                       });
}

TEST(InputActions, AChordsFirstInputReachesTheGameUntilTheChordCompletes) {
    const int32_t X = key(SDL_SCANCODE_X), C = key(SDL_SCANCODE_C);
    int32_t* pause = &input_hotkey_pause;
    // The inner brackets make one chord out of X and C; without them the two keys would be
    // separate triggers and either alone would pause. Until the chord is complete, each key still
    // works as its own button, 0x4000 for X and 0x2000 for C.
    run_polls(R"({"hotkeys": {"pause": [["X", "C"]]}})",
              {
                  {"X alone is cross", down_of({X}), pause, 0, 0, 0x4000},
                  {"X then C fires and holds both back", down_of({X, C}), pause, 1, 1, 0},
                  {"C let go: X stays held back", down_of({X}), pause, 0, 0, 0},
                  {"released", down_of({}), pause, 0, 0, 0},
                  {"C alone is circle", down_of({C}), pause, 0, 0, 0x2000},
              });
}

TEST(InputActions, ASingleKeyTriggerNeverReachesThePadWord) {
    const int32_t X = key(SDL_SCANCODE_X), UP = key(SDL_SCANCODE_UP);
    int32_t* pause = &input_hotkey_pause;
    // A one-input trigger is complete on its first poll, so X is held back at once and cross never
    // appears. UP in the same poll belongs to no trigger and still gives 0x0010.
    run_polls(R"({"hotkeys": {"pause": "X"}})", {
                                                    {"X fires on its first poll", down_of({X, UP}), pause, 1, 1, 0x0010},
                                                    {"X held", down_of({X}), pause, 0, 1, 0},
                                                    {"released", down_of({}), pause, 0, 0, 0},
                                                    {"again", down_of({X}), pause, 1, 1, 0},
                                                });
    input_hold = 1;
    uint8_t consumed[INPUT_IDS];
    std::vector<uint8_t> none = down_of({}), x = down_of({X});
    // X was down in the last poll above, so an empty poll is needed before it can count as a new
    // press.
    input_actions_evaluate(none.data(), consumed);
    input_actions_evaluate(x.data(), consumed);
    EXPECT_EQ(input_action_pressed(input_hotkey_pause), 0) << "hold: the action reports nothing";
    // input_hold silences the query functions, not the evaluation: the stored flag is set and X is
    // still taken from the pad word.
    EXPECT_EQ(input_binds.actions[input_hotkey_pause].pressed, 1) << "but the trigger fired";
    EXPECT_EQ(input_pad_word(x.data(), consumed), 0) << "and holds X back";
    // A global that no load is relied on to clear; left at 1 it would silence the actions in the
    // tests that follow.
    input_hold = 0;
}

TEST(InputActions, ATriggerHeldThroughAReloadDoesNotFireAgain) {
    const int32_t ESC = key(SDL_SCANCODE_ESCAPE), X = key(SDL_SCANCODE_X);
    load(R"({"hotkeys": {"pause": "X"}})");
    uint8_t consumed[INPUT_IDS];
    std::vector<uint8_t> held = down_of({ESC, X}), none = down_of({});
    // Both triggers fire in this poll, Escape for the menu and X for pause, and both inputs are
    // still down when the bindings are replaced.
    input_actions_evaluate(held.data(), consumed);
    ASSERT_EQ(input_action_pressed(input_hotkey_menu), 1);
    json_text again(R"({"hotkeys": {"pause": "X"}})");
    // Calls input_load_bindings directly. The load helper evaluates an all-up poll first, which
    // would erase the held state this test is about.
    input_load_bindings(again.root); // the menu re-applies the settings while both are held
    int added = input_action_add("m.hold", nullptr, "mods.m.hold", "\"Escape\"");
    input_actions_evaluate(held.data(), consumed);
    EXPECT_EQ(input_action_pressed(input_hotkey_menu), 0) << "the held Escape does not reopen the menu";
    // The trigger starts as already fired, which suppresses the press but not the hold.
    EXPECT_EQ(input_action_held(input_hotkey_menu), 1);
    EXPECT_EQ(input_action_pressed(added), 0) << "nor fires a mod's action added after the load";
    EXPECT_EQ(input_action_pressed(input_hotkey_pause), 0);
    // X is cross as well, so without the carried-over state the reload would send 0x4000 to the
    // game while the key is still down.
    EXPECT_EQ(input_pad_word(held.data(), consumed), 0) << "X stays held back";
    // One poll with everything up re-arms the triggers, so the same inputs count as a new press in
    // the next one.
    input_actions_evaluate(none.data(), consumed);
    input_actions_evaluate(held.data(), consumed);
    EXPECT_EQ(input_action_pressed(input_hotkey_menu), 1) << "a new press fires";
    EXPECT_EQ(input_action_pressed(input_hotkey_pause), 1);
}

TEST(InputActions, GamepadAxesAndSeveralInputsOfOneButtonAddUp) {
    int32_t* pause = &input_hotkey_pause;
    // Inputs of one button are combined bit by bit, so two of them set the bit once: 0x0080 and
    // 0x0080 stay 0x0080. The four face buttons give 0x4000 + 0x2000 + 0x8000 + 0x1000 = 0xF000.
    // Start without back does not complete the menu chord and reaches the game.
    run_polls(nullptr, {
                           {"leftx- is left", down_of({pad(23)}), pause, 0, 0, 0x0080},
                           {"dpleft and leftx- together", down_of({pad(13), pad(23)}), pause, 0, 0, 0x0080},
                           {"Return and start are both start", down_of({key(SDL_SCANCODE_RETURN), pad(6)}), pause, 0, 0,
                            0x0008},
                           {"every face button", down_of({pad(0), pad(1), pad(2), pad(3)}), pause, 0, 0, 0xF000},
                       });
}

TEST(InputActions, IndicesOutsideTheActionsGiveNothing) {
    load(nullptr);
    // Every input is down, so each bound action fires and a zero below can only come from the
    // index check.
    std::vector<uint8_t> all(INPUT_IDS, 1);
    uint8_t consumed[INPUT_IDS];
    input_actions_evaluate(all.data(), consumed);
    // One before the first action, one past the last, and the maximum number of actions, which
    // would be outside the array itself.
    for (int index : {-1, 5, 32}) {
        EXPECT_EQ(input_action_pressed(index), 0) << index;
        EXPECT_EQ(input_action_held(index), 0) << index;
    }
    // Shows that the poll did fire actions; otherwise the zeros above would prove nothing.
    EXPECT_EQ(input_action_pressed(input_hotkey_fullscreen), 1);
}

TEST(InputBindings, TheMenusReReadKeepsThePreviousBindingsOnABadOne) {
    std::string dir = make_scratch_dir();
    std::string path = dir + "/s.json";
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before it is read. The second write below relies on the same.
    std::ofstream(path) << R"({"schema": 1, "input": {"hotkeys": {"pause": "F1"}}})";
    testing::internal::CaptureStderr();
    port_settings_load(path.c_str());
    input_load_bindings(port_settings_get()->input);
    std::ofstream(path) << R"({"schema": 1, "video": {"scale": 4}, "input": {"hotkeys": {"pause": "F13x"}}})";
    // Unlike the first load, a live re-read returns 0 on a bad binding and does not end the
    // process, so a typing mistake cannot close a running game.
    EXPECT_EQ(port_settings_apply_live(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(err, "port: settings: input.hotkeys.pause: \"F13x\": not a key name (SDL3's "
                                          "scancode names, e.g. \"Tab\", \"F2\") (re-read in the menu: the previous "
                                          "values stay)"),
              1)
        << err;
    // The binding from the first file is still in force; neither the bad name nor the default P
    // has replaced it.
    EXPECT_EQ(triggers_of(input_hotkey_pause), (std::vector<std::vector<int32_t>>{{key(SDL_SCANCODE_F1)}}));
    // The new scale was valid by itself, but the file is taken as a whole: one bad binding keeps
    // its other values out too.
    EXPECT_NE(port_settings_get()->scale, 4);
}

}} // namespace
