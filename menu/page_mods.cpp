// The Mods page: the list and the mod's panel. Mod names, descriptions and errors are the
// mods' own texts: they are drawn unformatted, so "%" and "##" show as written.
#include "menu/page_mods.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/binding_widgets.h"
#include "menu/mod_option_widget.h"
#include "menu/page_parts.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/mod_values.h"
#include "settings/mods_dir.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {
namespace {

// Draws the Mods page as a chooser followed by the chosen mod's panel, joined by
// pages.selected_mod: the list or combo sets it, and the panel drawn after it shows that mod in
// the same frame. page_mods first builds the display order, mods outside the priority order before
// the usable data mods, and hands it to whichever chooser suits the width. Switches, presets,
// options and priority moves change pages.file.document and set pages.changed. Stored switches are
// read again in each frame, so the list and the panel agree. The capture dialog comes last, after
// the list and panel are closed.
constexpr float NARROW_PAGE = 660.0f;     // below this (x scale) the list becomes the "Mod" combo
constexpr float LIST_MIN_WIDTH = 230.0f;  // x scale
// Also x scale: the room a list widened for a long name leaves to the panel, as far as
// LIST_MIN_WIDTH permits.
constexpr float PANEL_MIN_WIDTH = 520.0f;
// A share of the page's width, applied last. The narrowest page with a side list, 660 x scale,
// still gives it 264 x scale, so this cap does not undercut LIST_MIN_WIDTH.
constexpr float LIST_MAX_SHARE = 0.4f;
constexpr float TITLE_SIZE = 1.2f;       // a mod's name, in font sizes
constexpr float STACKED_VALUES = 160.0f;  // less room than this for an option's value stacks the options
constexpr const char* UNUSABLE_MARK = "!";
// The style draws no child borders, and Dear ImGui gives a child without a border no padding:
// the list and the panel keep theirs so nothing touches their edges.
constexpr ImGuiChildFlags CHILD_FLAGS = ImGuiChildFlags_NavFlattened | ImGuiChildFlags_AlwaysUseWindowPadding;

// The one test for a place in the priority order. page_mods and data_mod_ids both use it, so a mod
// falls in either the first part of the list or the ordered part, not in both.
bool usable_data_mod(const Mod& mod) { return mod.kind == "data" && mod.error.empty(); }

bool read_only(const SettingsPages& pages) { return pages.file.state == SETTINGS_NEWER_SCHEMA; }

void text_unformatted(const std::string& s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// A wrap position of 0 wraps at the right edge of the content region. TextWrapped would do the
// same but takes a format string.
void text_wrapped_unformatted(const std::string& s) {
    ImGui::PushTextWrapPos(0.0f);
    text_unformatted(s);
    ImGui::PopTextWrapPos();
}

// Why there is nothing to list, by what the host found.
std::string no_mods_text(const SettingsPages& pages) {
    // Begins with "; " because it continues a sentence. With the game found, built-in folder A and
    // data folder B, the result is "No mods were found in A; data mods (texture packs) go in B."
    const std::string data_clause =
        pages.data_mods_dir.empty() ? "" : "; data mods (texture packs) go in " + pages.data_mods_dir;
    if (pages.game_found) return "No mods were found in " + pages.builtin_mods_dir + data_clause + ".";
    if (pages.data_mods_dir.empty()) {
        return "The game was not found, so neither were its mods (the Play screen says where the launcher looked).";
    }
    // The game is missing but the data folder is known, so the sentence names that folder alone.
    return "No mods were found" + data_clause + ".";
}

// The width of the side list: room for the widest name where the page allows it.
float mod_list_width(const std::vector<const Mod*>& listed) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float scale = ui_scale();
    const float available = ImGui::GetContentRegionAvail().x;
    float widest = 0.0f;
    for (const Mod* mod : listed) widest = std::max(widest, ImGui::CalcTextSize(mod->name.c_str()).x);
    // A row's parts besides the name: the square checkbox, the gap after it, the padding on both
    // sides and the scrollbar, counted even while it is hidden.
    const float need = widest + ImGui::GetFrameHeight() + style.ItemSpacing.x + 2.0f * style.WindowPadding.x +
                       style.ScrollbarSize;
    float width = LIST_MIN_WIDTH * scale;
    // With scale 1 and a need of 350, a page 800 wide gives min(350, max(280, 230)) = 280, and one
    // 1200 wide gives the full 350. The share cap, 320 and 480 here, changes neither.
    if (width <= need) width = std::min(need, std::max(available - PANEL_MIN_WIDTH * scale, LIST_MIN_WIDTH * scale));
    return std::min(width, LIST_MAX_SHARE * available);
}

void mod_list_row(SettingsPages& pages, const Mod& mod) {
    const bool usable = mod.error.empty();
    // The ID scope keeps the rows apart, since their checkboxes and selectables have the same IDs
    // in each row.
    ImGui::PushID(mod.id.c_str());
    bool on = mod_enabled_read(pages.file.document, mod.id);
    // Covers the checkbox alone: the name of an unusable mod can still be chosen, which is how its
    // error is reached in the panel.
    ImGui::BeginDisabled(!usable);
    if (ImGui::Checkbox("##on", &on)) {
        mod_enabled_write(pages.file.document, mod.id, on);
        pages.changed = true;
    }
    ImGui::SetItemTooltip("%s", on ? "On: the game starts with this mod" : "Off");
    ImGui::EndDisabled();
    ImGui::SameLine();
    float room = ImGui::GetContentRegionAvail().x;
    // Keeps room for the mark and its gap, so a long name is shortened before it pushes the mark
    // out of the row.
    if (!usable) room -= ImGui::CalcTextSize(UNUSABLE_MARK).x + ImGui::GetStyle().ItemSpacing.x;
    const std::string shown = fit_text(mod.name, room);
    // The name is drawn over an unlabelled selectable, so Dear ImGui hides nothing of it.
    const float x = ImGui::GetCursorPosX();
    if (ImGui::Selectable("###name", pages.selected_mod == mod.id)) pages.selected_mod = mod.id;
    // A tooltip belongs to the item drawn last, so this must stay between the selectable and the
    // name drawn over it.
    if (shown != mod.name) ImGui::SetItemTooltip("%s", mod.name.c_str());
    // Back to where the selectable began: x was taken before it was drawn, and both calls count
    // from the window's left edge.
    ImGui::SameLine(x);
    text_unformatted(shown);
    if (!usable) {
        ImGui::SameLine();
        ImGui::TextColored(rgb_color(UI_WARNING), "%s", UNUSABLE_MARK);
    }
    ImGui::PopID();
}

void mod_list(SettingsPages& pages, const std::vector<const Mod*>& listed, const std::vector<std::string>& order) {
    // Done before the rows, so that the highlight and the panel have a mod to show from the first
    // frame.
    mod_selection_repair(pages, listed);
    ImGui::BeginChild("modlist", ImVec2(mod_list_width(listed), 0.0f), CHILD_FLAGS | ImGuiChildFlags_Borders);
    ImGui::BeginDisabled(read_only(pages));
    for (const Mod* mod : listed) {
        // The listed mods end with those of the order, so its first id marks where the data mods
        // begin. The empty test must come first, as front() needs an element.
        if (!order.empty() && mod->id == order.front()) {
            ImGui::SeparatorText("Data mods");
            ImGui::SetItemTooltip(
                "Texture packs, the first in this list winning where two replace the same texture (Earlier/Later on "
                "a mod's page). In %s",
                pages.data_mods_dir.c_str());
        }
        mod_list_row(pages, *mod);
    }
    ImGui::EndDisabled();
    ImGui::EndChild();
}

void selected_panel(SettingsPages& pages) {
    ImGui::BeginChild("mod", ImVec2(0.0f, 0.0f), CHILD_FLAGS);
    if (const Mod* mod = pages_find_mod(pages, pages.selected_mod)) mod_panel(pages, *mod);
    // Dear ImGui wants EndChild after BeginChild whatever that returned, so it stays outside the
    // test for a found mod.
    ImGui::EndChild();
}

void presets_row(SettingsPages& pages, const Mod& mod) {
    JsonValue& document = pages.file.document;
    ImGui::BeginDisabled(read_only(pages));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Presets");
    for (size_t i = 0; i < mod.presets.size(); ++i) {
        const ModPreset& preset = mod.presets[i];
        ImGui::SameLine();
        wrap_if_needed(text_button_width(preset.name), 0.0f);
        // Kept for the whole pass: applying the preset can change the answer, and a second test at
        // the pop could then leave the colour stack unbalanced.
        const bool matches = mod_preset_matches(document, mod, preset);
        if (matches) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyle().Colors[ImGuiCol_ButtonActive]);
        // The index serves as the ID, so two presets of the same name stay separate buttons.
        ImGui::PushID(static_cast<int>(i));
        if (text_button(preset.name)) {
            mod_preset_apply(document, mod, preset);
            pages.changed = true;
        }
        if (!preset.description.empty()) ImGui::SetItemTooltip("%s", preset.description.c_str());
        ImGui::PopID();
        if (matches) ImGui::PopStyleColor();
    }
    ImGui::EndDisabled();
}

