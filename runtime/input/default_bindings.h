// The default pad map and the default bindings of the 5 hotkeys, kept once: the game's
// bindings start from them, and the settings model shows and writes them.
#pragma once
#include <cstdint>

enum : int32_t { DEFAULT_PAD_KEYS = 16, DEFAULT_PAD_INPUTS = 18, DEFAULT_HOTKEYS = 5 };

// One entry of the default pad map: an input and the PS1 button it presses.
struct default_pad_entry {
    const char* input;  // an SDL scancode name, or a gamepad input name without "pad:"
    const char* button; // as the settings name it ("cross")
};
// The map's keyboard entries, then its gamepad entries, each in the map's order: the input
// test steps through them in it, and its chord takes the first two keys and the first
// gamepad input.
extern const default_pad_entry default_pad_keys[DEFAULT_PAD_KEYS];
extern const default_pad_entry default_pad_inputs[DEFAULT_PAD_INPUTS];

struct default_hotkey_binding {
    const char* action;
    const char* binding; // as JSON in the settings: an input name, or a list of names and chords
};
extern const default_hotkey_binding default_hotkey_bindings[DEFAULT_HOTKEYS];

// The JSON binding of a hotkey action, or nullptr for an unknown action.
const char* default_hotkey_binding_of(const char* action);
