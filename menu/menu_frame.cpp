// One frame of the open in-game menu: scale, backdrop, the menu window with its tab list, the
// Game tab or a settings page, then the save and live re-apply of what changed.
#include "menu/menu_frame.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>
#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>

#include "menu/in_game_menu.h"
#include "menu/page_controls.h"
#include "menu/page_mods.h"
#include "menu/page_video.h"
#include "menu/pages_capture.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "port/settings_reader.h"
#include "runtime/core/log.h"
#include "runtime/video/video_options.h"
#include "settings/bindings.h"

namespace {

// A frame is built in a fixed order: scale and style first, then the backend frames, menu_draw
// between NewFrame and Render, and last the save with its live re-apply. The chosen tab, the
// pending focus and the applied scale live in MenuState, so they carry over from one frame to the
// next. Only the Game tab can answer something other than MENU_STAY, and menu_frame hands that
// answer to its caller without acting on it.
constexpr ImU32 BACKDROP = 0x96000000;  // black at 150 of 255
constexpr uint32_t RESUME_TEXT = 0x15171C;

// Any other text, the empty one included, counts as the normal size.
float size_factor(const std::string& menu_size) {
    if (menu_size == "smaller") return 0.8f;
    if (menu_size == "larger") return 1.25f;
    return 1.0f;
}

// R1 or Ctrl+PageDown the next tab, L1 or Ctrl+PageUp the one before; never while a widget
// is held, so a dragged slider keeps its tab.
void switch_tab_by_keys(MenuState& m) {
    if (ImGui::IsAnyItemActive()) return;
    const bool ctrl = ImGui::GetIO().KeyCtrl;
    int32_t step = 0;
    // The false turns key repeat off, so holding the key moves one tab only.
    if (ImGui::IsKeyPressed(ImGuiKey_GamepadR1, false) || (ctrl && ImGui::IsKeyPressed(ImGuiKey_PageDown, false)))
        step = 1;
    else if (ImGui::IsKeyPressed(ImGuiKey_GamepadL1, false) || (ctrl && ImGui::IsKeyPressed(ImGuiKey_PageUp, false)))
        step = MENU_TABS - 1;
    if (step == 0) return;
    // Going back adds MENU_TABS - 1 rather than -1, which keeps the sum from turning negative:
    // from tab 0, (0 + 3) % 4 is 3, and forward from 3 wraps to 0.
    m.tab = (m.tab + step) % MENU_TABS;
    kestrune::drop_key_navigation();
}

void tab_list(MenuState& m) {
    // Runs before the list is drawn, so the highlight and the page already follow the key in this
    // frame.
    switch_tab_by_keys(m);
    ImGui::BeginChild("nav", ImVec2(130 * m.scale, 0));
    for (int32_t i = 0; i < MENU_TABS; i++)
        if (ImGui::Selectable(menu_tab_names[i], m.tab == i, 0, ImVec2(0, 1.2f * ImGui::GetFrameHeight()))) m.tab = i;
    ImGui::EndChild();
    ImGui::SameLine();
}

int game_tab(MenuState& m) {
    ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.45f);
    ImGui::TextUnformatted("Quillmoor");
    ImGui::PopFont();
    ImGui::TextDisabled("Paused");
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    const ImVec2 button(std::min(ImGui::GetContentRegionAvail().x, 360 * m.scale), 1.3f * ImGui::GetFrameHeight());
    // The focus call applies to the next widget submitted, so it has to stay ahead of "Resume"
    // with no other widget between them. Clearing the flag lets the player move the focus away
    // afterwards.
    if (m.focus_request) {
        ImGui::SetKeyboardFocusHere();
        m.focus_request = false;
    }
    ImGui::PushStyleColor(ImGuiCol_Button, kestrune::rgb_color(kestrune::UI_ACCENT, 0.85f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kestrune::rgb_color(kestrune::UI_ACCENT, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, kestrune::rgb_color(RESUME_TEXT, 1));
    const bool resume = ImGui::Button("Resume", button);
    // Popped before the second button so that only "Resume" has the accent colours.
    ImGui::PopStyleColor(3);
    const bool quit = ImGui::Button(m.launcher ? "Quit to launcher" : "Quit", button);
    ImGui::Spacing();
    const std::string key = kestrune::binding_label(m.pages.file.settings.hotkey_binding("menu"));
    ImGui::PushTextWrapPos(0);
    ImGui::TextDisabled("%s returns to the game.", key.c_str());
    if (!m.settings_present) {
        ImGui::Spacing();
        ImGui::TextDisabled("The game was started without a settings file (--config), so there is nothing to change "
                            "here; the launcher starts it with one.");
    }
    ImGui::PopTextWrapPos();
    return quit ? MENU_QUIT : resume ? MENU_RESUME : MENU_STAY;
}

} // namespace

// At 1920 x 1080 the 640 x 480 fit is 2.25 and the 960 x 620 fit about 1.74, so "larger" gives
// about 2.18. At 3840 x 2160 "larger" would reach about 4.35 and is held to 4. A size of 0 x 0
// gives 1, so the scale is never zero.
float menu_scale(int width, int height, const std::string& menu_size) {
    float e = std::min((float)height / 480.0f, (float)width / 640.0f);
    if (!(e > 1)) e = 1;
    if (e > 4) e = 4;
    const float c = std::min((float)height / 620.0f, (float)width / 960.0f) * size_factor(menu_size);
    return c < 1 ? 1 : std::min(e, c);
}

int menu_draw(MenuState& m) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::GetBackgroundDrawList()->AddRectFilled(
        viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y), BACKDROP);
    // The pivot of 0.5 centres the window, and ImGuiCond_Always repeats this each frame, so the
    // menu follows a resized game window.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(viewport->Size.x * 0.96f, viewport->Size.y * 0.94f), ImGuiCond_Always);
    // Begin reads the rounding, so the push has to come before it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8 * m.scale);
    ImGui::Begin("##menu", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (m.settings_present) tab_list(m);
    ImGui::BeginChild("page", ImVec2(0, 0), ImGuiChildFlags_AlwaysUseWindowPadding);
    int result = MENU_STAY;
    switch (m.tab) {
    case MENU_TAB_SETTINGS: kestrune::page_video(m.pages); break;
    case MENU_TAB_CONTROLS: kestrune::page_controls(m.pages); break;
    case MENU_TAB_MODS: kestrune::page_mods(m.pages); break;
    // Also takes any tab value outside the list.
    default: result = game_tab(m); break;
    }
    ImGui::EndChild();
    ImGui::End();
    ImGui::PopStyleVar();
    return result;
}

