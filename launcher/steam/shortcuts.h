// Steam's per-account shortcuts.vdf: the game's entry, its appid, adding, replacing and
// removing it, and loading and saving the file without losing a byte of anyone else's entries.
// Not the choice of folder or account (steam_folders.h) nor the pictures (grid_pictures.h).
#pragma once
#include "launcher/steam/vdf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The game's shortcut as the caller describes it.
struct SteamShortcut {
    std::string name;           // "AppName"; second half of the appid's input
    std::string exe;            // "Exe" (quoted) and "StartDir" (its folder); first half of the appid's input
    std::string icon;           // "icon", unchanged
    std::string launch_options; // "LaunchOptions" of a new entry
    std::vector<std::string> tags;
};

// steam_dir/userdata/account/config/shortcuts.vdf; the empty text when the folder is not
// absolute or the account is no account id (steam_location_check says why).
std::string shortcuts_path(const std::string& steam_dir, const std::string& account);

// A missing file loads as one empty "shortcuts" map. A damaged one is refused with
// "<path>: not a shortcuts file Steam wrote (<reader's message>); left as it is".
bool shortcuts_load(const std::string& path, VdfNode& document, std::string& error);
// Keeps the file as it was before the launcher's first save in path + ".bak" (never replaced
// later), creates the folder when missing and replaces the file atomically.
bool shortcuts_save(const std::string& path, const VdfNode& document, std::string& error);

// The root's "shortcuts" map (its key in any case), appended when the root has none that is a map.
VdfNode& shortcuts_root(VdfNode& document);
// The first entry with that appid, or null; creates nothing.
const VdfNode* shortcuts_find(const VdfNode& document, uint32_t appid);
// The entry's first "appid" child when it is an int32, else 0.
uint32_t shortcut_entry_appid(const VdfNode& entry);

// Whether Steam can hold the shortcut: no double quote in exe (Steam cannot quote it) and no
// NUL byte anywhere. On refusal sets *error (if given) and returns false.
bool shortcut_check(const SteamShortcut& shortcut, std::string* error);
// Puts the game's entry in and returns its appid. The first entry with that appid, else (when
// `replaces` is not 0) the first entry with the appid `replaces`, is updated in place: only
// appid, name, Exe, StartDir and icon (when the shortcut has one) change, every field the user
// set in Steam stays. Other
// entries with the appid `replaces` are removed; else the entry is appended. Returns 0 and
// changes nothing when shortcut_check refuses.
uint32_t shortcuts_add(VdfNode& document, const SteamShortcut& shortcut, uint32_t replaces = 0,
                       std::string* error = nullptr);
// Removes every entry with that appid; returns how many.
int shortcuts_remove(VdfNode& document, uint32_t appid);
// Keys the map's children "0", "1", ... by position.
void shortcuts_renumber(VdfNode& map);

// A new entry with Steam's 18 fields in Steam's order.
VdfNode shortcut_entry(const SteamShortcut& shortcut);
// CRC-32 (zlib's) of the quoted exe followed by the name, with the top bit set.
uint32_t steam_appid(const std::string& exe, const std::string& name);
std::string shortcut_quote(const std::string& text);

} // namespace kestrune
