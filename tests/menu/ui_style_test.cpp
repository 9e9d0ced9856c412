// The shared look: colours from 0xRRGGBB and the style at a UI scale, which depends on the
// scale alone however often it is applied.
#include "menu/ui_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "support/imgui_driver.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Compares channel by channel within the few units in the last place that EXPECT_FLOAT_EQ allows,
// because a byte divided by 255 may round differently from the expected constant.
void expect_color(const ImVec4& got, const ImVec4& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
    EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

// Red is the top byte of the triple and blue the lowest: 0xE8873A gives 232, 135 and 58, each
// divided by 255. The bytes of 0x010203 all differ, so a swapped pair would show. With 0xFF000000,
// shifting by 16 without a mask would leave 0xFF00, a red of 256 after the division instead of 0.
TEST(UiStyle, RgbColorSplitsTheTriple) {
    struct Case {
        const char* what;
        uint32_t rgb;
        float alpha;
        ImVec4 want;
    } cases[] = {
        {"the accent at 0.85", 0xE8873A, 0.85f, ImVec4(232 / 255.0f, 135 / 255.0f, 58 / 255.0f, 0.85f)},
        {"black", 0x000000, 1.0f, ImVec4(0, 0, 0, 1)},
        {"white, half seen", 0xFFFFFF, 0.5f, ImVec4(1, 1, 1, 0.5f)},
        {"each byte in its place", 0x010203, 1.0f, ImVec4(1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1)},
        {"bits above the triple are not red", 0xFF000000, 1.0f, ImVec4(0, 0, 0, 1)},
    };
    for (const Case& c : cases) expect_color(rgb_color(c.rgb, c.alpha), c.want, c.what);
    expect_color(rgb_color(UI_ACCENT), rgb_color(UI_ACCENT, 1.0f), "alpha 1 when not given");
}

// The cases below fill this record by position, so the order of the members decides how their
// numbers are read.
struct Sizes {
    ImVec2 window_padding, frame_padding, item_spacing, item_inner_spacing;
    float frame_rounding, child_rounding, window_rounding, window_border;
    float font_size;  // as a frame draws text
};

// Runs one frame and returns the sizes in force. The closure it leaves in ui.draw refers to its
// own local s, so ui.draw has to be set again before another frame; the next call here does that
// itself.
Sizes sizes_drawn(ImguiDriver& ui) {
    Sizes s{};
    // The text size is settled when a frame begins, so it is read from inside the draw and not
    // from the style.
    ui.draw = [&] { s.font_size = ImGui::GetFontSize(); };
    ui.frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    s.window_padding = style.WindowPadding;
    s.frame_padding = style.FramePadding;
    s.item_spacing = style.ItemSpacing;
    s.item_inner_spacing = style.ItemInnerSpacing;
    s.frame_rounding = style.FrameRounding;
    s.child_rounding = style.ChildRounding;
    s.window_rounding = style.WindowRounding;
    s.window_border = style.WindowBorderSize;
    return s;
}

TEST(UiStyle, SizesFollowTheScaleAndTheLastCallAlone) {
    ImguiDriver ui;
    // Read from an untouched style, so the expectation follows the library's default instead of
    // repeating its number.
    const float default_inner = ImGuiStyle().ItemInnerSpacing.x;
    struct Case {
        const char* what;
        float scale;
        Sizes want;
    } cases[] = {
        {"scale 2", 2.0f, {{32, 28}, {20, 12}, {20, 16}, {2 * default_inner, 2 * default_inner}, 10, 12, 0, 0, 34}},
        {"then 1: the unscaled look", 1.0f,
         {{16, 14}, {10, 6}, {10, 8}, {default_inner, default_inner}, 5, 6, 0, 0, 17}},
        {"then 3", 3.0f, {{48, 42}, {30, 18}, {30, 24}, {3 * default_inner, 3 * default_inner}, 15, 18, 0, 0, 51}},
    };
    // One context goes through the scales 2, 1 and 3 in turn. If a call multiplied the sizes
    // already there, a window padding of 16 would become 32, stay at 32 and end at 96; the wanted
    // values are 32, 16 and 48.
    for (const Case& c : cases) {
        apply_ui_style(c.scale);
        const Sizes got = sizes_drawn(ui);
        EXPECT_EQ(got.window_padding.x, c.want.window_padding.x) << c.what;
        EXPECT_EQ(got.window_padding.y, c.want.window_padding.y) << c.what;
        EXPECT_EQ(got.frame_padding.x, c.want.frame_padding.x) << c.what;
        EXPECT_EQ(got.frame_padding.y, c.want.frame_padding.y) << c.what;
        EXPECT_EQ(got.item_spacing.x, c.want.item_spacing.x) << c.what;
        EXPECT_EQ(got.item_spacing.y, c.want.item_spacing.y) << c.what;
        EXPECT_EQ(got.item_inner_spacing.x, c.want.item_inner_spacing.x)
            << c.what << ": a size the look leaves alone scales too";
        EXPECT_EQ(got.frame_rounding, c.want.frame_rounding) << c.what;
        EXPECT_EQ(got.child_rounding, c.want.child_rounding) << c.what;
        EXPECT_EQ(got.window_rounding, c.want.window_rounding) << c.what;
        EXPECT_EQ(got.window_border, c.want.window_border) << c.what;
        EXPECT_FLOAT_EQ(got.font_size, c.want.font_size) << c.what;
    }
}

TEST(UiStyle, ColourTableOverTheDarkPreset) {
    ImguiDriver ui;
    // The call at another scale comes first, so the table also shows that the colours survive a
    // second call.
    apply_ui_style(2.0f);
    apply_ui_style(1.0f);
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    const ImGuiStyle& style = ImGui::GetStyle();
    struct Case {
        const char* what;
        ImGuiCol slot;
        ImVec4 want;
    } cases[] = {
        {"ButtonActive is the accent at 0.85", ImGuiCol_ButtonActive,
         ImVec4(232 / 255.0f, 135 / 255.0f, 58 / 255.0f, 0.85f)},
        {"Text", ImGuiCol_Text, rgb_color(0xE8E6E3)},
        {"WindowBg", ImGuiCol_WindowBg, rgb_color(0x15171C)},
        {"CheckMark", ImGuiCol_CheckMark, rgb_color(UI_ACCENT)},
        {"Header", ImGuiCol_Header, rgb_color(UI_ACCENT, 0.22f)},
        {"TabSelected", ImGuiCol_TabSelected, rgb_color(UI_ACCENT, 0.30f)},
        {"NavCursor", ImGuiCol_NavCursor, rgb_color(UI_ACCENT)},
        {"PlotHistogram, a progress bar's fill, keeps the dark preset's", ImGuiCol_PlotHistogram,
         dark.Colors[ImGuiCol_PlotHistogram]},
        {"ModalWindowDimBg", ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 0.45f)},
        {"PlotLines keeps the dark preset's", ImGuiCol_PlotLines, dark.Colors[ImGuiCol_PlotLines]},
        {"ResizeGrip keeps the dark preset's", ImGuiCol_ResizeGrip, dark.Colors[ImGuiCol_ResizeGrip]},
    };
    for (const Case& c : cases) expect_color(style.Colors[c.slot], c.want, c.what);
    EXPECT_EQ(style.SelectableTextAlign.y, 0.5f);
}