// The options by group, the ungrouped first; as table rows when the value column has room.
void options_by_group(SettingsPages& pages, const Mod& mod) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // The empty group leads, the others follow in order of first appearance: options in "B", "",
    // "A", "B" give "", "B", "A".
    std::vector<std::string> groups = {""};
    float label_width = 0.0f;
    for (const ModOption& option : mod.options) {
        if (std::find(groups.begin(), groups.end(), option.group) == groups.end()) groups.push_back(option.group);
        float width = ImGui::CalcTextSize(option.name.c_str()).x;
        if (option.restart) width += style.ItemSpacing.x + ImGui::CalcTextSize("(restart)").x;
        label_width = std::max(label_width, width);
    }
    // What is left for the value column; 6 is the cell padding on both sides of three columns. It
    // is worked out once from the widest label of all groups, so they are all stacked or all
    // tables.
    const float rest =
        ImGui::GetContentRegionAvail().x - label_width - button_width("Default") - 6.0f * style.CellPadding.x;
    const bool stacked = STACKED_VALUES * ui_scale() > rest;
    const std::vector<BindingOwner> owners = binding_owners(pages);

    ImGui::BeginDisabled(read_only(pages));
    for (const std::string& group : groups) {
        auto in_group = [&](const ModOption& option) { return option.group == group; };
        // The empty group is in the list even when no option is ungrouped; it must not leave a
        // bare separator.
        if (std::none_of(mod.options.begin(), mod.options.end(), in_group)) continue;
        ImGui::Spacing();
        if (group.empty()) {
            ImGui::Separator();
        } else {
            ImGui::SeparatorText(group.c_str());
        }
        // EndTable may be called only after a BeginTable that returned true, so a refused table
        // skips the group's options. The group's name in the ID keeps the tables apart.
        if (!stacked && !ImGui::BeginTable(("opts" + group).c_str(), 3, ImGuiTableFlags_SizingFixedFit)) continue;
        if (!stacked) {
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("default", ImGuiTableColumnFlags_WidthFixed);
        }
        for (const ModOption& option : mod.options) {
            // The group test comes first, so the widget is drawn just in the option's own group.
            if (in_group(option) && mod_option_widget(pages, mod, option, pages.file.document, owners, stacked)) {
                pages.changed = true;
            }
        }
        if (!stacked) ImGui::EndTable();
    }
    ImGui::EndDisabled();
}

}  // namespace

