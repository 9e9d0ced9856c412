// The Video page drawn headless: the rows each renderer and refresh shows, the filter panels,
// what differs between the game and the launcher, the memory cards, and the settings file's
// states with where it lives.
#include "menu/page_video.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu/ui_style.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Turns a style color into the packed form UiFrame::color_of gives, so the two can be compared
// directly. The alpha is opaque unless a caller passes another.
ImU32 color(uint32_t rgb, float alpha = 1.0f) { return ImGui::ColorConvertFloat4ToU32(rgb_color(rgb, alpha)); }

// Each test gets fresh settings and its own driver. A test sets fields or clicks, has a frame
// drawn, then reads the frame's text and items, or the settings the widgets wrote.
class VideoPage : public testing::Test {
  protected:
    // The draw callback reads pages anew on each frame, so a setting changed between two frames
    // shows in the second. The style is applied in the body, once both members exist.
    VideoPage() : ui([this] { page_video(pages); }, ImVec2(1280, 1600)) { apply_ui_style(1.0f); }

    Settings::Video& video() { return pages.file.settings.video; }

    // Declared before ui on purpose: members are destroyed in reverse order, so the settings
    // outlive the driver whose callback uses them.
    SettingsPages pages;
    ImguiDriver ui;
};

TEST_F(VideoPage, TheGpuRowsShowInTheFrameTheRendererIsChosen) {
    const char* needs_a_gpu =
        "It needs a real GPU: on a software Vulkan device (Mesa's lavapipe) the game runs below full speed.";
    // No setting is touched first, so this frame shows the defaults, under which the rows below
    // are absent.
    const UiFrame& software = ui.frame();
    for (const char* row : {"Resolution", "3D vertices", "Filter", needs_a_gpu}) EXPECT_FALSE(software.shows(row)) << row;
    EXPECT_EQ(software.find("##internal_scale"), nullptr);
    EXPECT_EQ(software.find("##filter"), nullptr);

    ASSERT_TRUE(ui.click("GPU (experimental)"));
    // The frame the click ended with. No further frame is drawn, so rows that appeared one frame
    // late would fail the checks below.
    const UiFrame& gpu = ui.last();
    EXPECT_EQ(video().renderer, "gpu");
    EXPECT_TRUE(pages.changed);
    EXPECT_TRUE(gpu.shows("Resolution { x1  (320 x 240) }\n")) << gpu.text;
    EXPECT_TRUE(gpu.shows("Filter: battles\n"));
    EXPECT_TRUE(gpu.shows("Filter: the field and the menus\n"));
    // The two filter sets give their combo the same hidden label, so finding one would not prove
    // that both are there.
    EXPECT_EQ(gpu.find_all("##filter").size(), 2u);
    EXPECT_FALSE(gpu.shows("3D vertices")) << "at Resolution x1 the vertices are the PS1's";
    EXPECT_TRUE(gpu.shows(needs_a_gpu)) << gpu.text;
}

TEST_F(VideoPage, SlidersShowThePictureSizeTheyGive) {
    // The sizes are 320 x 240 times the factor: x3 gives 960 x 720 and x16 gives 5120 x 3840. The
    // window size follows scale and the resolution follows internal_scale, so each case gives the
    // two different factors and a mix-up would show.
    struct Case {
        int32_t scale, internal_scale;
        const char* window_row;
        const char* resolution_row;
        bool vertices;
    } cases[] = {
        {3, 1, "Window size { x3  (960 x 720) }\n", "Resolution { x1  (320 x 240) }\n", false},
        {1, 2, "Window size { x1  (320 x 240) }\n", "Resolution { x2  (640 x 480) }\n", true},
        {16, 8, "Window size { x16  (5120 x 3840) }\n", "Resolution { x8  (2560 x 1920) }\n", true},
    };
    // The Resolution and 3D vertices rows are missing under the software renderer, so the GPU one
    // is set before the loop.
    video().renderer = "gpu";
    for (const Case& c : cases) {
        video().scale = c.scale;
        video().internal_scale = c.internal_scale;
        const UiFrame& f = ui.frame();
        EXPECT_TRUE(f.shows(c.window_row)) << f.text;
        EXPECT_TRUE(f.shows(c.resolution_row)) << f.text;
        // Checks both ways: at internal_scale 1 the row has to be missing, at 2 and 8 it has to be
        // there with Sub-pixel chosen.
        EXPECT_EQ(f.shows("3D vertices (x) Sub-pixel ( ) Perspective ( ) PS1 pixels\n"), c.vertices) << c.resolution_row;
    }
}

