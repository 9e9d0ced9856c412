// The Controls page: the two pad tables, the hotkey table and the second player's panel.
// What a "+" starts is written by the capture at the start of a later frame, not here.
#include "menu/page_controls.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_stdinc.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "menu/binding_widgets.h"
#include "menu/page_parts.h"
#include "menu/widgets.h"
#include "settings/bindings.h"
#include "settings/settings_file.h"

namespace kestrune {
namespace {

constexpr RadioChoice<const char*> PLAYER2_CHOICES[] = {
    {"Off", "off"}, {"First gamepad", "first"}, {"Second gamepad", "second"}};

constexpr ImGuiTableFlags BINDING_TABLE = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;

// Which of the connected gamepads, in the order of their ids, drives the second pad; 0 none.
int player2_position(const std::string& player2) {
    if (player2 == "first") return 1;
    if (player2 == "second") return 2;
    return 0;
}

ImGuiTabItemFlags requested_tab(const SettingsPages& pages, const char* key) {
    return SDL_strcasecmp(pages.controls_tab.c_str(), key) == 0 ? ImGuiTabItemFlags_SetSelected : 0;
}

void default_button(SettingsPages& pages, bool shown, const std::function<void()>& to_default) {
    if (shown && ImGui::SmallButton("Default")) {
        to_default();
        pages.changed = true;
    }
}

// A row of a pad or hotkey table, in the ID scope of its button or action (the caller pops it),
// with its label in the first column.
void begin_binding_table_row(const std::string& id, const std::string& label) {
    ImGui::PushID(id.c_str());
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
}

// The first column's width: its widest label. Tables are given their fixed columns' widths, not
// left to fit them: Dear ImGui measures a column's contents a frame late, so the first frame of a
// tab would cut every label to the column's least width.
template <typename Row>
float widest_label(const std::vector<Row>& rows) {
    float widest = 0.0f;
    for (const Row& row : rows) widest = std::max(widest, ImGui::CalcTextSize(row.label.c_str()).x);
    return widest;
}

// The note above a pad table, with its reset button beside it or, when both do not fit, under it.
bool note_and_reset(const char* note, const char* reset, bool can_reset) {
    const bool fits = ImGui::GetContentRegionAvail().x >=
                      ImGui::CalcTextSize(note).x + ImGui::GetStyle().ItemSpacing.x + button_width(reset);
    if (fits) {
        ImGui::TextDisabled("%s", note);
        ImGui::SameLine();
    } else {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s", note);
        ImGui::PopTextWrapPos();
    }
    ImGui::BeginDisabled(!can_reset);
    const bool pressed = ImGui::SmallButton(reset);
    ImGui::EndDisabled();
    return pressed;
}

// The chips of one PS1 button's inputs and its "+".
void pad_inputs(SettingsPages& pages, const PadButtonInfo& button, bool gamepad,
                const std::vector<BindingOwner>& owners) {
    Settings& settings = pages.file.settings;
    std::map<std::string, InputList>& map = gamepad ? settings.input.gamepad : settings.input.keyboard;
    InputList inputs = gamepad ? settings.gamepad_binding(button.id) : settings.keyboard_binding(button.id);
    std::vector<std::string> labels, conflicts;
    for (const std::string& input : inputs) {
        labels.push_back(gamepad ? gamepad_input_label(input) : input);
        conflicts.push_back(binding_conflicts(settings, owners, gamepad, input, button.id));
    }
    bool add = false;
    const int removed = chip_row(labels, conflicts, SIZE_MAX, gamepad ? "Add a gamepad input" : "Add a key", &add);
    if (removed >= 0) {
        // An emptied list stays as an entry: the button is then unbound, not back to its defaults.
        inputs.erase(inputs.begin() + removed);
        map[button.id] = inputs;
        pages.changed = true;
    }
    if (add) pages_capture_binding(pages, gamepad ? CAPTURE_TARGET_GAMEPAD : CAPTURE_TARGET_KEYBOARD, button.id);
}

}  // namespace

void page_controls(SettingsPages& pages) {
    pages_restart_note(pages);
    ImGui::BeginDisabled(pages.file.state == SETTINGS_NEWER_SCHEMA);
    if (ImGui::BeginTabBar("controls")) {
        if (ImGui::BeginTabItem("Keyboard", nullptr, requested_tab(pages, "keyboard"))) {
            pad_table(pages, false);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Gamepad", nullptr, requested_tab(pages, "gamepad"))) {
            player2_panel(pages);
            ImGui::Separator();
            pad_table(pages, true);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Hotkeys", nullptr, requested_tab(pages, "hotkeys"))) {
            hotkey_table(pages);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    pages.controls_tab.clear();
    ImGui::EndDisabled();
    capture_modal(pages);
}

void pad_table(SettingsPages& pages, bool gamepad) {
    Settings& settings = pages.file.settings;
    std::map<std::string, InputList>& map = gamepad ? settings.input.gamepad : settings.input.keyboard;
    const char* note = "Keys by their place on the keyboard, whatever its layout.";
    if (gamepad) {
        note = settings.input.player2 == "off"
                   ? "Every gamepad drives the PS1 pad (positions: south is the PlayStation cross)."
                   : "Both players' gamepads use this map (south is the PlayStation cross).";
    }
    if (note_and_reset(note, gamepad ? "Reset the gamepad" : "Reset the keyboard", !map.empty())) {
        map.clear();
        pages.changed = true;
    }

    if (!ImGui::BeginTable(gamepad ? "pad" : "keys", 3, BINDING_TABLE)) return;
    ImGui::TableSetupColumn("Button", ImGuiTableColumnFlags_WidthFixed, widest_label(pad_buttons()));
    ImGui::TableSetupColumn("Inputs", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Default", ImGuiTableColumnFlags_WidthFixed, button_width("Default"));
    const std::vector<BindingOwner> owners = binding_owners(pages);
    for (const PadButtonInfo& button : pad_buttons()) {
        begin_binding_table_row(button.id, button.label);
        ImGui::TableNextColumn();
        pad_inputs(pages, button, gamepad, owners);
        ImGui::TableNextColumn();
        default_button(pages, map.count(button.id) != 0, [&] { map.erase(button.id); });
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void hotkey_table(SettingsPages& pages) {
    Settings& settings = pages.file.settings;
    ImGui::TextWrapped(
        "The port's own actions. A hotkey never reaches the game's pad. A chord: hold its inputs together, then let "
        "go. The mods' bindings are on the Mods screen.%s",
        settings.input.player2 == "off" ? "" : " Player 2's gamepad never fires one.");
    if (!ImGui::BeginTable("hotkeys", 3, BINDING_TABLE)) return;
    // Fitted to what they hold from the first frame on: every label, and "Default" when a row
    // shows one (else the column fits its empty cells).
    bool any_default = false;
    for (const HotkeyInfo& action : hotkey_actions()) any_default |= settings.input.hotkeys.count(action.id) != 0;
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthFixed, widest_label(hotkey_actions()));
    ImGui::TableSetupColumn("Binding", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Default", ImGuiTableColumnFlags_WidthFixed, any_default ? button_width("Default") : 0.0f);
    const std::vector<BindingOwner> owners = binding_owners(pages);
    for (const HotkeyInfo& action : hotkey_actions()) {
        begin_binding_table_row(action.id, action.label);
        ImGui::SetItemTooltip("%s", action.description.c_str());
        ImGui::TableNextColumn();
        Binding binding = settings.hotkey_binding(action.id);
        if (binding_row(pages, "hotkey:" + action.id, binding, owners)) {
            settings.input.hotkeys[action.id] = binding;
            pages.changed = true;
        }
        if (pages.add_requested) pages_capture_binding(pages, CAPTURE_TARGET_HOTKEY, action.id);
        ImGui::TableNextColumn();
        default_button(pages, settings.input.hotkeys.count(action.id) != 0,
                       [&] { settings.input.hotkeys.erase(action.id); });
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void player2_panel(SettingsPages& pages) {
    std::string& player2 = pages.file.settings.input.player2;
    const float c = label_column_width();
    row_label("Player 2", c, "The gamepad that drives the second pad, for two-player games");
    pages.changed |= radio_row(player2, PLAYER2_CHOICES, c);
    const int position = player2_position(player2);

    ImGui::SetCursorPosX(c);
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", position == 0 ? "The keyboard and every gamepad are player 1; the second pad stays empty."
                                            : "That gamepad drives the second pad and never a hotkey; the keyboard "
                                              "and the other gamepads are player 1. First suits a player 1 on the "
                                              "keyboard.");
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    ImGui::TextDisabled("Connected");
    ImGui::SameLine(c);
    ImGui::BeginGroup();
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    if (count <= 0) {
        ImGui::TextDisabled("no gamepad");
    } else {
        std::sort(ids, ids + count);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetGamepadNameForID(ids[i]);
            ImGui::TextWrapped("%d. %s (player %d)", i + 1, name != nullptr && name[0] != '\0' ? name : "Gamepad",
                               i + 1 == position ? 2 : 1);
        }
    }
    SDL_free(ids);
    ImGui::EndGroup();
}

}  // namespace kestrune
