// The Play page: what a run will use, the Play button or why not, and the crash panel with the
// last run's result, its last lines, Copy and Open folder.
#include "launcher/play_page.h"

#include <imgui.h>

#include "launcher/app.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "runtime/core/build_info.h"
#include "runtime/core/printable.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Draws the Play page and decides whether Play may start. play_block reduces the running
// processes, the disc, the settings file and the paths to one PlayBlock. draw_play_page uses that
// value both to disable the button and to choose the text under it, then hands over to
// draw_crash_panel. The panel stays away until play.play_message has text, and
// play.message_in_view keeps it from scrolling the page more than once for it. The Copy text is
// built from the same LauncherPlay that the page shows.
constexpr uint32_t kPlayButton = 0xE8873A;
constexpr uint32_t kPlayLabel = 0x15171C;

// Scrolls the window the least that shows its lines from top to bottom (cursor positions), or
// their top when they are taller than the window.
void scroll_into_view(float top, float bottom) {
    // Cursor positions count from the top of the scrolled content and include the window padding,
    // so the padding enters every comparison. With a padding of 8 and a height of 400, view is
    // 384. At scroll 0, lines from 500 to 540 end below 8 + 384 = 392, so the scroll becomes 540 -
    // 8 - 384 = 148.
    const float pad = ImGui::GetStyle().WindowPadding.y;
    const float view = ImGui::GetWindowHeight() - 2 * pad;
    const float scroll = ImGui::GetScrollY();
    // Lines above the view or too tall for it go to the top. Lines already in view match neither
    // branch and leave the scroll alone.
    if (bottom - top > view || top < scroll + pad) ImGui::SetScrollY(top - pad);
    else if (bottom > scroll + pad + view) ImGui::SetScrollY(bottom - pad - view);
}

}  // namespace

// The order of the tests is the priority: with the game running and no disc verified, the answer
// is PLAY_GAME_RUNNING. It is not the order of the enum's values, since PLAY_NO_GAME comes before
// PLAY_NEWER_FILE here.
PlayBlock play_block(const LauncherPlay& play, int32_t disc_state, int32_t settings_state, bool has_settings_dir) {
    if (play.game.running()) return PLAY_GAME_RUNNING;
    if (play.probe.running()) return PLAY_CHECKING;
    if (play.saving) return PLAY_SAVING;
    if (disc_state != DISC_VERIFIED) return PLAY_NO_DISC;
    if (play.game_path.empty()) return PLAY_NO_GAME;
    if (settings_state == SETTINGS_NEWER_SCHEMA) return PLAY_NEWER_FILE;
    if (!has_settings_dir) return PLAY_NO_SETTINGS_DIR;
    return PLAY_READY;
}

const char* play_block_text(PlayBlock block) {
    switch (block) {
    case PLAY_GAME_RUNNING: return "The game is running.";
    case PLAY_CHECKING: return "Checking that the game accepts the settings...";
    case PLAY_SAVING: return "Saving the settings first...";
    case PLAY_NO_DISC: return "Choose and check the disc first (the Disc screen).";
    case PLAY_NEWER_FILE: return "The settings file is from a newer launcher: this one does not start the game.";
    case PLAY_NO_SETTINGS_DIR: return "There is no settings directory (the status bar says why).";
    case PLAY_READY:
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a PlayBlock added later.
    case PLAY_NO_GAME: break;
    }
    return "";
}

const char* no_settings_dir_step() {
    return "Start the launcher with --config-dir DIR (a folder you can write to), or with $XDG_DATA_HOME set to a "
           "writable folder.";
}

std::string crash_copy_text(const LauncherPlay& play) {
    std::string text = std::string("quilmo-launcher ") + port_version + " (" + port_commit + ") on " +
                       SDL_GetPlatform() + "\n";
    text += "game: " + play.game_path;
    if (!play.game_version.empty()) text += " (version " + play.game_version + ")";
    text += "\ncommand: " + play.last_command + "\n";
    text += "result: " + play.play_message + "\n";
    if (!play.crash_report_path.empty()) {
        text += "\n--- crash report: " + play.crash_report_path + " ---\n" + play.crash_report_text;
        // Keeps an empty line before the next heading when the report does not end in a newline.
        // The empty test comes first because back() needs at least one character.
        if (!play.crash_report_text.empty() && play.crash_report_text.back() != '\n') text += "\n";
    }
    text += "\n--- the last lines of the game's output ---\n";
    for (const std::string& line : play.last_lines) text += line + "\n";
    if (!play.game.log_path.empty()) text += "(the whole output: " + play.game.log_path + ")\n";
    return text;
}

// The namespace is spelled out because the member's own name hides the free function inside the
// class.
std::string App::crash_copy_text() const { return kestrune::crash_copy_text(play); }

