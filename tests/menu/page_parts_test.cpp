// Drawing the pages share: the restart note and mark (in the game only), and the mod chooser
// with its repair of a lost selection, its "Data mods" separator and names shown as typed.
#include "menu/page_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/ui_style.h"
#include "settings/json_value.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Draws the shared parts by themselves, each in a small ImguiDriver callback, and checks their
// text, widgets and rectangles. The restart tests build a driver of their own and copy positions
// out of the callback, since ImGui's item queries answer only while a frame is being drawn. The
// ModSelector tests share a fixture whose callback passes the pages, the listed mods and the
// priority order, so they fill these before asking for a frame.
const std::string NOTE =
    "Changes are saved as you make them and apply at once, except those marked (restart), which take effect when the "
    "game starts again.";

TEST(RestartNoteAndMark, OnlyInTheGame) {
    for (bool in_game : {false, true}) {
        SettingsPages pages;
        pages.in_game = in_game;
        bool mute = false;
        ImguiDriver ui([&] {
            pages_restart_note(pages);
            // The checkbox gives the mark a widget to follow. It is also the one item counted
            // below, in the game or out of it.
            ImGui::Checkbox("Mute", &mute);
            pages_restart_mark(pages, 200);
        });
        apply_ui_style(1.0f);
        const UiFrame& f = ui.frame();
        EXPECT_EQ(f.shows("Changes are saved"), in_game) << f.text;
        EXPECT_EQ(f.shows("[ ] Mute (restart)\n"), in_game) << f.text;
        EXPECT_EQ(f.items.size(), 1u) << "the mark is no widget";
    }
}

TEST(RestartNoteAndMark, TheNoteWrapsAndTheMarkMovesUnderTheValueColumn) {
    struct Case {
        const char* what;
        float room_after;  // what the widget leaves of its row
        bool wraps;
    } cases[] = {
        {"room for the mark: same line", 200, false},
        {"no room: the next line, at the value column", 20, true},
    };
    for (const Case& c : cases) {
        // Filled inside the callback and compared after the frame, all in screen coordinates.
        ImVec2 window, widget_max, mark_min;
        ImguiDriver ui([&] {
            window = ImGui::GetWindowPos();
            // The button's width is the row's less room_after, so exactly 200 or 20 pixels stay
            // free to its right, and 20 are too few for "(restart)".
            ImGui::Button("Wide", ImVec2(ImGui::GetContentRegionAvail().x - c.room_after, 0));
            widget_max = ImGui::GetItemRectMax();
            restart_mark(150);
            // GetItemRectMin answers for the last item submitted, so it has to follow restart_mark
            // directly, with the mark as that item.
            mark_min = ImGui::GetItemRectMin();
        }, ImVec2(640, 400));
        apply_ui_style(1.0f);
        const UiFrame& f = ui.frame();
        if (c.wraps) {
            EXPECT_GE(mark_min.y, widget_max.y) << c.what;
            // The value column is counted from the window's left edge, hence window.x is added to
            // the 150.
            EXPECT_EQ(mark_min.x, window.x + 150) << c.what;
            EXPECT_EQ(f.text, "[ Wide ]\n(restart)\n") << c.what;
        } else {
            // On a shared line the mark's top lies above the button's bottom, and its left edge is
            // past the button's right one.
            EXPECT_LT(mark_min.y, widget_max.y) << c.what;
            EXPECT_GT(mark_min.x, widget_max.x) << c.what;
            EXPECT_EQ(f.text, "[ Wide ] (restart)\n") << c.what;
        }
    }
    float note_height = 0, line_height = 0;
    ImguiDriver narrow([&] {
        restart_note();
        note_height = ImGui::GetItemRectSize().y;
        line_height = ImGui::GetTextLineHeight();
    }, ImVec2(300, 400));
    apply_ui_style(1.0f);
    narrow.frame();
    // More than three line heights means that the note takes at least four lines at this width.
    EXPECT_GT(note_height, 3 * line_height) << "wrapped to the page's width";
}

TEST(RestartNoteAndMark, TheMarkExplainsItselfUnderTheMouse) {
    ImVec2 mark_min, mark_max;
    ImguiDriver ui([&] {
        ImGui::TextUnformatted("Renderer");
        restart_mark(150);
        mark_min = ImGui::GetItemRectMin();
        mark_max = ImGui::GetItemRectMax();
    });
    apply_ui_style(1.0f);
    ui.frame();
    EXPECT_FALSE(ui.last().shows("Takes effect"));
    // The midpoint of the rectangle taken in the frame before. The check above it shows that the
    // tooltip is absent until the mouse rests there.
    ui.mouse_move(ImVec2((mark_min.x + mark_max.x) / 2, (mark_min.y + mark_max.y) / 2));
    ui.frames(60);  // a second of resting on it
    EXPECT_TRUE(ui.last().shows("Takes effect when the game starts again\n")) << ui.last().text;
}

