// The self-test's "controls" group: bindings in settings.json (read, written, refused, shown),
// the default bindings, a settings file that stores only what differs from them and keeps what
// it does not know, input.player2, and the "Press an input" capture fed events directly.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "settings/bindings.h"
#include "settings/input_capture.h"
#include "settings/json_value.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// Tests input bindings from JSON text through the settings file to captured key presses, and
// reports each result with selftest_check. selftest_bindings is the entry: it parses and writes
// single bindings in memory, looks at the defaults, then runs settings_file_steps in a subfolder
// and capture_steps on made-up events. The file steps are one sequence on one settings file, where
// later steps build on what earlier ones saved, so their order matters. Saved files are read back
// as plain JSON, which tests what was written apart from what the loader makes of it.
JsonValue parsed(const char* text) { return json_from_text(text, nullptr); }

// A new settings file with its defaults, loaded from folder.
void load_fresh(SettingsFile& file, const std::string& folder) {
    // Replacing the whole object drops earlier settings and messages, so what a check sees
    // afterwards was not left over in memory.
    file = SettingsFile();
    file.load(folder);
}

// The file's "input" member as it is on disk; null when the file or the member is missing.
JsonValue input_on_disk(const SettingsFile& file) {
    const JsonValue doc = json_from_text(selftest_read_text(file.path), nullptr);
    const JsonValue* input = json_find_const(doc, "input");
    // input points into doc, which ends with this function, so the member is returned as a copy.
    return input != nullptr ? *input : JsonValue();
}

bool has_member(const JsonValue& object, const char* key) { return json_find_const(object, key) != nullptr; }

// input.player2 on disk; "" when missing or no text.
std::string player2_on_disk(const SettingsFile& file) {
    // Held in a local because player2 points into it.
    const JsonValue input = input_on_disk(file);
    const JsonValue* player2 = json_find_const(input, "player2");
    // A stored "off" and a missing member give different answers here, "off" and "", which the
    // last file steps rely on.
    return player2 != nullptr && player2->type == JSON_STRING ? player2->string : "";
}

// Sets only what a key event needs; the other fields keep the defaults of CaptureEvent. The button
// and axis helpers work the same way.
CaptureEvent key(uint32_t type, SDL_Scancode scancode) {
    CaptureEvent event;
    event.type = type;
    event.scancode = scancode;
    return event;
}

CaptureEvent button(uint32_t type, SDL_GamepadButton which) {
    CaptureEvent event;
    event.type = type;
    event.button = which;
    return event;
}

// value is SDL's axis range: -32768 to 32767 for a stick, with up negative on a Y axis, and 0 to
// 32767 for a trigger.
CaptureEvent axis(SDL_GamepadAxis which, int16_t value) {
    CaptureEvent event;
    event.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    event.axis = which;
    event.value = value;
    return event;
}

// The settings-file steps in one folder: only changed bindings written, a bad key name, unknown
// members kept, input.player2.
void settings_file_steps(const std::string& input_dir) {
    std::string err;
    SettingsFile file;
    load_fresh(file, input_dir);
    file.settings.input.keyboard["cross"] = {"X", "V"};
    // A hotkey is a list of chords and a chord a list of inputs. This is one chord of two inputs,
    // hence the double brackets in the JSON expected below.
    file.settings.input.hotkeys["pause"] = {{"pad:guide", "pad:start"}};
    selftest_check(file.save(&err), err);
    // Compares the whole input member, so a default binding or an unchanged player2 written beside
    // these two would fail the check.
    selftest_check(json_equal(input_on_disk(file),
                              parsed(R"({"keyboard": {"cross": ["X", "V"]}, "hotkeys": {"pause": [["pad:guide", "pad:start"]]}})")),
                   "only the changed bindings are written");

    load_fresh(file, input_dir);
    selftest_check(file.settings.keyboard_binding("cross") == InputList{"X", "V"} &&
                       file.settings.hotkey_binding("pause") == Binding{{"pad:guide", "pad:start"}} &&
                       file.messages.empty(),
                   "the bindings read back");
    // Emptying the two maps is the reset: a binding without an entry falls back to its default.
    file.settings.input.keyboard.clear();
    file.settings.input.hotkeys.clear();
    // save has to come first in the condition, since the second half reads the file it wrote.
    selftest_check(file.save(&err) && input_on_disk(file).type == JSON_NULL,
                   "a reset removes the input object the launcher made");

    // One bad name, one good binding and one unknown member. Exactly one message is expected, so
    // "future" must not cause a warning, and the bad "cross" must not cost "circle" its V.
    selftest_write_text(file.path, R"({"schema": 1, "input": {"keyboard": {"cross": "Nope", "circle": "V"}, "future": 1}})");
    load_fresh(file, input_dir);
    selftest_check(file.messages.size() == 1 && file.settings.keyboard_binding("cross") == InputList{"X"} &&
                       file.settings.keyboard_binding("circle") == InputList{"V"},
                   "a bad key name: a warning and the default");
    // Changes a known binding, so the save really rewrites input around the unknown member.
    file.settings.input.keyboard["circle"] = {"B"};
    selftest_check(file.save(&err) && has_member(input_on_disk(file), "future"), "unknown members of input are kept");

    selftest_check(file.settings.input.player2 == "off", "input.player2: off by default");
    file.settings.input.player2 = "second";
    selftest_check(file.save(&err) && player2_on_disk(file) == "second", "input.player2 is written");
    load_fresh(file, input_dir);
    selftest_check(file.settings.input.player2 == "second" && file.messages.empty(), "input.player2 reads back");
    // "off" is the default, yet it must stay once the file has the member. The last step below is
    // the opposite case, where a file without it must not gain it.
    file.settings.input.player2 = "off";
    selftest_check(file.save(&err) && player2_on_disk(file) == "off", "input.player2 set back to off stays in the file");

    selftest_write_text(file.path, R"({"schema": 1, "input": {"player2": "third"}})");
    file.load(input_dir);
    selftest_check(file.settings.input.player2 == "off" && file.messages.size() == 1 &&
                       file.messages[0].find("input.player2") != std::string::npos,
                   "a bad input.player2: a warning and off");
    selftest_write_text(file.path, R"({"schema": 1})");
    file.load(input_dir);
    selftest_check(file.save(&err) && input_on_disk(file).type == JSON_NULL,
                   "no input.player2 written for a file without one");
}

