// The input capture fed with synthetic key, button and axis events.
#include "settings/input_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace { namespace QLM_UNIT {

// Feeds hand-built events to an InputCapture and checks when it finishes, cancels or keeps
// waiting. Small builders make the events, and a table of sequences runs each row through start,
// handle_event and then take. Two further tests pin down which events the capture claims and what
// becomes of a result that nobody took. The order of calls matters: an idle capture refuses
// events, and take hands a result out once. Events carry raw numbers, while results are compared
// by input name.
enum : uint32_t { SC_X = 27, SC_F2 = 59, SC_ESCAPE = 41, SC_A = 4, SC_B = 5, SC_C = 6, SC_D = 7, SC_E = 8, SC_UNNAMED = 165 };

// The repeat flag is off unless asked for, because a repeated key down is claimed by the capture
// but does not count as a press.
CaptureEvent key(bool down, uint32_t scancode, bool repeat = false) {
    CaptureEvent e;
    e.type = down ? CAPTURE_EVENT_KEY_DOWN : CAPTURE_EVENT_KEY_UP;
    e.scancode = scancode;
    e.repeat = repeat;
    return e;
}

CaptureEvent button(bool down, uint32_t b) {
    CaptureEvent e;
    e.type = down ? CAPTURE_EVENT_GAMEPAD_BUTTON_DOWN : CAPTURE_EVENT_GAMEPAD_BUTTON_UP;
    e.button = b;
    return e;
}

// The value is signed and its sign ends up in the name: axis 1 at -16385 gives lefty-, axis 0 at
// 20000 gives pad:leftx+ in a binding.
CaptureEvent axis(uint32_t a, int16_t value) {
    CaptureEvent e;
    e.type = CAPTURE_EVENT_GAMEPAD_AXIS_MOTION;
    e.axis = a;
    e.value = value;
    return e;
}

CaptureEvent other(uint32_t type) {
    CaptureEvent e;
    e.type = type;
    return e;
}

