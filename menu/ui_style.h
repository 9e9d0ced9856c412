// The one look of the in-game menu, the settings pages and the launcher: Dear ImGui's style
// at a UI scale, and colours written as 0xRRGGBB. Draws nothing.
#pragma once
#include <imgui.h>

#include <cstdint>

namespace kestrune {

constexpr uint32_t UI_ACCENT = 0xE8873A;   // orange: headings, checks, the restart note
constexpr uint32_t UI_WARNING = 0xE5534B;  // warnings and errors on every page

// R/255, G/255, B/255 and the alpha, from 0xRRGGBB.
ImVec4 rgb_color(uint32_t rgb, float alpha = 1.0f);

// Replaces the current context's style: Dear ImGui's defaults with its dark colours, this
// look's sizes and colours, every size times the scale, and 17-pixel text at that scale.
// Starting from a fresh style each time, a call depends on its scale alone.
void apply_ui_style(float scale);
// The scale apply_ui_style was last given: the pages' sizes such as 150 x scale follow it.
float ui_scale();

}  // namespace kestrune