// The capture of each kind: what it ignores, when it ends, a chord and its limit, Escape.
void capture_steps() {
    // One capture serves all the steps, so they also show that start clears what the previous
    // capture left.
    InputCapture capture;
    Chord chord;
    capture.start(CAPTURE_KEYBOARD);
    capture.handle_event(button(SDL_EVENT_GAMEPAD_BUTTON_DOWN, SDL_GAMEPAD_BUTTON_SOUTH));
    selftest_check(capture.active, "a key capture ignores the gamepad");
    capture.handle_event(key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_V));
    // The press alone ends a key capture; no release is sent.
    selftest_check(capture.take(chord) && chord == Chord{"V"} && !capture.active, "a key capture: the first key");

    capture.start(CAPTURE_GAMEPAD);
    // About 92 percent of the way up. The direction becomes the sign at the end of the name,
    // "lefty-".
    capture.handle_event(axis(SDL_GAMEPAD_AXIS_LEFTY, -30000));
    selftest_check(capture.take(chord) && chord == Chord{"lefty-"}, "a gamepad capture: a stick direction");
    capture.start(CAPTURE_GAMEPAD);
    // About 61 percent of the trigger's travel. A trigger moves one way only, so its name has no
    // sign.
    capture.handle_event(axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000));
    selftest_check(capture.take(chord) && chord == Chord{"righttrigger"}, "a gamepad capture: a trigger");

    // Unlike the two kinds above, a binding capture goes on until the inputs are released. Its
    // gamepad names carry "pad:", which tells them from key names.
    capture.start(CAPTURE_BINDING);
    capture.handle_event(button(SDL_EVENT_GAMEPAD_BUTTON_DOWN, SDL_GAMEPAD_BUTTON_GUIDE));
    capture.handle_event(button(SDL_EVENT_GAMEPAD_BUTTON_DOWN, SDL_GAMEPAD_BUTTON_SOUTH));
    selftest_check(!capture.take(chord) && capture.chord == Chord{"pad:guide", "pad:south"},
                   "a chord builds while held");
    // Released in the opposite order to the presses; the chord must keep the order of the presses.
    capture.handle_event(button(SDL_EVENT_GAMEPAD_BUTTON_UP, SDL_GAMEPAD_BUTTON_SOUTH));
    capture.handle_event(button(SDL_EVENT_GAMEPAD_BUTTON_UP, SDL_GAMEPAD_BUTTON_GUIDE));
    selftest_check(capture.take(chord) && chord == Chord{"pad:guide", "pad:south"},
                   "a chord: everything held, once released");

    capture.start(CAPTURE_BINDING);
    capture.handle_event(key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_F2));
    capture.handle_event(key(SDL_EVENT_KEY_UP, SDL_SCANCODE_F2));
    selftest_check(capture.take(chord) && chord == Chord{"F2"}, "a binding capture: one key");

    // One more than a chord can hold. E is pressed while the other four are held and must be
    // dropped, not replace one of them or end the capture. Its release is sent as well and must do
    // no harm.
    const SDL_Scancode five[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E};
    capture.start(CAPTURE_BINDING);
    for (SDL_Scancode scancode : five) capture.handle_event(key(SDL_EVENT_KEY_DOWN, scancode));
    for (SDL_Scancode scancode : five) capture.handle_event(key(SDL_EVENT_KEY_UP, scancode));
    selftest_check(capture.take(chord) && chord == Chord{"A", "B", "C", "D"}, "a chord stops at the game's 4 inputs");

    // Escape may stand in a binding, as in the default for "menu", but pressing it during a
    // capture cancels instead of being recorded.
    capture.start(CAPTURE_BINDING);
    capture.handle_event(key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE));
    capture.handle_event(key(SDL_EVENT_KEY_UP, SDL_SCANCODE_ESCAPE));
    selftest_check(!capture.active && !capture.take(chord), "Escape cancels");
}

}  // namespace

