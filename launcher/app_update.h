// The launcher's self-update members: the release check, the "Update available" window's
// wishes, the plan, the package download and how the last attempt ended. The flow, the window
// and the Updates section are App's (app_update.cpp); the pieces they use live in update/.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/update/curl.h"
#include "launcher/update/release_check.h"
#include "launcher/update/update_plan.h"

namespace kestrune {

enum class DownloadState : int32_t {
    idle = 0,         // no download; a wanted window offers the choices
    downloading = 1,
    downloaded = 2,   // the next frame verifies it; it is installed once the settings are saved
    finished = 3,     // the attempt ended; LauncherUpdate::message says how
};

// The choices of the window and the Updates section.
enum class UpdateAction : int32_t { update_now = 0, release_page = 1, later = 2, skip = 3 };

struct LauncherUpdate {
    UpdateCheck check;                // its repository is empty when the launcher never updates
    bool prompt_after_check = false;  // the running check began at start: a newer release opens the window
    bool prompt_wanted = false;       // the window is to be on screen
    bool prompt_open = false;         // the window is on screen
    UpdatePlan plan;
    CurlDownload download;
    DownloadState download_state = DownloadState::idle;
    std::string message;                     // the outcome, while finished
    bool install_waits = false;              // the verified download waits for the settings save
    std::vector<std::string> relaunch_args;  // for the new launcher an install starts
    std::function<UpdateSystem()> system_provider;  // empty: the running system
    bool update_now_answer = false;  // $QLM_LAUNCHER_UPDATE_NOW: "Update now" without a click

    // A download or its install is under way: no new check or download starts.
    bool downloading() const {
        return download_state == DownloadState::downloading || download_state == DownloadState::downloaded;
    }
    // A check or a download runs in the background.
    bool busy() const { return check.state == CheckState::checking || downloading(); }
};

// Removes what a previous self-update left behind; settings_dir: where it downloaded, or empty.
void update_cleanup_at_start(const std::string& settings_dir);

}  // namespace kestrune
