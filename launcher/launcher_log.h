// The launcher's lines on standard error. Not the game's output, which the launcher copies as
// the game wrote it.
#pragma once
#include <string_view>

namespace kestrune {

// "launcher: " + text as one readable line (runtime/core/printable.h): a path with a line
// break, or bytes that are no UTF-8, cannot split a line or reach the terminal raw.
void launcher_log(std::string_view text);

}  // namespace kestrune
