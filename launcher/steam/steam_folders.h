// Where Steam keeps its data on this machine and which accounts have used it: candidate
// folders from the environment, the lookup, the accounts with their names. No user interface.
#pragma once
#include <string>
#include <vector>

namespace kestrune {

// A place where Steam's data may be, and where that place came from (shown to the user).
struct SteamCandidate {
    std::string path;
    std::string label;
};

// What the lookup provider returns; the order decides which of two equal folders is shown.
struct SteamLookup {
    std::vector<SteamCandidate> candidates;
};

struct SteamAccount {
    std::string id;   // the userdata folder's name: 1 to 10 decimal digits
    std::string name; // the persona name, else the login name; empty when unknown
    bool most_recent = false;
};

struct SteamFolder {
    std::string path; // the candidate's path without trailing separators; links not resolved
    std::string label;
    std::vector<SteamAccount> accounts; // in numeric id order
};

// Steam's Flatpak keeps its data below ~/.var/app/<this id>.
inline constexpr const char* kSteamFlatpakId = "com.valvesoftware.Steam";

// The Linux places, in order: $XDG_DATA_HOME/Steam (when set), ~/.local/share/Steam,
// ~/.steam/steam, Flatpak's. None without a home.
std::vector<SteamCandidate> steam_dir_candidates(const std::string& home, const std::string& xdg_data_home);
// The Windows places: the registry's SteamPath, then Program Files (x86)\Steam; each when given.
std::vector<SteamCandidate> steam_dir_candidates_windows(const std::string& registry_steam_path,
                                                         const std::string& program_files_x86);
// The candidates of this process's HOME and XDG_DATA_HOME.
SteamLookup steam_lookup_from_system();

// The candidates that hold "userdata", each real folder once (the first candidate wins).
std::vector<SteamFolder> steam_lookup(const SteamLookup& lookup);
// The accounts of a Steam folder, named from config/loginusers.vdf when it is readable.
std::vector<SteamAccount> steam_read_accounts(const std::string& steam_dir);
// The account to offer first: the most recent, else the first; -1 without accounts.
int steam_default_account(const SteamFolder& folder);

} // namespace kestrune
