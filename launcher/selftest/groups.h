// The self-test's groups of checks that live outside the driver, in the driver's order. Each
// counts into the harness's counters and returns nothing; a group given a folder creates it
// when it needs it.
#pragma once
#include <SDL3/SDL.h>

#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace kestrune {

// Path texts in Unix and Windows forms: absolute or not, join, folder, name, file URLs.
void selftest_paths();
// The JSON reader and writer on the sample settings.json and a few small values.
void selftest_settings_json();
// The settings directory's five sources and their precedence, on scratch folders in folder.
void test_lookup(const std::string& folder);
// settings.json read, warned about, written back, kept aside when unreadable, never written
// over a newer schema; one sub-folder of folder per case.
void selftest_settings(const std::string& folder);
// Bindings in JSON, the defaults, the input member of settings.json and the input capture.
void selftest_bindings(const std::string& folder);
// Mod manifests of both kinds, the data mods' order, values, presets and the manifest rules.
void test_mods(const std::string& folder);
// The .cue reader and the disc check on small files; a real image when QLM_SELFTEST_DISC
// names one.
void selftest_disc(const std::string& folder);

// Release versions, package names, release answers and update-check verdicts; no process.
void selftest_versions();
// The curl runner with the launcher itself in curl's place: arguments, answers, failures, a
// job on its thread and downloads. Leaves release.json, curl-args.txt, package.bin and an
// empty "download" folder in folder.
void selftest_curl_args(const std::string& folder);
// The self-update: digests, plans, the AppImage swap, the release-folder install and an
// installed launcher updating itself, with copies of the launcher as tar and new builds.
// Replaces folder; puts $APPIMAGE and $APPDIR back as they were.
void selftest_update(const std::string& folder);
// Steam's KeyValues formats and shortcuts file on fixtures, its folders and accounts on a fake
// home, and what the shortcut asks of the system. Leaves files/, find/, record/ and art/ in
// folder.
void selftest_steam(const std::string& folder);

// The Steam section of the Settings page through add, update and remove over a fake home in
// self_test_folder/steam-ui, with its pictures 20 to 20g in self_test_folder/screens.
void selftest_steam_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

// The update check and the "Update available" window over starts of the App with the
// launcher as curl, in self_test_folder/updates-ui and updates-files; pictures 17 to 18d.
void selftest_update_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);
// The self-update through the window: refusals, a cancelled and a failed download, an AppImage
// and a release folder updated and relaunched, in self_test_folder/update-flow; pictures 19 to
// 19e. Puts $APPIMAGE and $APPDIR back as they were.
void selftest_update_flow(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

// The Mods page with built-in and data mods, a binding through its prompt, pictures 10 to 16.
void selftest_mods_ui(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

// The launcher's side of running the game, with the launcher as the fake game; the real game
// too when QLM_SELFTEST_GAME names it. Leaves settings.json, run.log and crashes/ in folder.
void selftest_game(const std::string& folder);
// Play with the fake game, the crash view and its Copy text, the Controls prompt, virtual
// gamepads, the Settings page in four states and the Disc screen's refusals, with pictures
// 5 to 9d and 6 in the screens folder; leaves the "play" folder with its logs.
void selftest_play(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder);

}  // namespace kestrune
