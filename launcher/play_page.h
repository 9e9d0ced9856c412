// The Play page's decisions, apart from its drawing (App::draw_play_page): whether Play can
// start and else why not, and the problem report that the crash panel's Copy hands over.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/app_play.h"

namespace kestrune {

// Why Play cannot start, the first that applies; PLAY_READY when it can.
enum PlayBlock : int32_t {
    PLAY_READY = 0,
    PLAY_GAME_RUNNING,
    PLAY_CHECKING,         // the settings check of a Play is running
    PLAY_SAVING,           // a Play waits for the settings save before its check
    PLAY_NO_DISC,          // the disc is not verified
    PLAY_NEWER_FILE,       // settings.json was written by a newer launcher
    PLAY_NO_SETTINGS_DIR,
    PLAY_NO_GAME,
};

PlayBlock play_block(const LauncherPlay& play, int32_t disc_state, int32_t settings_state, bool has_settings_dir);

// The disabled line under the Play button; "" for PLAY_READY and PLAY_NO_GAME (which lists
// the paths looked at instead).
const char* play_block_text(PlayBlock block);
// What to do without a settings directory: the Play page says it after its line, the status
// line's tooltip after the reason.
const char* no_settings_dir_step();

// The launcher and platform, the game and its version, the command, the result, the crash
// report, the last lines and where the whole output is, as one text for a problem report.
std::string crash_copy_text(const LauncherPlay& play);

}  // namespace kestrune
