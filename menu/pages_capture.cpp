// Captures of the pages: their start, the SDL events they take, the binding they change and
// the gamepad-navigation rule that stops a captured press from also acting on the page.
#include "menu/pages_capture.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_stdinc.h>
#include <imgui.h>

#include <algorithm>

#include "settings/mod_values.h"

namespace kestrune {
namespace {

// A stick beyond this, or a trigger above it, is still held.
constexpr int16_t PAD_AXIS_HELD = 10000;

// Compares with ==, so the same helper serves a list of input names and a binding's list of
// chords. A chord matches only as a whole: looking for one input does not find a longer chord that
// includes it.
template <typename List, typename Item>
bool contains(const List& list, const Item& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool gamepad_input_held(SDL_Gamepad* pad) {
    for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; ++b) {
        if (SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b))) return true;
    }
    for (SDL_GamepadAxis stick :
         {SDL_GAMEPAD_AXIS_LEFTX, SDL_GAMEPAD_AXIS_LEFTY, SDL_GAMEPAD_AXIS_RIGHTX, SDL_GAMEPAD_AXIS_RIGHTY}) {
        const int16_t value = SDL_GetGamepadAxis(pad, stick);
        // Sticks rest near 0 and move both ways, so both signs are tested: -12000 counts as held,
        // while a drift of 9000 does not. Triggers only go up from 0 and need one test.
        if (value < -PAD_AXIS_HELD || value > PAD_AXIS_HELD) return true;
    }
    for (SDL_GamepadAxis trigger : {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER}) {
        if (SDL_GetGamepadAxis(pad, trigger) > PAD_AXIS_HELD) return true;
    }
    return false;
}

// Asks every connected gamepad, because pad_nav_held does not record which one gave the captured
// input.
bool any_gamepad_input_held() {
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    bool held = false;
    for (int i = 0; i < count && !held; ++i) {
        // SDL returns null for a gamepad that is connected but not opened; such a pad counts as
        // not held.
        SDL_Gamepad* pad = SDL_GetGamepadFromID(ids[i]);
        held = pad != nullptr && gamepad_input_held(pad);
    }
    // The id array belongs to the caller. The loop ends through its condition instead of a return,
    // so the array is freed on each path.
    SDL_free(ids);
    return held;
}

void set_gamepad_navigation(bool on) {
    ImGuiIO& io = ImGui::GetIO();
    if (on) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    }
}

// Appends the chord unless the binding has it or is full. A hotkey is held to the same
// at most 8 triggers as a mod option: settings.json refuses a longer binding when read back.
bool add_trigger(Binding& binding, const Chord& chord) {
    if (contains(binding, chord) || binding.size() >= BINDING_MAX_TRIGGERS) return false;
    binding.push_back(chord);
    return true;
}

// The capture keeps ids, not pointers, so the mod and option are looked up again here: the mod
// list may have been reloaded since the start. The binding is changed as a local copy and then
// stored in the document as JSON.
void finish_mod_option(SettingsPages& pages, const Chord& chord) {
    const Mod* mod = pages_find_mod(pages, pages.capture_id);
    const ModOption* option = mod != nullptr ? mod->find_option(pages.capture_option) : nullptr;
    if (option == nullptr) return;
    Binding binding = mod_option_binding(pages.file.document, *mod, *option);
    add_trigger(binding, chord);
    mod_option_store(pages.file.document, *mod, *option, binding_to_json(binding));
    pages.changed = true;
}

// Starts from the action's present binding and stores the whole list back, so the triggers it
// already had stay beside the new one.
void finish_hotkey(SettingsPages& pages, const Chord& chord) {
    Settings& settings = pages.file.settings;
    Binding binding = settings.hotkey_binding(pages.capture_id);
    add_trigger(binding, chord);
    settings.input.hotkeys[pages.capture_id] = binding;
    pages.changed = true;
}

// A PS1 button's binding is a list of single inputs: a chord gives its first.
void finish_pad_button(SettingsPages& pages, const Chord& chord) {
    Settings& settings = pages.file.settings;
    const bool keyboard = pages.capture_target == CAPTURE_TARGET_KEYBOARD;
    InputList inputs =
        keyboard ? settings.keyboard_binding(pages.capture_id) : settings.gamepad_binding(pages.capture_id);
    // front() needs a chord that is not empty, which pages_capture_finish checks first. With
    // inputs {Z} and a chord {X, C} the result is {Z, X}; a chord starting with Z adds nothing.
    if (!contains(inputs, chord.front())) inputs.push_back(chord.front());
    (keyboard ? settings.input.keyboard : settings.input.gamepad)[pages.capture_id] = inputs;
    pages.changed = true;
}

