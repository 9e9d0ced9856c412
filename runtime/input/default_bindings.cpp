// The default bindings table.
#include "runtime/input/default_bindings.h"

#include <cstring>

const default_button_binding default_button_bindings[DEFAULT_BUTTONS] = {
    {"up", 0x0010, {"Up"}, {"dpup", "lefty-"}},
    {"down", 0x0040, {"Down"}, {"dpdown", "lefty+"}},
    {"left", 0x0080, {"Left"}, {"dpleft", "leftx-"}},
    {"right", 0x0020, {"Right"}, {"dpright", "leftx+"}},
    {"cross", 0x4000, {"X"}, {"south"}},
    {"circle", 0x2000, {"C"}, {"east"}},
    {"square", 0x8000, {"Z"}, {"west"}},
    {"triangle", 0x1000, {"S"}, {"north"}},
    {"start", 0x0008, {"Return", "Keypad Enter"}, {"start"}},
    {"select", 0x0001, {"Backspace", "Right Shift"}, {"back"}},
    {"l1", 0x0400, {"Q"}, {"leftshoulder"}},
    {"r1", 0x0800, {"E"}, {"rightshoulder"}},
    {"l2", 0x0100, {"1"}, {"lefttrigger"}},
    {"r2", 0x0200, {"3"}, {"righttrigger"}},
};

const default_hotkey_binding default_hotkey_bindings[DEFAULT_HOTKEYS] = {
    {"pause", "\"P\""},
    {"fullscreen", "\"F11\""},
    {"save_state", "\"F5\""},
    {"load_state", "\"F9\""},
    {"menu", "[\"Escape\", [\"pad:back\", \"pad:start\"]]"},
};

const char* default_hotkey_binding_of(const char* action) {
    for (const default_hotkey_binding& h : default_hotkey_bindings)
        if (strcmp(h.action, action) == 0) return h.binding;
    return nullptr;
}
