// The launcher's self-update: release check, download, install and the update window.
// Stand-in until the update flow is built: it keeps its options and never checks.
#pragma once
#include <string>
#include <vector>

namespace kestrune {

struct LauncherUpdate {
    std::string repository;  // empty: no update function at all
    std::string version;
    bool check_at_start = false;
    std::vector<std::string> relaunch_args;
    bool update_now_answer = false;

    // A release check or a download runs in the background.
    bool busy() const { return false; }
};

// Removes what a previous self-update left behind.
void update_cleanup_at_start();

}  // namespace kestrune
