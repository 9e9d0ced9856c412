// The Controls page drawn headless: the pad tables with their chips, defaults and resets, the
// conflict colour and text, the hotkeys, the second player's panel with virtual gamepads, the
// tab request, and the "Press an input" dialog fed with SDL events.
#include "menu/page_controls.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/binding_widgets.h"
#include "menu/pages_capture.h"
#include "menu/ui_style.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Turns a 0xRRGGBB number into ImGui's packed colour, whose byte order is different, so that it
// can be compared with the fills and text colours of a drawn frame.
ImU32 color(uint32_t rgb) { return ImGui::ColorConvertFloat4ToU32(rgb_color(rgb)); }

constexpr uint32_t CONFLICT = 0x7A3B2E;

// The driver draws page_controls() alone, and the tests change pages between frames as a user or a
// host would. A finished capture is stored by pages_frame(), not by the page, so tests that
// complete or cancel one through events call frame() here instead of ui.frame(). The driver is the
// last member and so goes first, before the pages its callback draws.
class ControlsPage : public testing::Test {
  protected:
    ControlsPage() : ui([this] { page_controls(pages); }, ImVec2(1280, 1200)) { apply_ui_style(1.0f); }

    Settings& settings() { return pages.file.settings; }

    // A frame as the hosts run one: the finished capture first, then the page.
    const UiFrame& frame() {
        pages_frame(pages);
        return ui.frame();
    }

    // The frame that takes the request, the one that shows the tab, and one that draws its
    // tables at the widths their contents asked for.
    const UiFrame& open_tab(const char* tab) {
        pages.controls_tab = tab;
        return ui.frames(3);
    }

    // The chip of an input in the order the rows draw them (0: the first row that has it).
    const UiItem* chip(const std::string& label, size_t nth = 0) {
        // Searches the last frame drawn, so a frame has to come before the first call, and another
        // after any change that should show. An nth past the last match gives nullptr.
        const std::vector<const UiItem*> chips = ui.last().find_all(label);
        return nth < chips.size() ? chips[nth] : nullptr;
    }

    SettingsPages pages;
    ImguiDriver ui;
};

TEST_F(ControlsPage, AnEmptyKeyboardMapShowsTheDefaults) {
    const UiFrame& f = ui.frames(2);
    for (const PadButtonInfo& button : pad_buttons()) {
        // The expected row is built from the same button and default tables that the program uses,
        // so a changed default key needs no edit here. An empty map means that nothing is stored,
        // hence no "Default" on any row and nothing to reset.
        std::string row = "| " + button.label + " |";
        for (const std::string& input : default_keyboard_inputs(button.id)) row += " [ " + input + " ] [ x ]";
        row += " [ + ] |";
        EXPECT_TRUE(f.shows(row)) << row << "\n" << f.text;
    }
    EXPECT_EQ(f.find("Default"), nullptr);
    ASSERT_NE(f.find("Reset the keyboard"), nullptr);
    EXPECT_TRUE(f.find("Reset the keyboard")->disabled);
    EXPECT_TRUE(f.shows("Keys by their place on the keyboard, whatever its layout. [ Reset the keyboard ]"));
    EXPECT_FALSE(f.shows("Changes are saved")) << "the launcher has no note";
}

TEST_F(ControlsPage, RemovingTheLastKeyUnbindsAndDefaultBringsTheKeysBack) {
    ui.frames(2);
    ASSERT_TRUE(ui.click(ui.last().find_after(chip("Up"), "x")));
    // An entry with an empty list is not the same as no entry: the first leaves the button
    // unbound, the second gives it the default keys. Removing the last key has to leave the empty
    // list behind, or the default would come straight back.
    EXPECT_EQ(settings().input.keyboard.at("up"), InputList{});
    EXPECT_TRUE(pages.changed);
    const UiFrame& f = ui.frame();
    EXPECT_TRUE(f.shows("| Up | unbound [ + ] | [ Default ] |")) << f.text;
    EXPECT_FALSE(f.find("Reset the keyboard")->disabled);

    // Cleared so that the check after the next click sees that click's own change and not the one
    // before it.
    pages.changed = false;
    ASSERT_TRUE(ui.click("Default"));
    // "Default" erases the entry rather than copying the default keys into it.
    EXPECT_EQ(settings().input.keyboard.count("up"), 0u);
    EXPECT_TRUE(pages.changed);
    EXPECT_TRUE(ui.frame().shows("| Up | [ Up ] [ x ] [ + ] |"));
}