int menu_frame() {
    MenuState& m = menu_state();
    if (!m.initialised || !m.open) return MENU_STAY;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m.window, &w, &h);
    const std::string& menu_size = m.pages.file.settings.video.menu_size;
    const float scale = menu_scale(w, h, menu_size);
    // The record starts at 0 and menu_scale gives at least 1, so the first frame always applies
    // the style; later ones do so only after a resize or a new menu size.
    if (scale != m.scale) {
        m.scale = scale;
        kestrune::apply_ui_style(scale);
        port_log("menu: scale %.2f (%dx%d, size %s)", scale, w, h, menu_size.c_str());
    }
    m.pages.on_screen_filter = video_flag_get();
    if (m.renderer)
        ImGui_ImplSDLRenderer3_NewFrame();
    else
        ImGui_ImplSDLGPU3_NewFrame();
    kestrune::pages_frame(m.pages);
    // Supplies the display size, time step and input state that ImGui::NewFrame needs, so it must
    // come first.
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    const int result = menu_draw(m);
    ImGui::Render();
    kestrune::pages_save_if_changed(m.pages);
    // The flag is cleared as it is taken, so one save leads to one re-apply.
    if (m.pages.saved) {
        m.pages.saved = false;
        port_settings_apply_live();
    }
    m.frame_built = true;
    return result;
}
