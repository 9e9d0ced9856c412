// Input capture on the pages: what a finished capture writes into the settings for a PS1
// button, a hotkey or a mod option; the "Also bound to" text; and gamepad navigation kept off
// a press the capture took, with a virtual gamepad.
#include "menu/pages_capture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "settings/json_value.h"
#include "settings/mod_values.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Only the type, the button and its state are filled in. The gamepad's id stays zero, so these
// events can be fed to a capture with no gamepad attached.
SDL_Event pad_button(SDL_GamepadButton button, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.button = static_cast<Uint8>(button);
    e.gbutton.down = down;
    return e;
}

// The value goes in unscaled, so a test decides whether the move is a small drift or a full push.
SDL_Event pad_axis(SDL_GamepadAxis axis, int16_t value) {
    SDL_Event e = {};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.axis = static_cast<Uint8>(axis);
    e.gaxis.value = value;
    return e;
}

// A tap of each key in turn.
std::vector<SDL_Event> taps(std::initializer_list<SDL_Scancode> codes) {
    // Each key is released before the next one goes down, so no two are ever held together and no
    // chord can form.
    std::vector<SDL_Event> events;
    for (SDL_Scancode code : codes) {
        events.push_back(key_event(code, true));
        events.push_back(key_event(code, false));
    }
    return events;
}

// Keys pressed in order and held together, then let go.
std::vector<SDL_Event> chord(std::initializer_list<SDL_Scancode> codes) {
    std::vector<SDL_Event> events;
    // All the presses come before the first release, which is what makes the keys overlap. The
    // releases then follow in the order of the presses.
    for (SDL_Scancode code : codes) events.push_back(key_event(code, true));
    for (SDL_Scancode code : codes) events.push_back(key_event(code, false));
    return events;
}

// fast: "Fast forward" with a binding option keys ("Keys", default F2) and a bool turbo.
Mod fast_mod() {
    Mod m;
    m.id = "fast";
    m.name = "Fast forward";
    m.kind = "builtin";
    // The binding option has to stay first: the test for an option that has gone erases the first
    // entry. The bool one is there to be refused by a capture.
    m.options = {mod_option("keys", "Keys", MOD_OPTION_BINDING, json_string("F2")),
                 mod_option("turbo", "Turbo", MOD_OPTION_BOOL, json_bool(false))};
    return m;
}

TEST(PagesCapture, StartNamesTheTargetAndChoosesTheKind) {
    // The target decides the kind: keyboard and gamepad targets capture their own device's input,
    // a hotkey captures a binding. The label is the readable name of the id, or the id itself when
    // it has none, as for "no_such_action".
    struct Case {
        int32_t target;
        const char* id;
        int32_t kind;
        const char* label;
    } cases[] = {
        {CAPTURE_TARGET_KEYBOARD, "cross", CAPTURE_KEYBOARD, "Cross"},
        {CAPTURE_TARGET_GAMEPAD, "l2", CAPTURE_GAMEPAD, "L2"},
        {CAPTURE_TARGET_HOTKEY, "save_state", CAPTURE_BINDING, "Save state"},
        {CAPTURE_TARGET_HOTKEY, "no_such_action", CAPTURE_BINDING, "no_such_action"},
        {CAPTURE_TARGET_KEYBOARD, "Cross", CAPTURE_KEYBOARD, "Cross"},
    };
    for (const Case& c : cases) {
        SettingsPages pages;
        pages_capture_binding(pages, c.target, c.id);
        EXPECT_TRUE(pages.capture.active) << c.id;
        EXPECT_EQ(pages.capture.kind, c.kind) << c.id;
        EXPECT_EQ(pages.capture_target, c.target) << c.id;
        EXPECT_EQ(pages.capture_id, c.id);
        EXPECT_EQ(pages.capture_label, c.label) << c.id;
        EXPECT_TRUE(pages.capture_requested) << c.id;
    }

    // One object goes through two refused starts and then a good one. A refusal must leave the
    // capture inactive and unrequested, and must not get in the way of the next start.
    SettingsPages pages;
    pages.mods = {fast_mod()};
    pages_capture_mod_binding(pages, "fast", "turbo");
    EXPECT_FALSE(pages.capture.active) << "a bool option has no binding to capture";
    pages_capture_mod_binding(pages, "slow", "keys");
    EXPECT_FALSE(pages.capture.active) << "no such mod";
    EXPECT_FALSE(pages.capture_requested);
    pages_capture_mod_binding(pages, "fast", "keys");
    EXPECT_TRUE(pages.capture.active);
    EXPECT_EQ(pages.capture.kind, CAPTURE_BINDING);
    EXPECT_EQ(pages.capture_target, CAPTURE_TARGET_MOD_OPTION);
    // A mod option takes two names to find again: capture_id holds the mod and capture_option the
    // option. The label joins their display names.
    EXPECT_EQ(pages.capture_id, "fast");
    EXPECT_EQ(pages.capture_option, "keys");
    EXPECT_EQ(pages.capture_label, "Fast forward: Keys");
}

