// The "Press an input" capture of the controls pages: turns key and gamepad events into
// one input name or a held chord. Draws nothing and owns no window.
#pragma once
#include <cstdint>
#include <string>

#include "settings/bindings.h"

namespace kestrune {

// The event types the capture takes, numbered as SDL3's SDL_EventType.
enum : uint32_t {
    CAPTURE_EVENT_KEY_DOWN = 0x300,             // SDL_EVENT_KEY_DOWN
    CAPTURE_EVENT_KEY_UP = 0x301,               // SDL_EVENT_KEY_UP
    CAPTURE_EVENT_GAMEPAD_AXIS_MOTION = 0x650,  // SDL_EVENT_GAMEPAD_AXIS_MOTION
    CAPTURE_EVENT_GAMEPAD_BUTTON_DOWN = 0x651,  // SDL_EVENT_GAMEPAD_BUTTON_DOWN
    CAPTURE_EVENT_GAMEPAD_BUTTON_UP = 0x652,    // SDL_EVENT_GAMEPAD_BUTTON_UP
};

// The fields of an SDL event that the capture reads; the pages fill it from SDL_Event
// (key.scancode and key.repeat, gbutton.button, gaxis.axis and gaxis.value).
struct CaptureEvent {
    uint32_t type = 0;
    uint32_t scancode = 0;  // SDL_Scancode
    bool repeat = false;
    uint32_t button = 0;    // SDL_GamepadButton
    uint32_t axis = 0;      // SDL_GamepadAxis
    int16_t value = 0;      // axis position
};

enum : int32_t { CAPTURE_KEYBOARD = 0, CAPTURE_GAMEPAD = 1, CAPTURE_BINDING = 2 };

struct InputCapture {
    bool active = false;
    bool done = false;    // a result waits to be taken
    int32_t kind = CAPTURE_KEYBOARD;
    Chord chord;          // distinct inputs pressed in this capture, in first-press order
    Chord held;           // pressed in this capture and not yet released
    Chord result;

    void start(int32_t capture_kind);
    // Whether the capture took the event (every key and gamepad event while active).
    bool handle_event(const CaptureEvent& event);
    bool take(Chord& out);
    void press(const std::string& name);
    void release(const std::string& name);
};

}  // namespace kestrune
