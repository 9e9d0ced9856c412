// What the launcher's start-up hands its application object: the command line's choices,
// the update source and system, the Steam section's providers and the disc revisions to accept.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "launcher/disc_check.h"
#include "launcher/steam_section.h"
#include "launcher/update/release_check.h"
#include "launcher/update/update_plan.h"
#include "runtime/core/build_info.h"

namespace kestrune {

struct AppOptions {
    std::string game;  // --game
    bool echo_game_output = true;
    bool check_updates = true;  // --no-update-check clears it
    std::string repository = kUpdateRepository;  // empty: no update function at all
    std::string releases_api = kDefaultReleasesApi;
    std::string version = port_version;
    std::function<bool(const std::string& url)> url_opener;  // empty: SDL_OpenURL
    std::vector<std::string> args;  // argv[1] onward, for the launcher a self-update starts
    bool update_now = false;  // $QLM_LAUNCHER_UPDATE_NOW is "1"
    std::function<UpdateSystem()> update_system_provider;  // empty: the running system
    SteamOptions steam;
    std::vector<DiscRevision> disc_revisions = known_disc_revisions();
};

}  // namespace kestrune
