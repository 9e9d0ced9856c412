// The launcher's play members: the game program found at start, the settings check and the
// run under way, and how the last run ended (its message, last lines and crash report). The
// flow itself is App::start_play and App::poll_game (app_play.cpp); the page play_page.h.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "launcher/game_process.h"

namespace kestrune {

// Lines of a failed run shown on the Play page, and the most of a crash report shown.
constexpr size_t kPlayLinesShown = 40;
constexpr size_t kCrashReportShown = 65536;

struct LauncherPlay {
    std::string game_path;  // "" when no game program was found
    bool echo_game_output = true;
    std::vector<std::string> game_candidates;  // the paths looked at, in order
    bool saving = false;  // the Play under way waits for the settings save before its check
    GameProbeRun probe;   // the settings check of the Play under way
    GameProcess game;

    std::string play_message;  // why Play did nothing, or how the last run went wrong
    bool message_in_view = false;  // the Play page has brought the message into view once
    std::vector<std::string> last_lines;
    std::string crash_report_path;
    std::string crash_report_text;
    std::string last_command;
    std::string game_version;

    // A Play waits for its save or its check, or a game is running.
    bool running() const { return saving || probe.running() || game.running(); }
};

// A crash report's text for the Play page: at most kCrashReportShown bytes, then
// "\n(truncated)\n"; why it cannot be read in parentheses. Only a regular file is read, so
// that a FIFO or a device named by the game's output never blocks the launcher.
std::string read_crash_report(const std::string& path);

}  // namespace kestrune
