// The clean-up at start. Every removal is link-safe: a link left in their place goes as a link.
#include "launcher/update/update_cleanup.h"

#include <SDL3/SDL.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "launcher/launcher_log.h"
#include "launcher/remove_tree.h"
#include "launcher/update/install.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// The previous launcher, which started this one, may still be ending and hold its file.
constexpr int kOldLauncherTries = 20;
constexpr Uint32 kOldLauncherPause = 50;

// Removes the downloads whose launcher is gone; one that another launcher still writes (or
// that this one may not signal) stays, as the durable writer keeps a live writer's temporary.
void remove_orphaned_downloads(const std::string& settings_dir) {
    DIR* dir = opendir(settings_dir.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const long owner = update_download_owner(entry->d_name);
        if (owner == 0 || owner == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

void update_cleanup(const UpdateSystem& system, const std::string& settings_dir) {
    if (!settings_dir.empty()) remove_orphaned_downloads(settings_dir);
    if (!system.appimage.empty()) SDL_RemovePath(update_temp_path(system.appimage).c_str());
    if (system.folder.empty()) return;

    const std::string old_launcher = old_launcher_path(system.folder);
    for (int i = 0; i < kOldLauncherTries; i++) {
        if (path_kind(old_launcher) == PATH_MISSING || SDL_RemovePath(old_launcher.c_str())) break;
        SDL_Delay(kOldLauncherPause);
    }
    if (path_kind(old_launcher) != PATH_MISSING)
        launcher_log("cannot remove " + old_launcher + ": " + SDL_GetError());

    const std::string staging = path_join(system.folder, "quilmo-update.tmp");
    if (staging_has_leftovers(staging))
        launcher_log(staging + " holds files a failed update could not put back; kept");
    else
        remove_tree(staging, nullptr);
}

}  // namespace kestrune