// Keyboard and gamepad captures finish on the first input they accept, while a binding capture
// gathers inputs in press order and finishes once none is held. With back down, start down, back
// up, start is still held, so the chord is complete only when start goes up too.
TEST(BindingCapture, Sequences) {
    struct Case {
        const char* what;
        int32_t kind;
        // Axis rows depend on the order of values. A stick at -16384 is not yet a press and at
        // -16385 it is. Once pressed at 20000 it is still held at 12000, so a button tapped
        // meanwhile does not end the chord; 8000 releases it.
        std::vector<CaptureEvent> events;
        bool done;       // a result waits
        bool active;     // still running
        // Compared only when done is true, so rows without a result leave it empty.
        Chord result;
    } cases[] = {
        {"keyboard: first key, gamepad ignored", CAPTURE_KEYBOARD, {button(true, 0), key(true, SC_X)}, true, false, {"X"}},
        {"gamepad: button 0", CAPTURE_GAMEPAD, {button(true, 0)}, true, false, {"south"}},
        {"gamepad: stick up", CAPTURE_GAMEPAD, {axis(1, -16384), axis(1, -16385)}, true, false, {"lefty-"}},
        {"gamepad: keys other than Escape do nothing", CAPTURE_GAMEPAD, {key(true, SC_X), key(false, SC_X)}, false, true, {}},
        {"gamepad: button above 20 ignored", CAPTURE_GAMEPAD, {button(true, 21), axis(6, 30000)}, false, true, {}},
        {"binding: back held, start, both released", CAPTURE_BINDING,
         {button(true, 4), button(true, 6), button(false, 4), button(false, 6)}, true, false, {"pad:back", "pad:start"}},
        {"binding: one key", CAPTURE_BINDING, {key(true, SC_F2), key(false, SC_F2)}, true, false, {"F2"}},
        {"binding: a fifth input is not taken", CAPTURE_BINDING,
         {key(true, SC_A), key(true, SC_B), key(true, SC_C), key(true, SC_D), key(true, SC_E), key(false, SC_E),
          key(false, SC_A), key(false, SC_B), key(false, SC_C), key(false, SC_D)},
         true, false, {"A", "B", "C", "D"}},
        {"binding: re-pressing while another is held does not repeat", CAPTURE_BINDING,
         {key(true, SC_A), key(true, SC_B), key(false, SC_A), key(true, SC_A), key(false, SC_A), key(false, SC_B)},
         true, false, {"A", "B"}},
        {"binding: Escape while held joins the chord", CAPTURE_BINDING,
         {key(true, SC_A), key(true, SC_ESCAPE), key(false, SC_ESCAPE), key(false, SC_A)}, true, false, {"A", "Escape"}},
        {"binding: trigger with the prefix", CAPTURE_BINDING, {axis(4, 30000), axis(4, 0)}, true, false, {"pad:lefttrigger"}},
        {"binding: hysteresis keeps the stick held", CAPTURE_BINDING,
         {axis(0, 20000), axis(0, 12000), button(true, 0), button(false, 0)}, false, true, {}},
        {"binding: 8000 releases the stick", CAPTURE_BINDING,
         {axis(0, 20000), axis(0, 12000), axis(0, 8000)}, true, false, {"pad:leftx+"}},
        {"binding: negative hysteresis", CAPTURE_BINDING,
         {axis(3, -20000), axis(3, -8192), axis(3, -8191)}, true, false, {"pad:righty-"}},
        {"binding: a key held before the capture", CAPTURE_BINDING, {key(false, SC_X)}, false, true, {}},
        {"binding: repeats change nothing", CAPTURE_BINDING, {key(true, SC_A, true), key(false, SC_A, true)}, false, true, {}},
        {"binding: a scancode without a name", CAPTURE_BINDING, {key(true, SC_UNNAMED), key(false, SC_UNNAMED)}, false, true, {}},
        {"binding: a resting stick changes nothing", CAPTURE_BINDING, {axis(0, 0), axis(1, -100), axis(5, 0)}, false, true, {}},
        {"keyboard: Escape cancels", CAPTURE_KEYBOARD, {key(true, SC_ESCAPE), key(false, SC_ESCAPE)}, false, false, {}},
        {"gamepad: Escape cancels", CAPTURE_GAMEPAD, {key(true, SC_ESCAPE), key(false, SC_ESCAPE)}, false, false, {}},
        {"binding: Escape first cancels", CAPTURE_BINDING, {key(true, SC_ESCAPE), key(false, SC_ESCAPE)}, false, false, {}},
        {"binding: Escape press alone keeps running", CAPTURE_BINDING, {key(true, SC_ESCAPE)}, false, true, {}},
    };
    for (const Case& c : cases) {
        InputCapture capture;
        capture.start(c.kind);
        for (const CaptureEvent& e : c.events) {
            // A row may go on after the capture has ended, as with the release that follows a
            // cancelling Escape. Without this guard the idle capture would return false and fail
            // the check below.
            if (capture.active) {
                // True means the event was claimed, not that it had an effect: a gamepad button
                // during a keyboard capture returns true as well.
                EXPECT_TRUE(capture.handle_event(e)) << c.what;
            }
        }
        EXPECT_EQ(capture.active, c.active) << c.what;
        EXPECT_EQ(capture.done, c.done) << c.what;
        // A marker value shows that take leaves its argument alone when there is no result to hand
        // over.
        Chord out{"untouched"};
        EXPECT_EQ(capture.take(out), c.done) << c.what;
        EXPECT_EQ(out, c.done ? c.result : Chord{"untouched"}) << c.what;
        EXPECT_FALSE(capture.take(out)) << c.what << ": a result is taken once";
    }
}

TEST(BindingCapture, TakesOnlyItsEventTypesWhileActive) {
    InputCapture capture;
    EXPECT_FALSE(capture.handle_event(key(true, SC_X))) << "idle";
    capture.start(CAPTURE_BINDING);
    EXPECT_FALSE(capture.handle_event(other(0x400)));  // mouse motion
    EXPECT_FALSE(capture.handle_event(other(0x100)));  // quit
    // A repeat belongs to a claimed event type, so it returns true, yet it must leave the chord
    // empty and the capture running.
    EXPECT_TRUE(capture.handle_event(key(true, SC_X, true)));
    EXPECT_TRUE(capture.active);
    EXPECT_TRUE(capture.chord.empty());
}

TEST(BindingCapture, StartDropsAnUntakenResult) {
    InputCapture capture;
    capture.start(CAPTURE_KEYBOARD);
    capture.handle_event(key(true, SC_X));
    ASSERT_TRUE(capture.done);
    // Starting again without take must clear done, or the key X from the keyboard capture would
    // come out as the gamepad capture's result.
    capture.start(CAPTURE_GAMEPAD);
    Chord out;
    EXPECT_FALSE(capture.take(out));
    EXPECT_TRUE(capture.active);
    // The page's cancel button clears active: no result.
    capture.active = false;
    // Button 0 would have finished this gamepad capture had it still been active.
    EXPECT_FALSE(capture.handle_event(button(true, 0)));
    EXPECT_FALSE(capture.take(out));
}

}}  // namespace
}  // namespace kestrune