TEST_F(ControlsPage, ARemovedChipEndsItsRowForThatFrame) {
    ui.frame();
    ASSERT_TRUE(ui.click(ui.last().find_after(chip("Return"), "x")));
    // This is still the frame of the click. The row stops after the removed chip instead of going
    // on through a list that has just changed, and the remaining key is back in the next frame.
    EXPECT_TRUE(ui.last().shows("| Start | [ Return ] [ x ] [ + ] |")) << ui.last().text;
    EXPECT_EQ(chip("Keypad Enter"), nullptr);
    // The map was empty before, so the click had to start from the default keys, Return and Keypad
    // Enter, and store what is left of them.
    EXPECT_EQ(settings().input.keyboard.at("start"), InputList{"Keypad Enter"});
    EXPECT_TRUE(ui.frame().shows("| Start | [ Keypad Enter ] [ x ] [ + ] | [ Default ] |")) << ui.last().text;
}

TEST_F(ControlsPage, ResetEmptiesTheWholeMap) {
    // The empty list of "cross" counts as a stored entry too, which is why two rows offer
    // "Default" and why the reset has to remove both.
    settings().input.keyboard = {{"up", {"W"}}, {"cross", {}}};
    ui.frame();
    EXPECT_EQ(ui.last().find_all("Default").size(), 2u);
    ASSERT_TRUE(ui.click("Reset the keyboard"));
    EXPECT_TRUE(settings().input.keyboard.empty());
    EXPECT_TRUE(pages.changed);
    EXPECT_TRUE(ui.frame().find("Reset the keyboard")->disabled);
}

TEST_F(ControlsPage, AConflictingChipNamesTheOtherUsersInTableOrder) {
    settings().input.keyboard = {{"up", {"W"}}, {"circle", {"W"}}, {"l1", {"W"}}};
    // Fullscreen holds W only within a chord, so it has to be missing from each of the expected
    // texts below.
    settings().input.hotkeys = {{"pause", {{"W"}}}, {"fullscreen", {{"Left Ctrl", "W"}}}};
    ui.frames(2);
    struct Case {
        size_t nth;  // which "W" chip, in row order
        const char* others;
    } cases[] = {
        {0, "Also bound to Circle, L1, the hotkey Pause"},
        {1, "Also bound to Up, L1, the hotkey Pause"},
        {2, "Also bound to Up, Circle, the hotkey Pause"},
    };
    for (const Case& c : cases) {
        // The pointer leaves first, so the tooltip of the previous case is gone and no chip is
        // drawn in its hovered colour when the fill is compared.
        ui.mouse_move(ImVec2(-1, -1));
        ui.frame();
        const UiItem* w = chip("W", c.nth);
        ASSERT_NE(w, nullptr) << c.others;
        EXPECT_TRUE(ui.last().fills(*w, color(CONFLICT))) << c.others;
        const UiFrame& hovered = ui.hover(w->center());
        // Each chip names the other users and leaves itself out: pad buttons in the order of their
        // rows, then the hotkeys.
        EXPECT_TRUE(hovered.shows(c.others)) << hovered.text;
    }
    ui.mouse_move(ImVec2(-1, -1));
    ui.frame();
    EXPECT_FALSE(ui.last().fills(*chip("Down"), color(CONFLICT))) << "a key no other button uses";
    EXPECT_TRUE(ui.last().fills(*chip("Down"), ImGui::GetColorU32(ImGuiCol_Button)));
}

