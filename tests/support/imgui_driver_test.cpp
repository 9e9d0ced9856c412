// The headless Dear ImGui driver itself: what it records of a frame (items with their
// labels, disabled and checked states; the text), and clicks and keys reaching the widgets.
#include "support/imgui_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace { namespace QLM_UNIT {

// A single frame is enough here because each widget starts from the locals set above the lambda;
// the recorded items are then compared with the expected rows by position, so the rows must follow
// the drawing order.
TEST(ImguiDriver, RecordsEveryWidgetWithItsState) {
    bool mute = true;
    int scaling = 1;
    bool hidden = false;
    ImguiDriver ui([&] {
        ImGui::Checkbox("Mute", &mute);
        ImGui::RadioButton("Fit", &scaling, 0);
        ImGui::SameLine();
        // With scaling at 1, the button of value 0 reads as unchecked and this one as checked.
        ImGui::RadioButton("Integer", &scaling, 1);
        ImGui::BeginDisabled();
        ImGui::Button("Locked");
        ImGui::Checkbox("Locked and ticked", &mute);
        ImGui::EndDisabled();
        ImGui::Button("Remove##3");
        // Disabled by its own flag, after EndDisabled, so the recorded state must cover this way
        // of disabling too.
        ImGui::Selectable("Off the list", false, ImGuiSelectableFlags_Disabled);
        // Plain text has no ID: it adds a line to the frame's text but no row to the expected
        // items.
        ImGui::TextUnformatted("50% of a##b");
        ImGui::SetCursorPosY(5000);  // below the display: clipped
        ImGui::Checkbox("Hidden", &hidden);
    });
    const UiFrame& f = ui.frame();
    struct Row {
        const char* label;
        bool disabled;
        bool checked;
    } expected[] = {
        {"Mute", false, true},
        {"Fit", false, false},
        {"Integer", false, true},
        {"Locked", true, false},
        {"Locked and ticked", true, true},
        {"Remove##3", false, false},
        {"Off the list", true, false},
    };
    // Fatal on a mismatch, since the loop below indexes the items by the size of the expected
    // table.
    ASSERT_EQ(f.items.size(), std::size(expected)) << "the clipped checkbox is not among them";
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(f.items[i].label, expected[i].label);
        EXPECT_EQ(f.items[i].disabled, expected[i].disabled) << expected[i].label;
        EXPECT_EQ(f.items[i].checked, expected[i].checked) << expected[i].label;
        EXPECT_GT(f.items[i].max.x, f.items[i].min.x) << expected[i].label;
    }
    // A label's "##" part is not drawn; unformatted text shows as it is; the clipped
    // checkbox shows nothing.
    EXPECT_EQ(f.text,
              "[x] Mute\n"
              "( ) Fit (x) Integer\n"
              "[ Locked ]\n"
              "[x] Locked and ticked\n"
              "[ Remove ]\n"
              "Off the list\n"
              "50% of a##b\n");
    // Compares addresses: find gives a pointer into the frame's own items, not a copy.
    EXPECT_EQ(f.find("Mute"), &f.items[0]);
    EXPECT_EQ(f.find("Remove"), nullptr) << "labels match whole";
    EXPECT_FALSE(f.item_active);
}

// The steps share one driver and build on each other: each click or press looks its label up in
// the frame the step before it left behind.
TEST(ImguiDriver, ClicksKeysAndHeldWidgets) {
    bool mute = false;
    int presses = 0;
    int value = 0;
    int filter = 0;
    const char* const filters[] = {"none", "sharp"};
    ImguiDriver ui([&] {
        ImGui::Checkbox("Mute", &mute);
        if (ImGui::Button("Go")) ++presses;
        ImGui::SliderInt("Value", &value, 0, 100);
        ImGui::Combo("Filter", &filter, filters, 2);
    });
    ui.frame();
    ASSERT_TRUE(ui.click("Mute"));
    EXPECT_TRUE(mute);
    // The checkbox flips its value on the release, inside the draw of that same frame, and paints
    // its tick afterwards.
    EXPECT_TRUE(ui.last().find("Mute")->checked) << "the frame of the release draws the new state";
    ASSERT_TRUE(ui.click("Go"));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(ui.click("Stop")) << "no such item";

    ASSERT_TRUE(ui.press("Value"));
    EXPECT_TRUE(ui.last().item_active) << "a held slider is the active item";
    // press leaves the button down, so the slider has to be let go before the combo can be
    // clicked.
    EXPECT_FALSE(ui.release().item_active);

    // A combo does not report its label; it is found by the label it was made with.
    const UiItem* combo = ui.last().find("Filter");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->label, "");
    ASSERT_TRUE(ui.click("Filter"));
    // click searches the last recorded frame, so the list just opened gets a frame to be laid out
    // and recorded before its entry is looked up.
    ui.frame();
    ASSERT_TRUE(ui.click("sharp")) << ui.last().text;
    EXPECT_EQ(filter, 1);
}

