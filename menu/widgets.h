// Small drawing helpers over Dear ImGui shared by the menu, the settings pages and the
// launcher: a label/value table, headings, the widths of the pages' flowing rows, a line
// break when a widget does not fit, and texts shortened with "...". They hold no state.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A two-column label/value table; end it with ImGui::EndTable when this answered true.
bool begin_info_table(const char* id);
// One row: the label dimmed, the value (a path, a version) as one readable line
// (runtime/core/printable.h), wrapped, in the colour when one is given.
void info_row(std::string_view label, std::string_view value, std::optional<ImVec4> color = std::nullopt);
// A heading line in the accent colour.
void section_heading(std::string_view label);

// The widths a button, or a checkbox or radio button, with this label takes; like Dear ImGui,
// they leave out the part of the label from "##" on.
float button_width(std::string_view label);
float radio_width(std::string_view label);

// A button that shows a mod's text as written, "##" and all, with its width; the button's ID
// is the caller's ID scope (ImGui::PushID), never the text.
float text_button_width(std::string_view text);
bool text_button(std::string_view text);

// The widest a value widget (slider, combo, number field) of a settings row grows, x scale.
inline constexpr float VALUE_MAX_WIDTH = 260.0f;
// The settings pages' label column: the smaller of 0.34 of the width left and 150 x scale.
float label_column_width();
// A row's label, dimmed and aligned with the widget that follows it at the label column's end.
void row_label(const char* label, float label_width, const char* tooltip = nullptr);

// A choice of a row of radio buttons.
template <typename Value>
struct RadioChoice {
    const char* label;
    Value value;
};

// One radio button of a row: the first where the cursor is, each further one after the one
// before when it fits, else on the next line at x. True when it was clicked.
bool row_radio(const char* label, bool chosen, bool first, float x);

// A row of radio buttons for a setting, the one whose value the setting has chosen; a click
// stores the choice's value. True when one was clicked.
template <typename Setting, typename Value, size_t N>
bool radio_row(Setting& setting, const RadioChoice<Value> (&choices)[N], float x) {
    bool clicked = false;
    for (size_t i = 0; i < N; ++i) {
        if (row_radio(choices[i].label, setting == choices[i].value, i == 0, x)) {
            setting = choices[i].value;
            clicked = true;
        }
    }
    return clicked;
}

// After a key switched the page or tab: Dear ImGui's navigation took the same key press (Page
// Down moves it a page, onto the page list as a whole); that move is dropped and the
// navigation cursor hidden, so nothing comes out framed.
void drop_key_navigation();

// After ImGui::SameLine: starts a new line when the next widget, needed wide, does not fit in
// what is left of this one; the new line starts at x when x is above 0.
void wrap_if_needed(float needed, float x);

// The text when it fits in max_width, else its longest front followed by "..." that fits
// ("..." alone when none does); a UTF-8 character is never cut.
std::string fit_text(std::string_view text, float max_width);
// A dimmed line of the prefix and the text, the text losing its front to "..." until the
// line fits the width left on the row, so a long path keeps its file name in view.
void fit_text_front(std::string_view prefix, std::string_view text);

}  // namespace kestrune
