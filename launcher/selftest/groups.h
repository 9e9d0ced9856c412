// The self-test's groups of checks that live outside the driver, in the driver's order. Each
// counts into the harness's counters and returns nothing; a group given a folder creates it
// when it needs it.
#pragma once
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace kestrune {

// Release versions, package names, release answers and update-check verdicts; no process.
void selftest_versions();
// The curl runner with the launcher itself in curl's place: arguments, answers, failures, a
// job on its thread and downloads. Leaves release.json, curl-args.txt, package.bin and an
// empty "download" folder in folder.
void selftest_curl_args(const std::string& folder);
// Steam's KeyValues formats and shortcuts file on fixtures, its folders and accounts on a fake
// home, and what the shortcut asks of the system. Leaves files/, find/, record/ and art/ in
// folder.
void selftest_steam(const std::string& folder);

// The Steam section of the Settings page through add, update and remove over a fake home in
// self_test_folder/steam-ui, with its pictures 20 to 20g in self_test_folder/screens.
void selftest_steam_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

}  // namespace kestrune
