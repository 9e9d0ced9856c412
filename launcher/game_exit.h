// How a run of the game program ended, as a phrase that reads after "The game". Not the
// process itself (game_process.h).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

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
// for a game that refused to start, the phrase and its reason, the last line of its output
// (lines, oldest first), or what to do when that line names a memory card that another running
// game holds.
std::string game_exit_message(int32_t status, const std::deque<std::string>& lines);

}  // namespace kestrune
