// The pages' side of "Press an input": starting a capture for a PS1 button, a hotkey or a
// mod option's binding, feeding it SDL events, writing what it took into the settings, and
// keeping Dear ImGui's gamepad navigation off the presses it takes. Also the "Also bound to"
// text of an input's other users.
#pragma once
#include <SDL3/SDL_events.h>

#include <cstdint>
#include <string>
#include <vector>

#include "menu/settings_pages.h"
#include "settings/bindings.h"
#include "settings/settings.h"

namespace kestrune {

// A named binding besides the PS1 buttons: a hotkey ("hotkey:" + action id) or a binding-type
// mod option ("mod:" + mod id + "." + option id).
struct BindingOwner {
    std::string id;
    std::string label;
    Binding binding;
};

// A capture for a PS1 button (target keyboard or gamepad) or a hotkey (target hotkey), named
// by the button's or the action's label.
void pages_capture_binding(SettingsPages& pages, int32_t target, const std::string& id);
// A capture for a binding-type option of a listed mod; nothing for another mod or option.
void pages_capture_mod_binding(SettingsPages& pages, const std::string& mod_id, const std::string& option_id);
void pages_capture_start(SettingsPages& pages, int32_t kind, int32_t target, const std::string& id,
                         const std::string& label);

// Feeds one event to a running capture; true when the capture took it, and then nothing else
// may see it. Call for every event before anything else.
bool pages_capture_event(SettingsPages& pages, const SDL_Event& event);
// Adds the input of a finished capture to its binding and marks the settings changed; a
// cancelled capture, or one whose mod or option has gone, changes nothing.
void pages_capture_finish(SettingsPages& pages);
// Once a frame before Dear ImGui's frame begins: the finished capture, then gamepad navigation
// off while a capture runs and until the gamepad input it took is released.
void pages_frame(SettingsPages& pages);

// The labels of the other PS1 buttons (in table order) and owners (in list order) that the
// input alone triggers, joined by ", "; empty when there are none. The input is a key name, or
// a gamepad input name without "pad:" when gamepad is true; edited_id is never listed.
std::string binding_conflicts(const Settings& settings, const std::vector<BindingOwner>& owners, bool gamepad,
                              const std::string& input, const std::string& edited_id);

}  // namespace kestrune