TEST(PagesCapture, EventsReachOnlyARunningCapture) {
    SettingsPages pages;
    // The result tells the host whether the capture took the event. False means the event is still
    // the page's to use.
    EXPECT_FALSE(pages_capture_event(pages, key_event(SDL_SCANCODE_A, true))) << "no capture runs";
    pages_capture_binding(pages, CAPTURE_TARGET_KEYBOARD, "cross");
    SDL_Event motion = {};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    EXPECT_FALSE(pages_capture_event(pages, motion)) << "the mouse is not an input to bind";
    // A drift of 100 is too small to be bound, yet the capture takes the event and goes on
    // running, as the key press below shows.
    EXPECT_TRUE(pages_capture_event(pages, pad_axis(SDL_GAMEPAD_AXIS_LEFTX, 100)));
    EXPECT_TRUE(pages.pad_nav_held) << "a gamepad event the capture took";
    EXPECT_TRUE(pages_capture_event(pages, key_event(SDL_SCANCODE_A, true)));
    // A keyboard capture ends on the press, so the release of the same key finds no capture and is
    // left to others.
    EXPECT_FALSE(pages.capture.active);
    EXPECT_FALSE(pages_capture_event(pages, key_event(SDL_SCANCODE_A, false))) << "the capture has ended";
}

// One run of a capture and what should come of it. The changed flag and the binding are checked
// apart because a capture can finish, and count as a change, without altering the list.
struct CaptureCase {
    const char* what;
    std::string settings;  // settings.json's text
    int32_t target;
    std::string id;
    std::vector<SDL_Event> events;
    bool changed;
    std::string want;  // binding_to_json of the resulting binding, or "" to check nothing
};

// Runs a capture as the hosts do: events, then the frame's finish.
SettingsPages run_capture(const CaptureCase& c) {
    SettingsPages pages;
    // The document and the settings are both filled from the same text, as they are two views of
    // one file.
    pages.file.document = json_document(c.settings);
    pages.file.settings = Settings::from_json(pages.file.document, nullptr);
    pages_capture_binding(pages, c.target, c.id);
    // The results are ignored. A tap's release can come after the capture has ended, and is then
    // simply not taken.
    for (const SDL_Event& e : c.events) pages_capture_event(pages, e);
    // Takes the result of the capture. Without it, done would stay set and the binding would not
    // get the new input.
    pages_capture_finish(pages);
    return pages;
}

// Asks for the binding in effect, not only for stored entries, so the defaults show too: with
// empty settings the cross button reads as "X".
std::string binding_text(const SettingsPages& pages, int32_t target, const std::string& id) {
    const Settings& s = pages.file.settings;
    // A hotkey has triggers, each one input or a chord written as an inner list. A button has a
    // flat list of inputs.
    if (target == CAPTURE_TARGET_HOTKEY) return json_dump(binding_to_json(s.hotkey_binding(id)));
    const InputList inputs = target == CAPTURE_TARGET_KEYBOARD ? s.keyboard_binding(id) : s.gamepad_binding(id);
    return json_dump(input_list_to_json(inputs));
}