TEST_F(ControlsPage, KeysAndGamepadInputsOfOneNameNeverConflict) {
    // "south" names a key here and the gamepad's south button in the gamepad table and the hotkey.
    settings().input.keyboard = {{"up", {"south"}}};
    // Hotkeys mix keys and gamepad inputs, so the "pad:" prefix marks the gamepad's. The keyboard
    // map has bare names that are always keys, and so "south" there is a different input.
    settings().input.hotkeys = {{"pause", {{"pad:south"}}}};
    ui.frame();
    EXPECT_FALSE(ui.last().fills(*chip("south"), color(CONFLICT))) << "the keyboard table compares keys only";

    // No gamepad map is stored here, so Cross has its default, the south button. Defaults count as
    // uses just as stored inputs do, and the chip conflicts with the hotkey.
    open_tab("gamepad");
    const UiItem* cross = chip("Pad South");
    ASSERT_NE(cross, nullptr) << ui.last().text;
    EXPECT_TRUE(ui.last().fills(*cross, color(CONFLICT)));
    EXPECT_TRUE(ui.hover(cross->center()).shows("Also bound to the hotkey Pause"));
}

TEST_F(ControlsPage, AChordConflictsWithNothing) {
    settings().input.keyboard = {{"up", {"P"}}};
    // Triggers are compared whole. P alone, Left Ctrl alone and the two together are three
    // different triggers, so none of them marks another.
    settings().input.hotkeys = {{"pause", {{"P", "Left Ctrl"}}}, {"menu", {{"Left Ctrl"}}}};
    ui.frame();
    EXPECT_FALSE(ui.last().fills(*chip("P"), color(CONFLICT))) << "the pause chord holds P, but not alone";
    open_tab("hotkeys");
    const UiItem* chord = chip("P + Left Ctrl");
    ASSERT_NE(chord, nullptr) << ui.last().text;
    EXPECT_FALSE(ui.last().fills(*chord, color(CONFLICT))) << "the menu's Left Ctrl is in the chord, not the chord";
    EXPECT_FALSE(ui.last().fills(*chip("Left Ctrl"), color(CONFLICT))) << "the pause chord is no user of Left Ctrl";
}

TEST_F(ControlsPage, AHotkeyTakesAtMostEightTriggers) {
    Binding seven;
    for (const char* k : {"F1", "F2", "F3", "F4", "F5", "F6", "F7"}) seven.push_back({k});
    Binding eight = seven;
    eight.push_back({"F8"});
    settings().input.hotkeys = {{"pause", seven}, {"fullscreen", eight}};
    const UiFrame& f = open_tab("hotkeys");
    const std::vector<const UiItem*> plus = f.find_all("+");
    // There is one "+" for each action, in row order, which is what lets the indexes below stand
    // for pause and fullscreen.
    ASSERT_EQ(plus.size(), hotkey_actions().size()) << f.text;
    EXPECT_FALSE(plus[0]->disabled) << "pause, 7 triggers";
    EXPECT_TRUE(plus[1]->disabled) << "fullscreen, 8 triggers";

    ASSERT_TRUE(ui.click(plus[0]));
    EXPECT_TRUE(pages.capture.active);
    EXPECT_EQ(pages.capture_target, CAPTURE_TARGET_HOTKEY);
    EXPECT_EQ(pages.capture_id, "pause");
}

TEST_F(ControlsPage, RemovingAHotkeyTriggerStoresTheRest) {
    const UiFrame& f = open_tab("hotkeys");
    EXPECT_TRUE(f.shows("| Menu | [ Escape ] [ x ] [ Pad Back + Pad Start ] [ x ] [ + ] |")) << f.text;
    ASSERT_TRUE(ui.click(ui.last().find_after(chip("Escape"), "x")));
    // Nothing was stored for the menu, so the default triggers are the starting point, and the
    // chord that remains is written out as the action's own binding.
    EXPECT_EQ(settings().input.hotkeys.at("menu"), (Binding{{"pad:back", "pad:start"}}));
    EXPECT_TRUE(pages.changed);
    // The row ended at the removed chip in the frame of the click, so the chord's chip can only be
    // found after another frame.
    ui.frame();
    ASSERT_TRUE(ui.click(ui.last().find_after(chip("Pad Back + Pad Start"), "x")));
    EXPECT_EQ(settings().input.hotkeys.at("menu"), Binding{});
    EXPECT_TRUE(ui.frame().shows("| Menu | unbound [ + ] | [ Default ] |")) << ui.last().text;
    ASSERT_TRUE(ui.click("Default"));
    EXPECT_EQ(settings().input.hotkeys.count("menu"), 0u);
}

