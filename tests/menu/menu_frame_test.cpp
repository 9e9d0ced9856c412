// The in-game menu's frame drawn headless: the UI scale for a window and "Menu size", the tab
// list and its keys, and the Game tab's buttons, answers and texts.
#include "menu/menu_frame.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/in_game_menu.h"
#include "menu/ui_style.h"

#include "settings/bindings.h"
#include "settings/json_value.h"
#include "support/imgui_driver.h"
#include "support/page_picture.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Menu state goes in, frames are run, and the outcome is read back. Tests on the fixture set
// fields of a MenuState or send keys and clicks through the driver, whose draw callback passes
// that state to menu_draw and keeps each answer in results. A change to the state shows only in a
// frame drawn after it, so frames are run between a change and its check. The scale test calls
// menu_scale directly, and the last test renders the menu to pixels, then samples them at places
// taken from the live layout.
TEST(MenuScale, FollowsTheWindowAndTheMenuSizeWithinItsBounds) {
    // The expected scales fit height / 620, times 1.25 for "larger" or 0.8 for "smaller", held
    // between 1 and 4. So 1080 / 620 = 1.7419 becomes 2.1774 when larger, while 2160 / 620 * 1.25
    // = 4.35 stops at 4 and 600 / 620 * 0.8 rises to 1. An unknown size such as "huge" counts as
    // "auto".
    struct Case {
        int width, height;
        const char* size;
        float scale;
    } cases[] = {
        {1280, 720, "auto", 1.1612903f},  {1920, 1080, "auto", 1.7419355f}, {1920, 1080, "larger", 2.1774194f},
        {1920, 1080, "smaller", 1.3935484f}, {960, 620, "auto", 1.0f},     {800, 600, "smaller", 1.0f},
        {640, 480, "larger", 1.0f},       {3840, 2160, "larger", 4.0f},     {1920, 1080, "huge", 1.7419355f},
        {320, 240, "auto", 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(menu_scale(c.width, c.height, c.size), c.scale) << c.width << "x" << c.height << " " << c.size;
}

// Each test gets a fresh open menu at scale 1 with a settings file present, which is what makes
// the tabs beside Game appear.
class MenuFrame : public testing::Test {
  protected:
    MenuFrame() {
        ui.in_window = false;
        ui.draw = [this] { results.push_back(menu_draw(m)); };
        m.scale = 1;
        m.settings_present = true;
        m.open = true;
        // The style and GetIO below need a current ImGui context, which exists by now because the
        // ui member is built before this body runs. The style's scale has to agree with m.scale.
        kestrune::apply_ui_style(1);
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // as the menu's set-up
    }

    // Keys down in one frame, up in the next; the tab after.
    int32_t press(std::vector<ImGuiKey> keys) {
        // Keys go down one a frame in the order given, so a modifier listed first is already held
        // when its partner arrives: Ctrl, then PageDown. All are let go together before the last
        // frame.
        for (ImGuiKey k : keys) {
            ui.key(k, true);
            ui.frame();
        }
        for (ImGuiKey k : keys) ui.key(k, false);
        ui.frame();
        return m.tab;
    }

    MenuState m;
    std::vector<int> results;
    // Declared last, so it is destroyed first: its draw callback reaches m and results through
    // this.
    ImguiDriver ui{nullptr, ImVec2(1280, 720)};
};

TEST_F(MenuFrame, KeysStepThroughTheTabsOneAPress) {
    // The order is Game, Settings, Controls, Mods, and it wraps at both ends. The last two cases
    // hold that the page keys do nothing to the tab without Ctrl.
    struct Case {
        const char* what;
        int32_t from;
        std::vector<ImGuiKey> keys;
        int32_t to;
    } cases[] = {
        {"R1 on Mods", MENU_TAB_MODS, {ImGuiKey_GamepadR1}, MENU_TAB_GAME},
        {"L1 on Game", MENU_TAB_GAME, {ImGuiKey_GamepadL1}, MENU_TAB_MODS},
        {"R1 on Game", MENU_TAB_GAME, {ImGuiKey_GamepadR1}, MENU_TAB_SETTINGS},
        {"Ctrl+PageDown on Mods", MENU_TAB_MODS, {ImGuiMod_Ctrl, ImGuiKey_PageDown}, MENU_TAB_GAME},
        {"Ctrl+PageUp on Game", MENU_TAB_GAME, {ImGuiMod_Ctrl, ImGuiKey_PageUp}, MENU_TAB_MODS},
        {"PageDown alone", MENU_TAB_GAME, {ImGuiKey_PageDown}, MENU_TAB_GAME},
        {"PageUp alone", MENU_TAB_CONTROLS, {ImGuiKey_PageUp}, MENU_TAB_CONTROLS},
    };
    for (const Case& c : cases) {
        m.tab = c.from;
        ui.frame();
        EXPECT_EQ(press(c.keys), c.to) << c.what;
    }
}

// Dear ImGui's navigation takes the tab keys too (Page Down moves it a page): after a tab key
// no navigation frame is left showing.
TEST_F(MenuFrame, TabKeysLeaveNoNavigationFrame) {
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    // Dear ImGui navigates by gamepad only when the config flag and this backend flag are both
    // set.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
    struct Case {
        const char* what;
        ImGuiKey before;  // tapped first
        std::vector<ImGuiKey> keys;
        int32_t to;
    } cases[] = {
        {"Ctrl+PageDown", ImGuiKey_None, {ImGuiMod_Ctrl, ImGuiKey_PageDown}, MENU_TAB_CONTROLS},
        {"R1 with the gamepad's cursor shown", ImGuiKey_GamepadDpadDown, {ImGuiKey_GamepadR1}, MENU_TAB_CONTROLS},
        {"Ctrl+PageUp with the cursor shown", ImGuiKey_DownArrow, {ImGuiMod_Ctrl, ImGuiKey_PageUp}, MENU_TAB_GAME},
    };
    for (const Case& c : cases) {
        m.tab = MENU_TAB_SETTINGS;
        ui.frames(3);
        // Clears what the previous case left, so a cursor seen further down comes from this case's
        // own tap.
        ImGui::SetNavCursorVisible(false);
        if (c.before != ImGuiKey_None) {
            ui.tap(c.before);
            // Without a cursor shown beforehand, the check that it is hidden afterwards would
            // prove nothing.
            ASSERT_TRUE(ImGui::GetCurrentContext()->NavCursorVisible) << c.what << ": shown before";
        }
        EXPECT_EQ(press(c.keys), c.to) << c.what;
        ui.frames(2);
        EXPECT_FALSE(ImGui::GetCurrentContext()->NavCursorVisible) << c.what;
    }
}

// The tab list at two scales: the region names no padding of its own, so its names start at its
// left edge; the picture test below shows its rows lit across it.
const ImGuiWindow* tab_list_window() {
    // Dear ImGui names a child window after its parent, a slash and its own name, so the search is
    // for a part of the name. The result is null until the list has been drawn once.
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).find("/nav_") != std::string::npos) return window;
    return nullptr;
}