TEST(PagesCapture, FinishedCapturesChangeTheirBinding) {
    // Pause already has eight triggers here, the most a hotkey takes, so a captured K is expected
    // to be dropped.
    std::string eight = R"({"input": {"hotkeys": {"pause": ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"]}}})";
    // A captured input is added behind those in effect, defaults included: K on the cross button
    // turns "X" into ["X", "K"]. An input already there, or one over the limit, leaves the list as
    // it was but still sets changed; only a cancelled capture does not.
    const CaptureCase cases[] = {
        {"a cancelled capture changes nothing", "{}", CAPTURE_TARGET_KEYBOARD, "cross", taps({SDL_SCANCODE_ESCAPE}),
         false, R"("X")"},
        {"a new key joins the button's keys", "{}", CAPTURE_TARGET_KEYBOARD, "cross", taps({SDL_SCANCODE_K}), true,
         R"(["X", "K"])"},
        {"a key the button has: the list stays, still a change", "{}", CAPTURE_TARGET_KEYBOARD, "start",
         taps({SDL_SCANCODE_RETURN}), true, R"(["Return", "Keypad Enter"])"},
        {"an unbound button gets its first key", R"({"input": {"keyboard": {"l1": []}}})", CAPTURE_TARGET_KEYBOARD,
         "l1", taps({SDL_SCANCODE_W}), true, R"("W")"},
        {"a gamepad button", "{}", CAPTURE_TARGET_GAMEPAD, "cross", {pad_button(SDL_GAMEPAD_BUTTON_EAST, true)}, true,
         R"(["south", "east"])"},
        {"a hotkey gets the chord", "{}", CAPTURE_TARGET_HOTKEY, "pause",
         chord({SDL_SCANCODE_LCTRL, SDL_SCANCODE_P}), true, R"(["P", ["Left Ctrl", "P"]])"},
        {"a hotkey's chord it already has is not added twice",
         R"({"input": {"hotkeys": {"pause": [["Left Ctrl", "P"]]}}})", CAPTURE_TARGET_HOTKEY, "pause", chord({SDL_SCANCODE_LCTRL, SDL_SCANCODE_P}), true, R"([["Left Ctrl", "P"]])"},
        {"a gamepad chord for a hotkey", "{}", CAPTURE_TARGET_HOTKEY, "fullscreen",
         {pad_button(SDL_GAMEPAD_BUTTON_BACK, true), pad_button(SDL_GAMEPAD_BUTTON_NORTH, true),
          pad_button(SDL_GAMEPAD_BUTTON_BACK, false), pad_button(SDL_GAMEPAD_BUTTON_NORTH, false)},
         true, R"(["F11", ["pad:back", "pad:north"]])"},
        {"a hotkey at 8 triggers takes no ninth", eight, CAPTURE_TARGET_HOTKEY, "pause", taps({SDL_SCANCODE_K}), true,
         R"(["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"])"},
    };
    for (const CaptureCase& c : cases) {
        const SettingsPages pages = run_capture(c);
        EXPECT_EQ(pages.changed, c.changed) << c.what;
        // Finishing has to leave the capture idle in every case, the cancelled one included.
        EXPECT_FALSE(pages.capture.active || pages.capture.done) << c.what;
        // The expected text is parsed and written out again, so spacing cannot make the two
        // differ.
        EXPECT_EQ(binding_text(pages, c.target, c.id), json_dump(json_document(c.want))) << c.what;
    }
    // Needs the cancelled case to stay first in the table. The check above cannot tell a stored
    // default from no entry at all, so this one looks in the stored map.
    EXPECT_TRUE(run_capture(cases[0]).file.settings.input.keyboard.empty()) << "no entry for a cancelled capture";
}