TEST_F(ControlsPage, TheSecondPlayerChangesTheNotes) {
    struct Case {
        const char* player2;
        const char* radio;  // the chosen one of the panel's radio buttons
        const char* pad_note;
        const char* panel_note;
        bool hotkey_sentence;
    } cases[] = {
        {"off", "Off", "Every gamepad drives the PS1 pad (positions: south is the PlayStation cross).",
         "The keyboard and every gamepad are player 1; the second pad stays empty.", false},
        {"first", "First gamepad", "Both players' gamepads use this map (south is the PlayStation cross).",
         "That gamepad drives the second pad and never a hotkey", true},
        {"second", "Second gamepad", "Both players' gamepads use this map (south is the PlayStation cross).",
         "That gamepad drives the second pad and never a hotkey", true},
    };
    for (const Case& c : cases) {
        settings().input.player2 = c.player2;
        // Asked for in each round, because the round before ended on the hotkeys tab.
        const UiFrame& pad = open_tab("gamepad");
        EXPECT_TRUE(pad.shows(std::string(c.pad_note) + " [ Reset the gamepad ]")) << c.player2 << "\n" << pad.text;
        EXPECT_TRUE(pad.shows(c.panel_note)) << c.player2;
        ASSERT_NE(pad.find(c.radio), nullptr) << c.radio;
        EXPECT_TRUE(pad.find(c.radio)->checked) << c.player2;
        const UiFrame& hotkeys = open_tab("hotkeys");
        EXPECT_TRUE(hotkeys.shows("The mods' bindings are on the Mods screen.")) << hotkeys.text;
        EXPECT_EQ(hotkeys.shows("Player 2's gamepad never fires one."), c.hotkey_sentence) << c.player2;
    }
    open_tab("gamepad");
    // The last case left "second" chosen, so this click is a real change and has to mark the pages
    // as changed.
    ASSERT_TRUE(ui.click("Off"));
    EXPECT_EQ(settings().input.player2, "off");
    EXPECT_TRUE(pages.changed);
}

TEST_F(ControlsPage, TheTabRequestOpensItsTabOnce) {
    ui.frame();
    EXPECT_TRUE(ui.last().shows("Keys by their place")) << "the first tab at first";
    // Written in capitals to show that the case of a requested tab's name doesn't matter.
    pages.controls_tab = "HOTKEYS";
    ui.frames(2);
    EXPECT_EQ(pages.controls_tab, "");
    EXPECT_TRUE(ui.last().shows("The port's own actions.")) << ui.last().text;
    // A request that stayed set would pull the page back to the hotkeys in the following frames,
    // whatever tab the user clicked.
    ASSERT_TRUE(ui.click("Gamepad"));
    const UiFrame& f = ui.frames(2);
    EXPECT_TRUE(f.shows("Player 2")) << "the user's choice stays: the request was used up";
    EXPECT_FALSE(f.shows("The port's own actions."));
}

// The first frame that shows the Hotkeys tab, where a table left to fit its columns measures
// them a frame late, draws every action's label whole (a glyph its cell cuts is not read), and
// a "Default" beside the labels.
TEST_F(ControlsPage, TheFirstFrameOfTheHotkeysTabShowsEveryLabelWhole) {
    // A stored binding for one action is what makes its row draw "Default".
    settings().input.hotkeys = {{"menu", {{"F1"}}}};
    ui.frame();
    pages.controls_tab = "hotkeys";
    const UiFrame* shown = &ui.frame();
    // Stops at the first frame that shows the tab, after at most three more. open_tab() won't do
    // here, since it draws on until the column widths have settled and would hide a label cut
    // short in that first frame.
    for (int i = 0; i < 3 && !shown->shows("The port's own actions."); i++) shown = &ui.frame();
    ASSERT_TRUE(shown->shows("The port's own actions.")) << shown->text;
    for (const HotkeyInfo& action : hotkey_actions())
        EXPECT_NE(shown->run_of(action.label), nullptr) << action.label << "\n" << shown->text;
    EXPECT_NE(shown->run_of("Default"), nullptr) << shown->text;
}

