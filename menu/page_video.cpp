// The Video page and its filter panels. Every widget reads its setting afresh each frame;
// the rows marked "(restart)" in the game take effect at the game's next start.
#include "menu/page_video.h"

#include <SDL3/SDL_stdinc.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "menu/page_parts.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/paths.h"
#include "settings/settings_dir.h"
#include "settings/settings_file.h"

namespace kestrune {
namespace {

// The PS1's picture that the scale sliders multiply.
constexpr int32_t PICTURE_WIDTH = 320;
constexpr int32_t PICTURE_HEIGHT = 240;
// Room for 511 bytes of path and the terminator.
constexpr size_t CARD_PATH_SIZE = 512;

// The label is what the combo lists, the value is what the settings store, and the help is printed
// under the combo for the filter shown.
struct FilterChoice {
    const char* label;
    const char* value;
    const char* help;
};

// In the order of the combo; a name that is none of these shows and acts as the first.
constexpr FilterChoice FILTERS[] = {
    {"None (the PS1's pixels)", "none", "Each pixel of the picture as a block of whole window pixels, as it is."},
    {"Sharp", "sharp",
     "Sharp bilinear: every pixel the same size where the window is not a whole multiple of the picture (a "
     "Resolution that does not divide the window), with a one-pixel blend at the edges between them."},
    {"Scanlines", "scanlines",
     "Sharp, with each of the PS1's lines darker towards its edges, as on a TV. Needs a window at least twice as "
     "tall as the picture's lines."},
    {"CRT", "crt",
     "A TV: the lines as glowing beams, the screen's red, green and blue stripes, and a curved screen if you want "
     "one. Softer than the others."},
    {"Smooth (2D)", "smooth",
     "Rounds the stair steps of the pixel art (xBR). It always smooths the x1 picture, so the Resolution does not "
     "apply to it."},
};

constexpr RadioChoice<const char*> SCALING[] = {{"Fit", "fit"}, {"Integer", "integer"}, {"Stretch", "stretch"}};
constexpr RadioChoice<const char*> MENU_SIZES[] = {{"Smaller", "smaller"}, {"Auto", "auto"}, {"Larger", "larger"}};
// page_video tests the stored 50 to leave out the 60 Hz note, so a change of that value here must
// be made there too.
constexpr RadioChoice<int32_t> REFRESH_RATES[] = {{"50 Hz (PAL)", 50}, {"60 Hz", 60}};
// page_video compares the stored value with "gpu" to show the resolution, vertex and filter rows;
// the two must stay the same.
constexpr RadioChoice<const char*> RENDERERS[] = {{"Software", "software"}, {"GPU (experimental)", "gpu"}};
constexpr RadioChoice<const char*> SUBPIXEL[] = {
    {"Sub-pixel", "on"}, {"Perspective", "perspective"}, {"PS1 pixels", "off"}};

// Starts at 1 because entry 0 is also the fallback: "crt" gives 3, while "none" and an unknown
// name both give 0.
size_t filter_index(const std::string& name) {
    for (size_t i = 1; i < std::size(FILTERS); ++i) {
        if (name == FILTERS[i].value) return i;
    }
    return 0;
}

// The width of a slider or combo at the value column; call at the start of a line.
float value_width(float label_width) {
    // The room depends on the cursor, hence the start of a line. With 600 available, a label
    // column of 180 and a spacing of 8, 412 is left, unless the scaled maximum is smaller.
    return std::min(ImGui::GetContentRegionAvail().x - label_width - ImGui::GetStyle().ItemSpacing.x,
                    VALUE_MAX_WIDTH * ui_scale());
}

// A dimmed paragraph under the value column, wrapped at the page's edge.
void help_text(const char* text, float label_width) {
    ImGui::Indent(label_width);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", text);
    ImGui::PopTextWrapPos();
    ImGui::Unindent(label_width);
}

// A slider of a factor of the PS1's picture, showing the size it gives.
bool picture_scale_slider(const char* id, int32_t& factor, int32_t max, float width) {
    char shown[64];
    // A factor of 3 gives "x3  (960 x 720)". The slider takes this text as its format; no % sign
    // is left in it, so it is shown as it stands.
    std::snprintf(shown, sizeof shown, "x%d  (%d x %d)", factor, factor * PICTURE_WIDTH, factor * PICTURE_HEIGHT);
    ImGui::SetNextItemWidth(width);
    // AlwaysClamp holds a number typed into the slider to the range as well, not just a dragged
    // one.
    return ImGui::SliderInt(id, &factor, 1, max, shown, ImGuiSliderFlags_AlwaysClamp);
}

// The caller's id is a hidden "##" label, since row_label draws the visible one. The format shows
// 35 as "35%".
bool percent_slider(const char* label, const char* id, int32_t& percent, float label_width, float width) {
    row_label(label, label_width);
    ImGui::SetNextItemWidth(width);
    return ImGui::SliderInt(id, &percent, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp);
}

void memory_card_slot(SettingsPages& pages, MemoryCardSetting& card, int slot, float label_width) {
    // Both slots use the same widget IDs, so the slot number separates them. It counts from 0 and
    // the label from 1.
    ImGui::PushID(slot);
    char label[16];
    std::snprintf(label, sizeof label, "Slot %d", slot + 1);
    row_label(label, label_width);
    pages.changed |= ImGui::Checkbox("##in", &card.inserted);
    ImGui::SameLine();
    // An unticked slot keeps its path in the settings; the field is just not editable until the
    // card is back in.
    ImGui::BeginDisabled(!card.inserted);
    char path[CARD_PATH_SIZE];
    // Dear ImGui edits a plain character buffer, so the path is copied in afresh each frame. While
    // the field is being edited Dear ImGui holds its own text, so the copy does not undo the
    // typing.
    SDL_strlcpy(path, card.file.c_str(), sizeof path);
    ImGui::SetNextItemWidth(-1.0f);
    // An emptied field stores nothing: the stored path comes back in the next frame.
    if (ImGui::InputText("##file", path, sizeof path) && path[0] != '\0') {
        card.file = path;
        pages.changed = true;
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

void settings_file_table(const SettingsPages& pages) {
    section_heading("Settings file");
    // Rows and EndTable are allowed only when the table was begun. The messages below stand
    // outside it and are drawn either way.
    if (begin_info_table("where")) {
        const std::string& dir = pages.settings_dir.dir;
        info_row("Directory", dir.empty() ? "(none)" : dir);
        info_row("Chosen by", settings_dir_source_name(pages.settings_dir.source));
        switch (pages.file.state) {
            case SETTINGS_ABSENT:
                info_row("File", "not written yet (the defaults)");
                break;
            case SETTINGS_READ:
                info_row("File", "read");
                break;
            case SETTINGS_UNREADABLE:
                info_row("File", "unreadable: the defaults are used", rgb_color(UI_WARNING));
                break;
            case SETTINGS_NEWER_SCHEMA:
                info_row("File", "from a newer launcher: read only", rgb_color(UI_WARNING));
                break;
            default:
                break;
        }
        ImGui::EndTable();
    }
    for (const std::string& message : pages.file.messages) {
        ImGui::Bullet();
        ImGui::TextWrapped("%s", message.c_str());
    }
}

}  // namespace

void filter_panel(SettingsPages& pages, VideoFilter& filter, const char* id, const char* scope, bool on_screen,
                  float label_width) {
    // Taken before the combo, so after a click the help text follows in the next frame.
    const size_t shown = filter_index(filter.filter);
    // page_video draws this panel twice with the same widget IDs inside; the id given here keeps
    // the two apart.
    ImGui::PushID(id);
    if (scope[0] != '\0') {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("Filter: %s", scope);
        ImGui::PopTextWrapPos();
        if (on_screen) {
            constexpr const char* ON_SCREEN = "(on screen now)";
            ImGui::SameLine();
            wrap_if_needed(ImGui::CalcTextSize(ON_SCREEN).x, 0.0f);
            ImGui::TextColored(rgb_color(UI_ACCENT), "%s", ON_SCREEN);
        }
        // An empty item that starts a new line. Without it the SameLine below would put the combo
        // on the line of the scope text and not under it.
        ImGui::Dummy(ImVec2(0, 0));
    } else {
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("Filter");
    }
    // Measured before SameLine, while the cursor is at the line's start; afterwards the label
    // column would be subtracted twice.
    const float width = value_width(label_width);
    ImGui::SameLine(label_width);
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##filter", FILTERS[shown].label)) {
        for (size_t i = 0; i < std::size(FILTERS); ++i) {
            // An unknown stored name is shown as the first entry but stays stored until an entry
            // is picked here.
            if (ImGui::Selectable(FILTERS[i].label, i == shown)) {
                filter.filter = FILTERS[i].value;
                pages.changed = true;
            }
        }
        ImGui::EndCombo();
    }
    // Tests the stored name, not the index taken above, so the sliders of a newly picked filter
    // appear in the same frame. Both filters use the one scanlines value.
    if (filter.filter == "scanlines" || filter.filter == "crt") {
        pages.changed |= percent_slider("Scanlines", "##crt_scanlines", filter.scanlines, label_width, width);
    }
    if (filter.filter == "crt") {
        pages.changed |= percent_slider("Mask", "##crt_mask", filter.mask, label_width, width);
        pages.changed |= percent_slider("Curvature", "##crt_curvature", filter.curvature, label_width, width);
    }
    help_text(FILTERS[shown].help, label_width);
    ImGui::PopID();
}

void page_video(SettingsPages& pages) {
    const float w = label_column_width();
    const float width = value_width(w);
    Settings::Video& video = pages.file.settings.video;
    pages_restart_note(pages);

    // A file of a newer schema is shown but not edited. The scope ends after the memory cards, so
    // the extra sections and the directory button stay outside it.
    ImGui::BeginDisabled(pages.file.state == SETTINGS_NEWER_SCHEMA);
    section_heading("Video");
    row_label("Window size", w);
    pages.changed |= picture_scale_slider("##scale", video.scale, 16, width);

    row_label("Fullscreen", w);
    pages.changed |= ImGui::Checkbox("##fullscreen", &video.fullscreen);
    constexpr const char* FULLSCREEN_KEY = "(F11 in the game, by default)";
    ImGui::SameLine();
    wrap_if_needed(ImGui::CalcTextSize(FULLSCREEN_KEY).x, w);
    ImGui::TextDisabled("%s", FULLSCREEN_KEY);

    row_label("Scaling", w);
    pages.changed |= radio_row(video.scaling, SCALING, w);
    help_text(
        "Fit: as large as the screen allows. Integer: every line the same height, with black bars where the screen "
        "is not a whole multiple. Stretch: the whole screen, out of shape.",
        w);

    // The launcher says whose menu this is; in the game it is plain.
    row_label("Menu size", w, pages.in_game ? nullptr : "The in-game menu's: Auto fits it to the game's window");
    pages.changed |= radio_row(video.menu_size, MENU_SIZES, w);

    row_label("Refresh", w);
    pages.changed |= radio_row(video.refresh, REFRESH_RATES, w);
    // The mark goes behind the widget drawn last, so it has to follow its row directly.
    pages_restart_mark(pages, w);

    row_label("Renderer", w);
    pages.changed |= radio_row(video.renderer, RENDERERS, w);
    pages_restart_mark(pages, w);

    if (video.renderer == "gpu") {
        row_label("Resolution", w);
        // A factor of its own, apart from the window's: x8 at most, which is 2560 x 1920, while
        // the window size goes up to x16.
        pages.changed |= picture_scale_slider("##internal_scale", video.internal_scale, 8, width);
        pages_restart_mark(pages, w);
        help_text(
            "SDL_GPU (Vulkan; Direct3D 12 on Windows). x1 is the Software picture, pixel for pixel; above it the "
            "game is drawn at that resolution, without dithering, in 8-bit colour. It needs a real GPU: on a "
            "software Vulkan device (Mesa's lavapipe) the game runs below full speed. The game's log names the "
            "device it got. Without a usable GPU the game falls back to Software.",
            w);
        // At x1 the row is hidden, but the stored choice is kept and shows again when the
        // resolution is raised.
        if (video.internal_scale > 1) {
            row_label("3D vertices", w);
            pages.changed |= radio_row(video.subpixel, SUBPIXEL, w);
            help_text(
                "Sub-pixel: the 3D moves smoothly. Perspective: also textured perspective-correct (not the PS1's "
                "look). PS1 pixels: the 3D steps a whole PS1 pixel at a time.",
                w);
        }
        // Battles and the 2D scenes have separate filter settings, so changing one panel leaves
        // the other's values alone. on_screen_filter decides which panel is marked as being on
        // screen.
        filter_panel(pages, video.filter, "filter_3d", "battles", pages.on_screen_filter == ON_SCREEN_FILTER_3D, w);
        filter_panel(pages, video.scene_2d, "filter_2d", "the field and the menus",
                     pages.on_screen_filter == ON_SCREEN_FILTER_2D, w);
    }
    // A test for anything but 50, so the note appears for whatever other rate the settings hold.
    if (video.refresh != 50) {
        help_text(
            "The game's own 60 Hz mode, as the NTSC patch gives it: time, walking and music keep their speed, other "
            "things run 20% faster. A game built before its 60 Hz mode runs at 50 Hz.",
            w);
    }

    section_heading("Audio");
    row_label("Mute", w);
    pages.changed |= ImGui::Checkbox("##mute", &pages.file.settings.audio.mute);

    section_heading("Memory cards");
    // One mark for the whole section, on its own line, as neither slot's row carries one. It uses
    // the plain function, so in_game is tested here.
    if (pages.in_game) restart_mark_line();
    memory_card_slot(pages, pages.file.settings.memcard1, 0, w);
    memory_card_slot(pages, pages.file.settings.memcard2, 1, w);
    help_text(
        "A .mcd card image, relative to the settings directory; the game creates a formatted card when the file is "
        "missing. Unticked: no card in the slot.",
        w);
    ImGui::EndDisabled();

    // Optional, so it is tested before the call. It receives the label column's width to line its
    // rows up with those above.
    if (pages.extra_sections) pages.extra_sections(w);

    settings_file_table(pages);
    // The button is drawn only when there is a directory to open. open_url comes last in the test,
    // so an empty one is not called.
    if (!pages.settings_dir.dir.empty() && ImGui::Button("Open the directory") && pages.open_url) {
        pages.open_url(path_to_url(pages.settings_dir.dir));
    }
}

}  // namespace kestrune