TEST(PagesCapture, AChordForAPadButtonAddsItsFirstInput) {
    SettingsPages pages;
    // Started directly, because pages_capture_binding would choose the keyboard kind for this
    // target, and that kind ends on the first key. The binding kind waits for the chord.
    pages_capture_start(pages, CAPTURE_BINDING, CAPTURE_TARGET_KEYBOARD, "circle", "Circle");
    for (const SDL_Event& e : chord({SDL_SCANCODE_J, SDL_SCANCODE_K})) pages_capture_event(pages, e);
    pages_capture_finish(pages);
    // A button's list has no room for chords, so of J and K held together only J is added, behind
    // the default C.
    EXPECT_EQ(pages.file.settings.input.keyboard.at("circle"), (InputList{"C", "J"}));
    EXPECT_TRUE(pages.changed);
}

TEST(PagesCapture, ModOptionBindings) {
    // Mod options live in the document under "mods", not in the typed settings. F3 added to the
    // default F2 is stored as both. F2 captured again leaves just the default, so no entry is made
    // although changed is set.
    struct Case {
        const char* what;
        std::string settings;
        std::vector<SDL_Event> events;
        bool changed;
        std::string stored;  // the document's "mods", or "" when it has none
    } cases[] = {
        {"a key joins the default", "{}", taps({SDL_SCANCODE_F3}), true, R"({"fast": {"keys": ["F2", "F3"]}})"},
        {"the default's own key: equal to the default, nothing stored", "{}", taps({SDL_SCANCODE_F2}), true, ""},
        {"a chord joins the stored triggers", R"({"mods": {"fast": {"keys": "F9"}}})",
         chord({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F9}), true, R"({"fast": {"keys": ["F9", ["Left Shift", "F9"]]}})"},
        {"8 triggers take no ninth",
         R"({"mods": {"fast": {"keys": ["F1", "F3", "F4", "F5", "F6", "F7", "F8", "F9"]}}})", taps({SDL_SCANCODE_F10}), true, R"({"fast": {"keys": ["F1", "F3", "F4", "F5", "F6", "F7", "F8", "F9"]}})"},
        {"cancelled", "{}", taps({SDL_SCANCODE_ESCAPE}), false, ""},
    };
    for (const Case& c : cases) {
        SettingsPages pages;
        pages.mods = {fast_mod()};
        // Only the document is filled, since that is where a mod option's stored value is read and
        // written.
        pages.file.document = json_document(c.settings);
        pages_capture_mod_binding(pages, "fast", "keys");
        for (const SDL_Event& e : c.events) pages_capture_event(pages, e);
        pages_capture_finish(pages);
        EXPECT_EQ(pages.changed, c.changed) << c.what;
        // Null when the document has no "mods" at all. Leaving an empty object behind for a value
        // equal to the default would fail the comparison below.
        const JsonValue* mods = json_find_const(pages.file.document, "mods");
        EXPECT_EQ(mods ? json_dump(*mods) : "", c.stored.empty() ? "" : json_dump(json_document(c.stored))) << c.what;
    }
}

TEST(PagesCapture, AModOrOptionThatHasGoneTakesNothing) {
    // The mod list that takes the place of the old one after the key is captured but before the
    // result is used.
    struct Case {
        const char* what;
        std::vector<Mod> mods_after;
    } cases[] = {
        {"the mod list was reloaded without the mod", {}},
        {"the mod lost its option", {[] {
             // Erases "keys" and leaves "turbo", so the mod is still found and only the option is
             // missing.
             Mod m = fast_mod();
             m.options.erase(m.options.begin());
             return m;
         }()}},
    };
    for (const Case& c : cases) {
        SettingsPages pages;
        pages.mods = {fast_mod()};
        pages_capture_mod_binding(pages, "fast", "keys");
        for (const SDL_Event& e : taps({SDL_SCANCODE_F3})) pages_capture_event(pages, e);
        // The swap falls between the events and the finish. The finish therefore has to look the
        // mod and its option up again by id; anything remembered from the start would be out of
        // date.
        pages.mods = c.mods_after;
        pages_capture_finish(pages);
        EXPECT_FALSE(pages.changed) << c.what;
        EXPECT_EQ(json_find_const(pages.file.document, "mods"), nullptr) << c.what;
        // The result is used up even though it had nowhere to go, so a later frame cannot apply it
        // to a mod that has come back.
        EXPECT_FALSE(pages.capture.done) << c.what << ": the result was taken";
    }
}