TEST(UiStyle, AProgressBarFillsInTheDarkPresetsColourNotTheAccent) {
    ImguiDriver ui([] { ImGui::ProgressBar(0.5f, ImVec2(300, 0), "SHA-1 50%"); });
    apply_ui_style(1.0f);
    const UiFrame& f = ui.frames(2);
    const UiTextRun* text = f.run_of("SHA-1 50%");
    ASSERT_NE(text, nullptr);
    // The bar's box is worked out from its label. 150 pixels is half of the bar's 300, and 10 is
    // more than the frame padding of 6 at scale 1, so the box covers the bar's full height and a
    // wide stretch on both sides.
    UiItem bar;
    bar.min = ImVec2(text->min.x - 150, text->min.y - 10);
    bar.max = ImVec2(text->max.x + 150, text->max.y + 10);
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    EXPECT_TRUE(f.fills(bar, ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_PlotHistogram])));
    EXPECT_FALSE(f.fills(bar, ImGui::ColorConvertFloat4ToU32(rgb_color(UI_ACCENT))));
}

// Every field of Dear ImGui's style, where it lies in the record and how it is aligned; the
// fields' order is the record's.
struct StyleField {
    const char* name;
    size_t offset, size, align;
};
// The name is kept as text because LOOK_FIELDS picks fields out by name; offset and size let one
// loop compare fields of different types as bytes.
#define QLM_STYLE_FIELD(f) \
    StyleField { #f, offsetof(ImGuiStyle, f), sizeof(ImGuiStyle::f), alignof(decltype(ImGuiStyle::f)) }
// The entries have to stand in the record's order, since the coverage test walks them from offset
// 0 upwards and fails on one out of place.
const StyleField STYLE_FIELDS[] = {
    QLM_STYLE_FIELD(FontSizeBase), QLM_STYLE_FIELD(FontScaleMain), QLM_STYLE_FIELD(FontScaleDpi),
    QLM_STYLE_FIELD(Alpha), QLM_STYLE_FIELD(DisabledAlpha), QLM_STYLE_FIELD(WindowPadding),
    QLM_STYLE_FIELD(WindowRounding), QLM_STYLE_FIELD(WindowBorderSize), QLM_STYLE_FIELD(WindowBorderHoverPadding),
    QLM_STYLE_FIELD(WindowMinSize), QLM_STYLE_FIELD(WindowTitleAlign), QLM_STYLE_FIELD(WindowMenuButtonPosition),
    QLM_STYLE_FIELD(ChildRounding), QLM_STYLE_FIELD(ChildBorderSize), QLM_STYLE_FIELD(PopupRounding),
    QLM_STYLE_FIELD(PopupBorderSize), QLM_STYLE_FIELD(FramePadding), QLM_STYLE_FIELD(FrameRounding),
    QLM_STYLE_FIELD(FrameBorderSize), QLM_STYLE_FIELD(ItemSpacing), QLM_STYLE_FIELD(ItemInnerSpacing),
    QLM_STYLE_FIELD(CellPadding), QLM_STYLE_FIELD(TouchExtraPadding), QLM_STYLE_FIELD(IndentSpacing),
    QLM_STYLE_FIELD(ColumnsMinSpacing), QLM_STYLE_FIELD(ScrollbarSize), QLM_STYLE_FIELD(ScrollbarRounding),
    QLM_STYLE_FIELD(GrabMinSize), QLM_STYLE_FIELD(GrabRounding), QLM_STYLE_FIELD(LogSliderDeadzone),
    QLM_STYLE_FIELD(ImageBorderSize), QLM_STYLE_FIELD(TabRounding), QLM_STYLE_FIELD(TabBorderSize),
    QLM_STYLE_FIELD(TabMinWidthBase), QLM_STYLE_FIELD(TabMinWidthShrink),
    QLM_STYLE_FIELD(TabCloseButtonMinWidthSelected), QLM_STYLE_FIELD(TabCloseButtonMinWidthUnselected),
    QLM_STYLE_FIELD(TabBarBorderSize), QLM_STYLE_FIELD(TabBarOverlineSize), QLM_STYLE_FIELD(TableAngledHeadersAngle),
    QLM_STYLE_FIELD(TableAngledHeadersTextAlign), QLM_STYLE_FIELD(TreeLinesFlags), QLM_STYLE_FIELD(TreeLinesSize),
    QLM_STYLE_FIELD(TreeLinesRounding), QLM_STYLE_FIELD(ColorButtonPosition), QLM_STYLE_FIELD(ButtonTextAlign),
    QLM_STYLE_FIELD(SelectableTextAlign), QLM_STYLE_FIELD(SeparatorTextBorderSize), QLM_STYLE_FIELD(SeparatorTextAlign),
    QLM_STYLE_FIELD(SeparatorTextPadding), QLM_STYLE_FIELD(DisplayWindowPadding),
    QLM_STYLE_FIELD(DisplaySafeAreaPadding), QLM_STYLE_FIELD(MouseCursorScale), QLM_STYLE_FIELD(AntiAliasedLines),
    QLM_STYLE_FIELD(AntiAliasedLinesUseTex), QLM_STYLE_FIELD(AntiAliasedFill), QLM_STYLE_FIELD(CurveTessellationTol),
    QLM_STYLE_FIELD(CircleTessellationMaxError),
    QLM_STYLE_FIELD(Colors), QLM_STYLE_FIELD(HoverStationaryDelay), QLM_STYLE_FIELD(HoverDelayShort),
    QLM_STYLE_FIELD(HoverDelayNormal), QLM_STYLE_FIELD(HoverFlagsForTooltipMouse),
    QLM_STYLE_FIELD(HoverFlagsForTooltipNav), QLM_STYLE_FIELD(_MainScale), QLM_STYLE_FIELD(_NextFrameFontSizeBase),
};
#undef QLM_STYLE_FIELD

// The fields the look sets (its colours are compared one by one); the size the next frame
// starts with is how the text size reaches a frame that is under way.
const std::string LOOK_FIELDS[] = {"WindowPadding", "WindowRounding", "WindowBorderSize", "ChildRounding",
                                   "ChildBorderSize", "PopupRounding", "FramePadding", "FrameRounding",
                                   "ItemSpacing", "GrabRounding", "SelectableTextAlign", "FontSizeBase",
                                   "FontScaleDpi", "Colors", "_NextFrameFontSizeBase"};
// A slot listed here is left out of the comparison with the dark preset. A slot that
// apply_ui_style changes and that is missing here makes the last test of this file fail.
const ImGuiCol LOOK_COLORS[] = {
    ImGuiCol_Text, ImGuiCol_TextDisabled, ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_PopupBg, ImGuiCol_Border,
    ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive,
    ImGuiCol_ScrollbarBg, ImGuiCol_ScrollbarGrab, ImGuiCol_CheckMark, ImGuiCol_SliderGrab,
    ImGuiCol_SliderGrabActive, ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_Header,
    ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_Separator, ImGuiCol_TabHovered, ImGuiCol_Tab,
    ImGuiCol_TabSelected, ImGuiCol_TabSelectedOverline, ImGuiCol_TabDimmed, ImGuiCol_TabDimmedSelected,
    ImGuiCol_TextSelectedBg, ImGuiCol_NavCursor, ImGuiCol_ModalWindowDimBg,
};

// The list names every field: each begins where the one before it ends, past the padding its
// alignment asks, and the last ends the record.
TEST(UiStyle, TheStyleFieldsListCoversTheWholeRecord) {
    size_t end = 0;
    for (const StyleField& f : STYLE_FIELDS) {
        // Rounds end up to the next multiple of the field's alignment. The three one-byte
        // antialiasing flags end at 4n + 3, so the float after them is due at (4n + 3 + 3) / 4 * 4
        // = 4n + 4. An offset beyond the computed one means that something unlisted lies between.
        EXPECT_EQ(f.offset, (end + f.align - 1) / f.align * f.align) << f.name << ": a field before it is not listed";
        end = f.offset + f.size;
    }
    // A record's size is a multiple of its alignment, so the end of the last field is rounded up
    // in the same way before the comparison.
    EXPECT_EQ((end + alignof(ImGuiStyle) - 1) / alignof(ImGuiStyle) * alignof(ImGuiStyle), sizeof(ImGuiStyle))
        << "a field after the last listed one";
}

TEST(UiStyle, EveryFieldTheLookDoesNotSetIsTheDarkDefaultsAtTheScale) {
    ImguiDriver ui;
    // Scale 1 comes first and last, so the final pass shows that 2 and 1.5 left nothing behind.
    // The 1.5 also brings in sizes that do not scale to whole pixels.
    for (float scale : {1.0f, 2.0f, 1.5f, 1.0f}) {
        apply_ui_style(scale);
        const ImGuiStyle& got = ImGui::GetStyle();
        // Built anew on each pass, because ScaleAllSizes multiplies whatever the style holds and
        // has to start from the defaults.
        ImGuiStyle want;
        ImGui::StyleColorsDark(&want);
        want.ScaleAllSizes(scale);
        for (const StyleField& f : STYLE_FIELDS) {
            // LOOK_FIELDS holds std::string, so names are compared by their characters; two char
            // pointers would be compared as addresses.
            if (std::find(std::begin(LOOK_FIELDS), std::end(LOOK_FIELDS), f.name) != std::end(LOOK_FIELDS)) continue;
            // Comparing raw bytes serves floats, vectors, flags and enums alike. Going field by
            // field keeps the padding between them, whose bytes have no fixed value, out of the
            // comparison.
            const char* got_bytes = reinterpret_cast<const char*>(&got) + f.offset;
            const char* want_bytes = reinterpret_cast<const char*>(&want) + f.offset;
            EXPECT_EQ(memcmp(got_bytes, want_bytes, f.size), 0) << f.name << " at scale " << scale;
        }
        // Colors was skipped as a whole above because the look sets part of it, so its remaining
        // slots are checked here one by one.
        for (ImGuiCol slot = 0; slot < ImGuiCol_COUNT; slot++) {
            if (std::find(std::begin(LOOK_COLORS), std::end(LOOK_COLORS), slot) != std::end(LOOK_COLORS)) continue;
            expect_color(got.Colors[slot], want.Colors[slot], ImGui::GetStyleColorName(slot));
        }
    }
}

}}  // namespace
}  // namespace kestrune
