// The Steam section of the launcher's Settings page. Stand-in until the Steam section is
// built: it keeps what the application object hands it and draws nothing.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "launcher/steam/grid_pictures.h"
#include "launcher/steam/steam_folders.h"
#include "launcher/steam/steam_system.h"
#include "settings/settings_file.h"

namespace kestrune {

struct SteamOptions {
    std::function<SteamLookup()> lookup = steam_lookup_from_system;
    std::function<bool()> steam_running = steam_is_running;
    std::function<std::string()> own_path = own_executable_path;
    std::string name = "Quillmoor";
    std::vector<SteamPicture> pictures;
};

struct SteamSection {
    SteamOptions options;
    SettingsFile* settings_file = nullptr;
    std::function<void()> on_change;

    void init(SteamOptions steam_options, SettingsFile* file, std::function<void()> change);
    void draw(float label_width);
};

}  // namespace kestrune