TEST(BindingConflicts, ListsTheOtherUsersOfAnInput) {
    // W is bound to two buttons, so the order of the names can be checked. South is given to L1
    // while cross has it by default, so a stored and a default binding meet.
    Settings settings = Settings::from_json(json_document(R"({"input": {
        "keyboard": {"up": ["W", "Up"], "right": ["D"], "triangle": ["W"]},
        "gamepad": {"l1": ["south"]}}})"),
                                            nullptr);
    // Each owner has an id to compare with the edited one, a text to show and its triggers.
    // Gamepad inputs carry a "pad:" prefix here, while the buttons' own lists have them bare.
    const std::vector<BindingOwner> owners = {
        {"hotkey:pause", "the hotkey Pause", {{"W"}}},
        {"hotkey:menu", "the hotkey Menu", {{"Escape"}, {"Left Ctrl", "W"}}},
        {"mod:fast.keys", "Fast forward: Keys", {{"F2"}, {"pad:south"}}},
    };
    // The edited field is either a button's id or an owner's id, and that user is left out of the
    // list. With W and "up" edited, Triangle and Pause remain; the Menu hotkey has W only inside a
    // chord, so it is not named.
    struct Case {
        const char* what;
        bool gamepad;
        const char* input;
        const char* edited;
        const char* want;
    } cases[] = {
        {"two buttons in table order, then the hotkey", false, "W", "cross", "Up, Triangle, the hotkey Pause"},
        {"the edited button is left out", false, "W", "up", "Triangle, the hotkey Pause"},
        {"the edited owner is left out", false, "W", "hotkey:pause", "Up, Triangle"},
        {"a chord holding the key does not count", false, "Left Ctrl", "cross", ""},
        {"a default binding counts", false, "X", "circle", "Cross"},
        {"gamepad inputs against pad buttons and \"pad:\" triggers", true, "south", "r1",
         "Cross, L1, Fast forward: Keys"},
        {"a key name is not a gamepad input", true, "W", "r1", ""},
        {"nothing else uses it", false, "F12", "cross", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binding_conflicts(settings, owners, c.gamepad, c.input, c.edited), c.want) << c.what;
    }
}

// Gamepad navigation after a capture, with a virtual gamepad SDL reports as open.
class CaptureNavigation : public testing::Test {
  protected:
    // Done once for the whole suite. Each test that needs a gamepad attaches its own.
    static void SetUpTestSuite() { ASSERT_TRUE(start_virtual_gamepads()) << SDL_GetError(); }
    static void TearDownTestSuite() { stop_virtual_gamepads(); }

    void TearDown() override {
        // Not every test attaches a gamepad, and detaching needs one.
        if (pad != nullptr) detach();
    }

    void attach() {
        const SDL_JoystickID id = attach_virtual_gamepad("capture navigation");
        ASSERT_NE(id, 0u);
        pad = SDL_OpenGamepad(id);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        // The gamepad is for reading mapped values, while its joystick is the way to set the raw
        // ones. The joystick belongs to the gamepad and is not closed by itself.
        joystick = SDL_GetGamepadJoystick(pad);
        // Clears out the events that attaching caused, so that a test starts with an empty queue.
        drain();
    }

    void detach() {
        // The id is read first, as the gamepad may not be used once it is closed, and detaching
        // the device needs it. The pointer is then cleared so that TearDown does not detach a
        // second time.
        const SDL_JoystickID id = SDL_GetGamepadID(pad);
        SDL_CloseGamepad(pad);
        SDL_DetachVirtualJoystick(id);
        pad = nullptr;
        drain();
    }

