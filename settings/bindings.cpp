// The binding vocabulary's tables, labels, checks and JSON forms. Not the capture of live
// input (input_capture) and not the game's own use of the bindings.
#include "settings/bindings.h"

#include "runtime/input/default_bindings.h"
#include "settings/scancodes.h"

namespace kestrune {

namespace {

// An axis fills one row for each direction it can report, so a number means nothing without its
// source: 0 is "south" as a button, "leftx-" as a negative axis and "leftx+" as a positive one.
enum : uint32_t { GAMEPAD_BUTTON, GAMEPAD_AXIS_NEGATIVE, GAMEPAD_AXIS_POSITIVE };

// SDL3's gamepad inputs by their SDL_GamepadButton / SDL_GamepadAxis numbers.
struct GamepadInputInfo {
    // Bare name, without the "pad:" that a Binding puts in front of it.
    const char* name;
    const char* label;
    uint32_t source;
    // A button number or an axis number, depending on source.
    uint32_t index;
};

// The row order is also the order of gamepad_input_names. The two triggers have a positive row
// only, so looking up axis 4 or 5 at its negative end finds nothing.
const GamepadInputInfo gamepad_inputs[] = {
    {"south", "South", GAMEPAD_BUTTON, 0},
    {"east", "East", GAMEPAD_BUTTON, 1},
    {"west", "West", GAMEPAD_BUTTON, 2},
    {"north", "North", GAMEPAD_BUTTON, 3},
    {"back", "Back", GAMEPAD_BUTTON, 4},
    {"guide", "Guide", GAMEPAD_BUTTON, 5},
    {"start", "Start", GAMEPAD_BUTTON, 6},
    {"leftstick", "Left stick click", GAMEPAD_BUTTON, 7},
    {"rightstick", "Right stick click", GAMEPAD_BUTTON, 8},
    {"leftshoulder", "Left shoulder", GAMEPAD_BUTTON, 9},
    {"rightshoulder", "Right shoulder", GAMEPAD_BUTTON, 10},
    {"dpup", "D-pad up", GAMEPAD_BUTTON, 11},
    {"dpdown", "D-pad down", GAMEPAD_BUTTON, 12},
    {"dpleft", "D-pad left", GAMEPAD_BUTTON, 13},
    {"dpright", "D-pad right", GAMEPAD_BUTTON, 14},
    {"misc1", "Misc", GAMEPAD_BUTTON, 15},
    {"paddle1", "Paddle 1", GAMEPAD_BUTTON, 16},
    {"paddle2", "Paddle 2", GAMEPAD_BUTTON, 17},
    {"paddle3", "Paddle 3", GAMEPAD_BUTTON, 18},
    {"paddle4", "Paddle 4", GAMEPAD_BUTTON, 19},
    {"touchpad", "Touchpad", GAMEPAD_BUTTON, 20},
    {"lefttrigger", "Left trigger", GAMEPAD_AXIS_POSITIVE, 4},
    {"righttrigger", "Right trigger", GAMEPAD_AXIS_POSITIVE, 5},
    {"leftx-", "Left stick left", GAMEPAD_AXIS_NEGATIVE, 0},
    {"leftx+", "Left stick right", GAMEPAD_AXIS_POSITIVE, 0},
    {"lefty-", "Left stick up", GAMEPAD_AXIS_NEGATIVE, 1},
    {"lefty+", "Left stick down", GAMEPAD_AXIS_POSITIVE, 1},
    {"rightx-", "Right stick left", GAMEPAD_AXIS_NEGATIVE, 2},
    {"rightx+", "Right stick right", GAMEPAD_AXIS_POSITIVE, 2},
    {"righty-", "Right stick up", GAMEPAD_AXIS_NEGATIVE, 3},
    {"righty+", "Right stick down", GAMEPAD_AXIS_POSITIVE, 3},
};

// Exact, case-sensitive match on the bare name. The pointer leads into the constant table and
// stays valid for the whole run.
const GamepadInputInfo* find_gamepad_input(std::string_view name) {
    for (const GamepadInputInfo& info : gamepad_inputs) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

// The reverse lookup, from a device number to its row. Both source and index have to match,
// because buttons and axes share the low numbers.
const GamepadInputInfo* find_gamepad_source(uint32_t source, uint32_t index) {
    for (const GamepadInputInfo& info : gamepad_inputs) {
        if (info.source == source && info.index == index) return &info;
    }
    return nullptr;
}

constexpr std::string_view PAD_PREFIX = "pad:";

// substr cuts at the end of a shorter name, so "pa" simply compares unequal. "pad:" alone does
// pass and leaves an empty name, which no table row matches.
bool has_pad_prefix(std::string_view name) { return name.substr(0, PAD_PREFIX.size()) == PAD_PREFIX; }

// The first call builds the defaults table. The row pointer stays valid because that static table
// is never changed afterwards.
const ButtonDefaults* find_button_defaults(std::string_view id) {
    for (const ButtonDefaults& row : default_bindings()) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

}  // namespace

// Built on the first call and shared from then on. default_bindings makes its rows from this list,
// so an id or an order changed here changes there too.
const std::vector<PadButtonInfo>& pad_buttons() {
    static const std::vector<PadButtonInfo> table = {
        {"up", "Up"},         {"down", "Down"},       {"left", "Left"},     {"right", "Right"},
        {"cross", "Cross"},   {"circle", "Circle"},   {"square", "Square"}, {"triangle", "Triangle"},
        {"start", "Start"},   {"select", "Select"},   {"l1", "L1"},         {"r1", "R1"},
        {"l2", "L2"},         {"r2", "R2"},
    };
    return table;
}

const std::vector<HotkeyInfo>& hotkey_actions() {
    static const std::vector<HotkeyInfo> table = {
        {"pause", "Pause", "Stops and resumes the game"},
        {"fullscreen", "Fullscreen", "Switches between the window and the full screen"},
        {"save_state", "Save state", "Saves the whole game to the quick slot (quick.state beside the settings file)"},
        {"load_state", "Load state", "Goes on from the quick slot (saved by this same build of the game)"},
        {"menu", "Menu", "Opens the in-game menu (the game pauses); again returns to the game"},
    };
    return table;
}

// Joins the two flat default tables to the pad buttons: each button gets the inputs of the entries
// that carry its id, in the order of those tables. A button with no entry keeps an empty list, and
// an entry whose id is not in pad_buttons is left out.
const std::vector<ButtonDefaults>& default_bindings() {
    static const std::vector<ButtonDefaults> table = [] {
        std::vector<ButtonDefaults> rows;
        for (const PadButtonInfo& button : pad_buttons()) {
            ButtonDefaults row{button.id, {}, {}};
            for (const default_pad_entry& d : default_pad_keys)
                if (button.id == d.button) row.keyboard.push_back(d.input);
            for (const default_pad_entry& d : default_pad_inputs)
                if (button.id == d.button) row.gamepad.push_back(d.input);
            rows.push_back(std::move(row));
        }
        return rows;
    }();
    return table;
}

const std::vector<std::string>& gamepad_input_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const GamepadInputInfo& info : gamepad_inputs) list.push_back(info.name);
        return list;
    }();
    return names;
}