TEST_F(VideoPage, The60HzHelpFollowsTheRefresh) {
    const std::string help = "The game's own 60 Hz mode, as the NTSC patch gives it: time, walking and music keep "
                             "their speed, other things run 20% faster.";
    // Set outright, so that the click on 60 Hz is a real change whatever the default is.
    video().refresh = 50;
    EXPECT_FALSE(ui.frame().shows("60 Hz mode"));
    ASSERT_TRUE(ui.click("60 Hz"));
    EXPECT_EQ(video().refresh, 60);
    EXPECT_TRUE(ui.last().shows(help)) << ui.last().text;
    // The way back shows that the help also leaves in the frame of the click.
    ASSERT_TRUE(ui.click("50 Hz (PAL)"));
    EXPECT_FALSE(ui.last().shows("60 Hz mode"));
}

TEST_F(VideoPage, WidgetsWriteTheirSettings) {
    // Pairs a widget's label with a test of the setting it should write. A function per row lets
    // bool and string settings share one loop.
    struct Case {
        const char* click;
        std::function<bool(const Settings&)> set;
    } cases[] = {
        {"##fullscreen", [](const Settings& s) { return s.video.fullscreen; }},
        {"Integer", [](const Settings& s) { return s.video.scaling == "integer"; }},
        {"Stretch", [](const Settings& s) { return s.video.scaling == "stretch"; }},
        {"Larger", [](const Settings& s) { return s.video.menu_size == "larger"; }},
        {"##mute", [](const Settings& s) { return s.audio.mute; }},
    };
    ui.frame();
    for (const Case& c : cases) {
        // Cleared before each click, or the first click's flag would pass for all the later ones.
        // The settings themselves are not reset: Integer and Stretch write the same field, so each
        // is checked right after its own click.
        pages.changed = false;
        ASSERT_TRUE(ui.click(c.click)) << c.click;
        EXPECT_TRUE(c.set(pages.file.settings)) << c.click;
        EXPECT_TRUE(pages.changed) << c.click;
    }
}

TEST_F(VideoPage, FilterSetsShowTheSlidersOfTheirFilter) {
    // A CRT filter has scanline, mask and curvature sliders, a scanlines filter only the first,
    // and the rest have none. The last row names a filter the page does not know, which is drawn
    // as None.
    struct Case {
        const char* name;
        const char* preview;
        bool scanlines, mask_and_curvature;
    } cases[] = {
        {"crt", "{ CRT }", true, true},
        {"scanlines", "{ Scanlines }", true, false},
        {"sharp", "{ Sharp }", false, false},
        {"smooth", "{ Smooth (2D) }", false, false},
        {"none", "{ None (the PS1's pixels) }", false, false},
        {"vhs", "{ None (the PS1's pixels) }", false, false},
    };
    video().renderer = "gpu";
    for (const Case& c : cases) {
        // Both sets get the same name, so a slider is expected twice or not at all. For
        // "scanlines" that is 2 scanline sliders, 0 for the mask and 0 for the curvature.
        video().filter.filter = c.name;
        video().scene_2d.filter = c.name;
        const UiFrame& f = ui.frame();
        const size_t sets = 2;
        EXPECT_EQ(f.find_all("##crt_scanlines").size(), c.scanlines ? sets : 0) << c.name;
        EXPECT_EQ(f.find_all("##crt_mask").size(), c.mask_and_curvature ? sets : 0) << c.name;
        EXPECT_EQ(f.find_all("##crt_curvature").size(), c.mask_and_curvature ? sets : 0) << c.name;
        EXPECT_EQ(count_lines_containing(f.text, c.preview), 2) << c.name << "\n" << f.text;
    }
    // The last frame drawn is that of the loop's final row, "vhs". This check and the next depend
    // on that row staying last.
    EXPECT_TRUE(ui.last().shows("Each pixel of the picture as a block of whole window pixels")) << "an unknown name's help";
    EXPECT_EQ(video().filter.filter, "vhs") << "shown as none, kept until the user picks one";
}