TEST_F(ControlsPage, ANewerFileMakesTheTabsReadOnly) {
    pages.file.state = SETTINGS_NEWER_SCHEMA;
    const UiFrame& f = ui.frames(2);
    for (const char* label : {"Keyboard", "Hotkeys", "+", "x", "Reset the keyboard"}) {
        ASSERT_NE(f.find(label), nullptr) << label;
        EXPECT_TRUE(f.find(label)->disabled) << label;
    }
    // click() succeeds on a disabled item as well, as it only has to find it. What counts is that
    // the map and the changed mark stay as they were.
    ASSERT_TRUE(ui.click(ui.last().find_after(chip("Up"), "x")));
    EXPECT_TRUE(settings().input.keyboard.empty());
    EXPECT_FALSE(pages.changed);
}

TEST_F(ControlsPage, TheGameShowsItsNote) {
    pages.in_game = true;
    EXPECT_TRUE(ui.frame().shows("Changes are saved as you make them")) << ui.last().text;
}

// Adds nothing to the fixture and only groups the dialog's tests under a name of their own.
class CaptureDialog : public ControlsPage {};

TEST_F(CaptureDialog, AsksForWhatTheTargetTakes) {
    struct Case {
        const char* tab;
        size_t plus;  // which "+" of the tab
        const char* asks;
    } cases[] = {
        {"keyboard", 0, "Up: press a key.\n"},
        {"gamepad", 4, "Cross: press a gamepad button, trigger or stick direction.\n"},
        {"hotkeys", 1, "Fullscreen: press a key, a gamepad input, or several together (a chord).\n"},
    };
    for (const Case& c : cases) {
        open_tab(c.tab);
        // The "+" buttons come in row order, so the index picks the row: 0 is Up on the keyboard
        // tab, 4 is Cross on the gamepad tab and 1 is Fullscreen among the hotkeys.
        const std::vector<const UiItem*> plus = ui.last().find_all("+");
        ASSERT_GT(plus.size(), c.plus) << c.tab;
        ASSERT_TRUE(ui.click(plus[c.plus])) << c.tab;
        const UiFrame& f = ui.frames(2);
        EXPECT_TRUE(f.shows(c.asks)) << f.text;
        EXPECT_TRUE(f.shows("Escape cancels.\n[ Cancel ]"));
        EXPECT_EQ(f.color_of("Escape cancels."), ImGui::GetColorU32(ImGuiCol_TextDisabled));
        ASSERT_TRUE(ui.click("Cancel"));
        EXPECT_FALSE(pages.capture.active) << c.tab;
        // Each of the three prompts contains "press", so its absence shows that the dialog is
        // gone, whichever tab opened it.
        EXPECT_FALSE(ui.frames(2).shows("press")) << c.tab << ": closed";
    }
    EXPECT_TRUE(settings().input.keyboard.empty() && settings().input.gamepad.empty() &&
                settings().input.hotkeys.empty())
        << "a cancelled capture binds nothing";
}