void App::draw_play_page() {
    const Settings& settings = settings_file->settings;
    ImGui::TextWrapped("Quillmoor (Europe, SLES-09284) on the PC port.");
    ImGui::Spacing();
    // Taken once, so the table and the Play button judge the same disc state in a frame.
    const DiscState state = disc_state();
    if (begin_info_table("play")) {
        info_row("Disc", settings.disc.path.empty() ? "not chosen yet" : settings_file->resolve_path(settings.disc.path));
        const UnusableMaps maps = unusable_maps(state);
        std::optional<ImVec4> disc_colour;
        // A verified disc with unusable maps gets the warning colour too, but Play stays possible:
        // play_block looks only at the state.
        if (state != DISC_VERIFIED || maps.count > 0) disc_colour = rgb_color(UI_WARNING);
        info_row("", disc_status_text(state, disc_revision_name(), maps), disc_colour);
        const std::string reason = disc_state_reason(state);
        if (!reason.empty()) info_row("", reason, rgb_color(UI_WARNING));
        info_row("Memory card 1",
                 settings.memcard1.inserted ? settings_file->resolve_path(settings.memcard1.file) : "none");
        info_row("Memory card 2",
                 settings.memcard2.inserted ? settings_file->resolve_path(settings.memcard2.file) : "none");
        std::optional<ImVec4> game_colour;
        if (play.game_path.empty()) game_colour = rgb_color(UI_WARNING);
        info_row("Game", play.game_path.empty() ? "not found" : play.game_path, game_colour);
        ImGui::EndTable();
    }
    ImGui::Spacing();

    // Worked out once before the button, so the text below still matches the button in the frame
    // of a click, even if start_play changes play.
    const PlayBlock block = play_block(play, state, settings_file->state, !settings_dir.dir.empty());
    const bool can_play = block == PLAY_READY;
    ImGui::BeginDisabled(!can_play);
    ImGui::PushStyleColor(ImGuiCol_Button, rgb_color(kPlayButton, can_play ? 0.85f : 0.35f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb_color(kPlayButton));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(kPlayLabel));
    const ImGuiStyle& style = ImGui::GetStyle();
    // A disabled button never reports a click, so start_play runs only for PLAY_READY. The width
    // is scaled by hand, 200 becoming 300 at a DPI scale of 1.5, while the height comes from the
    // frame height, which already follows the font.
    if (ImGui::Button("Play", ImVec2(200.0f * style.FontScaleDpi, 1.6f * ImGui::GetFrameHeight()))) start_play();
    // Must match the three pushes above, or the colours leak into later widgets.
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();

    // This case has its own text because play_block_text returns "" for it.
    if (block == PLAY_NO_GAME) {
        ImGui::TextWrapped("The game's executable (%s) was not found. Put it beside the launcher, or start the launcher "
                           "with --game PATH (or $%s). Looked at:",
                           kGameFileName, "QLM_GAME");
        // Paths go through "%s" so that a percent sign in one is not read as a format.
        for (const std::string& candidate : play.game_candidates) ImGui::BulletText("%s", candidate.c_str());
    } else if (block != PLAY_READY) {
        // Wrapped: the page may be narrower than the line.
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        if (block == PLAY_NO_SETTINGS_DIR)
            ImGui::TextWrapped("%s %s", play_block_text(block), no_settings_dir_step());
        else
            ImGui::TextWrapped("%s", play_block_text(block));
        ImGui::PopStyleColor();
    }
    draw_crash_panel();
}

void App::draw_crash_panel() {
    if (play.play_message.empty()) return;
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_WARNING));
    // Measured before the message and compared with the cursor after it, so the scroll covers the
    // message alone and not the log below.
    const float top = ImGui::GetCursorPosY();
    ImGui::TextWrapped("%s", play.play_message.c_str());
    ImGui::PopStyleColor();
    if (!play.message_in_view) {
        // Under the disc, the cards and the game a small window has no room left for it: the
        // page scrolls to it once, else Play would seem to do nothing.
        scroll_into_view(top, ImGui::GetCursorPosY());
        // Later frames then leave the user's own scrolling alone.
        play.message_in_view = true;
    }
    // A message without output lines ends the panel here, with no Copy button and no log.
    if (play.last_lines.empty()) return;
    const bool has_report = !play.crash_report_path.empty();
    if (has_report) ImGui::TextWrapped("Crash report: %s", printable(play.crash_report_path).c_str());
    ImGui::TextDisabled(has_report ? "Its last lines (Copy takes the report too):" : "Its last lines:");
    ImGui::SameLine();
    if (ImGui::SmallButton("Copy")) ImGui::SetClipboardText(crash_copy_text().c_str());
    if (has_report) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Open folder")) open_url(path_to_url(path_dir(play.crash_report_path)));
    }
    // A size of 0, 0 takes the room left on the page. EndChild has to follow whatever BeginChild
    // returns.
    ImGui::BeginChild("log", ImVec2(0, 0), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    for (const std::string& line : play.last_lines) ImGui::TextUnformatted(line.c_str());
    // Called after the lines, when the cursor is at their end, so the log opens on its last line.
    // It runs only in the frame where the log appears, which lets the user scroll up afterwards.
    if (ImGui::IsWindowAppearing()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

}  // namespace kestrune
