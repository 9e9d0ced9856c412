// The shortcut's pictures in an account's grid folder, named by appid: their folder, writing
// them and removing them again. Which pictures and when is the caller's choice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// One picture the launcher can give Steam: the file name's end after the appid ("p.png",
// ".png", "_hero.png", "_logo.png", "_icon.png") and the file's bytes.
struct SteamPicture {
    std::string suffix;
    std::string data;
};

// steam_dir/userdata/account/config/grid; empty when the folder or account is refused
// (steam_location_check says why).
std::string steam_grid_dir(const std::string& steam_dir, const std::string& account);
// The path the "_icon.png" picture gets under that appid; empty when there is none.
std::string steam_grid_icon_path(const std::string& grid, uint32_t appid, const std::vector<SteamPicture>& pictures);

// Writes each picture as <appid><suffix>, in order, appending each name written to `written`.
// A file of that name with other bytes is not the launcher's: it is moved to <name>.bak
// first, or, when that name is taken, left alone and the picture skipped. Stops at the
// first failure with its error text; no pictures: true, and the folder is not created.
bool steam_copy_grid_pictures(const std::string& grid, uint32_t appid, const std::vector<SteamPicture>& pictures,
                              std::vector<std::string>& written, std::string& error);
// Removes the named files from the grid folder; names that are not plain file names and
// files already gone are skipped. Reports nothing.
void grid_pictures_remove(const std::string& grid, const std::vector<std::string>& names);

} // namespace kestrune
