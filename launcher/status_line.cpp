// The status line's problems: cut to the window's width, their paths shortened first, and
// told whole in a tooltip that wraps within the window.
#include "launcher/status_line.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

float text_width_of(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

bool word_starts(std::string_view text, size_t at) { return at == 0 || text[at - 1] == ' '; }

// The tooltip of the last item, its text wrapped so that the tooltip fits in the window.
void wrapped_tooltip(std::string_view text) {
    if (text.empty() || !ImGui::BeginItemTooltip()) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        ImGui::GetMainViewport()->WorkSize.x - 2.0f * (style.WindowPadding.x + style.DisplaySafeAreaPadding.x);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

}  // namespace

std::string home_to_tilde(std::string_view text, std::string_view home) {
    const std::string folder = path_strip_slash(std::string(home));
    if (folder.empty() || folder == "/") return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (word_starts(text, i) && text.substr(i).starts_with(folder) && i + folder.size() < text.size() &&
            text[i + folder.size()] == '/') {
            out += '~';
            i += folder.size() - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string fit_problem(std::string_view text, float room) {
    if (text_width_of(text) <= room) return std::string(text);
    // The text as front words, a path (from a "/" or "~/" that begins a word to the ": " after
    // it; none when there is none: the front then ends before the cause, at the last ": " that
    // precedes what is done) and the rest: the cause, then what is done after a "; ".
    size_t at = std::string_view::npos;
    for (size_t i = 0; i < text.size() && at == std::string_view::npos; i++)
        if (word_starts(text, i) && (text[i] == '/' || text.substr(i).starts_with("~/"))) at = i;
    const size_t path_end = at == std::string_view::npos ? at : std::min(text.find(": ", at), text.size());
    const size_t done_at = text.rfind("; ");
    const bool has_done = done_at != std::string_view::npos && (path_end == std::string_view::npos || done_at > path_end);
    size_t front_end = at;
    if (front_end == std::string_view::npos) front_end = text.substr(0, has_done ? done_at : text.size()).rfind(": ");
    if (front_end == std::string_view::npos) front_end = 0;
    const std::string front(text.substr(0, front_end));
    const std::string rest(text.substr(path_end == std::string_view::npos ? front_end : path_end));
    const std::string cause = has_done ? rest.substr(0, rest.rfind("; ")) : rest;

    // The path whole, then without its folders, the outermost first, while that shortens it.
    std::vector<std::string> paths = {at == std::string_view::npos ? "" : std::string(text.substr(at, path_end - at))};
    if (at != std::string_view::npos) {
        const size_t name_at = text.rfind('/', path_end - 1);
        for (size_t slash = text.find('/', at + 1); slash <= name_at; slash = text.find('/', slash + 1))
            if (slash - at > 3) paths.push_back("..." + std::string(text.substr(slash, path_end - slash)));
        if (name_at > at) paths.push_back(std::string(text.substr(name_at + 1, path_end - name_at - 1)));
    }
    for (const std::string& path : paths)  // the path loses its folders first
        if (text_width_of(front + path + rest) <= room) return front + path + rest;
    if (has_done)  // then what is done loses its end
        for (const std::string& path : paths)
            if (text_width_of(front + path + cause + "; ...") <= room) return fit_text(front + path + rest, room);
    if (!front.empty())  // then the words before the place and the cause
        for (const std::string& path : paths) {
            const std::string kept = path + cause + (has_done ? ";..." : "");
            const float front_room = room - text_width_of(kept);
            if (front_room < text_width_of("...")) continue;
            const std::string cut = fit_text(front, front_room);
            return cut.ends_with("...") && kept.starts_with("...") ? cut + kept.substr(3) : cut + kept;
        }
    return fit_text(front + paths.back() + rest, room);
}

void draw_problem_line(std::string_view prefix, std::string_view problem, std::string_view suffix,
                       std::string_view tooltip) {
    const char* home = std::getenv("HOME");
    const float room = ImGui::GetContentRegionAvail().x - text_width_of(prefix) - text_width_of(suffix);
    const std::string line =
        std::string(prefix) + fit_problem(home_to_tilde(problem, home ? home : ""), room) + std::string(suffix);
    ImGui::TextColored(rgb_color(UI_WARNING), "%s", line.c_str());
    wrapped_tooltip(tooltip);
}

}  // namespace kestrune
