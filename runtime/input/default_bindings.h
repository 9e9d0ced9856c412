// The default bindings of the 14 PS1 buttons and the 5 hotkeys, kept once: the game's
// bindings start from them, and the settings model shows and writes them.
#pragma once
#include <cstdint>

enum : int32_t { DEFAULT_BUTTON_INPUTS_MAX = 2, DEFAULT_BUTTONS = 14, DEFAULT_HOTKEYS = 5 };

// In the order the pages list the buttons; unused inputs are nullptr.
struct default_button_binding {
    const char* button; // as the settings name it ("cross")
    uint16_t bit;       // its bit in the pad word
    const char* keys[DEFAULT_BUTTON_INPUTS_MAX];    // SDL scancode names
    const char* gamepad[DEFAULT_BUTTON_INPUTS_MAX]; // gamepad input names, without "pad:"
};
extern const default_button_binding default_button_bindings[DEFAULT_BUTTONS];

struct default_hotkey_binding {
    const char* action;
    const char* binding; // as JSON in the settings: an input name, or a list of names and chords
};
extern const default_hotkey_binding default_hotkey_bindings[DEFAULT_HOTKEYS];

// The JSON binding of a hotkey action, or nullptr for an unknown action.
const char* default_hotkey_binding_of(const char* action);
