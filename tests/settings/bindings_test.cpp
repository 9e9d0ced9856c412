// The binding vocabulary: tables, key and gamepad names, labels, and the JSON forms of
// input lists and bindings with the parsers' exact messages.
#include "settings/bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/scancodes.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Runs the vocabulary's lookups and parsers over tables of cases, so a new input or message is
// usually covered by adding a row. Gamepad inputs are checked by source, by name and by label, and
// keys by scancode in both directions. The JSON cases pass through parse, which fails the test on
// malformed JSON; a refusal seen later therefore comes from binding_parse or input_list_parse and
// not from the text. The last test goes the other way, from a value to its JSON and back. The
// cases share no state, and each one gets its own output and error string.
JsonValue parse(const std::string& text) {
    std::string error;
    JsonValue v = json_from_text(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

TEST(BindingVocabulary, Tables) {
    std::vector<std::string> ids;
    // Joining id and label into one string lets a single comparison pin the ids, the labels and
    // the order of the buttons.
    for (const PadButtonInfo& b : pad_buttons()) ids.push_back(b.id + "=" + b.label);
    EXPECT_EQ(ids, (std::vector<std::string>{"up=Up", "down=Down", "left=Left", "right=Right", "cross=Cross",
                                             "circle=Circle", "square=Square", "triangle=Triangle", "start=Start",
                                             "select=Select", "l1=L1", "r1=R1", "l2=L2", "r2=R2"}));
    // The size is asserted before the fixed indexes 2 and 4 are read, because a shorter list would
    // be read past its end.
    ASSERT_EQ(hotkey_actions().size(), 5u);
    EXPECT_EQ(hotkey_actions()[2].id, "save_state");
    EXPECT_EQ(hotkey_actions()[4].description, "Opens the in-game menu (the game pauses); again returns to the game");
    ASSERT_EQ(default_bindings().size(), 14u);
    // 31 is 21 buttons, 2 triggers with one direction each, and 4 stick axes with two directions
    // each (21 + 2 + 8).
    ASSERT_EQ(gamepad_input_names().size(), 31u);
    EXPECT_EQ(gamepad_input_names().front(), "south");
    EXPECT_EQ(gamepad_input_names().back(), "righty+");
    // Every default names inputs the parsers accept.
    for (const ButtonDefaults& row : default_bindings()) {
        // The defaults of the pad buttons keep keys and gamepad inputs in separate lists, so the
        // gamepad names are bare here. The hotkey bindings mix both in one list and need the
        // "pad:" prefix.
        for (const std::string& key : row.keyboard) EXPECT_TRUE(key_name_valid(key)) << key;
        for (const std::string& pad : row.gamepad) EXPECT_TRUE(gamepad_input_known(pad)) << pad;
    }
    EXPECT_EQ(default_keyboard_inputs("start"), (InputList{"Return", "Keypad Enter"}));
    EXPECT_EQ(default_gamepad_inputs("up"), (InputList{"dpup", "lefty-"}));
    // Button ids are matched with their case, and an id that is not found gives an empty list and
    // no error.
    EXPECT_EQ(default_keyboard_inputs("START"), InputList{});
    // A Binding is a list of triggers, and each trigger is a list of inputs held together. This
    // one is Escape alone, or back and start together.
    EXPECT_EQ(hotkey_default_binding("menu"), (Binding{{"Escape"}, {"pad:back", "pad:start"}}));
    EXPECT_EQ(hotkey_default_binding("fullscreen"), (Binding{{"F11"}}));
    EXPECT_EQ(hotkey_default_binding("nope"), Binding{});
    // Every hotkey has a default that the binding grammar accepts.
    for (const HotkeyInfo& h : hotkey_actions()) EXPECT_FALSE(hotkey_default_binding(h.id).empty()) << h.id;
}

TEST(BindingVocabulary, EveryGamepadInputWithItsSdlSourceAndLabel) {
    // The index has a separate range for buttons and for axes: 4 is "back" as a button but
    // "lefttrigger" as an axis. The source therefore decides which lookup is asked, and for an
    // axis also which end.
    enum Source { BUTTON, AXIS_MINUS, AXIS_PLUS };
    struct Case {
        const char* name;
        Source source;
        uint32_t index;  // SDL_GamepadButton or SDL_GamepadAxis
        const char* label;
    } cases[] = {
        {"south", BUTTON, 0, "Pad South"},
        {"east", BUTTON, 1, "Pad East"},
        {"west", BUTTON, 2, "Pad West"},
        {"north", BUTTON, 3, "Pad North"},
        {"back", BUTTON, 4, "Pad Back"},
        {"guide", BUTTON, 5, "Pad Guide"},
        {"start", BUTTON, 6, "Pad Start"},
        {"leftstick", BUTTON, 7, "Pad Left stick click"},
        {"rightstick", BUTTON, 8, "Pad Right stick click"},
        {"leftshoulder", BUTTON, 9, "Pad Left shoulder"},
        {"rightshoulder", BUTTON, 10, "Pad Right shoulder"},
        {"dpup", BUTTON, 11, "Pad D-pad up"},
        {"dpdown", BUTTON, 12, "Pad D-pad down"},
        {"dpleft", BUTTON, 13, "Pad D-pad left"},
        {"dpright", BUTTON, 14, "Pad D-pad right"},
        {"misc1", BUTTON, 15, "Pad Misc"},
        {"paddle1", BUTTON, 16, "Pad Paddle 1"},
        {"paddle2", BUTTON, 17, "Pad Paddle 2"},
        {"paddle3", BUTTON, 18, "Pad Paddle 3"},
        {"paddle4", BUTTON, 19, "Pad Paddle 4"},
        {"touchpad", BUTTON, 20, "Pad Touchpad"},
        {"lefttrigger", AXIS_PLUS, 4, "Pad Left trigger"},
        {"righttrigger", AXIS_PLUS, 5, "Pad Right trigger"},
        {"leftx-", AXIS_MINUS, 0, "Pad Left stick left"},
        {"leftx+", AXIS_PLUS, 0, "Pad Left stick right"},
        {"lefty-", AXIS_MINUS, 1, "Pad Left stick up"},
        {"lefty+", AXIS_PLUS, 1, "Pad Left stick down"},
        {"rightx-", AXIS_MINUS, 2, "Pad Right stick left"},
        {"rightx+", AXIS_PLUS, 2, "Pad Right stick right"},
        {"righty-", AXIS_MINUS, 3, "Pad Right stick up"},
        {"righty+", AXIS_PLUS, 3, "Pad Right stick down"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(c.name);
        const char* by_source = c.source == BUTTON ? gamepad_button_name(c.index) : gamepad_axis_name(c.index, c.source == AXIS_PLUS);
        ASSERT_NE(by_source, nullptr) << c.name;
        EXPECT_STREQ(by_source, c.name);
        EXPECT_TRUE(gamepad_input_known(c.name));
        EXPECT_EQ(gamepad_input_label(c.name), c.label);
        // The same label must come out by both routes: from the bare name through
        // gamepad_input_label, and from the prefixed name through input_label.
        EXPECT_EQ(input_label(std::string("pad:") + c.name), c.label);
        std::string error;
        EXPECT_TRUE(input_valid(std::string("pad:") + c.name, error)) << error;
    }
    // The names gathered from the rows must equal the whole list in order, so an input added to
    // the vocabulary without a row here fails.
    EXPECT_EQ(gamepad_input_names(), names);
    // 21 is one past the last button (touchpad, 20), and axis 6 below is one past the last axis
    // (righttrigger, 5). Both lookups answer null outside their range.
    EXPECT_EQ(gamepad_button_name(21), nullptr);
    EXPECT_EQ(gamepad_axis_name(4, false), nullptr) << "the triggers have no negative end";
    EXPECT_EQ(gamepad_axis_name(6, true), nullptr);
    // Gamepad names are matched with their case, unlike key names, where "keypad enter" finds the
    // same scancode as "Keypad Enter".
    EXPECT_FALSE(gamepad_input_known("South"));
}

TEST(BindingVocabulary, KeyNamesAreSdlScancodeNames) {
    // The rows include a name in another case, the empty string and a gamepad name. The last two
    // give SCANCODE_UNKNOWN, so a bare "south" can't be taken for a key.
    struct Case {
        const char* name;
        uint32_t scancode;
    } cases[] = {
        {"A", 4},           {"x", 27},            {"1", 30},        {"Return", 40},   {"Escape", 41},
        {"Space", 44},      {"\\", 49},           {"F11", 68},      {"Up", 82},       {"Keypad Enter", 88},
        {"keypad enter", 88}, {"F24", 115},       {"Right Shift", 229}, {"AC Back", 282}, {"EndCall", 290},
        {"NotAKey", SCANCODE_UNKNOWN}, {"", SCANCODE_UNKNOWN}, {"south", SCANCODE_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(scancode_from_name(c.name), c.scancode) << c.name;
    EXPECT_STREQ(scancode_name(40), "Return");
    // Scancodes 40 and 158 share the name "Return", and the lookup by name gives 40. 158 therefore
    // can't read back to itself.
    EXPECT_STREQ(scancode_name(158), "Return");
    EXPECT_STREQ(scancode_name(100), "NonUSBackslash");
    EXPECT_STREQ(scancode_name(165), "") << "a reserved scancode has no name";
    // No name is the empty string and not null, also for a number far outside the table, so the
    // result can go straight into a std::string as in the loop below.
    EXPECT_STREQ(scancode_name(0), "");
    EXPECT_STREQ(scancode_name(9999), "");
    // Every named scancode reads back from its name (the first of two equal names wins).
    for (uint32_t s = 1; s < SCANCODE_COUNT; s++) {
        std::string name = scancode_name(s);
        // Unnamed scancodes are skipped because "" reads back as SCANCODE_UNKNOWN, and 158 because
        // its name leads to 40.
        if (!name.empty() && s != 158) {
            EXPECT_EQ(scancode_from_name(name), s) << name;
        }
    }
}

TEST(BindingVocabulary, Labels) {
    // In a binding's label " + " joins the inputs of one chord and " or " joins the triggers,
    // while an empty binding reads "unbound". A gamepad name outside the table still gets a label,
    // "Pad " and the name itself.
    struct Case {
        const char* what;
        std::string got;
        const char* expected;
    } cases[] = {
        {"gamepad label", gamepad_input_label("south"), "Pad South"},
        {"gamepad name outside the table", gamepad_input_label("misc2"), "Pad misc2"},
        {"key label", input_label("F2"), "F2"},
        {"key with a space", input_label("Keypad Enter"), "Keypad Enter"},
        {"prefixed gamepad input", input_label("pad:lefty-"), "Pad Left stick up"},
        {"unbound", binding_label({}), "unbound"},
        {"key or chord", binding_label({{"F2"}, {"pad:guide", "pad:south"}}), "F2 or Pad Guide + Pad South"},
        {"default menu", binding_label(hotkey_default_binding("menu")), "Escape or Pad Back + Pad Start"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(BindingVocabulary, BindingParse) {
    // Shared by three refusals: a list item that is neither text nor a list, an empty chord, and a
    // chord of five. A chord of allowed length that holds something other than text has its own
    // message.
    const std::string chord_shape = "expected an input or a chord (a list of 1 to 4 inputs)";
    // Nesting decides the meaning: ["F2", "pad:guide"] is two triggers, while [["pad:back",
    // "pad:start"]] is one trigger of two inputs. The empty text means unbound only when it stands
    // alone; inside a list it is an unknown input. Eight triggers are accepted and a ninth is
    // refused.
    struct Case {
        const char* json;
        bool ok;
        Binding binding;
        std::string error;
    } cases[] = {
        {"\"F2\"", true, {{"F2"}}, ""},
        {"\"Keypad Enter\"", true, {{"Keypad Enter"}}, ""},
        {"[\"F2\", \"pad:guide\"]", true, {{"F2"}, {"pad:guide"}}, ""},
        {"\"pad:lefty-\"", true, {{"pad:lefty-"}}, ""},
        {"[[\"pad:back\", \"pad:start\"]]", true, {{"pad:back", "pad:start"}}, ""},
        {"[]", true, {}, ""},
        {"\"\"", true, {}, ""},
        {"[\"F2\", 3]", false, {}, chord_shape},
        {"[[]]", false, {}, chord_shape},
        {"[[\"A\", \"B\", \"C\", \"D\", \"E\"]]", false, {}, chord_shape},
        {"[[\"F2\", 1]]", false, {}, "a chord is a list of inputs"},
        {"\"pad:nope\"", false, {}, "unknown input \"pad:nope\""},
        {"\"NotAKey\"", false, {}, "unknown input \"NotAKey\""},
        {"[\"\"]", false, {}, "unknown input \"\""},
        {"[[\"A\", \"pad:\"]]", false, {}, "unknown input \"pad:\""},
        {"[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"]", false, {}, "at most 8 triggers"},
        {"[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\"]", true,
         {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"H"}}, ""},
        {"5", false, {}, "expected an input, a chord or a list of them"},
        {"null", false, {}, "expected an input, a chord or a list of them"},
        {"{}", false, {}, "expected an input, a chord or a list of them"},
    };
    for (const Case& c : cases) {
        // The output starts with a stale trigger, so a parse that succeeds must replace what was
        // there. Without it, a parser that left the output alone for "" or [] would still pass.
        Binding out{{"stale"}};
        std::string error;
        EXPECT_EQ(binding_parse(parse(c.json), out, error), c.ok) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        // The output is compared only after a success. What it holds after a refusal is not
        // pinned, so callers can't take it from here that the old value survives.
        if (c.ok) {
            EXPECT_EQ(out, c.binding) << c.json;
        }
    }
}

TEST(BindingVocabulary, InputListParse) {
    // The gamepad flag chooses which names are accepted. Both kinds are bare here: "south" is
    // refused as a key, and "pad:south" is refused even as a gamepad input. Lists are flat, so a
    // nested list gets the same message as a number.
    struct Case {
        const char* json;
        bool gamepad;
        bool ok;
        InputList list;
        std::string error;
    } cases[] = {
        {"\"Return\"", false, true, {"Return"}, ""},
        {"[\"Return\", \"Keypad Enter\"]", false, true, {"Return", "Keypad Enter"}, ""},
        {"\"\"", false, true, {}, ""},
        {"[]", true, true, {}, ""},
        {"\"south\"", false, false, {}, "unknown key \"south\""},
        {"\"pad:south\"", true, false, {}, "unknown gamepad input \"pad:south\""},
        {"[\"south\", \"lefty-\"]", true, true, {"south", "lefty-"}, ""},
        {"[\"X\", 1]", false, false, {}, "expected a name or a list of names"},
        {"7", true, false, {}, "expected a name or a list of names"},
        {"[[\"X\"]]", false, false, {}, "expected a name or a list of names"},
    };
    for (const Case& c : cases) {
        // As in the binding cases, the stale entry shows that an empty result really clears the
        // list.
        InputList out{"stale"};
        std::string error;
        EXPECT_EQ(input_list_parse(parse(c.json), c.gamepad, out, error), c.ok) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        if (c.ok) {
            EXPECT_EQ(out, c.list) << c.json;
        }
    }
}

TEST(BindingVocabulary, JsonFormsReadBack) {
    // One single-input trigger is written as plain text, and no trigger as "". A lone chord keeps
    // its outer list, since ["A", "pad:south"] without it would read back as two separate
    // triggers.
    struct Case {
        const char* what;
        Binding binding;
        const char* text;
    } cases[] = {
        {"unbound", {}, "\"\"\n"},
        {"one key", {{"F2"}}, "\"F2\"\n"},
        {"default menu", hotkey_default_binding("menu"), "[\n  \"Escape\",\n  [\"pad:back\", \"pad:start\"]\n]\n"},
        {"one chord of two", {{"A", "pad:south"}}, "[\n  [\"A\", \"pad:south\"]\n]\n"},
        {"two single keys", {{"F2"}, {"F3"}}, "[\"F2\", \"F3\"]\n"},
    };
    for (const Case& c : cases) {
        JsonValue json = binding_to_json(c.binding);
        // The comparison covers the dump's layout as well, with its line breaks and final newline.
        EXPECT_EQ(json_dump(json), c.text) << c.what;
        Binding back;
        std::string error;
        ASSERT_TRUE(binding_parse(json, back, error)) << c.what << ": " << error;
        EXPECT_EQ(back, c.binding) << c.what;
    }
    struct ListCase {
        InputList list;
        const char* text;
    } lists[] = {
        {{}, "\"\"\n"},
        {{"Return"}, "\"Return\"\n"},
        {{"Return", "Keypad Enter"}, "[\"Return\", \"Keypad Enter\"]\n"},
    };
    for (const ListCase& c : lists) {
        JsonValue json = input_list_to_json(c.list);
        EXPECT_EQ(json_dump(json), c.text);
        InputList back;
        std::string error;
        // False selects key names, which is what the lists above hold.
        ASSERT_TRUE(input_list_parse(json, false, back, error)) << error;
        EXPECT_EQ(back, c.list);
    }
}

}}  // namespace
}  // namespace kestrune
