// The update group's shared routines.
#include "launcher/selftest/update_tools.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cstdio>

#include "launcher/remove_tree.h"
#include "launcher/selftest/harness.h"
#include "launcher/update/download_verify.h"
#include "launcher/update/run_capture.h"
#include "launcher/update/update_plan.h"
#include "settings/paths.h"

namespace kestrune {

// Prepares the files that the update checks work on and turns results into reported checks.
// Fixtures are plain writes or copies of the running launcher, and the program that
// find_tar_on_path picks can be passed to make_test_zip. Helpers that can fail return false
// instead of reporting a check, which leaves the caller to hand the result to update_check.
bool update_check(bool ok, const SelftestLabel& label) {
    return selftest_check(ok, [&label] { return "update: " + label.text(); });
}

void write_fixture(const std::string& path, const std::string& content) {
    SDL_SaveFile(path.c_str(), content.data(), content.size());
}

bool copy_own_executable(const std::string& path, const std::string& tail) {
    if (!SDL_CopyFile(selftest_launcher_exe().c_str(), path.c_str())) return false;
    chmod(path.c_str(), 0755);
    if (tail.empty()) return true;
    // Appending leaves the program's own bytes in place, so the copy still runs while its size and
    // digest differ from the launcher's.
    SDL_IOStream* file = SDL_IOFromFile(path.c_str(), "ab");
    if (file == nullptr) return false;
    const bool written = SDL_WriteIO(file, tail.data(), tail.size()) == tail.size();
    // The close stands first so that it runs even after a short write, and its own failure counts
    // too.
    return SDL_CloseIO(file) && written;
}

std::string find_tar_on_path() {
    if (const char* tar = SDL_getenv("QLM_SELFTEST_TAR")) return tar[0] != '\0' ? tar : selftest_launcher_exe();
    const char* path = SDL_getenv("PATH");
    const std::string found = find_on_path("bsdtar", path != nullptr ? path : "");
    return found.empty() ? selftest_launcher_exe() : found;
}

bool make_test_zip(const std::string& tar, const std::string& work, const std::string& source,
                   const std::string& destination) {
    std::string output;
    int status = -1;
    if (!run_and_capture({tar, "-c", "-f", "made.zip", "--format", "zip", source}, work, output, status) ||
        status != 0) {
        std::fprintf(stderr, "self-test: update: %s -c --format zip failed (%d): %s\n", tar.c_str(), status,
                     output.c_str());
        return false;
    }
    // A rename cannot cross filesystems, so work and destination have to share one.
    return SDL_RenamePath(path_join(work, "made.zip").c_str(), destination.c_str());
}

bool set_folder_read_only(const std::string& folder, bool on) {
    if (!on) {
        chmod(folder.c_str(), 0755);
        return true;
    }
    chmod(folder.c_str(), 0555);
    const std::string probe = path_join(folder, "probe");
    // The failed write is the wanted outcome. When it succeeds, the mode does not bind this user,
    // so the probe and the mode are undone.
    if (!SDL_SaveFile(probe.c_str(), "x", 1)) return true;
    SDL_RemovePath(probe.c_str());
    chmod(folder.c_str(), 0755);
    return false;
}

std::string release_digest_of(const std::string& path) {
    std::string error;
    return "sha256:" + file_sha256(path, error);
}

TreeSnapshot snapshot_tree(const std::string& folder) {
    TreeSnapshot snapshot;
    for (const TreeEntry& entry : list_tree(folder)) {
        // The suffix puts the kind into the key: "data", "data/" and "data@" differ, so a file
        // that became a folder or a link shows when two snapshots are compared.
        if (entry.kind == PATH_FOLDER) snapshot[entry.path + "/"] = "";
        else if (entry.kind == PATH_FILE) snapshot[entry.path] = selftest_read_text(path_join(folder, entry.path));
        else snapshot[entry.path + "@"] = "";
    }
    return snapshot;
}

}  // namespace kestrune
