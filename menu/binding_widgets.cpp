// Chips, binding rows, the owners of bindings and the capture dialog. Input names and mod
// names are drawn unformatted: a "%" in them shows as it is.
#include "menu/binding_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/mod_values.h"

namespace kestrune {
namespace {

// Draws bindings as rows of removable chips and shows the dialog of a running capture. binding_row
// turns each trigger into a label and a conflict text, chip_row draws them and reports at most one
// removal, and binding_row then erases that trigger from the caller's binding. The conflict texts
// come from a list of owners such as binding_owners builds. Adding an input goes through flags in
// SettingsPages: the "+" sets add_requested, and capture_modal opens on capture_requested and
// stays up while capture.active holds.
constexpr uint32_t CONFLICT_COLOR = 0x7A3B2E;
constexpr std::string_view PAD_PREFIX = "pad:";
// Dear ImGui derives the popup's ID from this text and the current ID stack, so opening, drawing
// and cancelling must all use it at the same ID level.
constexpr const char* CAPTURE_POPUP = "Press an input";

// What the dialog asks for, by the capture's target.
const char* capture_wanted(int32_t target) {
    switch (target) {
        case CAPTURE_TARGET_KEYBOARD:
            return "a key";
        case CAPTURE_TARGET_GAMEPAD:
            return "a gamepad button, trigger or stick direction";
        default:
            return "a key, a gamepad input, or several together (a chord)";
    }
}

// The other users of a trigger that is one input alone; a chord conflicts with nothing.
std::string trigger_conflicts(const SettingsPages& pages, const Chord& trigger, const std::string& own_id,
                              const std::vector<BindingOwner>& owners) {
    // This also turns away an empty chord, on which front() below would be undefined.
    if (trigger.size() != 1) return {};
    const std::string& input = trigger.front();
    const bool gamepad = input.starts_with(PAD_PREFIX);
    // The prefix is cut off and handed over as the gamepad flag instead: "pad:south" is looked up
    // as "south" with gamepad true, a key under its full name.
    return binding_conflicts(pages.file.settings, owners, gamepad, gamepad ? input.substr(PAD_PREFIX.size()) : input,
                             own_id);
}

}  // namespace

bool binding_chip(const std::string& label, const std::string& conflict, const std::string& id) {
    // Every chip has a button labelled "x", and labels may repeat; the scope keeps their IDs
    // apart.
    ImGui::PushID(id.c_str());
    if (!conflict.empty()) ImGui::PushStyleColor(ImGuiCol_Button, rgb_color(CONFLICT_COLOR));
    ImGui::SmallButton(label.c_str());
    if (!conflict.empty()) {
        // The pop stands under the same condition as the push, and before the "x" so that only the
        // chip itself is coloured.
        ImGui::PopStyleColor();
        ImGui::SetItemTooltip("Also bound to %s", conflict.c_str());
    }
    // The gap of 2 is also part of the width chip_row reserves; change both together.
    ImGui::SameLine(0.0f, 2.0f);
    const bool remove = ImGui::SmallButton("x");
    ImGui::SetItemTooltip("Remove %s", label.c_str());
    ImGui::PopID();
    ImGui::SameLine();
    return remove;
}

int chip_row(const std::vector<std::string>& labels, const std::vector<std::string>& conflicts, size_t most,
             const std::string& add_tooltip, bool* add) {
    int removed = -1;
    for (size_t i = 0; i < labels.size(); ++i) {
        // The chip, the gap and the "x" are measured as one, so a line break cannot part a chip
        // from its "x".
        wrap_if_needed(button_width(labels[i]) + 2.0f + button_width("x"), 0.0f);
        if (binding_chip(labels[i], conflicts[i], std::to_string(i))) {
            removed = static_cast<int>(i);
            break;
        }
    }
    // Counts what remains after this frame's removal: taking the only chip away shows "unbound" at
    // once, and with most at 4 and four chips, removing one leaves 3 and enables the "+" in the
    // same frame.
    const size_t left = labels.size() - (removed >= 0 ? 1 : 0);
    if (left == 0) {
        ImGui::TextDisabled("unbound");
        ImGui::SameLine();
    }
    wrap_if_needed(button_width("+"), 0.0f);
    ImGui::BeginDisabled(left >= most);
    *add = ImGui::SmallButton("+");
    ImGui::SetItemTooltip("%s", add_tooltip.c_str());
    ImGui::EndDisabled();
    return removed;
}

bool binding_row(SettingsPages& pages, const std::string& own_id, Binding& binding,
                 const std::vector<BindingOwner>& owners) {
    std::vector<std::string> labels, conflicts;
    // labels, conflicts and binding share one index, which is why the index chip_row returns can
    // be used to erase from binding.
    for (const Chord& trigger : binding) {
        labels.push_back(binding_label({trigger}));
        conflicts.push_back(trigger_conflicts(pages, trigger, own_id, owners));
    }
    const int removed = chip_row(labels, conflicts, BINDING_MAX_TRIGGERS,
                                 "Add a key, a gamepad input or a chord (up to " + std::to_string(CHORD_MAX_INPUTS) +
                                     " inputs held together)",
                                 &pages.add_requested);
    // False says only that nothing was removed; a pressed "+" is reported through
    // pages.add_requested.
    if (removed < 0) return false;
    binding.erase(binding.begin() + removed);
    return true;
}

std::vector<BindingOwner> binding_owners(const SettingsPages& pages) {
    std::vector<BindingOwner> owners;
    for (const HotkeyInfo& action : hotkey_actions()) {
        // The own_id given to binding_row has to be spelled like these ids, "hotkey:<action>" or
        // "mod:<mod>.<option>", for a binding to be recognised as its own.
        owners.push_back({"hotkey:" + action.id, "the hotkey " + action.label,
                          pages.file.settings.hotkey_binding(action.id)});
    }
    for (const Mod& mod : pages.mods) {
        // A mod with an error is passed over, so its bindings cannot show up as conflicts.
        if (!mod.error.empty()) continue;
        for (const ModOption& option : mod.options) {
            if (option.type != MOD_OPTION_BINDING) continue;
            owners.push_back({"mod:" + mod.id + "." + option.id, mod.name + ": " + option.name,
                              mod_option_binding(pages.file.document, mod, option)});
        }
    }
    return owners;
}

void capture_modal(SettingsPages& pages) {
    if (pages.capture_requested) {
        ImGui::OpenPopup(CAPTURE_POPUP);
        // The request is used up here, so one request opens the dialog once.
        pages.capture_requested = false;
    }
    // Placed anew each frame with its middle as the pivot, so the dialog stays centred while its
    // content changes its size.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // EndPopup may be called only when this returned true, hence the early return.
    if (!ImGui::BeginPopupModal(CAPTURE_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // Closing works only between begin and end of the popup, so a capture that ended elsewhere is
    // noticed here; the rest is still drawn for this frame.
    if (!pages.capture.active) ImGui::CloseCurrentPopup();
    ImGui::Text("%s: press %s.", pages.capture_label.c_str(), capture_wanted(pages.capture_target));
    if (!pages.capture.chord.empty()) {
        ImGui::TextColored(rgb_color(UI_ACCENT), "%s", binding_label({pages.capture.chord}).c_str());
    }
    ImGui::TextDisabled("Escape cancels.");
    if (ImGui::Button("Cancel")) {
        pages.capture.active = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void capture_cancel(SettingsPages& pages) {
    pages.capture.active = false;
    // Without this, a dialog requested but not yet opened would still appear at the next
    // capture_modal.
    pages.capture_requested = false;
    // A modal that its page no longer submits stays open, and blocks the mouse, until closed.
    const ImGuiID id = ImGui::GetID(CAPTURE_POPUP);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The dialog may sit at any level of the stack. Closing its level also closes the popups
    // opened on top of it, and the true gives the focus back to the window underneath.
    for (int level = 0; level < g.OpenPopupStack.Size; level++) {
        if (g.OpenPopupStack[level].PopupId == id) {
            ImGui::ClosePopupToLevel(level, true);
            return;
        }
    }
}

}  // namespace kestrune