TEST(ImguiDriver, OwnWindowsAndTypedText) {
    // The size passed to InputText counts the terminator; the typed text takes 11 of the 32 bytes,
    // as é is two bytes in UTF-8.
    char name[32] = "";
    ImguiDriver ui;
    ui.in_window = false;
    ui.draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("Menu");
        ImGui::InputText("Name", name, sizeof name);
        ImGui::End();
    };
    ui.frame();
    ASSERT_TRUE(ui.click("Name"));
    // The click before this gave the field the focus; the typed characters are only queued here
    // and reach it in the next frame.
    ui.type("Kestrel é");
    ui.frame();
    EXPECT_STREQ(name, "Kestrel é");
    EXPECT_TRUE(ui.last().shows("Kestrel é")) << ui.last().text;
    // One Backspace removes a whole character, both bytes of the é, and leaves the blank before
    // it.
    ui.tap(ImGuiKey_Backspace);
    EXPECT_STREQ(name, "Kestrel ") << "a key reaches the focused field";
    EXPECT_EQ(ui.last().find("Menu"), nullptr) << "windows are not items";
}

TEST(ImguiDriver, TextRunsKeepTheirColoursAndFramesTheirFills) {
    const ImVec4 red(1, 0, 0, 1), green(0, 1, 0, 1);
    ImguiDriver ui([&] {
        // The two blanks check that a gap between glyphs is turned back into the right number of
        // spaces.
        ImGui::TextUnformatted("Plain  text");
        ImGui::SameLine();
        // TextColored takes a format string, so the doubled percent sign shows as one. The line is
        // shared with the text before it, but the other colour starts a new run.
        ImGui::TextColored(red, "50%% red");
        ImGui::TextColored(green, "green");
        ImGui::SameLine();
        ImGui::TextColored(green, "again");
        ImGui::PushStyleColor(ImGuiCol_Button, red);
        ImGui::Button("Red");
        ImGui::PopStyleColor();
        ImGui::Button("Grey");
    });
    // The runs are read from the second frame, as the one that first draws a font size may miss
    // some of its text.
    ui.frame();
    const UiFrame& f = ui.frame();
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    struct Run {
        const char* text;
        ImU32 color;
    } expected[] = {
        {"Plain  text", text},
        {"50% red", ImGui::ColorConvertFloat4ToU32(red)},
        {"green again", ImGui::ColorConvertFloat4ToU32(green)},  // one line, one colour: one run
        {"Red", text},
        {"Grey", text},
    };
    ASSERT_EQ(f.runs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(f.runs[i].text, expected[i].text);
        EXPECT_EQ(f.runs[i].color, expected[i].color) << expected[i].text;
    }
    EXPECT_EQ(f.color_of("red"), ImGui::ColorConvertFloat4ToU32(red));
    // 0 stands for no matching run.
    EXPECT_EQ(f.color_of("blue"), 0u);
    EXPECT_TRUE(f.fills(*f.find("Red"), ImGui::ColorConvertFloat4ToU32(red)));
    EXPECT_FALSE(f.fills(*f.find("Grey"), ImGui::ColorConvertFloat4ToU32(red)));
    EXPECT_TRUE(f.fills(*f.find("Grey"), ImGui::GetColorU32(ImGuiCol_Button)));
}

TEST(ImguiDriver, ItemsByTheirPlaceAndTooltipsUnderTheMouse) {
    int removed = -1;
    ImguiDriver ui([&] {
        for (int row = 0; row < 3; ++row) {
            // The row number on the ID stack gives the buttons that repeat a label distinct IDs;
            // their labels stay equal, which is why the lookups below go by place.
            ImGui::PushID(row);
            ImGui::Button(row == 1 ? "Keep" : "Chip");
            ImGui::SameLine();
            if (ImGui::Button("x")) removed = row;
            ImGui::SetItemTooltip("Remove row %d", row);
            ImGui::PopID();
        }
    });
    const UiFrame& f = ui.frame();
    const UiItem* keep = f.find("Keep");
    ASSERT_NE(keep, nullptr);
    // find_all lists the chips of rows 0 and 2, so the one after row 1's "Keep" is at index 1.
    EXPECT_EQ(f.find_after(keep, "Chip"), f.find_all("Chip")[1]);
    EXPECT_EQ(f.find_after(f.find_all("Chip")[1], "Chip"), nullptr) << "nothing after the last";
    EXPECT_EQ(f.find_after(nullptr, "x"), nullptr);
    // The point is copied out now because the frames run by click replace the recorded items,
    // after which pointers such as keep must not be used.
    const ImVec2 x_of_keep = f.find_after(keep, "x")->center();
    ASSERT_TRUE(ui.click(ui.last().find_after(ui.last().find("Keep"), "x")));
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(ui.click(nullptr));
    EXPECT_TRUE(ui.hover(x_of_keep).shows("Remove row 1")) << ui.last().text;
    EXPECT_EQ(ui.last().run_of("Remove row")->text, "Remove row 1");
    EXPECT_EQ(ui.last().run_of("Remove row 2"), nullptr);
}

}}  // namespace
