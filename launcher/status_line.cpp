// The status line's problems: cut to the window's width, their paths shortened first, and
// told whole in a tooltip that wraps within the window.
#include "launcher/status_line.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "runtime/core/printable.h"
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

namespace {

// A problem's text as front words, a path (from a "/" or "~/" that begins a word to the ": "
// after it; none when there is none: the front then ends before the cause, at the last ": "
// that precedes what is done) and the rest: the cause, then what is done after a "; ". With
// the path's shorter forms: the whole, then without its folders, the outermost first, while
// that shortens it.
struct ProblemParts {
    std::string front;
    std::vector<std::string> paths;  // {""} without a path
    bool has_path = false;
    std::string rest;
    std::string cause;
    bool has_done = false;
};

ProblemParts problem_parts(std::string_view text) {
    ProblemParts p;
    size_t at = std::string_view::npos;
    for (size_t i = 0; i < text.size() && at == std::string_view::npos; i++)
        if (word_starts(text, i) && (text[i] == '/' || text.substr(i).starts_with("~/"))) at = i;
    p.has_path = at != std::string_view::npos;
    const size_t path_end = p.has_path ? std::min(text.find(": ", at), text.size()) : at;
    const size_t done_at = text.rfind("; ");
    p.has_done = done_at != std::string_view::npos && (!p.has_path || done_at > path_end);
    size_t front_end = at;
    if (front_end == std::string_view::npos) front_end = text.substr(0, p.has_done ? done_at : text.size()).rfind(": ");
    if (front_end == std::string_view::npos) front_end = 0;
    p.front = text.substr(0, front_end);
    p.rest = text.substr(p.has_path ? path_end : front_end);
    p.cause = p.has_done ? p.rest.substr(0, p.rest.rfind("; ")) : p.rest;
    p.paths = {p.has_path ? std::string(text.substr(at, path_end - at)) : ""};
    if (p.has_path) {
        const size_t name_at = text.rfind('/', path_end - 1);
        for (size_t slash = text.find('/', at + 1); slash <= name_at; slash = text.find('/', slash + 1))
            if (slash - at > 3) p.paths.push_back("..." + std::string(text.substr(slash, path_end - slash)));
        if (name_at > at) p.paths.push_back(std::string(text.substr(name_at + 1, path_end - name_at - 1)));
    }
    return p;
}

std::string fit_keeping_cause(const ProblemParts& p, float room) {
    for (const std::string& path : p.paths)  // the path loses its folders first
        if (text_width_of(p.front + path + p.rest) <= room) return p.front + path + p.rest;
    if (p.has_done)  // then what is done loses its end
        for (const std::string& path : p.paths)
            if (text_width_of(p.front + path + p.cause + "; ...") <= room) return fit_text(p.front + path + p.rest, room);
    if (p.has_path && !p.front.empty())  // then the words before the path
        for (const std::string& path : p.paths) {
            const std::string kept = path + p.cause + (p.has_done ? ";..." : "");
            const float front_room = room - text_width_of(kept);
            if (front_room < text_width_of("...")) continue;
            const std::string cut = fit_text(p.front, front_room);
            return cut.ends_with("...") && kept.starts_with("...") ? cut + kept.substr(3) : cut + kept;
        }
    return "";
}

}  // namespace

std::string fit_problem_keeping_cause(std::string_view text, float room) {
    if (text_width_of(text) <= room) return std::string(text);
    return fit_keeping_cause(problem_parts(text), room);
}

std::string fit_problem(std::string_view text, float room) {
    if (text_width_of(text) <= room) return std::string(text);
    const ProblemParts p = problem_parts(text);
    const std::string kept = fit_keeping_cause(p, room);
    // Last the whole text loses its end: the cause's, after the words that name what it is about.
    return !kept.empty() ? kept : fit_text(p.front + p.paths.back() + p.rest, room);
}

std::string fit_problem_line(std::string_view problem, const std::vector<std::string>& suffixes, float room) {
    for (const std::string& suffix : suffixes)
        if (text_width_of(std::string(problem) + suffix) <= room) return std::string(problem) + suffix;
    const std::string shortest = suffixes.empty() ? std::string() : suffixes.back();
    const std::string kept = fit_problem_keeping_cause(problem, room - text_width_of(shortest));
    return !kept.empty() ? kept + shortest : fit_problem(problem, room);
}

void draw_problem_line(std::string_view prefix, std::string_view problem, const std::vector<std::string>& suffixes,
                       std::string_view tooltip, uint32_t rgb) {
    const char* home = std::getenv("HOME");
    const float room = ImGui::GetContentRegionAvail().x - text_width_of(prefix);
    const std::string line =
        std::string(prefix) + fit_problem_line(home_to_tilde(printable(problem), home ? home : ""), suffixes, room);
    ImGui::TextColored(rgb_color(rgb), "%s", line.c_str());
    wrapped_tooltip(tooltip);
}

}  // namespace kestrune
