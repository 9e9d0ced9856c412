// The prepared inputs several self-test groups share: a game folder with seven mod manifests,
// the reader's message for a bad manifest, the releases API's answer in its full and its short
// form, a package's digest text, and two values read back from a settings.json. The checks
// depend on these exact bytes.
#pragma once
#include <string>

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

}  // namespace kestrune
