// The input capture's state machine: key, button and axis events to press and release of
// named inputs, with a hysteresis on the axes so a resting stick changes nothing.
#include "settings/input_capture.h"

#include <algorithm>

#include "settings/scancodes.h"

namespace kestrune {

namespace {

// The gap between the two limits is the hysteresis. A stick at 17000 presses, drifting back to
// 10000 changes nothing, and 8000 releases; the negative direction mirrors this.
enum : int32_t {
    AXIS_PRESS = 16384,    // beyond this the direction is pressed
    AXIS_RELEASE = 8191,   // within this the direction is released
};

// The highest numbers that have a row in the gamepad table. Beyond them the name lookups return
// nullptr, which must not be joined to the prefix.
enum : uint32_t { GAMEPAD_BUTTON_LAST = 20, GAMEPAD_AXIS_LAST = 5 };

bool contains(const Chord& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// Also drops a result that was never taken and all inputs held in an earlier capture.
void InputCapture::start(int32_t capture_kind) {
    active = true;
    done = false;
    kind = capture_kind;
    chord.clear();
    held.clear();
    result.clear();
}

// Hands each result over once; out is left alone while nothing waits.
bool InputCapture::take(Chord& out) {
    if (!done) return false;
    done = false;
    out = result;
    return true;
}

void InputCapture::press(const std::string& name) {
    // A fifth distinct input is not even added to held, so its release has no effect either. An
    // input already in the chord may go down again.
    if (!contains(chord, name) && chord.size() >= CHORD_MAX_INPUTS) return;
    if (!contains(held, name)) held.push_back(name);
    if (!contains(chord, name)) chord.push_back(name);
    // These kinds want a single input and finish on the press; a binding waits for the releases.
    if (kind == CAPTURE_KEYBOARD || kind == CAPTURE_GAMEPAD) {
        result = {name};
        active = false;
        done = true;
    }
}

void InputCapture::release(const std::string& name) {
    auto it = std::find(held.begin(), held.end(), name);
    // Skips inputs that went down before the capture began.
    if (it == held.end()) return;
    held.erase(it);
    // Pressing A, then B, and releasing both gives the chord A, B once the last one is up.
    if (held.empty() && !chord.empty()) {
        result = chord;
        active = false;
        done = true;
    }
}

bool InputCapture::handle_event(const CaptureEvent& event) {
    if (!active) return false;
    std::string prefix = kind == CAPTURE_BINDING ? "pad:" : "";
    switch (event.type) {
    case CAPTURE_EVENT_KEY_DOWN:
    case CAPTURE_EVENT_KEY_UP: {
        bool down = event.type == CAPTURE_EVENT_KEY_DOWN;
        if (event.repeat) return true;
        // Before any other input, Escape cancels, and does so on its release so that the capture
        // takes both events. Later in a chord it is an ordinary key.
        if (event.scancode == SCANCODE_ESCAPE && chord.empty()) {
            if (!down) active = false;
            return true;
        }
        if (kind == CAPTURE_GAMEPAD) return true;
        std::string name = scancode_name(event.scancode);
        if (name.empty()) return true;
        if (down) {
            press(name);
        } else {
            release(name);
        }
        return true;
    }
    case CAPTURE_EVENT_GAMEPAD_BUTTON_DOWN:
    case CAPTURE_EVENT_GAMEPAD_BUTTON_UP: {
        if (kind == CAPTURE_KEYBOARD || event.button > GAMEPAD_BUTTON_LAST) return true;
        std::string name = prefix + gamepad_button_name(event.button);
        if (event.type == CAPTURE_EVENT_GAMEPAD_BUTTON_DOWN) {
            press(name);
        } else {
            release(name);
        }
        return true;
    }
    case CAPTURE_EVENT_GAMEPAD_AXIS_MOTION: {
        if (kind == CAPTURE_KEYBOARD || event.axis > GAMEPAD_AXIS_LAST) return true;
        int32_t v = event.value;
        // A trigger has no negative name and skips this half.
        if (const char* negative = gamepad_axis_name(event.axis, false)) {
            if (v < -AXIS_PRESS) {
                press(prefix + negative);
            } else if (v >= -AXIS_RELEASE) {
                release(prefix + negative);
            }
        }
        // The negative end may have ended the capture; the positive end then belongs to none.
        if (!active) return true;
        if (const char* positive = gamepad_axis_name(event.axis, true)) {
            if (v > AXIS_PRESS) {
                press(prefix + positive);
            } else if (v <= AXIS_RELEASE) {
                release(prefix + positive);
            }
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace kestrune
