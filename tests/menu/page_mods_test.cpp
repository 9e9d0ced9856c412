// The Mods page drawn headless: what an empty list says in each program, the narrow and wide
// layouts, the texture packs' priority, unusable mods, a mod's panel with its presets, options
// and warnings, and a newer settings file shown read only.
#include "menu/page_mods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/ui_style.h"
#include "settings/json_value.h"
#include "settings/mod_values.h"
#include "settings/settings_file.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Draws page_mods frame after frame through ImguiDriver and checks what comes out: the frame's
// text, its widgets with their state and place, and the colours filled behind them. The fixtures
// hold one SettingsPages that the draw callback reads anew in each frame, so a test sets the mods,
// the selection or the settings document first and then asks for frames. Clicks go the other way,
// from a widget back into pages.file.document and pages.changed. Smaller displays, set by the
// derived fixtures, bring out the other layouts.
ImU32 color(uint32_t rgb) { return ImGui::ColorConvertFloat4ToU32(rgb_color(rgb)); }

// Name and directory both follow from the id: "a" gives "Pack a" in /data/mods/a, and the tests
// spell out these strings. A non-empty error makes the mod unusable.
Mod data_mod(const std::string& id, const std::string& error = "") {
    Mod m = test_mod(id, "Pack " + id, "data", error);
    m.dir = "/data/mods/" + id;
    return m;
}

// "tune" ("Tuning"): a level (0-10) and a turbo switch under "Speed", a mode without group,
// a preset for each level it names, interface 2.
Mod tuning_mod() {
    Mod m = test_mod("tune", "Tuning", "builtin");
    m.dir = "/game/mods/tune";
    m.version = "1.2";
    // The percent sign matters: read as a printf format, "% o" would be a conversion, so the
    // description only comes out whole when it is drawn as plain text.
    m.description = "Changes the pace of 100% of the battles.";
    m.requires_port = 2;
    // The default of 3 differs from the 9 that the "Fast" preset sets, so a test can tell by the
    // level whether the preset is in force.
    ModOption level = mod_option("level", "Level", MOD_OPTION_INT, json_number(3));
    level.has_min = level.has_max = true;
    level.max = 10;
    level.group = "Speed";
    ModOption turbo = mod_option("turbo", "Turbo", MOD_OPTION_BOOL, json_bool(false));
    turbo.group = "Speed";
    ModOption mode = mod_option("mode", "Mode", MOD_OPTION_ENUM, json_string("calm"));
    // Each pair is the value stored in the settings and the label drawn for it: "calm" in the
    // document shows as "Calm".
    mode.values = {{"calm", "Calm"}, {"wild", "Wild"}};
    // The ungrouped mode comes last here on purpose of the layout check: the page has to draw it
    // before the "Speed" group, so plain vector order would not pass.
    m.options = {level, turbo, mode};
    // One preset for each matching case: with values, without any, and with a value for an option
    // the mod does not have.
    m.presets = {{"fast", "Fast", "Level 9 with turbo", {{"level", json_number(9)}, {"turbo", json_bool(true)}}},
                 {"plain", "Plain", "", {}},
                 {"odd", "Odd", "", {{"missing", json_number(1)}}}};
    return m;
}

// The style belongs to the ImGui context, so it is applied in the constructor's body, once the ui
// member exists.
class ModsPage : public testing::Test {
  protected:
    explicit ModsPage(ImVec2 display = ImVec2(1280, 800)) : ui([this] { page_mods(pages); }, display) {
        apply_ui_style(1.0f);
    }

    // The mods as pages_load leaves them: the first one chosen.
    void found(std::vector<Mod> mods) {
        // The list must not be empty, since front() of an empty vector is undefined. The test of
        // the empty list therefore sets up pages without this helper.
        pages.mods = std::move(mods);
        pages.selected_mod = pages.mods.front().id;
    }

    // A panel's widgets settle in their second frame, its tables in their third.
    const UiFrame& show() { return ui.frames(3); }

    // Sets the selection directly instead of clicking a row, so a test of a panel does not depend
    // on how the list handles the mouse.
    const UiFrame& select(const std::string& id) {
        pages.selected_mod = id;
        return show();
    }

    // Declared before ui, so it is constructed first and destroyed last: the driver's callback
    // refers to it through the fixture.
    SettingsPages pages;
    ImguiDriver ui;
};

