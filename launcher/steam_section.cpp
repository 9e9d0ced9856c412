// Stand-in of the Steam section: stores its set-up, draws nothing.
#include "launcher/steam_section.h"

namespace kestrune {

void SteamSection::init(SteamOptions steam_options, SettingsFile* file, std::function<void()> change) {
    options = std::move(steam_options);
    settings_file = file;
    on_change = std::move(change);
}

void SteamSection::draw(float) {}

}  // namespace kestrune
