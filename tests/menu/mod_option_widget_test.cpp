// One mod option drawn headless in both layouts: the widget each type and its limits give,
// what typing, ticking and choosing store in the settings document, "Default", the restart mark
// and a binding option's chips and capture.
#include "menu/mod_option_widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/binding_widgets.h"
#include "menu/ui_style.h"
#include "settings/mod_values.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// "m" ("Tuning") with a bool "free" (off) that frees "speed" (int 0-100, slider to 10, default 5).
Mod tuning_mod() {
    Mod m = test_mod("m", "Tuning", "builtin");
    ModOption speed = mod_option("speed", "Speed", MOD_OPTION_INT, json_number(5));
    speed.has_min = speed.has_max = speed.has_slider_max = true;
    speed.min = 0;
    speed.max = 100;
    speed.slider_max = 10;
    speed.input_toggle = "free";
    // With a min of 5 and no max this one gets a field with step buttons, and its default of 10
    // lies above the min, so a stored 5 is both the lowest value and different from the default.
    ModOption floor = mod_option("floor", "Floor", MOD_OPTION_INT, json_number(10));
    floor.has_min = true;
    floor.min = 5;
    ModOption gain = mod_option("gain", "Gain", MOD_OPTION_FLOAT, json_number(1));
    gain.step = 0.25;
    ModOption bias = mod_option("bias", "Bias", MOD_OPTION_FLOAT, json_number(0.5));
    bias.has_min = true;
    bias.min = 0.1;
    bias.step = 0.05;
    ModOption raw = mod_option("raw", "Raw", MOD_OPTION_FLOAT, json_number(0));
    ModOption mode = mod_option("mode", "Mode", MOD_OPTION_ENUM, json_string("calm"));
    mode.values = {{"calm", "Calm and slow"}, {"wild", "Wild"}};
    ModOption keys = mod_option("keys", "Keys", MOD_OPTION_BINDING, json_string("F2"));
    ModOption reload = mod_option("reload", "Reload", MOD_OPTION_BOOL, json_bool(false));
    reload.restart = true;
    // The order matters: a test below reaches "mode" as options[6], so an option added before it
    // has to move that index too.
    m.options = {mod_option("free", "Free input", MOD_OPTION_BOOL, json_bool(false)), speed, floor, gain, bias, raw,
                 mode, keys, reload};
    return m;
}

// The choice of an open enum list that shows this text (each choice is a "##choose" item with
// its label drawn over it), or nullptr.
const UiItem* choice(const UiFrame& f, std::string_view text) {
    // Every choice has the same "##choose" label, so the items can't be told apart by name. The
    // drawn text gives a height, and the item whose top and bottom enclose that height is the one
    // to click.
    const UiTextRun* run = f.run_of(text);
    if (run == nullptr) return nullptr;
    for (const UiItem* item : f.find_all("##choose"))
        if (item->min.y <= run->center().y && run->center().y <= item->max.y) return item;
    return nullptr;
}

// Each test names an option and a settings document through show(), drives the widget through the
// driver, and reads the result back with stored() and changed. The driver calls draw() for each
// frame, so whatever a test alters in pages shows from the next frame on. The driver is declared
// last and so destroyed first, while the members its callback reads still exist.
class ModOptionWidget : public testing::Test {
  protected:
    ModOptionWidget() : ui([this] { draw(); }, ImVec2(900, 600)) {
        apply_ui_style(1.0f);
        pages.mods = {tuning_mod()};
    }