class NarrowModsPage : public ModsPage {
  protected:
    NarrowModsPage() : ModsPage(ImVec2(640, 800)) {}
};

// Too slim for a name, a value and "Default" on one row.
class SlimModsPage : public ModsPage {
  protected:
    SlimModsPage() : ModsPage(ImVec2(300, 800)) {}
};

TEST_F(ModsPage, AnEmptyListSaysWhereModsGo) {
    struct Case {
        const char* what;
        bool in_game, game_found;
        const char* data_dir;
        const char* text;
    } cases[] = {
        {"the game, with a data directory", true, true, "/home/u/.config/q/mods",
         "No mods were found in /opt/q/mods; data mods (texture packs) go in /home/u/.config/q/mods.\n"},
        {"the game, without", true, true, "", "No mods were found in /opt/q/mods.\n"},
        {"a launcher that found the game", false, true, "/s/mods",
         "No mods were found in /opt/q/mods; data mods (texture packs) go in /s/mods.\n"},
        {"a launcher that did not, with a data directory", false, false, "/s/mods",
         "No mods were found; data mods (texture packs) go in /s/mods.\n"},
        {"a launcher that did not, without", false, false, "",
         "The game was not found, so neither were its mods (the Play screen says where the launcher looked).\n"},
    };
    // Text is compared as a whole, so a stray line fails a case just as a missing one does. One
    // frame is enough, because without mods there is no panel whose widgets have to settle.
    for (const Case& c : cases) {
        pages.in_game = c.in_game;
        pages.game_found = c.game_found;
        // The built-in directory is filled only when the game was found. The expected sentences
        // follow this: with no game, no "/opt/q/mods" appears in them.
        pages.builtin_mods_dir = c.game_found ? "/opt/q/mods" : "";
        pages.data_mods_dir = c.data_dir;
        const UiFrame& f = ui.frame();
        const std::string note = c.in_game ? "Changes are saved as you make them and apply at once, except those "
                                             "marked (restart), which take effect when the game starts again.\n"
                                           : "";
        EXPECT_EQ(f.text, note + c.text) << c.what;
        EXPECT_TRUE(f.items.empty()) << c.what;
    }
}