TEST_F(CaptureDialog, ShowsAChordWhileItIsHeldAndAddsItWhenLetGo) {
    open_tab("hotkeys");
    ASSERT_TRUE(ui.click(ui.last().find_all("+")[0]));
    frame();
    pages_capture_event(pages, key_event(SDL_SCANCODE_LCTRL, true));
    pages_capture_event(pages, key_event(SDL_SCANCODE_P, true));
    const UiFrame& held = frame();
    EXPECT_TRUE(held.shows("Pause: press a key, a gamepad input, or several together (a chord).\nLeft Ctrl + P\n"))
        << held.text;
    EXPECT_EQ(held.color_of("Left Ctrl + P"), color(UI_ACCENT));

    // Letting go of P alone doesn't finish the capture with a shorter chord. It ends once nothing
    // is held, and the frame() after that stores it.
    pages_capture_event(pages, key_event(SDL_SCANCODE_P, false));
    pages_capture_event(pages, key_event(SDL_SCANCODE_LCTRL, false));
    frame();
    // The default P is kept and the chord is added behind it. Its inputs stand in the order they
    // were pressed, Left Ctrl first, although P was let go first.
    EXPECT_EQ(settings().input.hotkeys.at("pause"), (Binding{{"P"}, {"Left Ctrl", "P"}}));
    const UiFrame& after = frame();
    EXPECT_FALSE(after.shows("press a key")) << "the ended capture closed the dialog";
    EXPECT_TRUE(after.shows("| Pause | [ P ] [ x ] [ Left Ctrl + P ] [ x ] [ + ] |")) << after.text;
}

TEST_F(CaptureDialog, EscapeCancels) {
    ui.frame();
    ASSERT_TRUE(ui.click(ui.last().find_all("+")[2]));
    EXPECT_TRUE(frame().shows("Left: press a key.")) << ui.last().text;
    // Escape is sent as a press and a release like any other key, yet it must not end up as a
    // binding for Left.
    pages_capture_event(pages, key_event(SDL_SCANCODE_ESCAPE, true));
    pages_capture_event(pages, key_event(SDL_SCANCODE_ESCAPE, false));
    frame();
    EXPECT_FALSE(frame().shows("press a key"));
    EXPECT_TRUE(settings().input.keyboard.empty());
    EXPECT_FALSE(pages.changed);
}

// The second player's panel lists the gamepads SDL has, here virtual ones.
class ConnectedGamepads : public ControlsPage {
  protected:
    // The virtual gamepads are started once for the whole suite, and a failure here is reported
    // with SDL's own error text.
    static void SetUpTestSuite() { ASSERT_TRUE(start_virtual_gamepads()) << SDL_GetError(); }
    static void TearDownTestSuite() { stop_virtual_gamepads(); }

    void TearDown() override {
        // Each test detaches what it attached, because SDL's devices outlive the fixture. A
        // gamepad left over would show up in the list of the next test, and NoneConnected needs
        // that list empty.
        for (SDL_JoystickID id : attached) SDL_DetachVirtualJoystick(id);
    }

    SDL_JoystickID attach(const char* name) {
        attached.push_back(attach_virtual_gamepad(name));
        return attached.back();
    }

    std::vector<SDL_JoystickID> attached;
};

TEST_F(ConnectedGamepads, NoneConnected) {
    // The list is a group, which the text starts on a line of its own.
    EXPECT_TRUE(open_tab("gamepad").shows("Connected\nno gamepad\n")) << ui.last().text;
}

TEST_F(ConnectedGamepads, TheSecondByIdIsPlayerTwoWhenChosen) {
    const SDL_JoystickID left = attach("Left pad");
    const SDL_JoystickID right = attach("Right pad");
    // The list is ordered by SDL's id, so the expected numbering holds only if the pad attached
    // first has the lower one.
    ASSERT_LT(left, right);
    struct Case {
        const char* player2;
        const char* list;
    } cases[] = {
        {"off", "Connected\n1. Left pad (player 1)\n2. Right pad (player 1)\n"},
        {"first", "Connected\n1. Left pad (player 2)\n2. Right pad (player 1)\n"},
        {"second", "Connected\n1. Left pad (player 1)\n2. Right pad (player 2)\n"},
    };
    for (const Case& c : cases) {
        // The setting says which gamepad goes to player 2, not which player comes first: "first"
        // hands over the left pad and "second" the right one, while "off" leaves both with player
        // 1.
        settings().input.player2 = c.player2;
        const UiFrame& f = open_tab("gamepad");
        EXPECT_TRUE(f.shows(c.list)) << c.player2 << "\n" << f.text;
    }
}

}}  // namespace
}  // namespace kestrune