// Returns a copy, so a caller may edit the list without touching the shared defaults.
InputList default_keyboard_inputs(std::string_view button_id) {
    const ButtonDefaults* row = find_button_defaults(button_id);
    return row ? row->keyboard : InputList{};
}

InputList default_gamepad_inputs(std::string_view button_id) {
    const ButtonDefaults* row = find_button_defaults(button_id);
    return row ? row->gamepad : InputList{};
}

// The default is kept as JSON text and goes through binding_parse, so it follows the same rules as
// a binding from the settings. An action without a text comes back as an empty Binding, which
// means unbound.
Binding hotkey_default_binding(std::string_view action_id) {
    // The view need not end in a zero byte, so it is copied to a string before it is passed as a C
    // string.
    const char* text = default_hotkey_binding_of(std::string(action_id).c_str());
    Binding binding;
    std::string error;
    if (text) binding_parse(json_from_text(text, &error), binding, error);
    return binding;
}

const char* gamepad_button_name(uint32_t button) {
    const GamepadInputInfo* info = find_gamepad_source(GAMEPAD_BUTTON, button);
    return info ? info->name : nullptr;
}

// For example axis 1 gives "lefty-" when positive is false and "lefty+" when it is true, while
// axis 4 with positive false gives nullptr. Callers have to test the result before they build a
// string from it.
const char* gamepad_axis_name(uint32_t axis, bool positive) {
    const GamepadInputInfo* info = find_gamepad_source(positive ? GAMEPAD_AXIS_POSITIVE : GAMEPAD_AXIS_NEGATIVE, axis);
    return info ? info->name : nullptr;
}

// Takes the bare name: "south" is known here, "pad:south" is not.
bool gamepad_input_known(std::string_view name) { return find_gamepad_input(name) != nullptr; }

bool key_name_valid(std::string_view name) { return !name.empty() && scancode_from_name(name) != SCANCODE_UNKNOWN; }

// The prefix alone decides which vocabulary applies: "pad:south" is looked up as the gamepad input
// "south", while a plain "south" is checked as a key name. error is written on failure only, so an
// older text in it survives a success.
bool input_valid(const std::string& name, std::string& error) {
    std::string_view view = name;
    bool valid = has_pad_prefix(view) ? gamepad_input_known(view.substr(PAD_PREFIX.size())) : key_name_valid(view);
    if (!valid) error = "unknown input \"" + name + "\"";
    return valid;
}