TEST_F(ModsPage, TheWideLayoutListsTheModsBesideThePanel) {
    found({tuning_mod(), data_mod("a")});
    const UiFrame& f = show();
    // "##mod" is the combo of the narrow layout, and "##on" is the switch in each row of the wide
    // list, so two mods give two of them.
    EXPECT_EQ(f.find("##mod"), nullptr);
    EXPECT_EQ(f.find_all("##on").size(), 2u);
    const UiItem* enabled = f.find("Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_GT(enabled->min.x, f.find("##on")->max.x) << "the panel stands right of the list";
    EXPECT_TRUE(f.shows("Tuning v1.2\nChanges the pace of 100% of the battles.\n")) << f.text;
}

TEST_F(NarrowModsPage, TheModComboReplacesTheList) {
    found({tuning_mod(), data_mod("a")});
    const UiFrame& f = show();
    // The same two mods as in the wide test, now at 640 pixels: the combo appears and the rows'
    // switches are gone, leaving "Enabled" in the panel.
    EXPECT_NE(f.find("##mod"), nullptr) << f.text;
    EXPECT_TRUE(f.find_all("##on").empty());
    EXPECT_TRUE(f.shows("Mod Tuning\n")) << f.text;
    EXPECT_NE(f.find("Enabled"), nullptr) << "the panel below it";
}

// The in-game menu's start-up request may name a mod that is not there: either layout then
// shows the first mod it lists (here the first texture pack by priority) and marks it chosen.
TEST(ModsPageSelection, AModThatIsNotThereFallsBackToTheFirstListed) {
    const struct Case {
        const char* what;
        ImVec2 display;
        bool wide;
    } cases[] = {{"the wide layout", ImVec2(1280, 800), true}, {"the narrow layout", ImVec2(640, 800), false}};
    // Each case builds its own pages and driver, because the display size is given at construction
    // and drawing the first case already repairs the selection.
    for (const Case& c : cases) {
        SettingsPages pages;
        ImguiDriver ui([&] { page_mods(pages); }, c.display);
        apply_ui_style(1.0f);
        pages.mods = {data_mod("a"), data_mod("b")};
        // The order reverses the vector, which keeps "first listed" apart from "first in
        // pages.mods": the fallback must give "b", not "a".
        pages.file.document = json_document(R"({"mod_order": ["b", "a"]})");
        pages_select_mod(pages, "x");
        const UiFrame& f = ui.frames(3);
        EXPECT_EQ(pages.selected_mod, "b") << c.what;
        EXPECT_NE(f.run_of("Priority 1 of 2"), nullptr) << c.what << ": b's panel\n" << f.text;
        EXPECT_NE(f.run_of("/data/mods/b"), nullptr) << c.what << ": b's panel\n" << f.text;
        EXPECT_NE(f.find("Enabled"), nullptr) << c.what;
        if (c.wide) {
            const std::vector<const UiItem*> rows = f.find_all("###name");
            ASSERT_EQ(rows.size(), 2u) << c.what;
            // The chosen row is recognised by the header colour filled behind it; the other row
            // must not have it.
            EXPECT_TRUE(f.fills(*rows[0], ImGui::GetColorU32(ImGuiCol_Header))) << c.what << ": Pack b's row is chosen";
            EXPECT_FALSE(f.fills(*rows[1], ImGui::GetColorU32(ImGuiCol_Header))) << c.what;
        } else {
            EXPECT_TRUE(f.shows("Mod Pack b\n")) << c.what << "\n" << f.text;
        }
    }
}

TEST_F(ModsPage, TexturePacksTakeTheirPriorityInOrder) {
    found({tuning_mod(), data_mod("a"), data_mod("b"), data_mod("c")});
    // "b" is not named in the order, so it goes after those that are: c is 1, a is 2 and b is 3.
    pages.file.document = json_document(R"({"mod_order": ["c", "a"]})");
    const UiFrame& f = select("c");
    EXPECT_TRUE(f.shows("[ ] Tuning\n--- Data mods\n[ ] Pack c\n[ ] Pack a\n[ ] Pack b\n")) << f.text;
    EXPECT_TRUE(f.shows("Priority 1 of 3 [ Earlier ] [ Later ]"));
    // The first pack cannot move earlier and the last cannot move later, so one button is disabled
    // at each end.
    EXPECT_TRUE(f.find("Earlier")->disabled);
    EXPECT_FALSE(f.find("Later")->disabled);
    EXPECT_TRUE(f.shows("A texture pack: the PNGs in textures/ replace the game's textures (linear filtering)."));
    EXPECT_TRUE(f.shows("/data/mods/c\n"));

    const UiFrame& last = select("b");
    EXPECT_TRUE(last.shows("Priority 3 of 3")) << last.text;
    EXPECT_FALSE(last.find("Earlier")->disabled);
    EXPECT_TRUE(last.find("Later")->disabled);

    select("c");
    ASSERT_TRUE(ui.click("Later"));
    // "Later" swaps c with its successor a. The saved order now names b as well, which the
    // document left out before.
    EXPECT_EQ(json_dump(*json_find(pages.file.document, "mod_order")), "[\"a\", \"c\", \"b\"]\n");
    EXPECT_TRUE(pages.changed);
    EXPECT_TRUE(ui.frame().shows("--- Data mods\n[ ] Pack a\n[ ] Pack c\n[ ] Pack b\n")) << ui.last().text;
    EXPECT_TRUE(ui.last().shows("Priority 2 of 3"));
}

TEST_F(ModsPage, TheDataModsSeparatorExplainsThePriority) {
    found({tuning_mod(), data_mod("a")});
    pages.data_mods_dir = "/data/mods";
    const UiTextRun* separator = show().run_of("Data mods");
    // The separator carries the tooltip itself, so its text run has to be found before the mouse
    // can be moved to its centre.
    ASSERT_NE(separator, nullptr) << ui.last().text;
    EXPECT_TRUE(ui.hover(separator->center())
                    .shows("Texture packs, the first in this list winning where two replace the same texture "
                           "(Earlier/Later on a mod's page). In /data/mods"))
        << ui.last().text;
}

TEST_F(ModsPage, AnUnusableModIsMarkedAndExplained) {
    found({tuning_mod(), data_mod("broken", "mod.json: missing \"name\""), data_mod("a")});
    const UiFrame& f = select("broken");
    // The broken mod is of kind "data" too, yet it stands above the separator, among the mods that
    // take no part in the priority.
    EXPECT_TRUE(f.shows("[ ] Tuning\n[ ] Pack broken !\n--- Data mods\n[ ] Pack a\n")) << "listed before the data mods: " << f.text;
    EXPECT_EQ(f.color_of("!"), color(UI_WARNING));
    // The indices follow the drawn order: 0 is Tuning, 1 the broken pack, 2 Pack a.
    EXPECT_TRUE(f.find_all("##on")[1]->disabled);
    EXPECT_FALSE(f.find_all("##on")[2]->disabled);
    EXPECT_TRUE(f.shows("This mod cannot be used: mod.json: missing \"name\"\n/data/mods/broken/mod.json\n"));
    EXPECT_EQ(f.color_of("This mod cannot be used"), color(UI_WARNING));
    EXPECT_EQ(f.color_of("/data/mods/broken/mod.json"), ImGui::GetColorU32(ImGuiCol_TextDisabled));
    EXPECT_EQ(f.find("Enabled"), nullptr) << "nothing to switch";
}

TEST_F(ModsPage, SwitchingAModOnAndOff) {
    found({tuning_mod()});
    show();
    ASSERT_TRUE(ui.click("##on"));
    EXPECT_TRUE(mod_enabled_read(pages.file.document, "tune"));
    EXPECT_TRUE(pages.changed);
    // The row's switch and the panel's "Enabled" show the same stored value, so a click on one
    // must appear in the other.
    EXPECT_TRUE(ui.last().find("Enabled")->checked);
    ASSERT_TRUE(ui.click("Enabled"));
    // Switching off removes the entry instead of storing false, and leaves no empty "tune" or
    // "mods" object behind.
    EXPECT_EQ(json_dump(pages.file.document), "{}\n");
}

TEST_F(ModsPage, APanelShowsItsPresetsOptionsAndInterface) {
    found({tuning_mod()});
    pages.file.document = json_document(R"({"mods": {"tune": {"level": 9, "turbo": true}}})");
    const UiFrame& f = show();
    EXPECT_TRUE(f.shows("Presets [ Fast ] [ Plain ] [ Odd ]\n")) << f.text;
    // A preset whose values are all in force has its button filled with the active colour. Here
    // level 9 and turbo on equal "Fast".
    const ImU32 active = ImGui::GetColorU32(ImGuiCol_ButtonActive);
    // The preset buttons, in order: Fast, Plain, Odd.
    const std::vector<const UiItem*> presets = f.find_all("##text");
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_TRUE(f.fills(*presets[0], active)) << "every value of it is the option's";
    EXPECT_TRUE(f.fills(*presets[1], active)) << "a preset without values always matches";
    EXPECT_FALSE(f.fills(*presets[2], active)) << "an option the mod lacks";
    // The ungrouped option first, under a plain separator, then the group.
    const size_t mode = f.text.find("| Mode |"), speed = f.text.find("--- Speed"), level = f.text.find("| Level |");
    ASSERT_NE(mode, std::string::npos);
    EXPECT_LT(mode, speed);
    EXPECT_LT(speed, level);
    EXPECT_TRUE(f.shows("Built into the game (mod interface 2).\n"));

    // Choosing "Plain" counts as a change even though it has no values to write.
    ASSERT_TRUE(ui.click(presets[1]));
    EXPECT_TRUE(pages.changed);
    // With an empty document the level is back at its default of 3 and turbo is off, so "Fast" no
    // longer matches and can be applied anew.
    pages.file.document = json_document("{}");
    ui.frame();
    EXPECT_FALSE(ui.last().fills(*ui.last().find_all("##text")[0], active));
    ASSERT_TRUE(ui.click(ui.last().find_all("##text")[0]));
    const JsonValue* tune = mod_entry_find(pages.file.document, "tune");
    ASSERT_NE(tune, nullptr);
    // Applying a preset writes just its own values: no "enabled" key appears, so it does not
    // switch the mod on.
    EXPECT_EQ(json_dump(*tune), "{\n  \"level\": 9,\n  \"turbo\": true\n}\n");
}

// A preset's name is the mod's text: "##" and "%" in it are shown whole.
TEST_F(ModsPage, APresetsNameShowsAsWritten) {
    Mod mod = tuning_mod();
    mod.presets[0].name = "Fast##9 100%d";
    found({mod});
    const UiFrame& f = show();
    EXPECT_TRUE(f.shows("Presets [ Fast##9 100%d ] [ Plain ] [ Odd ]\n")) << f.text;
    EXPECT_NE(f.run_of("Fast##9 100%d"), nullptr) << "drawn whole";
    const UiItem& button = *f.find_all("##text")[0];
    // The last argument, false, makes ImGui measure the text after "##" too, which it would leave
    // out for a label.
    EXPECT_GE(button.max.x - button.min.x, ImGui::CalcTextSize("Fast##9 100%d", nullptr, false).x)
        << "as wide as the whole name";
    ASSERT_TRUE(ui.click(&button));
    EXPECT_EQ(json_dump(*mod_entry_find(pages.file.document, "tune")), "{\n  \"level\": 9,\n  \"turbo\": true\n}\n");
}

TEST_F(ModsPage, ARefusedValueShowsTheDefaultAndWhy) {
    found({tuning_mod()});
    // 50 lies above the maximum of 10, and "odd" is neither "calm" nor "wild".
    pages.file.document = json_document(R"({"mods": {"tune": {"level": 50, "mode": "odd"}}})");
    const UiFrame& f = show();
    // The refused value is still in the document, so "Default" is offered although the default is
    // what the row shows.
    EXPECT_TRUE(f.shows("| Level | { 3 } | [ Default ] |")) << f.text;
    EXPECT_TRUE(f.shows("| Mode | { Calm } | [ Default ] |"));
    for (const char* why : {"mods.tune.level: out of range; the default is shown",
                            "mods.tune.mode: not one of the option's values; the default is shown"}) {
        EXPECT_TRUE(f.shows(why)) << why;
        EXPECT_EQ(f.color_of(why), color(UI_WARNING)) << why;
    }
}

TEST_F(ModsPage, OptionsAreTableRowsWhenTheValuesHaveRoom) {
    found({tuning_mod()});
    // Nothing is stored for the level, so the last cell, where "Default" would stand, is empty.
    EXPECT_TRUE(show().shows("| Level | { 3 } | |")) << ui.last().text;
}

TEST_F(SlimModsPage, OptionsStackWhenTheValuesHaveNoRoom) {
    found({tuning_mod()});
    const UiFrame& f = show();
    EXPECT_TRUE(f.shows("Level\n{ 3 }\n")) << f.text;
    EXPECT_TRUE(f.shows("Turbo [ ]\n"));
}

TEST_F(ModsPage, TheRestartMarkOfAModIsTheGames) {
    Mod mod = tuning_mod();
    mod.restart = true;
    found({mod});
    // The launcher draws the same mod without the mark; only in_game changes between the two
    // checks.
    EXPECT_TRUE(show().shows("[ ] Enabled\n")) << ui.last().text;
    pages.in_game = true;
    EXPECT_TRUE(show().shows("[ ] Enabled (restart)\n")) << ui.last().text;
}

TEST_F(ModsPage, ALongNameIsCutAndWholeInItsTooltip) {
    const std::string name = "A texture pack whose name runs on and on past the edge of the list";
    Mod mod = data_mod("long");
    mod.name = name;
    // Tuning comes first and is the chosen mod, so the long name appears in the list only and not
    // as a panel's heading.
    found({tuning_mod(), mod});
    const UiFrame& f = show();
    EXPECT_FALSE(f.shows(name + "\n")) << f.text;
    const UiTextRun* cut = f.run_of("A texture pack whose");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->text.ends_with("...")) << cut->text;
    EXPECT_TRUE(ui.hover(cut->center()).shows(name)) << "the whole name only in the tooltip";
}

TEST_F(ModsPage, ANewerFileIsShownReadOnly) {
    found({tuning_mod(), data_mod("a"), data_mod("b")});
    pages.file.state = SETTINGS_NEWER_SCHEMA;
    const UiFrame& f = show();
    for (const char* label : {"##on", "###name", "Enabled", "Fast", "##v", "Default"}) {
        for (const UiItem* item : f.find_all(label)) EXPECT_TRUE(item->disabled) << label;
    }
    EXPECT_TRUE(f.shows("Built into the game")) << "everything is still shown";
    // The click reaches the disabled checkbox, and pages.changed staying false shows that it had
    // no effect.
    ASSERT_TRUE(ui.click("Enabled"));
    EXPECT_FALSE(pages.changed);
    const UiFrame& pack = select("a");
    // "a" is the first of two packs, so "Later" would be enabled in a writable file. This is why
    // the test needs "b".
    EXPECT_TRUE(pack.find("Later")->disabled);
}

}}  // namespace
}  // namespace kestrune
