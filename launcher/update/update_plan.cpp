// The update plan: one row of obstacles after another, the first that holds decides.
#include "launcher/update/update_plan.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "launcher/steam/steam_system.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Decides whether the running launcher can be replaced and names every path the replacement will
// use. The facts gathered by update_system go to update_plan, which picks a planner by os_kind;
// the planner answers with a refusal at the first obstacle and fills in paths only once its checks
// have passed. The names are a contract with update_cleanup, which finds leftovers by them at the
// next start. The prefix and the two endings are written by update_download_name and read back by
// update_download_owner, so a change to one needs the same change in the other.
constexpr char kDownloadPrefix[] = "quilmo-update-";

// The plan keeps its default kind 0, which is what marks it as a refusal, and all its paths stay
// empty.
UpdatePlan no_update(const std::string& reason) {
    UpdatePlan plan;
    plan.reason = reason;
    return plan;
}

UpdatePlan appimage_plan(const UpdateSystem& system, const std::string& download_dir) {
    if (system.appimage.empty())
        return no_update("This launcher does not run from an AppImage (a development or unpacked build): get the "
                         "new release from its page.");
    if (!path_is_file(system.appimage))
        return no_update("The AppImage this launcher runs from (" + system.appimage + ") is not there any more.");
    const std::string folder = path_dir(system.appimage);
    std::string error;
    // The folder is tested and not the AppImage itself, because the staging file is a new file
    // beside it.
    if (!folder_is_writable(folder, error))
        return no_update("The AppImage's folder (" + folder + ") is not writable, so the launcher cannot replace it: " +
                         error);
    UpdatePlan plan;
    plan.kind = 1;
    plan.target = system.appimage;
    plan.launcher = system.appimage;
    plan.staging = update_temp_path(system.appimage);
    // The process id keeps two launchers that share a download directory from writing the same
    // file.
    plan.download = path_join(download_dir, update_download_name(false, getpid()));
    return plan;
}

UpdatePlan folder_plan(const UpdateSystem& system, const std::string& download_dir) {
    const std::string launcher = path_join(system.folder, kLauncherName);
    if (!path_is_file(launcher))
        return no_update("The launcher's folder (" + system.folder + ") has no " + kLauncherName +
                         ", so it is not a release's folder: get the new release from its page.");
    std::string error;
    if (!folder_is_writable(system.folder, error))
        return no_update("The launcher's folder (" + system.folder +
                         ") is not writable, so the launcher cannot update it (move the folder somewhere of yours, "
                         "or get the new release from its page): " +
                         error);
    // An empty path is refused before the file test, so a system without an unpacker gets this
    // reason whatever path_is_file makes of "".
    if (system.tar.empty() || !path_is_file(system.tar))
        return no_update("Windows' tar.exe (Windows 10 1803 or later) was not found, so the release's zip cannot be "
                         "unpacked: get the new release from its page.");
    UpdatePlan plan;
    plan.kind = 2;
    plan.target = system.folder;
    plan.launcher = launcher;
    // update_cleanup spells this folder name out for itself; the two must stay equal or a leftover
    // staging folder is not found.
    plan.staging = path_join(system.folder, "quilmo-update.tmp");
    plan.download = path_join(download_dir, update_download_name(true, getpid()));
    plan.tar = system.tar;
    return plan;
}

}  // namespace

UpdateSystem update_system() {
    UpdateSystem system;
    system.os_kind = 1;
    const char* base = SDL_GetBasePath();
    // SDL_GetBasePath can return null, and a std::string must not be built from null.
    system.folder = path_strip_slash(base != nullptr ? base : "");
    system.appimage = running_appimage();
    return system;
}

UpdatePlan update_plan(const UpdateSystem& system, const std::string& download_dir) {
    if (system.os_kind == 1) return appimage_plan(system, download_dir);
    if (system.os_kind == 2) return folder_plan(system, download_dir);
    return no_update("This launcher cannot update itself here: get the new release from its page.");
}

// Walks the text entry by entry and returns at the first hit, so earlier entries win. With
// "/bin::/opt/x" it tries "/bin", skips the empty entry, tries "/opt/x" and then returns "".
std::string find_on_path(const std::string& program, const std::string& path_text) {
    size_t start = 0;
    for (;;) {
        const size_t end = path_text.find(':', start);
        std::string entry = path_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // An entry of just two quotes becomes empty and is skipped below.
        if (entry.size() > 1 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        if (!entry.empty()) {
            const std::string candidate = path_join(entry, program);
            if (path_is_file(candidate)) return candidate;
        }
        if (end == std::string::npos) return "";
        // After a trailing ":" start equals the text's size, which find and substr both accept:
        // the entry is empty and the loop ends on npos.
        start = end + 1;
    }
}

std::string update_download_name(bool zip, long pid) {
    return kDownloadPrefix + std::to_string(pid) + (zip ? ".zip" : ".AppImage");
}

long update_download_owner(const std::string& name) {
    // sizeof counts the terminating zero, so 1 is taken off: the prefix is 14 characters long.
    const size_t prefix = sizeof kDownloadPrefix - 1;
    // The digit test comes before strtol, which would otherwise accept leading blanks or a sign.
    if (name.compare(0, prefix, kDownloadPrefix) != 0 || name.size() <= prefix ||
        !SDL_isdigit(static_cast<unsigned char>(name[prefix])))
        return 0;
    const char* digits = name.c_str() + prefix;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // reject a good name.
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    // update_cleanup passes the number to kill as a pid_t: 0 or a negative number would address
    // process groups there, and one above INT_MAX could be cut to another process's id.
    if (errno != 0 || pid <= 0 || pid > INT_MAX) return 0;
    // The ending must match whole: "quilmo-update-4312.zip" gives 4312, while
    // "quilmo-update-4312.zip.part" gives 0 and so is left alone by the clean-up.
    return std::string(end) == ".AppImage" || std::string(end) == ".zip" ? pid : 0;
}

// For "/opt/Q.AppImage" the result is "/opt/.Q.AppImage.update". Planner and clean-up both call
// this, so they agree on the name.
std::string update_temp_path(const std::string& file) {
    return path_join(path_dir(file), "." + path_base(file) + ".update");
}

std::string old_launcher_path(const std::string& folder) { return path_join(folder, "quilmo-launcher.old"); }

bool folder_is_writable(const std::string& folder, std::string& error) {
    const std::string probe = path_join(folder, ".quilmo-write-test.tmp");
    // Creating a real file also catches what permission bits do not show, such as a read-only
    // mount.
    SDL_IOStream* file = SDL_IOFromFile(probe.c_str(), "wb");
    if (file == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_CloseIO(file);
    SDL_RemovePath(probe.c_str());
    return true;
}

}  // namespace kestrune