std::vector<std::string> data_mod_ids(const SettingsPages& pages) {
    std::vector<std::string> ids;
    for (const Mod& mod : pages.mods) {
        if (usable_data_mod(mod)) ids.push_back(mod.id);
    }
    return ids;
}

void page_mods(SettingsPages& pages) {
    pages_restart_note(pages);
    if (pages.mods.empty()) {
        ImGui::TextWrapped("%s", no_mods_text(pages).c_str());
        return;
    }
    // The mods that take no part in the priority order as found, then the texture packs by priority.
    std::vector<const Mod*> listed;
    for (const Mod& mod : pages.mods) {
        if (!usable_data_mod(mod)) listed.push_back(&mod);
    }
    const std::vector<std::string> order = mod_order_get(pages.file.document, data_mod_ids(pages));
    // The drawing code dereferences these pointers unchecked, so each id in the order must name a
    // mod in pages.mods, which must not change while the list is in use.
    for (const std::string& id : order) listed.push_back(pages_find_mod(pages, id));

    // The limit grows with the interface: at scale 1.5 it is 990.
    if (ImGui::GetContentRegionAvail().x < NARROW_PAGE * ui_scale()) {
        mod_selector(pages, listed, order);
    } else {
        mod_list(pages, listed, order);
        ImGui::SameLine();
    }
    selected_panel(pages);
    capture_modal(pages);
}

