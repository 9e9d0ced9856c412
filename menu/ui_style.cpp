// The look's sizes and colour table, applied over a fresh default style.
#include "menu/ui_style.h"

namespace kestrune {
namespace {

struct StyleColor {
    ImGuiCol slot;
    uint32_t rgb;
    float alpha;
};

// ImGuiCol_CheckboxSelectedBg (accent at 0.22) is newer than our Dear ImGui: a ticked
// checkbox keeps FrameBg behind its mark.
constexpr StyleColor UI_COLORS[] = {
    {ImGuiCol_Text, 0xE8E6E3, 1.0f},
    {ImGuiCol_TextDisabled, 0x8A8F98, 1.0f},
    {ImGuiCol_WindowBg, 0x15171C, 1.0f},
    {ImGuiCol_ChildBg, 0x1C1F26, 1.0f},
    {ImGuiCol_PopupBg, 0x22262E, 1.0f},
    {ImGuiCol_Border, 0x2E333D, 1.0f},
    {ImGuiCol_FrameBg, 0x262A33, 1.0f},
    {ImGuiCol_FrameBgHovered, 0x2F3440, 1.0f},
    {ImGuiCol_FrameBgActive, 0x363C4A, 1.0f},
    {ImGuiCol_TitleBg, 0x22262E, 1.0f},
    {ImGuiCol_TitleBgActive, 0x2A2F39, 1.0f},
    {ImGuiCol_ScrollbarBg, 0x1C1F26, 1.0f},
    {ImGuiCol_ScrollbarGrab, 0x353B47, 1.0f},
    {ImGuiCol_CheckMark, UI_ACCENT, 1.0f},
    {ImGuiCol_SliderGrab, UI_ACCENT, 0.85f},
    {ImGuiCol_SliderGrabActive, UI_ACCENT, 1.0f},
    {ImGuiCol_Button, 0x2A2F39, 1.0f},
    {ImGuiCol_ButtonHovered, 0x353B47, 1.0f},
    {ImGuiCol_ButtonActive, UI_ACCENT, 0.85f},
    {ImGuiCol_Header, UI_ACCENT, 0.22f},
    {ImGuiCol_HeaderHovered, UI_ACCENT, 0.32f},
    {ImGuiCol_HeaderActive, UI_ACCENT, 0.45f},
    {ImGuiCol_Separator, 0x2E333D, 1.0f},
    {ImGuiCol_TabHovered, UI_ACCENT, 0.45f},
    {ImGuiCol_Tab, 0x262A33, 1.0f},
    {ImGuiCol_TabSelected, UI_ACCENT, 0.30f},
    {ImGuiCol_TabSelectedOverline, UI_ACCENT, 1.0f},
    {ImGuiCol_TabDimmed, 0x262A33, 1.0f},
    {ImGuiCol_TabDimmedSelected, UI_ACCENT, 0.22f},
    {ImGuiCol_TextSelectedBg, UI_ACCENT, 0.35f},
    {ImGuiCol_NavCursor, UI_ACCENT, 1.0f},
    {ImGuiCol_ModalWindowDimBg, 0x000000, 0.45f},
};

constexpr float UI_FONT_SIZE = 17.0f;

}  // namespace

ImVec4 rgb_color(uint32_t rgb, float alpha) {
    return ImVec4(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
}

void apply_ui_style(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(16, 14);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.ChildRounding = 6;
    style.ChildBorderSize = 0;
    style.PopupRounding = 6;
    style.FramePadding = ImVec2(10, 6);
    style.FrameRounding = 5;
    style.ItemSpacing = ImVec2(10, 8);
    style.GrabRounding = 5;
    style.SelectableTextAlign = ImVec2(0, 0.5f);
    for (const StyleColor& c : UI_COLORS) style.Colors[c.slot] = rgb_color(c.rgb, c.alpha);
    style.ScaleAllSizes(scale);
    style.FontScaleDpi = scale;
    style.FontSizeBase = UI_FONT_SIZE;
    // Inside a frame Dear ImGui puts back the size the frame began with; this carries the new
    // one into the next frame.
    style._NextFrameFontSizeBase = UI_FONT_SIZE;
}

float ui_scale() { return ImGui::GetStyle().FontScaleDpi; }

}  // namespace kestrune
