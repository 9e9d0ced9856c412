// The default pad map and hotkey bindings.
#include "runtime/input/default_bindings.h"

#include <cstring>

// Supplies the names that default_map and the hotkeys fall back on; they stay text here and become
// input ids when a load resolves them.
const default_pad_entry default_pad_keys[DEFAULT_PAD_KEYS] = {
    {"Up", "up"},         {"Right", "right"},       {"Down", "down"},          {"Left", "left"},
    {"X", "cross"},       {"C", "circle"},          {"Z", "square"},           {"S", "triangle"},
    {"Return", "start"},  {"Keypad Enter", "start"}, {"Backspace", "select"},  {"Right Shift", "select"},
    {"Q", "l1"},          {"E", "r1"},              {"1", "l2"},               {"3", "r2"},
};

// The d-pad and the left stick both press the direction buttons, so either works by default.
const default_pad_entry default_pad_inputs[DEFAULT_PAD_INPUTS] = {
    {"south", "cross"},          {"east", "circle"},            {"west", "square"},     {"north", "triangle"},
    {"back", "select"},          {"start", "start"},            {"leftshoulder", "l1"}, {"rightshoulder", "r1"},
    {"dpup", "up"},              {"dpdown", "down"},            {"dpleft", "left"},     {"dpright", "right"},
    {"lefttrigger", "l2"},       {"righttrigger", "r2"},        {"leftx-", "left"},     {"leftx+", "right"},
    {"lefty-", "up"},            {"lefty+", "down"},
};

// The bindings are JSON text, hence the inner quotes. Each action name must match one in the
// hotkeys table of bindings.cpp, or that hotkey finds no default.
const default_hotkey_binding default_hotkey_bindings[DEFAULT_HOTKEYS] = {
    {"pause", "\"P\""},
    {"fullscreen", "\"F11\""},
    {"save_state", "\"F5\""},
    {"load_state", "\"F9\""},
    {"menu", "[\"Escape\", [\"pad:back\", \"pad:start\"]]"},
};

// The text returned is static, so callers must not free it.
const char* default_hotkey_binding_of(const char* action) {
    for (const default_hotkey_binding& h : default_hotkey_bindings)
        if (strcmp(h.action, action) == 0) return h.binding;
    return nullptr;
}
