// What the self-test's "steam" checks share: the check with its "steam: " failure line and the
// fixture files read and written byte for byte. The phases themselves live in their files.
#pragma once
#include <string>

#include "launcher/selftest/harness.h"

namespace kestrune {

// Counts one check; a false ok fails it as "steam: <label>". Returns ok.
bool steam_check(bool ok, const SelftestLabel& label);
// The bytes as the whole file, its folder made first; false when either fails.
bool steam_test_write(const std::string& path, const std::string& bytes);

// Steam's folders, candidates and accounts on a fake home made below folder.
void steam_test_folders(const std::string& folder);
// The registry, a broken launcher.steam record, the build's pictures, the process list and the
// launcher's own path; files below the group's folder.
void steam_test_system(const std::string& group_folder);

}  // namespace kestrune
