// The phrases for the game program's exit statuses and the signals that matter.
#include "launcher/game_exit.h"

namespace kestrune {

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

}  // namespace kestrune