    void draw() {
        const Mod& mod = pages.mods.front();
        // The result is dereferenced unchecked, so show() has to have named one of the mod's
        // options before a frame is drawn.
        const ModOption& option = *mod.find_option(option_id);
        // The owners are gathered anew each frame, so a binding added or removed in one frame
        // counts for the conflict colour in the next.
        const std::vector<BindingOwner> owners = binding_owners(pages);
        if (stacked) {
            // Collected with |= because the widget reports a change only in the frame that makes
            // it, while a test looks after later frames have been drawn as well.
            changed |= mod_option_widget(pages, mod, option, pages.file.document, owners, true);
        } else if (ImGui::BeginTable("opts", 3, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("default", ImGuiTableColumnFlags_WidthFixed);
            changed |= mod_option_widget(pages, mod, option, pages.file.document, owners, false);
            // ImGui wants EndTable() only after a BeginTable() that returned true, which is why it
            // stands inside the branch.
            ImGui::EndTable();
        }
        // Drawn outside the table and in both layouts, so the dialog can appear as soon as a click
        // on "+" has started a capture.
        capture_modal(pages);
    }

    // The option drawn with the settings document, after its table has its widths.
    const UiFrame& show(const char* id, const std::string& document = "{}") {
        option_id = id;
        pages.file.document = json_document(document);
        // Cleared for each call, so a test that shows several options or documents in turn sees
        // only the change made since the last show().
        changed = false;
        return ui.frames(3);
    }

    // The stored value of the option, or null when none is stored.
    JsonValue stored() {
        // Either lookup may find nothing: the mod may have no entry, or the entry may lack this
        // option. Both cases end in a default JsonValue, whose type is JSON_NULL. The value is
        // returned as a copy, so it stays usable after the document changes.
        const JsonValue* entry = mod_entry_find(pages.file.document, "m");
        const JsonValue* value = entry != nullptr ? json_find_const(*entry, option_id) : nullptr;
        return value != nullptr ? *value : JsonValue();
    }

    // Clicks the value field, selects its text and types over it, then Enter.
    void type_over(const char* text) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run and fail as well. The tests use it only for options drawn as
        // fields, where one click starts editing the text.
        ASSERT_TRUE(ui.click("##v"));
        // Ctrl+A selects the old number, so the typed text replaces it. Without this, typing 150
        // would add digits to the number already there.
        ui.key(ImGuiMod_Ctrl, true);
        ui.tap(ImGuiKey_A);
        ui.key(ImGuiMod_Ctrl, false);
        ui.type(text);
        // One frame between the text and Enter lets the field take in the characters before the
        // key that ends the edit.
        ui.frame();
        ui.tap(ImGuiKey_Enter);
    }

    SettingsPages pages;
    std::string option_id;
    bool stacked = false;
    bool changed = false;
    ImguiDriver ui;
};

// The value column depends on the limits and the toggle together: a stored 50 is drawn as 10 while
// the slider ends at 10, and as 50 once "free" is on and the field reaches to 100. Only "floor"
// has nothing stored, so only its last cell is empty.
TEST_F(ModOptionWidget, NumbersShowAsTheirLimitsAndToggleSay) {
    struct Case {
        const char* what;
        const char* option;
        std::string document;
        const char* value;  // the value column as drawn (a field with steps is a group: lines of its own)
        bool step_buttons;
    } cases[] = {
        {"a stored 50 on a slider to 10 shows 10", "speed", R"({"mods": {"m": {"speed": 50}}})",
         "| Speed | { 10 } | [ Default ] |", false},
        {"the toggle on: a field up to max, with its hint", "speed",
         R"({"mods": {"m": {"speed": 50, "free": true}}})", "| Speed | { 50 } 0 to 100 | [ Default ] |", false},
        {"a min and no max: a field with steps", "floor", "{}", "| Floor |\n    { 10 } [ - ] [ + ]\n    | |", true},
        {"a step of 0.25: one decimal", "gain", R"({"mods": {"m": {"gain": 1.5}}})",
         "| Gain |\n    { 1.5 } [ - ] [ + ]\n    | [ Default ] |", true},
        {"no step: three decimals", "raw", R"({"mods": {"m": {"raw": 0.25}}})", "| Raw | { 0.250 } | [ Default ] |",
         false},
    };
    for (const Case& c : cases) {
        const UiFrame& f = show(c.option, c.document);
        EXPECT_TRUE(f.shows(c.value)) << c.what << "\n" << f.text;
        EXPECT_EQ(f.find("+") != nullptr, c.step_buttons) << c.what;
    }
    show("speed", R"({"mods": {"m": {"free": true}}})");
    EXPECT_EQ(ui.last().color_of("0 to 100"), ImGui::GetColorU32(ImGuiCol_TextDisabled));
}

TEST_F(ModOptionWidget, TypedNumbersAreStoredWithinTheirLimitsAndSteps) {
    struct Case {
        const char* what;
        const char* option;
        std::string document;
        const char* typed;
        double stored;
    } cases[] = {
        {"150 with the toggle on: max", "speed", R"({"mods": {"m": {"free": true}}})", "150", 100},
        {"0.3 on a step of 0.25", "gain", "{}", "0.3", 0.25},
        {"0.33 on a step of 0.05 from 0.1", "bias", "{}", "0.33", 0.35},
        {"no step: the float as typed, widened", "raw", "{}", "0.33", double(0.33f)},
    };
    for (const Case& c : cases) {
        show(c.option, c.document);
        type_over(c.typed);
        // The type is checked before the number, because stored() answers JSON_NULL when the edit
        // stored nothing.
        EXPECT_EQ(stored().type, JSON_NUMBER) << c.what;
        EXPECT_EQ(stored().number, c.stored) << c.what;
        EXPECT_TRUE(changed) << c.what;
    }
}

