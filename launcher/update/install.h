// Installing a verified release by its plan: the running AppImage replaced in one rename, or a
// release folder updated entry by entry with every step recorded and put back on failure;
// then the new launcher started. Only the launcher's own files are touched, and a failure that
// left everything as it was says "; nothing was changed".
#pragma once
#include <string>
#include <vector>

#include "launcher/update/update_plan.h"

namespace kestrune {

struct InstallResult {
    bool installed = false;  // the new release is in place
    bool restarted = false;  // the new launcher was started: the running one should quit
    std::string message;
};

// Installs the download (plan.download, usually) after checking it against digest, "sha256:"
// and 64 hex digits. args are the running launcher's arguments after its name; with restart the
// installed launcher is started with them (without $QLM_LAUNCHER_UPDATE_NOW). The download is
// removed only by a completed install.
InstallResult install_update(const UpdatePlan& plan, const std::string& download, const std::string& digest,
                             const std::vector<std::string>& args, bool restart);

// Whether the staging folder's "old" holds a file (at any depth, links counted): what a failed
// install could not put back. Folders alone do not count, nor a staging "folder" that is a link.
bool staging_has_leftovers(const std::string& staging);

// For tests: called with the staged copy's path once it is written and made executable, just
// before its digest is checked; null for none.
void install_set_staged_copy_hook(void (*hook)(const std::string& staged));

}  // namespace kestrune