void mod_panel(SettingsPages& pages, const Mod& mod) {
    JsonValue& document = pages.file.document;
    // A null font keeps the current one and changes its size. The size is based on FontSizeBase,
    // before Dear ImGui's own scaling, which would otherwise count twice.
    ImGui::PushFont(nullptr, TITLE_SIZE * ImGui::GetStyle().FontSizeBase);
    text_wrapped_unformatted(mod.name);  // a long name goes on, not off the panel's edge
    ImGui::PopFont();
    if (!mod.version.empty()) {
        const std::string version = "v" + mod.version;
        ImGui::SameLine();
        wrap_if_needed(ImGui::CalcTextSize(version.c_str()).x, 0.0f);
        ImGui::TextDisabled("%s", version.c_str());
    }
    if (!mod.description.empty()) text_wrapped_unformatted(mod.description);
    if (!mod.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
        ImGui::TextWrapped("This mod cannot be used: %s", mod.error.c_str());
        ImGui::PopStyleColor();
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        text_wrapped_unformatted(path_join(mod.dir, "mod.json"));
        ImGui::PopStyleColor();
        // Nothing below applies to an unusable mod. It also means that a data mod reaching
        // data_mod_order_panel is one of data_mod_ids.
        return;
    }

    bool on = mod_enabled_read(document, mod.id);
    ImGui::BeginDisabled(read_only(pages));
    if (ImGui::Checkbox("Enabled", &on)) {
        mod_enabled_write(document, mod.id, on);
        pages.changed = true;
    }
    ImGui::EndDisabled();
    if (mod.restart && pages.in_game) restart_mark(0.0f);
    if (mod.kind == "data") {
        data_mod_order_panel(pages, mod, document);
        return;
    }
    if (mod.options.empty()) return;
    if (!mod.presets.empty()) presets_row(pages, mod);
    options_by_group(pages, mod);
    for (const ModOption& option : mod.options) {
        std::string warning;
        // Needs both: no stored value and a reason for it. An option without a stored value and
        // without a warning adds no line.
        if (mod_option_stored_value(document, mod, option, &warning) == nullptr && !warning.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
            text_wrapped_unformatted(warning);
            ImGui::PopStyleColor();
        }
    }
    if (mod.requires_port > 0) {
        ImGui::Spacing();
        ImGui::TextDisabled("Built into the game (mod interface %d).", mod.requires_port);
    }
}

void data_mod_order_panel(SettingsPages& pages, const Mod& mod, JsonValue& document) {
    const std::vector<std::string> ids = data_mod_ids(pages);
    const std::vector<std::string> order = mod_order_get(document, ids);
    // Counted from 0. The mod must be in the order: for one that is not, find gives the end and p
    // equals order.size().
    const size_t p = static_cast<size_t>(std::find(order.begin(), order.end(), mod.id) - order.begin());
    ImGui::Spacing();
    ImGui::TextWrapped(
        "A texture pack: the PNGs in %s/ replace the game's textures (%s filtering). Only the GPU renderer (Video) "
        "draws them.",
        mod.textures_dir.c_str(), mod.textures_filter.c_str());
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Priority %zu of %zu", p + 1, order.size());
    ImGui::SetItemTooltip("Where two data mods replace the same texture, the earlier one wins.");
    ImGui::BeginDisabled(read_only(pages));
    int step = 0;
    ImGui::SameLine();
    ImGui::BeginDisabled(p == 0);
    if (ImGui::Button("Earlier")) step = -1;
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Adding to p, not subtracting from the size, avoids wrapping below zero with an empty order.
    ImGui::BeginDisabled(p + 1 >= order.size());
    if (ImGui::Button("Later")) step = 1;
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    // Moved after the buttons are drawn, so p and order hold for the whole row; the new place
    // shows in the next frame. -1 goes towards the front, which wins.
    if (step != 0) {
        mod_order_move(document, ids, mod.id, step);
        pages.changed = true;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    text_wrapped_unformatted(mod.dir);
    ImGui::PopStyleColor();
}

}  // namespace kestrune