TEST_F(ModOptionWidget, StepsBelowMinStoreMinAndCtrlStepsAHundred) {
    // Starting at 5 rather than at the default of 10 puts the first click on the limit, and since
    // 5 is not the default it stays stored after being held there.
    show("floor", R"({"mods": {"m": {"floor": 5}}})");
    ASSERT_TRUE(ui.click("-"));
    EXPECT_EQ(stored().number, 5) << "4 is under min";
    // ImGui takes the fast step while Ctrl is down, so the click adds 100 to 5. There is no max to
    // hold 105 back.
    ui.key(ImGuiMod_Ctrl, true);
    ASSERT_TRUE(ui.click("+"));
    ui.key(ImGuiMod_Ctrl, false);
    EXPECT_EQ(stored().number, 105);
}

// Three ways back to the default are tried: unticking a box, picking the default's entry in a
// list, and the "Default" button. Each has to erase the stored value instead of writing the
// default into the document.
TEST_F(ModOptionWidget, ChoosingTheDefaultRemovesTheStoredValue) {
    show("reload", R"({"mods": {"m": {"reload": true}}})");
    ASSERT_NE(ui.last().find("Default"), nullptr);
    ASSERT_TRUE(ui.click("##v"));
    EXPECT_EQ(stored().type, JSON_NULL) << "unticked is the default";
    EXPECT_TRUE(changed);
    EXPECT_EQ(ui.frame().find("Default"), nullptr);
    // Erasing the last option of the mod also removes the then empty "m" and "mods" objects, so
    // the document is as if nothing had ever been set.
    EXPECT_EQ(json_dump(pages.file.document), "{}\n") << "no empty objects are left behind";

    show("mode", R"({"mods": {"m": {"mode": "wild"}}})");
    EXPECT_TRUE(ui.last().shows("| Mode | { Wild } | [ Default ] |")) << ui.last().text;
    ASSERT_TRUE(ui.click("##v"));
    // The list opened by the click has its choices only in a following frame, so one is drawn
    // before they are looked up.
    ui.frame();
    ASSERT_TRUE(ui.click(choice(ui.last(), "Calm and slow"))) << ui.last().text;
    EXPECT_EQ(stored().type, JSON_NULL);
    EXPECT_EQ(ui.frame().find("Default"), nullptr);

    show("speed", R"({"mods": {"m": {"speed": 7}}})");
    ASSERT_TRUE(ui.click("Default"));
    EXPECT_EQ(stored().type, JSON_NULL);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(ui.frame().shows("| Speed | { 5 } | |")) << ui.last().text;
}

TEST_F(ModOptionWidget, AnEnumShowsItsValuesLabel) {
    struct Case {
        std::string document;
        const char* preview;
    } cases[] = {
        {"{}", "{ Calm and slow }"},
        {R"({"mods": {"m": {"mode": "wild"}}})", "{ Wild }"},
        {R"({"mods": {"m": {"mode": "gone"}}})", "{ Calm and slow }"},
        {R"({"mods": {"m": {"mode": 3}}})", "{ Calm and slow }"},
    };
    // A stored id that the option no longer lists, and a stored value that isn't a string, both
    // show the default's label.
    for (const Case& c : cases) EXPECT_TRUE(show("mode", c.document).shows(c.preview)) << c.document;
    show("mode", "{}");
    ASSERT_TRUE(ui.click("##v"));
    ui.frame();
    ASSERT_TRUE(ui.click(choice(ui.last(), "Wild")));
    // The id "wild" is stored, not the label "Wild", so a mod can reword its labels without losing
    // the user's choice.
    EXPECT_EQ(stored().string, "wild");
}

// A label is the mod's text: "##" and "%" in it are shown, in the list and as the choice.
TEST_F(ModOptionWidget, AnEnumsLabelsShowAsWritten) {
    // Changed in the fixture's own copy of the mod, which draw() reads afresh each frame. The
    // check of the id below stops the test if the order in tuning_mod() shifts.
    ModOption& mode = pages.mods.front().options[6];
    ASSERT_EQ(mode.id, "mode");
    mode.values = {{"calm", "Calm##quiet"}, {"wild", "100% %s wild"}};
    // ImGui hides everything after "##" in a widget's label, so a label passed on as one would
    // show only "Calm".
    EXPECT_TRUE(show("mode", "{}").shows("{ Calm##quiet }")) << ui.last().text;
    ASSERT_TRUE(ui.click("##v"));
    const UiFrame& open = ui.frame();
    EXPECT_NE(open.run_of("Calm##quiet"), nullptr) << open.text;
    ASSERT_TRUE(ui.click(choice(open, "100% %s wild"))) << open.text;
    EXPECT_EQ(stored().string, "wild");
    EXPECT_TRUE(ui.frame().shows("{ 100% %s wild }")) << ui.last().text;
}