    // SDL's queue read as a host does: every event to the capture first.
    void drain() {
        // Lets SDL notice the state set on the virtual joystick; the loop then empties the queue.
        SDL_UpdateJoysticks();
        for (SDL_Event e; SDL_PollEvent(&e);) pages_capture_event(pages, e);
    }

    void set(int button, bool down) {
        // The callers pass SDL_GAMEPAD_BUTTON values as the raw button numbers, so the virtual
        // gamepad's mapping has to keep the two the same.
        SDL_SetJoystickVirtualButton(joystick, button, down);
        drain();
    }
    // Moves an axis until the gamepad reads the value: SDL maps a trigger's whole raw range
    // onto 0 to 32767, a stick's onto itself.
    void set_axis(int axis, int16_t value) {
        const bool trigger = axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
        // The inverse of SDL's trigger mapping: 10000 starts from a raw -12768 and 0 from -32768.
        // A stick's value is its own raw value.
        const int near = trigger ? 2 * value - 32768 : value;
        // Rounding can put the mapped value slightly off, so up to four raw steps on either side
        // are tried, kept within the 16-bit range. For a trigger at 0 the search starts right at
        // -32768.
        for (int raw = std::max(near - 4, -32768); raw <= std::min(near + 4, 32767); ++raw) {
            SDL_SetJoystickVirtualAxis(joystick, axis, static_cast<int16_t>(raw));
            drain();
            // Stops at the first exact match. Near is not enough, as the cases tell 10000 from
            // 10001.
            if (SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(axis)) == value) return;
        }
        ADD_FAILURE() << "axis " << axis << " never reads " << value;
    }

    // Reads the flag from Dear ImGui itself, where pages_frame puts it, so the tests see what
    // navigation really goes by.
    static bool navigation() { return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0; }

    SettingsPages pages;
    // Null while no gamepad is attached, which is what TearDown goes by.
    SDL_Gamepad* pad = nullptr;
    SDL_Joystick* joystick = nullptr;
    // Navigation flags live in the Dear ImGui context, so the driver is needed even by tests that
    // draw nothing with it.
    ImguiDriver ui;
};

TEST_F(CaptureNavigation, HeldInputsKeepNavigationOff) {
    attach();
    // An axis counts as held only beyond 10000 in either direction: 10000 itself does not, 10001
    // and -10001 do. The button with the highest number is tried too, so a loop that stops one
    // short is caught.
    struct Case {
        const char* what;
        int button;  // -1: none
        int axis;    // -1: none
        int16_t value;
        bool held;
    } cases[] = {
        {"nothing held", -1, -1, 0, false},
        {"south held", SDL_GAMEPAD_BUTTON_SOUTH, -1, 0, true},
        {"the last button held", SDL_GAMEPAD_BUTTON_COUNT - 1, -1, 0, true},
        {"a stick resting at 9000", -1, SDL_GAMEPAD_AXIS_LEFTX, 9000, false},
        {"a stick at 10000", -1, SDL_GAMEPAD_AXIS_RIGHTY, 10000, false},
        {"a stick at -10001", -1, SDL_GAMEPAD_AXIS_LEFTY, -10001, true},
        {"a stick at 10001", -1, SDL_GAMEPAD_AXIS_RIGHTX, 10001, true},
        {"a trigger at 10000", -1, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 10000, false},
        {"a trigger at 10001", -1, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 10001, true},
    };
    for (const Case& c : cases) {
        if (c.button >= 0) set(c.button, true);
        if (c.axis >= 0) set_axis(c.axis, c.value);
        // Set by hand, as if a capture had just taken a gamepad event. The frame that follows may
        // clear it only if nothing is held.
        pages.pad_nav_held = true;
        pages_frame(pages);
        EXPECT_EQ(navigation(), !c.held) << c.what;
        EXPECT_EQ(pages.pad_nav_held, c.held) << c.what;
        // Letting go has to bring navigation back, which shows that the held input was the reason
        // it stayed off. It also leaves the gamepad at rest for the next case.
        if (c.button >= 0) set(c.button, false);
        if (c.axis >= 0) set_axis(c.axis, 0);
        pages.pad_nav_held = true;
        pages_frame(pages);
        // Fatal, since an input stuck from this case would make the results of the following ones
        // meaningless.
        ASSERT_FALSE(pages.pad_nav_held) << c.what << ": let go again";
    }
}

