// The widget helpers: widths that match what Dear ImGui draws, the flowing row's line break,
// texts shortened with "..." at either end without breaking a UTF-8 character, and the
// label/value table with user text shown as typed.
#include "menu/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/ui_style.h"
#include "support/imgui_driver.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Measures with the current font, so the tests call it inside a frame, from a draw closure. A "##"
// part would be counted, unlike in a widget's label.
float width(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// Steps from lead byte to lead byte: the high bits of the lead give the character's length, and
// the rest of it has to be continuation bytes. "é" is C3 A9, and C3 & E0 is C0, so two bytes; "♪"
// is E2 99 AA, so three. A text cut inside either one is rejected.
bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        const size_t length = lead < 0x80               ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        // Length 0 means the byte cannot start a character, as when a cut at the front leaves a
        // continuation byte first. The size test has to come before the loop, which would
        // otherwise read past a character cut short at the end.
        if (length == 0 || i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// The frame's text without the log's final line feed.
std::string shown(const UiFrame& frame) {
    std::string text = frame.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The look's 17-pixel text, in a font whose "♪" is far wider than a stray byte of it, so that
// a cut inside the character would fit where the whole one does not.
class Widgets : public testing::Test {
  protected:
    void SetUp() override {
        apply_ui_style(1.0f);
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        // The glyph is 20 by 17 pixels but advances the text by 40, and it is registered for text
        // size 17 alone. The style above therefore has to use the scale that draws at this size.
        atlas->AddCustomRectFontGlyphForSize(atlas->AddFontDefault(), 17, 0x266A, 20, 17, 40.0f);
    }
    ImguiDriver ui;
};

TEST_F(Widgets, WidthsMatchTheDrawnWidgets) {
    int choice = 0;
    float remove = 0, remove_hidden = 0, radio = 0;
    ui.draw = [&] {
        ImGui::Button("Remove##3");
        ImGui::RadioButton("Integer scaling", &choice, 1);
        remove = button_width("Remove");
        remove_hidden = button_width("Remove##3");
        // The suffix differs from the drawn label, which has none, and the width still has to
        // match.
        radio = radio_width("Integer scaling##x");
    };
    const UiFrame& f = ui.frame();
    EXPECT_EQ(remove_hidden, remove) << "the \"##\" part takes no room";
    const UiItem* button = f.find("Remove##3");
    const UiItem* radio_button = f.find("Integer scaling");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(radio_button, nullptr);
    EXPECT_EQ(button->max.x - button->min.x, remove);
    EXPECT_EQ(radio_button->max.x - radio_button->min.x, radio);
}

TEST_F(Widgets, WrapIfNeededBreaksOnlyWhatDoesNotFit) {
    struct Case {
        const char* what;
        float more;  // needed width beyond what is left of the line
        float x;
        bool new_line;
        bool at_x;  // the new line starts at x, else at the row's own start
    } cases[] = {
        {"exactly the width left stays on the line", 0, 0, false, false},
        {"less than the width left stays", -30, 80, false, false},
        {"one pixel more starts a line at the normal indent", 1, 0, true, false},
        {"one pixel more with x starts the line under x", 1, 140, true, true},
    };
    for (const Case& c : cases) {
        ImVec2 row_start, before, after;
        ui.draw = [&] {
            row_start = ImGui::GetCursorPos();
            ImGui::Button("Chip");
            ImGui::SameLine();
            before = ImGui::GetCursorPos();
            // The width left is measured after SameLine, at the spot where the next item would go,
            // and c.more shifts the request around it: 0 just fits, 1 is a pixel too wide.
            wrap_if_needed(ImGui::GetContentRegionAvail().x + c.more, c.x);
            after = ImGui::GetCursorPos();
            ImGui::Button("Next chip");
        };
        ui.frame();
        if (!c.new_line) {
            // When the item fits, x is ignored: the second case passes 80 and the cursor does not
            // move.
            EXPECT_EQ(after.x, before.x) << c.what;
            EXPECT_EQ(after.y, before.y) << c.what;
            continue;
        }
        EXPECT_GT(after.y, before.y) << c.what;
        // An x of 0 stands for no column, and the new line then starts where the row did.
        EXPECT_EQ(after.x, c.at_x ? c.x : row_start.x) << c.what;
    }
}

TEST(PageRows, TheLabelColumnIsAThirdOfTheRowUpTo150TimesTheScale) {
    struct Case {
        float display_width, scale, column;
    } cases[] = {
        {300, 1, 0.34f * (300 - 2 * 16)},
        {1280, 1, 150},
        {1280, 2, 300},
        {600, 2, 0.34f * (600 - 2 * 32)},
    };
    for (const Case& c : cases) {
        float column = 0;
        // The row is the display width less the window padding, 16 times the scale on each side.
        // At 300 and scale 1 that leaves 268, and 0.34 of it is 91.12, under the limit of 150. At
        // 1280 it leaves 1248, whose share of about 424 is cut to 150.
        ImguiDriver ui([&] { column = label_column_width(); }, ImVec2(c.display_width, 200));
        apply_ui_style(c.scale);
        ui.frames(2);
        EXPECT_FLOAT_EQ(column, c.column) << c.display_width << " at " << c.scale;
    }
}

TEST(PageRows, ARadioRowShowsItsSettingAndWrapsUnderTheValueColumn) {
    static constexpr RadioChoice<const char*> SCALING[] = {{"Fit", "fit"}, {"Integer", "integer"}, {"Stretch", "stretch"}};
    struct Case {
        float display_width;
        const char* text;
    } cases[] = {
        {640, "Scaling ( ) Fit (x) Integer ( ) Stretch\n"},
        {330, "Scaling ( ) Fit (x) Integer\n( ) Stretch\n"},
    };
    for (const Case& c : cases) {
        std::string scaling = "integer";
        bool clicked = false;
        ImVec2 window;
        ImguiDriver ui([&] {
            window = ImGui::GetWindowPos();
            row_label("Scaling", 100);
            // A click takes more than one frame, so the result is gathered with |=; a plain
            // assignment would let a later frame overwrite it.
            clicked |= radio_row(scaling, SCALING, 100);
        }, ImVec2(c.display_width, 200));
        apply_ui_style(1.0f);
        const UiFrame& f = ui.frame();
        EXPECT_EQ(f.text, c.text);
        EXPECT_TRUE(f.find("Integer")->checked);
        EXPECT_FALSE(clicked);
        const UiItem* stretch = f.find("Stretch");
        ASSERT_NE(stretch, nullptr);
        // In the wide window "Stretch" follows the other two, to the right of the column start at
        // 100. In the narrow one it begins the second line at the column itself, so its min.x is
        // not greater.
        EXPECT_EQ(stretch->min.x > window.x + 100, c.display_width == 640) << "a wrapped radio starts at the column";
        ASSERT_TRUE(ui.click("Stretch"));
        EXPECT_EQ(scaling, "stretch");
        EXPECT_TRUE(clicked);
    }
}

TEST_F(Widgets, FitTextCutsTheEnd) {
    // Room is given as the width of a sample text, so no pixel number depends on the font: the
    // width of "Quil..." yields "Quil...", and one pixel less yields "Qui...". With "ax..." there
    // is room for one narrow glyph, which a lone byte of "♪" could fit but the 40-pixel character
    // does not.
    struct Case {
        const char* what;
        std::string text;
        std::string room_of;  // the maximum width is this text's
        float less;           // ... less this many pixels
        std::string want;
    } cases[] = {
        {"fits: unchanged", "Quillmoor", "Quillmoor", 0, "Quillmoor"},
        {"the longest front that fits with the dots", "Quillmoor", "Quil...", 0, "Quil..."},
        {"a pixel less drops one more character", "Quillmoor", "Quil...", 1, "Qui..."},
        {"not one character fits: the dots alone", "Quillmoor", "Q...", 1, "..."},
        {"no room at all: the dots alone", "Quillmoor", "", 0, "..."},
        {"an empty text fits anywhere", "", "", 0, ""},
        {"room for a piece of a wide character: none of it", "a♪bcde", "ax...", 0, "a..."},
        {"room for the wide character: all of it", "a♪bcde", "a♪...", 0, "a♪..."},
    };
    for (const Case& c : cases) {
        std::string got;
        ui.draw = [&] { got = fit_text(c.text, width(c.room_of) - c.less); };
        ui.frame();
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST_F(Widgets, FitTextNeverCutsACharacter) {
    for (const std::string text : {"Café", "Pokémon à la carte", "♪♪♪ music", "日本語のテキスト"}) {
        ui.draw = [&] {
            const float full = width(text);
            // Room grows a pixel at a time, from none to one pixel more than the whole text needs,
            // so the cut moves through the whole text.
            for (float room = 0; room <= full + 1; room += 1) {
                const std::string got = fit_text(text, room);
                EXPECT_TRUE(valid_utf8(got)) << text << " at " << room << ": " << got;
                if (got == text) continue;
                ASSERT_TRUE(got.ends_with("...")) << got;
                // What stands before the dots has to be an unchanged start of the text. With the
                // dots alone it is empty, which passes.
                EXPECT_TRUE(text.starts_with(got.substr(0, got.size() - 3))) << got;
            }
        };
        ui.frame();
    }
}

// fit_text_front draws in a child window exactly room wide beside nothing else.
class FitTextFront : public Widgets {
  protected:
    // fit_text_front is given no width, so the child window sets the limit. This replaces ui.draw,
    // so a caller that needs a text's width measures it in a frame of its own first.
    std::string line(const std::string& prefix, const std::string& text, float room) {
        ui.draw = [&] {
            ImGui::BeginChild("room", ImVec2(width(prefix) + room, 100));
            EXPECT_EQ(ImGui::GetContentRegionAvail().x, width(prefix) + room) << "the child has no padding";
            fit_text_front(prefix, text);
            ImGui::EndChild();
        };
        return shown(ui.frame());
    }
};

TEST_F(FitTextFront, CutsTheFront) {
    const std::string path = "/home/user/games/quillmoor/disc.cue";
    struct Case {
        const char* what;
        std::string text;
        std::string room_of;  // the room after the prefix is this text's width
        float more;
        std::string want;
    } cases[] = {
        {"fits: whole", path, path, 0, "Disc: " + path},
        {"a long path keeps its file name", path, ".../disc.cue", 0, "Disc: .../disc.cue"},
        {"a pixel more is not a character more", path, ".../disc.cue", 1, "Disc: .../disc.cue"},
        {"the longest tail that fits", path, "...r/disc.cue", 0, "Disc: ...r/disc.cue"},
        {"no room: the prefix and the dots", path, "", 0, "Disc: ..."},
        {"an empty text: the prefix alone", "", "", 0, "Disc: "},
        {"room for the wide character", "/music/♪♪♪/track.wav", "...♪/track.wav", 0, "Disc: ...♪/track.wav"},
        {"room for a piece of it: the cut moves past it", "/music/♪♪♪/track.wav", "...x/track.wav", 0,
         "Disc: .../track.wav"},
    };
    for (const Case& c : cases) {
        float room = 0;
        ui.draw = [&] { room = width(c.room_of) + c.more; };
        ui.frame();
        EXPECT_EQ(line("Disc: ", c.text, room), c.want) << c.what;
    }
}

TEST_F(FitTextFront, NeverShowsABrokenCharacter) {
    const std::string path = "/music/♪♪♪/été/track.wav";
    float full = 0;
    ui.draw = [&] { full = width(path); };
    ui.frame();
    // Draws one frame for each pixel of room, so the cut passes the three-byte "♪" and the
    // two-byte "é" as well as the plain letters.
    for (float room = 0; room <= full; room += 1) {
        const std::string got = line("Path: ", path, room);
        EXPECT_TRUE(valid_utf8(got)) << "room " << room << ": " << got;
    }
}

TEST_F(Widgets, InfoTableAndHeadingShowUserTextAsTyped) {
    bool opened = false;
    ui.draw = [&] {
        // The texts here hold "%" and "%s", which a printf-style call would take as formats; they
        // have to come out as typed.
        section_heading("Disc 100%");
        opened = begin_info_table("info");
        // Dear ImGui allows EndTable only after a table was really opened, so the rows and the end
        // depend on the result.
        if (opened) {
            info_row("Image", "/games/100% sure/%s.cue");
            info_row("Check", "passed", rgb_color(UI_WARNING));
            ImGui::EndTable();
        }
    };
    const UiFrame& f = ui.frame();
    EXPECT_TRUE(opened);
    EXPECT_EQ(f.text, "Disc 100%\n    | Image | /games/100% sure/%s.cue |\n    | Check | passed |\n");
}

}}  // namespace
}  // namespace kestrune