void selftest_bindings(const std::string& folder) {
    // Each text is already in the form that binding_to_json writes, so it must come back
    // unchanged: a plain string for one input, a list for alternatives, and an inner list only for
    // a chord of several inputs.
    const char* const round_trips[] = {
        R"("F2")", R"("")", R"(["F2", "pad:guide"])", R"([["pad:guide", "pad:south"], "Tab"])",
        R"("Keypad Enter")", R"("pad:lefty-")",
    };
    for (const char* text : round_trips) {
        std::string parse_error, error;
        const JsonValue value = json_from_text(text, &parse_error);
        Binding binding;
        // The parse error is added to the message so that a mistake in the test's own JSON can be
        // told from a binding that was refused.
        selftest_check(binding_parse(value, binding, error) && json_equal(binding_to_json(binding), value),
                       [&] { return std::string("a binding round trip: ") + text + " " + parse_error; });
    }
    {
        // Kept out of the round trips because it does not come back as it was: an empty list is
        // read as unbound and written as "".
        Binding binding;
        std::string error;
        selftest_check(binding_parse(parsed("[]"), binding, error) && binding.empty() &&
                           json_equal(binding_to_json(binding), json_string("")),
                       "[] is unbound, written \"\"");
    }
    // Wrong types at each depth, unknown names, an empty chord, a chord of five inputs where four
    // is the limit, and nine alternatives.
    const char* const refused[] = {
        "3", R"(["F2", 3])", R"("pad:nope")", R"("NotAKey")", "[[]]", R"([["F2", 1]])",
        R"([["A", "B", "C", "D", "E"]])", R"(["A", "B", "C", "D", "E", "F", "G", "H", "I"])",
    };
    for (const char* text : refused) {
        Binding binding;
        std::string error;
        // A refusal must also explain itself, so an empty error fails the check.
        selftest_check(!binding_parse(parsed(text), binding, error) && !error.empty(),
                       [&] { return std::string("a bad binding is refused: ") + text; });
    }
    selftest_check(binding_label({{"F2"}, {"pad:guide", "pad:south"}}) == "F2 or Pad Guide + Pad South",
                   "binding_label");
    {
        // The second argument of input_list_parse chooses the names: false for keys, true for
        // gamepad inputs. The same "south" is therefore refused below in one call and accepted in
        // the other.
        const JsonValue keys = parsed(R"(["Return", "Keypad Enter"])");
        InputList list;
        std::string error;
        selftest_check(input_list_parse(keys, false, list, error) && list.size() == 2 &&
                           json_equal(input_list_to_json(list), keys),
                       "key names: a list");
        InputList as_keys, as_pad;
        selftest_check(!input_list_parse(json_string("south"), false, as_keys, error) &&
                           input_list_parse(json_string("south"), true, as_pad, error),
                       "a gamepad name is not a key name");
    }
    // A new Settings has no bindings of its own, so these calls return the built-in defaults.
    const Settings defaults;
    selftest_check(defaults.keyboard_binding("start") == InputList{"Return", "Keypad Enter"} &&
                       defaults.gamepad_binding("up") == InputList{"dpup", "lefty-"} &&
                       defaults.hotkey_binding("fullscreen") == Binding{{"F11"}} &&
                       defaults.hotkey_binding("save_state") == Binding{{"F5"}} &&
                       defaults.hotkey_binding("load_state") == Binding{{"F9"}} &&
                       defaults.hotkey_binding("menu") == Binding{{"Escape"}, {"pad:back", "pad:start"}},
                   "the defaults");
    // Walks the pad_buttons table instead of a fixed list, so a button added there is tested too.
    for (const PadButtonInfo& pad_button : pad_buttons())
        for (const std::string& name : defaults.keyboard_binding(pad_button.id))
            selftest_check(key_name_valid(name), {"a default key is an SDL scancode name: ", name});

    settings_file_steps(path_join(folder, "input"));
    capture_steps();
}

}  // namespace kestrune
