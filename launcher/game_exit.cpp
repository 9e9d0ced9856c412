// The phrases for the game program's exit statuses and the signals that matter, and the Play
// page's message built from them.
#include "launcher/game_exit.h"

#include <algorithm>
#include <string_view>

namespace kestrune {

namespace {

// The game's line for a card file that another running game holds (it then ends with 64):
// "port: memcard N: PATH: another running game uses this card file".
constexpr std::string_view kCardLinePrefix = "port: memcard ";
constexpr std::string_view kCardLineSuffix = ": another running game uses this card file";

// The card's number and path named by such a line; false for any other line.
bool card_in_use(const std::string& line, std::string& slot, std::string& path) {
    if (!line.starts_with(kCardLinePrefix) || !line.ends_with(kCardLineSuffix)) return false;
    const size_t digits = kCardLinePrefix.size();
    size_t end = digits;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') end++;
    const size_t path_at = end + 2;
    const size_t path_end = line.size() - kCardLineSuffix.size();
    if (end == digits || line.compare(end, 2, ": ") != 0 || path_at >= path_end) return false;
    slot = line.substr(digits, end - digits);
    path = line.substr(path_at, path_end - path_at);
    return true;
}

}  // namespace

std::string game_exit_text(int32_t status) {
    switch (status) {
    case 0: return "ended normally";
    case 1: return "stopped on a fatal error (status 1)";
    case 2: return "halted (status 2: the game stopped itself)";
    case 3: return "stopped at an unimplemented part of the port (status 3)";
    case 4: return "was stopped by the watchdog (status 4: no frame for too long)";
    case 64: return "rejected its options or settings (status 64)";
    case -9: return "was killed by signal 9 (SIGKILL)";
    case -6: return "was killed by signal 6 (SIGABRT)";
    case -11: return "was killed by signal 11 (a crash: SIGSEGV)";
    default: break;
    }
    if (status < 0 && status != kGameStatusUnknown) return "was killed by signal " + std::to_string(-static_cast<int64_t>(status));
    return "ended with status " + std::to_string(status);
}

std::string game_exit_message(int32_t status, const std::deque<std::string>& lines) {
    const std::string heading = "The game " + game_exit_text(status);
    if (status != kGameStatusRejected) return heading + ".";
    const auto reason = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return !l.empty(); });
    if (reason == lines.rend()) return heading + ".";
    std::string slot, path;
    if (card_in_use(*reason, slot, path))
        return "The game did not start: memory card " + slot + " (" + path +
               ") is in use by another running game. Close that game, or give this one another card file "
               "(Settings, Memory cards), then press Play again.";
    return heading + ":\n" + *reason;
}

}  // namespace kestrune
