// The line at the foot of the launcher's window: a problem (in red) or a wait told on the one
// line there is, cut to the window with what it names and why kept longest, and told whole,
// wrapped to the window, in its tooltip. Not what the line says (App::draw_status_bar chooses that).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menu/ui_style.h"

namespace kestrune {

// The text with each path that begins with the home folder (at the text's start or after a
// blank) written from "~" on; home "" or "/" changes nothing.
std::string home_to_tilde(std::string_view text, std::string_view home);

// The text when it fits in room, else cut so that the place and the cause stay longest: its
// first path (from a "/" or "~/" that begins a word to the ": " after it) loses its folders to
// "...", the outermost first, down to its file name alone; then what is done about the problem
// (after its last "; ") loses its end; then the words before the path lose theirs; last the
// whole text loses its end. The words before the cause of a text without a path (after the
// last ": ") name what it is about, a setting or a folder: they stay, and the cause is cut.
std::string fit_problem(std::string_view text, float room);
// fit_problem's steps as far as they keep the cause whole; "" when that does not fit in room.
std::string fit_problem_keeping_cause(std::string_view text, float room);
// The problem and what is said after it (a count of others), whose forms, the longest first,
// go before anything of the problem: the first form after which the whole problem fits, else
// the problem cut with its cause kept and the last form after it, else the problem alone, cut.
std::string fit_problem_line(std::string_view problem, const std::vector<std::string>& suffixes, float room);

// One line, red unless another colour (0xRRGGBB) is given: prefix, then the problem made one
// readable line (runtime/core/printable.h), its paths from "~" on, fitted with the suffixes'
// forms (fit_problem_line) to what the row leaves after prefix. Resting the mouse on it shows
// tooltip wrapped to the window: its lines are the caller's, each made printable.
void draw_problem_line(std::string_view prefix, std::string_view problem, const std::vector<std::string>& suffixes,
                       std::string_view tooltip, uint32_t rgb = UI_WARNING);

}  // namespace kestrune
