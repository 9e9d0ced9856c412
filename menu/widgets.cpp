// The shared widget helpers; every width is ImGui::CalcTextSize without wrapping.
#include "menu/widgets.h"

#include <imgui_internal.h>

#include <algorithm>

#include "menu/ui_style.h"
#include "runtime/core/printable.h"

namespace kestrune {
namespace {

// Measures text before drawing it, so that rows can wrap and long texts can be shortened to the
// width that is left. Two measures run through it: text_width counts the whole string, label_width
// stops at "##", and the button and radio widths add the current style's spacing to one or the
// other. The width left is read at the cursor, so the helpers that compare against it depend on
// where the caller has placed the cursor. Colours pushed for a text are popped in the same
// function.
constexpr std::string_view ELLIPSIS = "...";

// Both ends of the view are passed because a string_view need not end in a zero byte.
float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

// The width Dear ImGui gives a label: the part before "##".
float label_width(std::string_view label) {
    return ImGui::CalcTextSize(label.data(), label.data() + label.size(), true).x;
}

// True for bytes of the form 10xxxxxx: in "é" (C3 A9) the A9 continues the character and the C3
// starts it.
bool utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool begin_info_table(const char* id) {
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) return false;
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    // The stretched column takes what the fixed one leaves, which gives the wrapped value a width
    // to wrap at.
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

void info_row(std::string_view label, std::string_view value, std::optional<ImVec4> color) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%.*s", static_cast<int>(label.size()), label.data());
    ImGui::TableNextColumn();
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, *color);
    const std::string shown = printable(value);
    ImGui::TextWrapped("%s", shown.c_str());
    if (color) ImGui::PopStyleColor();
}

void section_heading(std::string_view label) {
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_ACCENT));
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::PopStyleColor();
}

float button_width(std::string_view label) { return label_width(label) + 2.0f * ImGui::GetStyle().FramePadding.x; }

float text_button_width(std::string_view text) { return text_width(text) + 2.0f * ImGui::GetStyle().FramePadding.x; }

bool text_button(std::string_view text) {
    // The visible label is empty, so this draws only the frame and takes the click. The ID is the
    // same for every such button, hence the caller's own ID scope.
    const bool pressed = ImGui::Button("##text", ImVec2(text_button_width(text), 0.0f));
    const ImVec2 at = ImGui::GetItemRectMin();
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    // As a button's own label is drawn (and logged), but whole.
    ImGui::LogSetNextTextDecoration("[", "]");
    // The last argument turns off hiding from "##" on, which matches the full width measured
    // above.
    ImGui::RenderText(ImVec2(at.x + padding.x, at.y + padding.y), text.data(), text.data() + text.size(), false);
    return pressed;
}

void drop_key_navigation() {
    // A first move, with nothing focused yet, is a request to focus the window's first item.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Such a request is separate from a move request, so cancelling the move below would not clear
    // it.
    g.NavInitRequest = g.NavInitRequestFromMove = false;
    ImGui::NavMoveRequestCancel();
    ImGui::SetNavCursorVisible(false);
}

float radio_width(std::string_view label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + label_width(label);
}

float label_column_width() {
    constexpr float LABEL_SHARE = 0.34f;
    constexpr float LABEL_MAX = 150.0f;
    // At scale 1 the two meet at about 441 pixels: 400 left gives 136, 600 gives 150.
    return std::min(LABEL_SHARE * ImGui::GetContentRegionAvail().x, LABEL_MAX * ui_scale());
}

void row_label(const char* label, float label_width, const char* tooltip) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", label);
    if (tooltip != nullptr) ImGui::SetItemTooltip("%s", tooltip);
    // The offset counts from the start of the line, not from the label's end, so the widgets of
    // successive rows line up.
    ImGui::SameLine(label_width);
}

bool row_radio(const char* label, bool chosen, bool first, float x) {
    if (!first) {
        // Goes back to the previous button's line first, so that the width left is measured there.
        ImGui::SameLine();
        wrap_if_needed(radio_width(label), x);
    }
    return ImGui::RadioButton(label, chosen);
}

void wrap_if_needed(float needed, float x) {
    if (needed <= ImGui::GetContentRegionAvail().x) return;
    ImGui::NewLine();
    if (x > 0.0f) ImGui::SetCursorPosX(x);
}

std::string fit_text(std::string_view text, float max_width) {
    if (text_width(text) <= max_width) return std::string(text);
    std::string cut(text);
    while (!cut.empty()) {
        // The dots are measured together with the text. When they do not fit, one whole character
        // goes: "aé" loses A9, then C3, leaving "a".
        std::string candidate = cut + std::string(ELLIPSIS);
        if (text_width(candidate) <= max_width) return candidate;
        while (cut.size() > 1 && utf8_continuation(cut.back())) cut.pop_back();
        cut.pop_back();
    }
    return std::string(ELLIPSIS);
}

void fit_text_front(std::string_view prefix, std::string_view text) {
    // A long prefix can make this negative; no tail fits then and the text becomes "..." alone.
    const float room = ImGui::GetContentRegionAvail().x - text_width(prefix);
    std::string line(prefix);
    if (text.empty() || text_width(text) <= room) {
        line += text;
    } else {
        // The offsets run from the front, so the first tail that fits is the longest one.
        std::string shown(ELLIPSIS);
        // Cuts only where a UTF-8 character starts, so no broken character follows the "...".
        for (size_t offset = 1; offset < text.size(); ++offset) {
            if (utf8_continuation(text[offset])) continue;
            std::string candidate = std::string(ELLIPSIS) + std::string(text.substr(offset));
            if (text_width(candidate) <= room) {
                shown = std::move(candidate);
                break;
            }
        }
        line += shown;
    }
    ImGui::TextDisabled("%s", line.c_str());
}

}  // namespace kestrune