TEST_F(MenuFrame, TheTabListShowsEveryTabAndAClickChoosesOne) {
    for (float scale : {1.0f, 2.0f}) {
        // Both scales change together: m.scale sizes the menu's own layout, the style its paddings
        // and font. The list is then 130 wide at scale 1 and 260 at 2.
        m.scale = scale;
        kestrune::apply_ui_style(scale);
        const UiFrame& f = ui.frames(2);
        const ImGuiWindow* list = tab_list_window();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Size.x, 130 * scale);
        for (const char* tab : {"Game", "Settings", "Controls", "Mods"}) {
            ASSERT_NE(f.find(tab), nullptr) << tab;
            ASSERT_NE(f.run_of(tab), nullptr) << tab;
            EXPECT_LT(f.run_of(tab)->min.x - list->Pos.x, 2 * scale) << tab << " at scale " << scale;
        }
    }
    // Still at scale 2 from the loop, so the click also tests the hit area of the enlarged list.
    ASSERT_TRUE(ui.click("Controls"));
    EXPECT_EQ(m.tab, MENU_TAB_CONTROLS);
    EXPECT_TRUE(ui.frame().shows("Keyboard")) << ui.last().text;
}

TEST_F(MenuFrame, NoKeySwitchesTheTabWhileASliderIsDragged) {
    m.tab = MENU_TAB_SETTINGS;
    ui.frame();
    ASSERT_TRUE(ui.press("##scale"));
    // The slider must really be held, or the unchanged tab below would not be due to the drag.
    ASSERT_TRUE(ui.last().item_active);
    EXPECT_EQ(press({ImGuiKey_GamepadR1}), MENU_TAB_SETTINGS);
    EXPECT_EQ(press({ImGuiMod_Ctrl, ImGuiKey_PageUp}), MENU_TAB_SETTINGS);
    ui.release();
    EXPECT_EQ(press({ImGuiKey_GamepadR1}), MENU_TAB_CONTROLS) << "once let go";
}

TEST_F(MenuFrame, WithoutASettingsFileTheGameTabStandsAloneWithItsNote) {
    m.settings_present = false;
    const UiFrame& f = ui.frame();
    EXPECT_EQ(f.find("Settings"), nullptr);
    EXPECT_EQ(f.find("Mods"), nullptr);
    EXPECT_TRUE(f.shows("The game was started without a settings file (--config)")) << f.text;
    EXPECT_EQ(press({ImGuiKey_GamepadR1}), MENU_TAB_GAME);
    // The flag is read on each draw, so the note goes with the next frame.
    m.settings_present = true;
    EXPECT_FALSE(ui.frame().shows("started without a settings file"));
}

TEST_F(MenuFrame, ResumeAnswersOneForTheFrameItWasPressedIn) {
    ui.frame();
    ASSERT_TRUE(ui.click("Resume"));
    // The click's frames: hover, press, release (the button fires on the release).
    ASSERT_GE(results.size(), 3u);
    // Counted from the end: the last answer belongs to the release, the one before it to the
    // press, which must not resume yet.
    EXPECT_EQ(results[results.size() - 1], MENU_RESUME);
    EXPECT_EQ(results[results.size() - 2], MENU_STAY);
    ui.frame();
    EXPECT_EQ(results.back(), MENU_STAY) << "the next frame stays";
}

