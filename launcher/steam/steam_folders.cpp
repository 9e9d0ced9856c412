// Steam's folders and accounts: candidates from the environment, the folders that exist
// (each real folder once), the account ids under userdata and their names in loginusers.vdf.
#include "launcher/steam/steam_folders.h"

#include "launcher/steam/steam_names.h"
#include "launcher/steam/vdf_text.h"
#include "settings/paths.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>

namespace kestrune {

// Turns a list of possible places into folders with their accounts. The candidate functions only
// join strings; steam_lookup then asks the disk, drops places without a userdata directory and
// repeats, and calls steam_read_accounts for each folder it keeps. That function takes the ids
// from directory names and uses loginusers.vdf only to add names and the most recent mark. No
// state is kept between calls, so each lookup sees the disk as it is then.
std::vector<SteamCandidate> steam_dir_candidates(const std::string& home, const std::string& xdg_data_home) {
    std::vector<SteamCandidate> list;
    if (home.empty()) return list;
    if (!xdg_data_home.empty()) list.push_back({path_join(xdg_data_home, "Steam"), "$XDG_DATA_HOME/Steam"});
    list.push_back({path_join(home, ".local/share/Steam"), "~/.local/share/Steam"});
    list.push_back({path_join(home, ".steam/steam"), "~/.steam/steam"});
    list.push_back({path_join(home, std::string(".var/app/") + kSteamFlatpakId + "/.local/share/Steam"), "Flatpak"});
    return list;
}

std::vector<SteamCandidate> steam_dir_candidates_windows(const std::string& registry_steam_path,
                                                         const std::string& program_files_x86) {
    std::vector<SteamCandidate> list;
    if (!registry_steam_path.empty()) list.push_back({registry_steam_path, "the registry"});
    if (!program_files_x86.empty()) list.push_back({path_join(program_files_x86, "Steam"), "Program Files (x86)"});
    return list;
}

static std::string environment(const char* name) {
    const char* value = getenv(name);
    // getenv gives null for an unset variable, from which no std::string may be built; unset and
    // empty both become the empty text that the candidate functions test for.
    return value ? value : "";
}

SteamLookup steam_lookup_from_system() {
    return {steam_dir_candidates(environment("HOME"), environment("XDG_DATA_HOME"))};
}

// The folder's real path, so that ~/.steam/steam and the folder it links to count once.
static std::string canonical_key(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    // When the path cannot be resolved its own spelling is the key, so only the same text counts
    // as a repeat.
    return path_strip_slash(path);
}

std::vector<SteamFolder> steam_lookup(const SteamLookup& lookup) {
    std::vector<SteamFolder> folders;
    std::vector<std::string> keys;
    for (const SteamCandidate& candidate : lookup.candidates) {
        if (!path_is_dir(path_join(candidate.path, "userdata"))) continue;
        std::string key = canonical_key(candidate.path);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(std::move(key));
        std::string path = path_strip_slash(candidate.path);
        folders.push_back({path, candidate.label, steam_read_accounts(path)});
    }
    return folders;
}

static std::vector<std::string> account_ids(const std::string& userdata) {
    std::vector<std::string> ids;
    DIR* dir = opendir(userdata.c_str());
    // A userdata that cannot be opened yields no ids; its folder stays in the list with no
    // accounts, and steam_default_account answers -1 for it.
    if (!dir) return ids;
    while (const dirent* entry = readdir(dir))
        if (steam_account_id_valid(entry->d_name)) ids.push_back(entry->d_name);
    closedir(dir);
    // Shorter ids first; equal lengths compare as text, which is numeric order.
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        // "99" sorts before "100" here, where plain text order would put "100" first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return ids;
}

// A 32-bit account id's SteamID64 is the id plus this base.
static constexpr uint64_t kSteamId64Base = 76561197960265728ull;

// The id's SteamID64 in decimal; the id is at most 10 digits, so nothing overflows.
static std::string steam_id64(const std::string& id) {
    // Relies on account_ids having let only valid ids through, since each character is taken as a
    // digit. For "42" the value goes 0, 4, 42 and the result is "76561197960265770".
    uint64_t value = 0;
    for (char c : id) value = value * 10 + static_cast<uint64_t>(c - '0');
    return std::to_string(value + kSteamId64Base);
}

std::vector<SteamAccount> steam_read_accounts(const std::string& steam_dir) {
    std::vector<SteamAccount> accounts;
    std::string text, error;
    VdfNode root;
    const VdfNode* users = nullptr;
    // users stays null when the file cannot be read, does not parse or has no "users" key; the
    // accounts are then still listed, without names. It points into root, which must therefore
    // outlive the loop below.
    if (read_text_file(path_join(steam_dir, "config/loginusers.vdf"), text, nullptr) &&
        vdf_text_read(text, root, error))
        users = vdf_find(root, "users");
    for (std::string& id : account_ids(path_join(steam_dir, "userdata"))) {
        // id must not be read after this move; the lookup below uses account.id.
        SteamAccount account{std::move(id), "", false};
        const VdfNode* entry =
            users ? vdf_find(*users, steam_id64(account.id)) : nullptr;
        if (entry) {
            const std::string login = vdf_get_string(*entry, "AccountName", "");
            account.name = vdf_get_string(*entry, "PersonaName", login);
            account.most_recent = vdf_get_string(*entry, "MostRecent", "") == "1";
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

int steam_default_account(const SteamFolder& folder) {
    if (folder.accounts.empty()) return -1;
    // Accounts are in numeric id order, so if several are marked most recent the lowest id wins.
    for (size_t i = 0; i < folder.accounts.size(); ++i)
        if (folder.accounts[i].most_recent) return static_cast<int>(i);
    return 0;
}

} // namespace kestrune
