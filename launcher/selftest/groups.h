// The self-test's groups of checks that live outside the driver, in the driver's order. Each
// counts into the harness's counters and returns nothing; a group given a folder creates it
// when it needs it.
#pragma once
#include <string>

namespace kestrune {

// Release versions, package names, release answers and update-check verdicts; no process.
void selftest_versions();
// The curl runner with the launcher itself in curl's place: arguments, answers, failures, a
// job on its thread and downloads. Leaves release.json, curl-args.txt, package.bin and an
// empty "download" folder in folder.
void selftest_curl_args(const std::string& folder);

}  // namespace kestrune