TEST_F(CaptureNavigation, OffWhileACaptureWaitsAndBackWithoutAGamepad) {
    pages_frame(pages);
    EXPECT_TRUE(navigation()) << "no capture: navigation on";
    // A waiting capture keeps navigation off by itself, before any gamepad event has come in.
    pages_capture_binding(pages, CAPTURE_TARGET_GAMEPAD, "cross");
    pages_frame(pages);
    EXPECT_FALSE(navigation()) << "the dialog waits";
    // A made-up event with no device behind it. It sets pad_nav_held, but the next frame looks at
    // the open gamepads, finds none holding anything and clears it.
    pages_capture_event(pages, pad_button(SDL_GAMEPAD_BUTTON_SOUTH, true));
    EXPECT_TRUE(pages.pad_nav_held);
    pages_frame(pages);
    EXPECT_TRUE(navigation()) << "no gamepad is open, so nothing is held: back at the next frame";
    EXPECT_FALSE(pages.pad_nav_held);
}

// The capture takes the south button; the page's focused button must not also act on it,
// neither while it is held nor on its release. Dear ImGui's SDL platform code reads the
// gamepad's state each frame, whatever the events did: here the frame is given that state.
TEST_F(CaptureNavigation, TheCapturedPressActivatesNothing) {
    attach();
    // The hosts navigate by keyboard too; the focused button shows its cursor throughout.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui::GetIO().ConfigNavCursorVisibleAlways = true;
    int presses = 0;
    // Focus is asked for once only, in the first frame. From then on the button keeps it by
    // itself, and a press that got through would count.
    bool focus = true;
    ui.draw = [&] {
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        if (ImGui::Button("Add")) ++presses;
    };
    // The order matters: pages_frame settles the navigation flag first, then the button's real
    // state is fed in, then the page is drawn under that flag.
    auto frame = [&] {
        pages_frame(pages);
        ui.key(ImGuiKey_GamepadFaceDown, SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH));
        ui.frame();
    };
    frame();
    pages_capture_binding(pages, CAPTURE_TARGET_GAMEPAD, "square");
    // A frame with the capture waiting comes before the press, so navigation is already off when
    // the button goes down.
    frame();
    set(SDL_GAMEPAD_BUTTON_SOUTH, true);
    EXPECT_FALSE(pages.capture.active) << "the capture took the press";
    // Several frames, because the capture is already over and only the held button still keeps
    // navigation off.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_FALSE(navigation()) << "held, frame " << i;
    }
    set(SDL_GAMEPAD_BUTTON_SOUTH, false);
    // Two frames after the release, so a press acted on one frame late would still be counted.
    frame();
    frame();
    EXPECT_TRUE(navigation());
    EXPECT_EQ(presses, 0) << "neither the held press nor its release reached the button";
    // No test code finishes the capture here, so pages_frame has done it. South joins the default
    // west.
    EXPECT_EQ(pages.file.settings.input.gamepad.at("square"), (InputList{"west", "south"}));

    // A press of its own, with no capture running, does reach it.
    set(SDL_GAMEPAD_BUTTON_SOUTH, true);
    // The press and the release each get a frame of their own, so Dear ImGui sees the button go
    // down and come up.
    frame();
    set(SDL_GAMEPAD_BUTTON_SOUTH, false);
    frame();
    // The counterpart to the zero above: the button had the focus and could be pressed, so it was
    // the capture that kept the first press away.
    EXPECT_EQ(presses, 1);
}

}}  // namespace
}  // namespace kestrune