// An unknown name is shown as it stands, so "lefty-" gives "Pad Left stick up" and a name without
// a row, say "foo", gives "Pad foo".
std::string gamepad_input_label(std::string_view name) {
    const GamepadInputInfo* info = find_gamepad_input(name);
    return "Pad " + std::string(info ? std::string_view(info->label) : name);
}

std::string input_label(std::string_view name) {
    if (has_pad_prefix(name)) return gamepad_input_label(name.substr(PAD_PREFIX.size()));
    return std::string(name);
}

// A Binding of {"pad:south"} and {"Left Ctrl", "F"} reads "Pad South or Left Ctrl + F".
std::string binding_label(const Binding& binding) {
    if (binding.empty()) return "unbound";
    std::string text;
    for (size_t t = 0; t < binding.size(); t++) {
        if (t > 0) text += " or ";
        for (size_t i = 0; i < binding[t].size(); i++) {
            if (i > 0) text += " + ";
            text += input_label(binding[t][i]);
        }
    }
    return text;
}

// Writes the shortest of three shapes: "" for no input, a plain string for one and an array for
// more. input_list_parse reads all three back.
JsonValue input_list_to_json(const InputList& list) {
    if (list.empty()) return json_string("");
    if (list.size() == 1) return json_string(list[0]);
    JsonValue array = json_array();
    for (const std::string& name : list) json_push(array, json_string(name));
    return array;
}

// A lone chord of several inputs stays nested, as [["A", "B"]]. Flattened to ["A", "B"] it would
// be read back as two separate triggers, so the plain string form is kept for one trigger with one
// input.
JsonValue binding_to_json(const Binding& binding) {
    if (binding.empty()) return json_string("");
    if (binding.size() == 1 && binding[0].size() == 1) return json_string(binding[0][0]);
    JsonValue array = json_array();
    for (const Chord& chord : binding) {
        if (chord.size() == 1) {
            json_push(array, json_string(chord[0]));
        } else {
            json_push(array, input_list_to_json(chord));
        }
    }
    return array;
}

// Names are bare here even for the gamepad, since the caller says which device the list belongs
// to. Repeated names are kept. On failure out still holds the names accepted before the bad one,
// so use it only after a true result.
bool input_list_parse(const JsonValue& value, bool gamepad, InputList& out, std::string& error) {
    out.clear();
    static const char* const shape = "expected a name or a list of names";
    auto take = [&](const std::string& name) {
        bool known = gamepad ? gamepad_input_known(name) : key_name_valid(name);
        if (!known) {
            error = std::string("unknown ") + (gamepad ? "gamepad input" : "key") + " \"" + name + "\"";
            return false;
        }
        out.push_back(name);
        return true;
    };
    // An empty string standing alone is the written form of an empty list. As an element of an
    // array it goes through take and is refused as unknown.
    if (value.type == JSON_STRING) return value.string.empty() || take(value.string);
    if (value.type != JSON_ARRAY) {
        error = shape;
        return false;
    }
    for (const JsonValue& element : value.elements) {
        if (element.type != JSON_STRING) {
            error = shape;
            return false;
        }
        if (!take(element.string)) return false;
    }
    return true;
}

// In an array each string is a trigger of its own and each inner array is a chord: ["F1",
// ["pad:back", "pad:start"]] gives two triggers, the second with two inputs to hold. The empty
// string and the empty array both mean unbound.
bool binding_parse(const JsonValue& value, Binding& out, std::string& error) {
    out.clear();
    if (value.type == JSON_STRING) {
        if (value.string.empty()) return true;
        if (!input_valid(value.string, error)) return false;
        out.push_back({value.string});
        return true;
    }
    if (value.type != JSON_ARRAY) {
        error = "expected an input, a chord or a list of them";
        return false;
    }
    // Tested before any element is read, so a list of nine fails with out still empty.
    if (value.elements.size() > BINDING_MAX_TRIGGERS) {
        error = "at most " + std::to_string(BINDING_MAX_TRIGGERS) + " triggers";
        return false;
    }
    for (const JsonValue& element : value.elements) {
        Chord chord;
        if (element.type == JSON_STRING) {
            chord.push_back(element.string);
        } else if (element.type == JSON_ARRAY && !element.elements.empty() && element.elements.size() <= CHORD_MAX_INPUTS) {
            for (const JsonValue& input : element.elements) {
                if (input.type != JSON_STRING) {
                    error = "a chord is a list of inputs";
                    return false;
                }
                chord.push_back(input.string);
            }
        } else {
            error = "expected an input or a chord (a list of 1 to " + std::to_string(CHORD_MAX_INPUTS) + " inputs)";
            return false;
        }
        // The chord joins out only after all its inputs have passed, so a failure can leave
        // earlier triggers in out but never part of a chord.
        for (const std::string& input : chord) {
            if (!input_valid(input, error)) return false;
        }
        out.push_back(std::move(chord));
    }
    return true;
}

}  // namespace kestrune
