// The mod option widget. The stored value is read afresh every frame through the settings
// model; a stored value the option refuses shows the option's default until replaced.
#include "menu/mod_option_widget.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>
#include <string>

#include "menu/binding_widgets.h"
#include "menu/option_numbers.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/mod_values.h"

namespace kestrune {
namespace {

// Each widget takes its value from the settings document as it is drawn and writes an edit
// straight back, so no copy has to be kept in step between frames. mod_option_widget lays out the
// name, the value and "Default", and picks the drawing function by option type. Bindings differ: a
// removal is stored here, while an added input arrives later through the capture. The conversion
// below clamps first, because casting a double outside int's range is undefined; 3e9 becomes
// INT_MAX.
int to_int(double value) { return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX))); }

// "Default" at the right end of the line the last widget is on.
bool default_at_line_end() {
    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - button_width("Default"));
    return ImGui::SmallButton("Default");
}

// A stored id that matches none of the choices is shown as its raw text. Picking the choice
// already in force still stores it and returns true.
bool enum_widget(const Mod& mod, const ModOption& option, JsonValue& document, const JsonValue& value, float width) {
    const std::string current = value.type == JSON_STRING ? value.string : std::string();
    std::string preview = current;
    for (const ModEnumValue& choice : option.values) {
        if (choice.id == current) {
            preview = choice.label;
            break;
        }
    }
    // The labels are the mod's texts: drawn as written beside items with IDs of their own, since
    // Dear ImGui would hide a label's "##" and what follows.
    bool stored = false;
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##v", "", static_cast<ImGuiComboFlags>(ImGuiComboFlags_CustomPreview))) {
        for (size_t i = 0; i < option.values.size(); ++i) {
            const ModEnumValue& choice = option.values[i];
            // The index serves as the ID, so two choices with the same label or id don't clash.
            ImGui::PushID(static_cast<int>(i));
            const float x = ImGui::GetCursorPosX();
            if (ImGui::Selectable("##choose", choice.id == current)) {
                mod_option_store(document, mod, option, json_string(choice.id));
                stored = true;
            }
            // Goes back to the x where the selectable began, so the label is drawn over it.
            ImGui::SameLine(x);
            ImGui::TextUnformatted(choice.label.data(), choice.label.data() + choice.label.size());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Must follow the combo directly, with no other item between: Dear ImGui places the custom
    // preview in the box of the combo just drawn.
    if (ImGui::BeginComboPreview()) {
        ImGui::LogSetNextTextDecoration("{", "}");  // as a combo logs its own preview
        ImGui::TextUnformatted(preview.data(), preview.data() + preview.size());
        ImGui::EndComboPreview();
    }
    return stored;
}

// Dear ImGui edits an int or a 32-bit float here, while the document keeps a double;
// number_to_store bridges the two. With a minimum of 0 and a step of 0.05, a float 0.35 widens to
// about 0.349999994 and is stored as 0.35.
bool number_widget_draw(const Mod& mod, const ModOption& option, JsonValue& document, float width) {
    const NumberWidget widget = number_widget(option, mod_option_toggle_state(document, mod, option));
    const JsonValue effective = mod_option_effective(document, mod, option);
    const double shown = effective.type == JSON_NUMBER ? effective.number : 0;
    // Leaves room for the hint, so field and hint share the line.
    if (!widget.hint.empty()) width -= ImGui::CalcTextSize(widget.hint.c_str()).x + ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetNextItemWidth(width);
    bool edited = false;
    double d = 0;
    if (option.type == MOD_OPTION_INT) {
        int v = to_int(shown);
        // AlwaysClamp also holds a value typed into the slider with Ctrl+click. The plain field
        // has no limits of its own; its ends are applied by number_to_store.
        edited = widget.slider ? ImGui::SliderInt("##v", &v, to_int(option.min), to_int(widget.hi), widget.format,
                                                  ImGuiSliderFlags_AlwaysClamp)
                               : ImGui::InputInt("##v", &v, to_int(widget.step), to_int(widget.fast_step));
        d = v;
    } else {
        float v = static_cast<float>(shown);
        edited = widget.slider ? ImGui::SliderFloat("##v", &v, static_cast<float>(option.min),
                                                    static_cast<float>(widget.hi), widget.format,
                                                    ImGuiSliderFlags_AlwaysClamp)
                               : ImGui::InputFloat("##v", &v, static_cast<float>(widget.step),
                                                   static_cast<float>(widget.fast_step), widget.format);
        d = v;
    }
    if (!widget.hint.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", widget.hint.c_str());
    }
    // Without an edit nothing is written, so merely showing a value never replaces it with its
    // rounded form.
    if (!edited) return false;
    mod_option_store(document, mod, option, json_number(number_to_store(option, widget, d)));
    return true;
}

// The row works on a local copy of the binding, so a removal counts only once that copy is stored.
// The return value covers removals alone, not an input still to be captured.
bool binding_widget(SettingsPages& pages, const Mod& mod, const ModOption& option, JsonValue& document,
                    const std::vector<BindingOwner>& owners) {
    Binding binding = mod_option_binding(document, mod, option);
    const bool removed = binding_row(pages, "mod:" + mod.id + "." + option.id, binding, owners);
    if (removed) mod_option_store(document, mod, option, binding_to_json(binding));
    // The captured input is added by the capture when it ends.
    if (pages.add_requested) pages_capture_mod_binding(pages, mod.id, option.id);
    return removed;
}

}  // namespace

