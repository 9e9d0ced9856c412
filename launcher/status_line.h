// The red line at the foot of the launcher's window: a problem told on the one line there is,
// cut to the window with what it names and why kept longest, and told whole, wrapped to the
// window, in its tooltip. Not what the line says (App::draw_status_bar chooses that).
#pragma once
#include <string>
#include <string_view>

namespace kestrune {

// The text with each path that begins with the home folder (at the text's start or after a
// blank) written from "~" on; home "" or "/" changes nothing.
std::string home_to_tilde(std::string_view text, std::string_view home);

// The text when it fits in room, else cut so that the place and the cause stay longest: its
// first path (from a "/" or "~/" that begins a word to the ": " after it) loses its folders to
// "...", the outermost first, down to its file name alone; then what is done about the problem
// (after its last "; ") loses its end; then the words before the path (or before the cause,
// after the last ": ", when there is no path) lose theirs; last the whole text loses its end.
std::string fit_problem(std::string_view text, float room);

// One red line: prefix, the problem (its paths from "~" on, cut to what the row leaves after
// prefix and suffix), suffix. Resting the mouse on it shows tooltip wrapped to the window.
void draw_problem_line(std::string_view prefix, std::string_view problem, std::string_view suffix,
                       std::string_view tooltip);

}  // namespace kestrune