class ModSelector : public testing::Test {
  protected:
    void SetUp() override {
        apply_ui_style(1.0f);
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // Escape closes the list
        // One mod for each status the list can show, and a name holding "##" and "%s", which ImGui
        // would cut as a label and expand as a format.
        pages.mods = {test_mod("hud", "Battle HUD", "builtin"), test_mod("broken", "Broken", "builtin", "mod.json: missing name"),
                      test_mod("pack_a", "Pack A", "data"), test_mod("pack_b", "a##b%s", "data")};
        // Only "hud" is enabled, so it reads "on" and the usable others read "off".
        pages.file.document = json_from_text(R"({"mods": {"hud": {"enabled": true}}})", nullptr);
        // The callback reads listed and order at each draw, so a test may change them between
        // frames.
        ui.draw = [this] { mod_selector(pages, listed, order); };
    }

    // The sequence of the ids is the sequence in the combo. The entries are pointers, so the mods
    // must stay in place while they are drawn.
    void list(const std::vector<std::string>& ids) {
        listed.clear();
        for (const std::string& id : ids) listed.push_back(pages_find_mod(pages, id));
    }

    // The combo opened: the frame that shows its list.
    const UiFrame& open() {
        // The first frame draws the combo so that there is something to click; the one after the
        // click holds the open list.
        ui.frame();
        EXPECT_TRUE(ui.click("##mod"));
        return ui.frame();
    }

    SettingsPages pages;
    std::vector<const Mod*> listed;
    std::vector<std::string> order;
    ImguiDriver ui;
};

TEST_F(ModSelector, ALostSelectionBecomesTheFirstListedMod) {
    // "broken" leads here while "hud" leads in pages.mods, so the result shows that the fallback
    // takes the first listed mod, and takes it even if it is unusable.
    list({"broken", "hud"});
    // Empty, unknown, and differing from "hud" only in case: ids are matched exactly.
    for (const char* gone : {"", "gone", "HUD"}) {
        pages.selected_mod = gone;
        ui.frame();
        EXPECT_EQ(pages.selected_mod, "broken") << "from \"" << gone << "\"";
    }
    pages.selected_mod = "pack_a";
    ui.frame();
    EXPECT_EQ(pages.selected_mod, "pack_a") << "a mod of the pages stays chosen, listed or not";
}

TEST_F(ModSelector, ListsNamesWithTheirStatusAndTheDataModsSeparator) {
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        std::vector<std::string> order;
        std::vector<std::string> want;  // the lines of the open combo's list
    } cases[] = {
        {"built-in mods, then the data mods by priority",
         {"hud", "broken", "pack_b", "pack_a"},
         {"pack_b", "pack_a"},
         {"Battle HUD on", "Broken cannot be used", "--- Data mods", "a##b%s off", "Pack A off"}},
        {"an empty order: no separator", {"hud", "pack_a"}, {}, {"Battle HUD on", "Pack A off"}},
        {"the separator goes before the order's first only",
         {"hud", "pack_a", "pack_b"},
         {"pack_a", "pack_b"},
         {"Battle HUD on", "--- Data mods", "Pack A off", "a##b%s off"}},
        {"an order whose first mod is not listed: no separator",
         {"hud", "pack_b"},
         {"pack_a", "pack_b"},
         {"Battle HUD on", "a##b%s off"}},
    };
    for (const Case& c : cases) {
        list(c.listed);
        order = c.order;
        pages.selected_mod = c.listed.front();
        const UiFrame& f = open();
        // The combo's label, the list (one mod a line), then the preview drawn after the list.
        std::string want = "Mod";
        for (const std::string& line : c.want) want += "\n" + line;
        want += " " + listed.front()->name + "\n";
        EXPECT_EQ(f.text, want) << c.what;
        EXPECT_EQ(f.find_all("##choose").size(), c.listed.size()) << c.what;
        // The list must be closed before the next case, because open() expects its click to open
        // it.
        ui.tap(ImGuiKey_Escape);
        EXPECT_TRUE(ui.last().find_all("##choose").empty()) << c.what << ": closed again";
    }
}

TEST_F(ModSelector, ThePreviewAndTheListShowANameAsTyped) {
    list({"hud", "pack_b"});
    pages.selected_mod = "pack_b";
    ui.frame();
    EXPECT_TRUE(ui.last().shows("Mod a##b%s")) << ui.last().text;
}

TEST_F(ModSelector, ChoosingAModSelectsIt) {
    list({"hud", "broken", "pack_a"});
    pages.selected_mod = "hud";
    const UiFrame& f = open();
    const std::vector<const UiItem*> rows = f.find_all("##choose");
    ASSERT_EQ(rows.size(), 3u);
    // Moving, pressing and releasing are separate steps with frames between them, so ImGui sees
    // the row hovered before the button goes down.
    ui.mouse_move(rows[2]->center());
    ui.frame();
    ui.mouse_button(true);
    ui.frame();
    ui.release();
    EXPECT_EQ(pages.selected_mod, "pack_a");
    ui.frame();
    EXPECT_EQ(ui.last().text, "Mod Pack A\n");
    EXPECT_TRUE(ui.last().find_all("##choose").empty()) << "choosing closes the list";
}

TEST_F(ModSelector, NothingWithoutMods) {
    // list() is not called, so the selector gets no mods although the pages have four. It draws no
    // widget and leaves the selection as it was.
    pages.selected_mod = "hud";
    const UiFrame& f = ui.frame();
    EXPECT_TRUE(f.items.empty());
    EXPECT_EQ(pages.selected_mod, "hud");
}

}}  // namespace
}  // namespace kestrune