TEST_F(ModOptionWidget, TheRestartMarkShowsInBothPrograms) {
    for (bool in_game : {false, true}) {
        pages.in_game = in_game;
        const UiFrame& f = show("reload");
        EXPECT_TRUE(f.shows("| Reload (restart) | [ ] |")) << f.text;
        const UiFrame& hovered = ui.hover(f.run_of("(restart)")->center());
        EXPECT_TRUE(hovered.shows("Changing it in the game takes effect at the next start")) << in_game;
        // Moving the pointer off the window ends the hover, so the tooltip of the first round
        // can't satisfy the check of the second.
        ui.mouse_move(ImVec2(-1, -1));
    }
}

TEST_F(ModOptionWidget, StackedDefaultStandsAtTheRightEndOfItsLine) {
    stacked = true;
    struct Case {
        const char* option;
        std::string document;
        const char* line;  // the line "Default" stands on
    } cases[] = {
        {"speed", R"({"mods": {"m": {"speed": 7}}})", "Speed [ Default ]\n{ 7 }\n"},
        {"reload", R"({"mods": {"m": {"reload": true}}})", "Reload (restart) [x] [ Default ]\n"},
    };
    for (const Case& c : cases) {
        const UiFrame& f = show(c.option, c.document);
        EXPECT_TRUE(f.shows(c.line)) << f.text;
        const UiItem* button = f.find("Default");
        ASSERT_NE(button, nullptr);
        // The button's right edge is compared with the 900 pixel window less its padding, with a
        // pixel to spare for rounding.
        EXPECT_NEAR(button->max.x, 900 - ImGui::GetStyle().WindowPadding.x, 1.0f) << c.option;
    }
    EXPECT_TRUE(show("speed").shows("Speed\n{ 5 }\n")) << "nothing stored: no Default";
}

TEST_F(ModOptionWidget, ABindingOptionsChipsAndCapture) {
    pages.file.settings.input.hotkeys = {{"pause", {{"F2"}}}};
    // A plain string in the stored list is a trigger of one input and a nested array is a chord,
    // drawn as a single chip with its inputs joined by " + ".
    const UiFrame& f = show("keys", R"({"mods": {"m": {"keys": ["F2", ["Left Ctrl", "pad:south"]]}}})");
    EXPECT_TRUE(f.shows("| Keys | [ F2 ] [ x ] [ Left Ctrl + Pad South ] [ x ] [ + ] | [ Default ] |")) << f.text;
    EXPECT_TRUE(f.fills(*f.find("F2"), ImGui::ColorConvertFloat4ToU32(rgb_color(0x7A3B2E)))) << "the pause hotkey has F2";
    EXPECT_TRUE(ui.hover(f.find("F2")->center()).shows("Also bound to the hotkey Pause")) << "and not the option itself";
    ui.mouse_move(ImVec2(-1, -1));

    ASSERT_TRUE(ui.click(ui.last().find_after(ui.last().find("F2"), "x")));
    // Only the trigger whose "x" was clicked goes. The chord left over keeps its own array inside
    // the list, or it would read as two separate inputs.
    EXPECT_EQ(json_dump(stored()), "[\n  [\"Left Ctrl\", \"pad:south\"]\n]\n");
    EXPECT_TRUE(changed);

    ui.frame();  // the "+" moves to the shortened row's end
    ASSERT_TRUE(ui.click("+"));
    // The click only records what is being captured and for which option. The dialog text below
    // comes from capture_modal(), which reads that record in the frames after it.
    EXPECT_TRUE(pages.capture.active);
    EXPECT_EQ(pages.capture_target, CAPTURE_TARGET_MOD_OPTION);
    EXPECT_EQ(pages.capture_option, "keys");
    EXPECT_TRUE(ui.frames(2).shows("Tuning: Keys: press a key, a gamepad input, or several together (a chord).\n"))
        << ui.last().text;
}

}}  // namespace
}  // namespace kestrune
