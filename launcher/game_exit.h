// How a run of the game program ended, as a phrase that reads after "The game". Not the
// process itself (game_process.h).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace kestrune {

// The status of a run for which neither an exit nor a signal was reported.
inline constexpr int32_t kGameStatusUnknown = -255;
// The game's status for options, settings or files it refuses before it starts; its last line
// of output says why.
inline constexpr int32_t kGameStatusRejected = 64;

// status: the exit status (0 or more); -N for signal N; kGameStatusUnknown for a run whose
// status is not known. Only the port's own statuses and SIGKILL, SIGABRT and SIGSEGV get their names.
std::string game_exit_text(int32_t status);
// The Play page's message for a run that ended with status: "The game " + the phrase + ".";
// for a game that refused to start, the phrase and its refusal (game_refusal), or what to do
// when its refusing line names a memory card that another running game holds.
std::string game_exit_message(int32_t status, const std::deque<std::string>& lines);

// The line of the game's output that refused the start: its last line that is not empty, as
// the game ends right after it; "" when there is none. Output is the text as the game wrote
// it, line feeds and all.
std::string refusing_line(std::string_view output);
// The refusing line and, on a line of its own under it, what the player does about it: for a
// value of settings.json ("port: settings FILE: KEY: WHY"), the launcher's page and control
// that set it, or, for one the launcher has no control for, what settings.json must hold
// there. Any other line stands alone.
std::string game_refusal(const std::string& line);

}  // namespace kestrune