// Copies just the fields that belong to the event's type, since SDL_Event is a union. For other
// types only the type is passed on, and the remaining fields keep their defaults.
CaptureEvent capture_event_of(const SDL_Event& event) {
    CaptureEvent out;
    out.type = event.type;
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            out.scancode = event.key.scancode;
            out.repeat = event.key.repeat;
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        case SDL_EVENT_GAMEPAD_BUTTON_UP:
            out.button = event.gbutton.button;
            break;
        case SDL_EVENT_GAMEPAD_AXIS_MOTION:
            out.axis = event.gaxis.axis;
            out.value = event.gaxis.value;
            break;
        default:
            break;
    }
    return out;
}

}  // namespace

void pages_capture_start(SettingsPages& pages, int32_t kind, int32_t target, const std::string& id,
                         const std::string& label) {
    pages.capture.start(kind);
    pages.capture_target = target;
    pages.capture_id = id;
    pages.capture_label = label;
    pages.capture_requested = true;
}

void pages_capture_binding(SettingsPages& pages, int32_t target, const std::string& id) {
    // The id itself is the label when neither table knows it.
    std::string label = id;
    for (const PadButtonInfo& button : pad_buttons()) {
        if (button.id == id) label = button.label;
    }
    for (const HotkeyInfo& action : hotkey_actions()) {
        if (action.id == id) label = action.label;
    }
    const int32_t kind = target == CAPTURE_TARGET_KEYBOARD  ? CAPTURE_KEYBOARD
                         : target == CAPTURE_TARGET_GAMEPAD ? CAPTURE_GAMEPAD
                                                            : CAPTURE_BINDING;
    pages_capture_start(pages, kind, target, id, label);
}

void pages_capture_mod_binding(SettingsPages& pages, const std::string& mod_id, const std::string& option_id) {
    const Mod* mod = pages_find_mod(pages, mod_id);
    const ModOption* option = mod != nullptr ? mod->find_option(option_id) : nullptr;
    // Checked before the start, so a failed lookup leaves the capture state as it was.
    if (option == nullptr || option->type != MOD_OPTION_BINDING) return;
    pages_capture_start(pages, CAPTURE_BINDING, CAPTURE_TARGET_MOD_OPTION, mod_id, mod->name + ": " + option->name);
    // pages_capture_start does not take the option id, so it is set here; finish_mod_option needs
    // it together with capture_id.
    pages.capture_option = option_id;
}

bool pages_capture_event(SettingsPages& pages, const SDL_Event& event) {
    if (!pages.capture.active || !pages.capture.handle_event(capture_event_of(event))) return false;
    // Only presses and axis motion that the capture took set the flag. A release leaves nothing
    // held, and keys do not drive gamepad navigation.
    if (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION || event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        pages.pad_nav_held = true;
    }
    return true;
}

void pages_capture_finish(SettingsPages& pages) {
    Chord chord;
    if (!pages.capture.take(chord) || chord.empty()) return;
    switch (pages.capture_target) {
        case CAPTURE_TARGET_MOD_OPTION:
            finish_mod_option(pages, chord);
            break;
        case CAPTURE_TARGET_HOTKEY:
            finish_hotkey(pages, chord);
            break;
        // Both PS1 button targets come here; finish_pad_button tells keyboard from gamepad by
        // capture_target.
        default:
            finish_pad_button(pages, chord);
            break;
    }
}

void pages_frame(SettingsPages& pages) {
    pages_capture_finish(pages);
    if (pages.pad_nav_held) {
        // If a captured button is still down when the capture ends, navigation stays off frame
        // after frame. The first frame with nothing held clears the flag and falls through to turn
        // navigation on again. Without this wait the held press could also act on the page.
        if (pages.capture.active || any_gamepad_input_held()) {
            set_gamepad_navigation(false);
            return;
        }
        pages.pad_nav_held = false;
    }
    set_gamepad_navigation(!pages.capture.active);
}

std::string binding_conflicts(const Settings& settings, const std::vector<BindingOwner>& owners, bool gamepad,
                              const std::string& input, const std::string& edited_id) {
    std::string users;
    auto add = [&users](const std::string& label) {
        if (!users.empty()) users += ", ";
        users += label;
    };
    for (const PadButtonInfo& button : pad_buttons()) {
        // Owner ids carry a "hotkey:" or "mod:" prefix and button ids are compared bare, so one
        // edited_id can serve both loops.
        if (button.id == edited_id) continue;
        const InputList inputs = gamepad ? settings.gamepad_binding(button.id) : settings.keyboard_binding(button.id);
        if (contains(inputs, input)) add(button.label);
    }
    // Owners hold chords, so the input is wrapped as a chord of one, with the prefix for a
    // gamepad: "a" becomes {"pad:a"}. A binding that needs "pad:a" together with another input is
    // not listed.
    const Chord alone = {gamepad ? "pad:" + input : input};
    for (const BindingOwner& owner : owners) {
        if (owner.id != edited_id && contains(owner.binding, alone)) add(owner.label);
    }
    return users;
}

}  // namespace kestrune