TEST_F(VideoPage, ChoosingAFilterStoresItAndShowsItsSliders) {
    video().renderer = "gpu";
    video().scene_2d.filter = "none";
    ui.frame();
    // The 3D set's combo comes first and the 2D set's second, so the click on combos[1] below is
    // expected to change scene_2d alone.
    const std::vector<const UiItem*> combos = ui.last().find_all("##filter");
    ASSERT_EQ(combos.size(), 2u);
    // Clicked by item and not by label, since "##filter" names both combos.
    ASSERT_TRUE(ui.click(combos[1]));
    ui.frame();  // the list takes its size
    ASSERT_TRUE(ui.click("CRT")) << ui.last().text;
    EXPECT_EQ(video().scene_2d.filter, "crt");
    EXPECT_EQ(video().filter.filter, "none") << "the 3D set is another";
    EXPECT_TRUE(pages.changed);
    // One and not two: the 3D set still has no filter, so only the 2D set grows CRT sliders.
    EXPECT_EQ(ui.last().find_all("##crt_mask").size(), 1u) << "its sliders in the same frame";
    EXPECT_TRUE(ui.last().shows("Mask { 30% }\n")) << ui.last().text;
}

TEST_F(VideoPage, TheOnScreenMarkStandsBehindTheSetTheGameShows) {
    // The mark follows on_screen_filter: the 2D value puts it behind the field and menus heading,
    // the 3D value behind the battles heading, and the none value behind neither.
    struct Case {
        const char* what;
        bool in_game;
        int32_t on_screen;
        bool after_3d, after_2d;
    } cases[] = {
        {"the game in the field", true, ON_SCREEN_FILTER_2D, false, true},
        {"the game in a battle", true, ON_SCREEN_FILTER_3D, true, false},
        {"the game shows neither", true, ON_SCREEN_FILTER_NONE, false, false},
        {"the launcher", false, ON_SCREEN_FILTER_NONE, false, false},
    };
    video().renderer = "gpu";
    for (const Case& c : cases) {
        pages.in_game = c.in_game;
        pages.on_screen_filter = c.on_screen;
        const UiFrame& f = ui.frame();
        EXPECT_EQ(f.shows("Filter: battles (on screen now)\n"), c.after_3d) << c.what;
        EXPECT_EQ(f.shows("Filter: the field and the menus (on screen now)\n"), c.after_2d) << c.what;
        // The condition reads as (after_3d or after_2d), then the choice. Where neither heading
        // has the mark, color_of has no such text to find and 0 is expected.
        EXPECT_EQ(f.color_of("(on screen now)"), c.after_3d || c.after_2d ? color(UI_ACCENT) : 0u) << c.what;
    }
}

TEST_F(VideoPage, TheGameMarksWhatTakesARestartTheLauncherExplainsTheMenuSize) {
    const std::string tooltip = "The in-game menu's: Auto fits it to the game's window";
    video().renderer = "gpu";
    // The launcher's side comes first: no restart marks, no note about saving, but a tooltip on
    // Menu size.
    pages.in_game = false;
    ui.frame();
    EXPECT_FALSE(ui.last().shows("(restart)")) << ui.last().text;
    EXPECT_FALSE(ui.last().shows("Changes are saved"));
    EXPECT_TRUE(ui.hover(ui.last().run_of("Menu size")->center()).shows(tooltip));

    pages.in_game = true;
    // Takes the pointer off the label and out of the window, so the launcher's tooltip is not
    // carried into the frames read next.
    ui.mouse_move(ImVec2(-1, -1));
    const UiFrame& f = ui.frames(2);
    EXPECT_TRUE(f.shows("Changes are saved as you make them")) << f.text;
    for (const char* line : {"Refresh (x) 50 Hz (PAL) ( ) 60 Hz (restart)\n",
                             "Renderer ( ) Software (x) GPU (experimental) (restart)\n",
                             "Resolution { x1  (320 x 240) } (restart)\n", "Memory cards\n(restart)\nSlot 1"}) {
        EXPECT_TRUE(f.shows(line)) << line << "\n" << f.text;
    }
    // Counting the lines also catches a mark on a row that should have none. The four are Refresh,
    // Renderer, Resolution and Memory cards; the note at the top contains the word itself.
    EXPECT_EQ(count_lines_containing(f.text, "(restart)"), 1 + 4) << "the note and four marks";
    EXPECT_FALSE(ui.hover(ui.last().run_of("Menu size")->center()).shows(tooltip))
        << "the game's menu needs no explaining in the game";
}