TEST_F(MenuFrame, TheQuitButtonNamesTheLauncherWhenItStartedTheGame) {
    struct Case {
        bool launcher;
        const char* button;
        const char* other;
    } cases[] = {{false, "Quit", "Quit to launcher"}, {true, "Quit to launcher", "Quit"}};
    for (const Case& c : cases) {
        m.launcher = c.launcher;
        const UiFrame& f = ui.frame();
        // "Quit" is also the start of "Quit to launcher", so this relies on find matching whole
        // labels.
        EXPECT_EQ(f.find(c.other), nullptr) << c.button;
        ASSERT_TRUE(ui.click(c.button));
        EXPECT_EQ(results.back(), MENU_QUIT) << c.button;
    }
}

TEST_F(MenuFrame, TheHintNamesTheMenuHotkeysBinding) {
    EXPECT_TRUE(ui.frame().shows("Escape or Pad Back + Pad Start returns to the game.")) << ui.last().text;
    kestrune::Binding f10;
    std::string error;
    ASSERT_TRUE(kestrune::binding_parse(kestrune::json_string("F10"), f10, error)) << error;
    // The hint is made from the current binding at each draw, so no reload is needed.
    m.pages.file.settings.input.hotkeys["menu"] = f10;
    EXPECT_TRUE(ui.frame().shows("F10 returns to the game.")) << ui.last().text;
}

TEST_F(MenuFrame, ResumeTakesTheKeyboardFocusOnceAfterOpening) {
    ui.frame();
    m.focus_request = true;
    const UiFrame& f = ui.frames(2);
    // The request is used up by drawing; left set, it would pull the focus back to Resume on later
    // frames.
    EXPECT_FALSE(m.focus_request);
    const UiItem* resume = f.find("Resume");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(ImGui::GetCurrentContext()->NavId, resume->id);
}

// The menu drawn by SDL's software renderer (menu_tabs.png in the test's scratch folder): the
// chosen tab is lit from the list's left edge to its right one, an unchosen one is not.
TEST(MenuFramePicture, TheChosenTabIsLitAcrossTheWholeList) {
    PagePicture host(1280, 720, 1.0f);
    ASSERT_TRUE(host.ok()) << host.error();
    MenuState m;
    m.scale = 1;
    m.settings_present = true;
    m.open = true;
    // Filled inside the draw callback, where the layout is at hand, and used after the picture is
    // written.
    ImVec2 pos, size;
    float row = 0, spacing = 0;
    const std::string path = make_scratch_dir() + "/menu_tabs.png";
    ASSERT_TRUE(host.write(path,
                           [&] {
                               menu_draw(m);
                               // Over the host's own window, as over the game's picture.
                               ImGui::BringWindowToDisplayFront(ImGui::FindWindowByName("##menu"));
                               const ImGuiWindow* list = tab_list_window();
                               ASSERT_NE(list, nullptr);
                               pos = list->Pos;
                               size = list->Size;
                               // Has to match the height the menu gives its rows, or the samples
                               // below miss them. With a frame height of 20 and a spacing of 4, a
                               // row is 24, Game's middle lies at 12 and that of Mods, the fourth
                               // row, at 3 * 28 + 12 = 96.
                               row = 1.2f * ImGui::GetFrameHeight();
                               spacing = ImGui::GetStyle().ItemSpacing.y;
                           },
                           3))
        << host.error();
    // Packs a pixel as 0xRRGGBB without its alpha. Coordinates are cut to whole pixels, and 1280
    // is the host's width, so the two change together.
    const auto pixel = [&](float x, float y) {
        const uint8_t* px = &host.rgba()[(static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4];
        return static_cast<uint32_t>(px[0]) << 16 | px[1] << 8 | px[2];
    };
    // The rows' middles (the list's rounded corners are above them); the list's last column is
    // smoothed, so its edge is taken one pixel in.
    const float game = pos.y + row / 2, mods = pos.y + 3 * (row + spacing) + row / 2;
    // For a list 130 wide, right is column 128 and right + 2 is column 130, the first one outside;
    // left - 1 is its counterpart on the other side. The clear column, 97, is the reference for
    // the fill and has to stay free of the names' letters.
    const float left = pos.x, right = pos.x + size.x - 2, clear = pos.x + size.x * 3 / 4;
    const uint32_t lit = pixel(clear, game);
    EXPECT_NE(lit, pixel(clear, mods)) << "the chosen row is lit, the others are not: " << path;
    EXPECT_EQ(pixel(left, game), lit) << "lit from the list's left edge: " << path;
    EXPECT_EQ(pixel(right, game), lit) << "lit to the list's right edge: " << path;
    EXPECT_NE(pixel(left - 1, game), lit) << "and no further: " << path;
    EXPECT_NE(pixel(right + 2, game), lit) << "and no further: " << path;
}

}}  // namespace
