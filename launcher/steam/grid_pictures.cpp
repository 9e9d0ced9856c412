// The shortcut's grid pictures: written atomically under the appid, a picture the user put
// there kept aside, and only plain names inside the grid folder ever removed.
#include "launcher/steam/grid_pictures.h"

#include "launcher/steam/steam_names.h"
#include "settings/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

namespace kestrune {

std::string steam_grid_dir(const std::string& steam_dir, const std::string& account) {
    std::string account_dir = steam_account_dir(steam_dir, account);
    return account_dir.empty() ? "" : path_join(account_dir, "config/grid");
}

std::string steam_grid_icon_path(const std::string& grid, uint32_t appid, const std::vector<SteamPicture>& pictures) {
    for (const SteamPicture& picture : pictures)
        if (picture.suffix == "_icon.png") return path_join(grid, std::to_string(appid) + picture.suffix);
    return "";
}

// Whether the picture may be written at path: nothing there, the same bytes, or another
// file, which is moved to path + ".bak" unless that name is taken (then skip is set and the
// file stays). The move never replaces anything.
static bool clear_the_way(const std::string& path, const std::string& data, bool& skip, std::string& error) {
    skip = false;
    std::string old;
    if (read_text_file(path, old, nullptr) && old == data) return true;
    const std::string backup = path + ".bak";
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0 || errno == ENOENT)
        return true;
    if (errno == EEXIST) {
        skip = true;
        return true;
    }
    error = "cannot keep " + path + " as " + backup + ": " + strerror(errno);
    return false;
}

bool steam_copy_grid_pictures(const std::string& grid, uint32_t appid, const std::vector<SteamPicture>& pictures,
                              std::vector<std::string>& written, std::string& error) {
    written.clear();
    if (pictures.empty()) return true;
    if (grid.empty()) {
        error = "no grid folder: the Steam folder or account was ignored";
        return false;
    }
    if (!path_is_dir(grid) && !create_directories(grid, &error)) return false;
    for (const SteamPicture& picture : pictures) {
        const std::string name = std::to_string(appid) + picture.suffix;
        if (!steam_file_name_valid(name)) {
            error = "the picture name \"" + name + "\" is not a plain file name; ignored";
            return false;
        }
        const std::string path = path_join(grid, name);
        bool skip = false;
        if (!clear_the_way(path, picture.data, skip, error)) return false;
        if (skip) continue;
        if (!write_file_atomic(path, picture.data, &error)) return false;
        written.push_back(name);
    }
    return true;
}

void grid_pictures_remove(const std::string& grid, const std::vector<std::string>& names) {
    if (grid.empty()) return;
    for (const std::string& name : names) {
        if (!steam_file_name_valid(name)) continue;
        const std::string path = path_join(grid, name);
        if (path_is_file(path)) remove(path.c_str());
    }
}

} // namespace kestrune