TEST_F(VideoPage, AnUntickedCardKeepsItsPathAndAnEmptiedFieldStoresNothing) {
    ui.frame();
    // Both slots use this label; the checks below show that the click reaches slot 1.
    ASSERT_TRUE(ui.click("##in"));
    EXPECT_FALSE(pages.file.settings.memcard1.inserted);
    EXPECT_EQ(pages.file.settings.memcard1.file, "card1.mcd");
    // Taken after the click, so the list shows the state with card 1 out: its field is disabled
    // while the path is still drawn in it.
    std::vector<const UiItem*> fields = ui.last().find_all("##file");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(fields[0]->disabled);
    EXPECT_FALSE(fields[1]->disabled);
    EXPECT_TRUE(ui.last().shows("Slot 1 [ ] { card1.mcd }\n")) << ui.last().text;

    pages.changed = false;
    ASSERT_TRUE(ui.click(fields[1]));
    // Ctrl+A selects the whole path and Delete removes it. Ctrl is let go in between, so that
    // Delete arrives as a plain key.
    ui.key(ImGuiMod_Ctrl, true);
    ui.tap(ImGuiKey_A);
    ui.key(ImGuiMod_Ctrl, false);
    ui.tap(ImGuiKey_Delete);
    // An empty path is not stored: the setting keeps the old one and nothing is flagged as
    // changed, although the field has been cleared.
    EXPECT_EQ(pages.file.settings.memcard2.file, "card2.mcd");
    EXPECT_FALSE(pages.changed);
    // The field still has the focus and is empty, so the typed text becomes the whole path and is
    // not added to the old one.
    ui.type("b.mcd");
    ui.frame();
    EXPECT_EQ(pages.file.settings.memcard2.file, "b.mcd") << "a path typed in is stored";
    EXPECT_TRUE(pages.changed);
}

TEST_F(VideoPage, TheSettingsFileRowsFollowItsState) {
    // The unreadable text lacks its last brace, so its scale of 5 is lost and the default x2
    // shows. The newer file parses, so its scale is used and x5 shows, but its widgets are locked.
    struct Case {
        const char* what;
        std::string settings_json;
        const char* file_row;
        bool warning, read_only;
        const char* window_row;
        const char* message;  // below the table; "" for none
    } cases[] = {
        {"none yet", "", "not written yet (the defaults)", false, false, "x2  (640 x 480)", ""},
        {"read", R"({"schema": 1, "video": {"scale": 5}})", "read", false, false, "x5  (1600 x 1200)", ""},
        {"unreadable", R"({"schema": 1, "video": {"scale": 5})", "unreadable: the defaults are used", true, false,
         "x2  (640 x 480)",
         "; the defaults are used, and the first save keeps the old file as settings.json.broken"},
        {"newer", R"({"schema": 2, "video": {"scale": 5}})", "from a newer launcher: read only", true, true,
         "x5  (1600 x 1200)", ": schema 2 is newer than this launcher's (1): it is read but never written"},
    };
    for (const Case& c : cases) {
        const SettingsDir dir = settings_dir_with(c.settings_json);
        // The same pages object is loaded again for each row, so anything left over from the row
        // before would show up in the checks.
        pages_load(pages, dir, "", "", false);
        const UiFrame& f = ui.frames(2);
        EXPECT_TRUE(f.shows("| Directory | " + dir.dir + " |")) << f.text;
        EXPECT_TRUE(f.shows("| Chosen by | --config-dir |")) << c.what;
        EXPECT_TRUE(f.shows(std::string("| File | ") + c.file_row + " |")) << c.what;
        EXPECT_EQ(f.color_of(c.file_row), c.warning ? color(UI_WARNING) : ImGui::GetColorU32(ImGuiCol_Text)) << c.what;
        if (*c.message != '\0') {
            EXPECT_TRUE(f.shows(c.message)) << c.what << "\n" << f.text;
        }
        EXPECT_TRUE(f.shows(std::string("Window size { ") + c.window_row + " }")) << c.what;
        // Samples widgets from different rows of the page. Only the newer file locks them: an
        // unreadable one can still be edited, on top of the defaults.
        for (const char* widget : {"##scale", "##fullscreen", "Fit", "Software", "##mute", "##in", "##file"}) {
            EXPECT_EQ(f.find(widget)->disabled, c.read_only) << c.what << ": " << widget;
        }
        // Opening the directory writes nothing, so the button stays usable even when the file is
        // read only.
        EXPECT_FALSE(f.find("Open the directory")->disabled) << c.what;
    }
}

