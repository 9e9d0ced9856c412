// The input vocabulary of the settings: key and gamepad input names, the 14 pad buttons
// and 5 hotkeys with their defaults and labels, and bindings in JSON. Pure data and text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/json_value.h"

namespace kestrune {

// Key names are SDL scancode names ("Return", "Keypad Enter"); gamepad inputs are the 31
// names of the gamepad table ("south", "lefty-"), written "pad:" + name inside a Binding.
using InputList = std::vector<std::string>;  // alternatives for one pad button on one device
using Chord = std::vector<std::string>;      // 1 to 4 inputs held together
using Binding = std::vector<Chord>;          // at most 8 triggers; empty is unbound

enum : size_t { BINDING_MAX_TRIGGERS = 8, CHORD_MAX_INPUTS = 4 };

struct PadButtonInfo {
    std::string id;  // as stored in the settings ("cross")
    std::string label;
};

struct HotkeyInfo {
    std::string id;
    std::string label;
    std::string description;
};

struct ButtonDefaults {
    std::string id;
    InputList keyboard;
    InputList gamepad;
};

const std::vector<PadButtonInfo>& pad_buttons();
const std::vector<HotkeyInfo>& hotkey_actions();
const std::vector<ButtonDefaults>& default_bindings();
const std::vector<std::string>& gamepad_input_names();

// Empty for an id that is not a pad button or hotkey action.
InputList default_keyboard_inputs(std::string_view button_id);
InputList default_gamepad_inputs(std::string_view button_id);
Binding hotkey_default_binding(std::string_view action_id);

// The name of SDL gamepad button 0..20, or nullptr; of an axis 0..5 pushed to one end, or
// nullptr (the triggers have no negative end).
const char* gamepad_button_name(uint32_t button);
const char* gamepad_axis_name(uint32_t axis, bool positive);

bool gamepad_input_known(std::string_view name);
bool key_name_valid(std::string_view name);
// A Binding's input: "pad:" + a gamepad input name, or a key name. Else error is
// "unknown input \"<name>\"".
bool input_valid(const std::string& name, std::string& error);

std::string gamepad_input_label(std::string_view name);
std::string input_label(std::string_view name);
// "unbound", or the triggers joined by " or ", a chord's inputs by " + ".
std::string binding_label(const Binding& binding);

JsonValue input_list_to_json(const InputList& list);
JsonValue binding_to_json(const Binding& binding);
// A per-button list of input.keyboard (gamepad false) or input.gamepad (gamepad true).
bool input_list_parse(const JsonValue& value, bool gamepad, InputList& out, std::string& error);
// A hotkey binding or a binding-type mod option's value.
bool binding_parse(const JsonValue& value, Binding& out, std::string& error);

}  // namespace kestrune
