// What the update group's sections share: the check with the group's label, copies of the
// launcher standing in for AppImages and releases, the tar to use, zips made with it, a
// read-only folder where the system allows one, and snapshots of folder trees.
#pragma once
#include <map>
#include <string>

#include "launcher/selftest/harness.h"

namespace kestrune {

// The tail that tells a new build (a copy of this launcher) from the old one.
inline constexpr char kNewBuildStamp[] = "\nkestrune-selftest-new-build\n";

// One check of the group; a failure prints "self-test: FAILED: update: <label>".
bool update_check(bool ok, const SelftestLabel& label);

// A fixture file written whole (SDL_SaveFile): a set-up step, no check of its own; a write
// that fails fails the checks that depend on it.
void write_fixture(const std::string& path, const std::string& content);
// A copy of this launcher at path, mode 0755, with tail appended when it is not empty.
bool copy_own_executable(const std::string& path, const std::string& tail);
// $QLM_SELFTEST_TAR when set (empty: the launcher itself), else bsdtar on $PATH, else the
// launcher itself, which packs and unpacks stored zips as the update child.
std::string find_tar_on_path();
// tar -c -f made.zip --format zip source, in work, then moved to destination; a failure
// prints tar's output.
bool make_test_zip(const std::string& tar, const std::string& work, const std::string& source,
                   const std::string& destination);
// on: mode 0555, true only when a trial write then fails (not so for a superuser); off: 0755.
bool set_folder_read_only(const std::string& folder, bool on);
// "sha256:" and the file's digest.
std::string release_digest_of(const std::string& path);

// Every entry below a folder (link-safe): folders as "path/" with no bytes, files with theirs,
// links as "path@".
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshot_tree(const std::string& folder);

}  // namespace kestrune