TEST_F(VideoPage, ANewerFileCannotBeChangedFromThePage) {
    // Mute starts as false, so a click that got through would turn it on and be seen.
    const SettingsDir dir = settings_dir_with(R"({"schema": 2, "audio": {"mute": false}})");
    pages_load(pages, dir, "", "", false);
    ui.frame();
    // The click itself succeeds even though the checkbox is disabled; what counts is that neither
    // the setting nor the changed flag moves.
    ASSERT_TRUE(ui.click("##mute"));
    EXPECT_FALSE(pages.file.settings.audio.mute);
    EXPECT_FALSE(pages.changed);
}

TEST_F(VideoPage, AnUnreadableFileShowsTheDefaultsAndItsMessages) {
    pages_load(pages, settings_dir_with("[1, 2"), "", "", false);
    // Fatal on purpose: front() below must not be called on an empty list.
    ASSERT_EQ(pages.file.messages.size(), 1u);
    const UiFrame& f = ui.frames(2);
    EXPECT_TRUE(f.shows("Window size { x2  (640 x 480) }\n"));
    EXPECT_TRUE(f.shows(pages.file.messages.front())) << f.text;
    // A later place in the text means lower on the page. If the table row were missing, find would
    // give npos, the largest value, and the check would fail.
    EXPECT_GT(f.text.find(pages.file.messages.front()), f.text.find("| File |")) << "listed below the table";
}

TEST_F(VideoPage, TheDirectoryOpensThroughTheHostsOpener) {
    std::vector<std::string> opened;
    // Takes the place of the host's opener and keeps each URL, so the comparison at the end also
    // proves that one click opens just one.
    pages.open_url = [&](const std::string& url) { opened.push_back(url); };
    ui.frame();
    // Nothing has been loaded yet, so the page has no directory to show or to open.
    EXPECT_TRUE(ui.last().shows("| Directory | (none) |")) << ui.last().text;
    EXPECT_EQ(ui.last().find("Open the directory"), nullptr) << "no directory, nothing to open";

    const SettingsDir dir = settings_dir_with("");
    pages_load(pages, dir, "", "", false);
    ui.frame();
    ASSERT_TRUE(ui.click("Open the directory"));
    EXPECT_EQ(opened, std::vector<std::string>{path_to_url(dir.dir)});
}

TEST_F(VideoPage, ExtraSectionsFollowTheMemoryCardsWithTheLabelWidth) {
    // Not a width the page would give, so a callback that never ran is told apart from one given a
    // width.
    float given = -1;
    pages.extra_sections = [&](float label_width) {
        given = label_width;
        ImGui::TextUnformatted("Updates section");
    };
    const UiFrame& f = ui.frame();
    // The page is 1280 pixels wide, and a third of that is about 426, so the fixed 150 is the
    // width expected here.
    EXPECT_FLOAT_EQ(given, 150.0f) << "a third of the page is wider than 150 at scale 1";
    const size_t extra = f.text.find("Updates section");
    // Fatal because npos is the largest value and would pass the "after Slot 2" check below.
    ASSERT_NE(extra, std::string::npos);
    EXPECT_GT(extra, f.text.find("Slot 2"));
    EXPECT_LT(extra, f.text.find("Settings file"));
}

}}  // namespace
}  // namespace kestrune
