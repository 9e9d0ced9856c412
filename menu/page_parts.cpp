// The restart note and mark, why the settings could not be saved, and the mod chooser. Mod
// names are the user's text: they are drawn unformatted beside widgets with IDs of their own,
// so "%" and "##" show as typed.
#include "menu/page_parts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/mod_values.h"

namespace kestrune {
namespace {

// Draws pieces that settings pages place among their own widgets: the restart note with the reason
// of a failed save, the restart mark and the mod combo. The functions that take the pages test
// in_game and pass on to the plain ones, which draw without a test. The combo shares
// pages.selected_mod with the panel drawn after it: the selection is repaired first and then
// changed by a click. The settings document is read here, not written.
constexpr const char* RESTART_MARK = "(restart)";

const char* mod_status(const SettingsPages& pages, const Mod& mod) {
    // An error outranks the stored switch: a mod that is on but unusable shows "cannot be used".
    if (!mod.error.empty()) return "cannot be used";
    return mod_enabled_read(pages.file.document, mod.id) ? "on" : "off";
}

void text_unformatted(const std::string& s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

void restart_note() {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_ACCENT));
    ImGui::TextWrapped(
        "Changes are saved as you make them and apply at once, except those marked (restart), which take effect "
        "when the game starts again.");
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void restart_mark_line() {
    ImGui::TextDisabled("%s", RESTART_MARK);
    ImGui::SetItemTooltip("Takes effect when the game starts again");
}

void restart_mark(float label_width) {
    ImGui::SameLine();
    wrap_if_needed(ImGui::CalcTextSize(RESTART_MARK).x, label_width);
    restart_mark_line();
}

void pages_restart_note(const SettingsPages& pages) {
    if (!pages.in_game) return;
    restart_note();
    if (pages.save_error.empty()) return;
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
    ImGui::TextWrapped("The settings could not be saved: %s", pages.save_error.c_str());
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void pages_restart_mark(const SettingsPages& pages, float label_width) {
    if (pages.in_game) restart_mark(label_width);
}

void mod_selection_repair(SettingsPages& pages, const std::vector<const Mod*>& listed) {
    // The empty test also guards front() below. A selection that names a known mod is left alone.
    if (listed.empty() || pages_find_mod(pages, pages.selected_mod) != nullptr) return;
    pages.selected_mod = listed.front()->id;
}

void mod_selector(SettingsPages& pages, const std::vector<const Mod*>& listed,
                  const std::vector<std::string>& priority_order) {
    if (listed.empty()) return;
    mod_selection_repair(pages, listed);
    const Mod* selected = pages_find_mod(pages, pages.selected_mod);
    // The preview below dereferences this pointer, so it must not stay null.
    if (selected == nullptr) selected = listed.front();

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Mod");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The preview is drawn by hand: Dear ImGui's own would hide a name's "##" and what follows.
    if (ImGui::BeginCombo("##mod", "",
                          ImGuiComboFlags_HeightLarge | static_cast<ImGuiComboFlags>(ImGuiComboFlags_CustomPreview))) {
        for (const Mod* mod : listed) {
            if (!priority_order.empty() && mod->id == priority_order.front()) ImGui::SeparatorText("Data mods");
            const char* status = mod_status(pages, *mod);
            // The rows share the label "##choose"; the mod's id tells them apart.
            ImGui::PushID(mod->id.data(), mod->id.data() + mod->id.size());
            const float x = ImGui::GetCursorPosX();
            // The pointer taken above still names the earlier mod, so the closed combo shows a new
            // choice from the next frame.
            if (ImGui::Selectable("##choose", mod->id == pages.selected_mod)) pages.selected_mod = mod->id;
            ImGui::SameLine(x);
            text_unformatted(mod->name);
            // Right-aligned: the room left plus the cursor's position is the right edge. With the
            // edge at 300, a status 20 wide starts at 280.
            ImGui::SameLine(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - ImGui::CalcTextSize(status).x);
            ImGui::TextDisabled("%s", status);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Must directly follow the combo, whose closed box it draws into, and needs the custom preview
    // flag given there.
    if (ImGui::BeginComboPreview()) {
        text_unformatted(selected->name);
        ImGui::EndComboPreview();
    }
    ImGui::Spacing();
}

}  // namespace kestrune
