// The prepared inputs several self-test groups share: a game folder with seven mod manifests,
// the reader's message for a bad manifest, the releases API's answer in its full and its short
// form, a package's digest text, two values read back from a settings.json, and Steam's files
// (shortcuts.vdf written byte by byte from the format's tables, independently of the writer;
// loginusers.vdf) with the fake Steam folders that hold them. The checks depend on these exact
// bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace kestrune {

// The digests of the full answer's assets (made-up values; the Windows zip's in capitals).
inline constexpr const char* kSelftestAppImageDigest =
    "e641e9b3040cf50e7e8ac61c6eac622936e88b0fd07ff3b7e5656fbbcb793012";
inline constexpr const char* kSelftestWindowsDigest =
    "448B30B4FE6161925C020915ABB856D94CDFA4F11D4AF95D8717B1309B8E9A32";

// folder/gamedir with an empty "quilmo" and mods/<id>/mod.json for the seven manifests
// (eight counted writes); returns the game file's path.
std::string selftest_mod_fixtures(const std::string& folder);
// Writes folder/bad/<id>/mod.json and returns the mod reader's error for it (empty when it
// was accepted).
std::string selftest_bad_manifest_error(const std::string& folder, const std::string& id, const std::string& text);
// The API's "latest release" answer for this version: tag, names and URLs carry it; five
// assets, the Windows symbols before the Windows package.
std::string selftest_release_json(const std::string& version);
// A one-line answer with one asset, the AppImage of this version, whose size is the package
// file's (-1 when it cannot be told) and whose "digest" is digest_json inserted as it is.
std::string selftest_release_json_compact(const std::string& version, const std::string& package_file,
                                          const std::string& digest_json);
// "\"sha256:<the file's digest>\"", ready to be a "digest" value.
std::string selftest_digest_text(const std::string& file);
// launcher.updates.skipped of folder/settings.json; empty when any step is missing.
std::string selftest_skipped_of(const std::string& folder);
// video.scene_2d of the settings file on disk, as json_dump writes it; empty when missing.
std::string selftest_scene_2d_text(const SettingsFile& file);

// One entry of Steam's shortcuts.vdf: the fields that differ between entries; the others have
// the values Steam writes for a new entry.
struct SelftestShortcut {
    uint32_t appid;
    std::string name, exe, start_dir, icon, launch_options;
    uint32_t desktop_config, overlay, last_play;
    std::vector<std::string> tags;
};
// An emulator with launch options, tags and a last play time; a UTF-8 name with its overlay
// off; the game's shortcut as the launcher writes it ("A Game", an AppImage).
SelftestShortcut selftest_emulator_shortcut();
SelftestShortcut selftest_jeu_shortcut();
SelftestShortcut selftest_game_shortcut();
// shortcuts.vdf holding the entries keyed "0", "1", ... in order.
std::string selftest_shortcuts_document(const std::vector<SelftestShortcut>& entries);
// The emulator's and the UTF-8 name's entries: 720 bytes.
std::string selftest_shortcuts_vdf();
// The same with the game's entry after them: 1,032 bytes.
std::string selftest_shortcuts_added_vdf();
// Steam's file without shortcuts: 13 bytes.
std::string selftest_steam_empty_vdf();
// Steam's account list of three users (582 bytes of text): 76561198000000111 "First Player";
// ...222, the most recent, named Second "Quoted" Player with escaped quotes; ...333 never
// played here.
std::string selftest_loginusers_vdf();

// A Steam folder with loginusers.vdf, the 720-byte shortcuts.vdf of account 39734383 and the
// given folders below it; false with the reason when a step fails.
bool selftest_steam_folder(const std::string& steam_dir, const std::vector<std::string>& folders, std::string& error);
// The Flatpak Steam folder of the home with the one account 777 and no loginusers.vdf.
bool selftest_steam_flatpak_folder(const std::string& home, std::string& error);
// home/.steam/steam, a link to ../.local/share/Steam as Steam makes it.
bool selftest_steam_link(const std::string& home, std::string& error);

}  // namespace kestrune