bool mod_option_widget(SettingsPages& pages, const Mod& mod, const ModOption& option, JsonValue& document,
                       const std::vector<BindingOwner>& owners, bool stacked) {
    bool changed = false;
    // Every option uses the same "##v" and "Default" labels, so this scope is what keeps their
    // widget IDs apart. It holds the option's id but not the mod's.
    ImGui::PushID(option.id.c_str());
    if (!stacked) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(option.name.c_str());
    // A tooltip belongs to the last item drawn, so this has to come before "(restart)", which has
    // its own.
    if (!option.description.empty()) ImGui::SetItemTooltip("%s", option.description.c_str());
    // Both programs show it: the launcher's change, too, reaches a running game only at its start.
    if (option.restart) {
        ImGui::SameLine();
        ImGui::TextDisabled("(restart)");
        ImGui::SetItemTooltip("Changing it in the game takes effect at the next start");
    }
    if (stacked) {
        // A checkbox stays on the name's line, so its "Default" has to wait until the box is
        // drawn. The other types put "Default" here and their value on the line below.
        if (option.type == MOD_OPTION_BOOL) {
            ImGui::SameLine();
        } else if (mod_option_has_value(document, mod.id, option) && default_at_line_end()) {
            mod_option_clear(document, mod.id, option);
            changed = true;
        }
    } else {
        ImGui::TableNextColumn();
    }

    // Read after the stacked "Default" above, so a value cleared there already shows as the
    // default in this frame.
    const JsonValue value = mod_option_value(document, mod, option);
    const float available = ImGui::GetContentRegionAvail().x;
    const float width = stacked ? available : std::min(available, VALUE_MAX_WIDTH * ui_scale());
    switch (option.type) {
        case MOD_OPTION_BOOL: {
            bool on = value.type == JSON_BOOLEAN && value.boolean;
            if (ImGui::Checkbox("##v", &on)) {
                mod_option_store(document, mod, option, json_bool(on));
                changed = true;
            }
            break;
        }
        case MOD_OPTION_ENUM:
            // The |= keeps a true set by "Default" above and, unlike ||, still evaluates the right
            // side, so the widget is drawn either way.
            changed |= enum_widget(mod, option, document, value, width);
            break;
        case MOD_OPTION_INT:
        case MOD_OPTION_FLOAT:
            changed |= number_widget_draw(mod, option, document, width);
            break;
        case MOD_OPTION_BINDING:
            changed |= binding_widget(pages, mod, option, document, owners);
            break;
    }

    if (!stacked) {
        ImGui::TableNextColumn();
        // The button exists only while the document holds a value for the option. Here the clear
        // comes after the value was drawn, so the default appears in the next frame.
        if (mod_option_has_value(document, mod.id, option) && ImGui::SmallButton("Default")) {
            mod_option_clear(document, mod.id, option);
            changed = true;
        }
    } else {
        if (option.type == MOD_OPTION_BOOL && mod_option_has_value(document, mod.id, option) &&
            default_at_line_end()) {
            mod_option_clear(document, mod.id, option);
            changed = true;
        }
        ImGui::Spacing();
    }
    ImGui::PopID();
    return changed;
}

}  // namespace kestrune
