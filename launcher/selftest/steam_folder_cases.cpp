// The "steam" group's folder and system cases: the Steam folder lookup and the accounts on a
// fake home (native and Flatpak folders, the ~/.steam/steam link, an XDG folder that is no
// Steam folder), then the registry, a broken launcher.steam record, the build's pictures, the
// process list and the launcher's own path.

#include <cstdio>
#include <cstring>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/steam_group.h"
#include "launcher/steam/grid_pictures.h"
#include "launcher/steam/shortcuts.h"
#include "launcher/steam/steam_folders.h"
#include "launcher/steam/steam_system.h"
#include "launcher/steam_section.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// Reads this process's short name from procfs. fread takes one byte less than the buffer holds, so
// the terminator at buffer[n] fits even after a full read. An unopened file gives "", which
// steam_test_system counts as a failure because it asks for a non-empty name.
std::string first_line_of_comm() {
    char buffer[64] = {};
    FILE* file = std::fopen("/proc/self/comm", "r");
    if (file == nullptr) return "";
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[n] = '\0';
    // The kernel ends the name with a newline; left in, it would be part of the name
    // steam_running_in_proc is asked for.
    if (char* end = std::strchr(buffer, '\n')) *end = '\0';
    return buffer;
}

// The match is exact, so "p.png" passes and "12345p.png" does not. grid_picture_texts in
// steam_screens.cpp walks the same five suffixes, so a change to the set concerns both.
bool is_grid_suffix(const std::string& suffix) {
    for (const char* name : {"p.png", ".png", "_hero.png", "_logo.png", "_icon.png"}) {
        if (suffix == name) return true;
    }
    return false;
}

}  // namespace

void steam_test_folders(const std::string& folder) {
    const std::string home = path_join(folder, "home");
    const std::string xdg = path_join(folder, "xdg");
    const std::string steam = path_join(home, ".local/share/Steam");
    std::string error;
    // "0" and "anonymous" are folders that must not turn up as accounts: the check below expects
    // three, and neither of these is among them.
    steam_check(selftest_steam_folder(steam, {"userdata/39734494/config", "userdata/12345", "userdata/0",
                                              "userdata/anonymous"},
                                      error),
                {"the fixture Steam folder: ", error});
    // One error string serves all the fixture steps, so it is emptied here to keep an earlier
    // message out of the next label.
    error.clear();
    // xdg/Steam gets a config folder and nothing else, a place that exists without being a Steam
    // folder. The lookup below still has to find only two.
    steam_check(selftest_steam_flatpak_folder(home, error) &&
                    create_directories(path_join(xdg, "Steam/config"), &error),
                {"the fixture Flatpak folder: ", error});
    // The link gives the native folder a second path, so the lookup has to recognise both as one
    // folder.
    steam_check(selftest_steam_link(home, error), "~/.steam/steam a link to ~/.local/share/Steam");

    const std::vector<SteamCandidate> candidates = steam_dir_candidates(home, xdg);
    // Starting from the count makes a missing or extra candidate fail as well. rfind(folder, 0)
    // can match only at position 0, so it tests for a prefix: a candidate outside the fixture
    // would let the player's real Steam folder into the results.
    bool all_inside = candidates.size() == 4;
    for (const SteamCandidate& c : candidates) all_inside = all_inside && c.path.rfind(folder, 0) == 0;
    steam_check(all_inside, "Linux's four places, all in the fixture home");

    const std::vector<SteamFolder> folders = steam_lookup({candidates});
    // The checks inside index folders[0] and folders[1], so they run only when steam_check has
    // returned true for a size of two.
    if (steam_check(folders.size() == 2 && folders[0].path == steam && folders[0].label == "~/.local/share/Steam" &&
                        folders[1].label == "Flatpak",
                    "two Steam folders: ~/.local/share/Steam (its link ~/.steam/steam once) and Flatpak's")) {
        const std::vector<SteamAccount>& a = folders[0].accounts;
        steam_check(a.size() == 3 && a[0].id == "12345" && a[0].name.empty() && !a[0].most_recent &&
                        a[1].id == "39734383" && a[1].name == "First Player" && !a[1].most_recent &&
                        a[2].id == "39734494" && a[2].most_recent,
                    "the accounts in id order, named from loginusers.vdf, the most recent marked");
        // The result is an index into accounts, not an id: 2 stands for a[2], the account 39734494
        // marked most recent.
        steam_check(steam_default_account(folders[0]) == 2, "the most recent account is offered first");
        steam_check(folders[1].accounts.size() == 1 && folders[1].accounts[0].name.empty() &&
                        steam_default_account(folders[1]) == 0,
                    "no loginusers.vdf: the account unnamed, the first offered");
    }
    steam_check(steam_lookup({steam_dir_candidates("", "")}).empty(), "no home: nothing to look in");
    // The Windows candidates are built from two plain strings, so they can be tested on Linux. The
    // second argument is the parent of the fixture's Steam folder, so both candidates lead to the
    // same place: two go in, one folder comes out, and it keeps the label of the first.
    const std::vector<SteamCandidate> windows = steam_dir_candidates_windows(steam, path_join(home, ".local/share"));
    const std::vector<SteamFolder> windows_found = steam_lookup({windows});
    steam_check(windows.size() == 2 && windows_found.size() == 1 && windows_found[0].label == "the registry",
                "Windows: the registry's folder, Program Files' the same one");
    steam_check(steam_lookup({steam_dir_candidates_windows("", path_join(folder, "nowhere"))}).empty(),
                "Windows: nothing found");
}

void steam_test_system(const std::string& group_folder) {
    steam_check(registry_read_string("Software\\Valve\\Steam", "SteamPath").empty(), "no registry off Windows");

    const std::string record = path_join(group_folder, "record");
    const std::string settings_json = path_join(record, "settings.json");
    // The appid is text where a number belongs, which makes the record unusable while the rest of
    // the file stays valid JSON.
    steam_check(steam_test_write(settings_json, R"({"schema":1,"launcher":{"steam":{"dir":"/x","appid":"oops"}}})"),
                "a settings file with a broken launcher.steam");
    SettingsFile file;
    file.load(record);
    // An unrelated setting changes before the save, so the file is written with a real difference
    // and the broken record has to survive that.
    file.settings.audio.mute = true;
    std::string error;
    const bool saved = file.save(&error);
    // appid 0 is how the settings say that no shortcut is recorded. Finding "oops" in the saved
    // text shows the bad record was carried over rather than replaced by defaults.
    steam_check(file.messages.size() == 1 && file.settings.launcher.steam.appid == 0 && saved &&
                    selftest_read_text(settings_json).find("\"oops\"") != std::string::npos,
                {"a broken launcher.steam: one warning, not in Steam, left in the file: ", error});

    const std::vector<SteamPicture> pictures = SteamOptions().pictures;
    // Each picture must start with the eight-byte PNG signature, whose length is given explicitly.
    // An empty list passes too, and the checks further down allow for it before they use
    // pictures[0] or written[0].
    bool pngs = true;
    for (const SteamPicture& picture : pictures)
        pngs = pngs && picture.data.rfind(std::string("\x89PNG\r\n\x1A\n", 8), 0) == 0 && is_grid_suffix(picture.suffix);
    steam_check(pngs, [&] {
        return "the build's " + std::to_string(pictures.size()) + " Steam pictures are PNGs under Steam's names";
    });
    const std::string grid = path_join(group_folder, "art/grid");
    std::vector<std::string> written;
    error.clear();
    // written receives bare file names, not paths, which is why they are joined to grid below.
    // They come in the order of pictures, so written[0] holds the bytes of pictures[0].
    const bool copied = steam_copy_grid_pictures(grid, 0x80000001, pictures, written, error);
    steam_check(copied && written.size() == pictures.size() &&
                    (pictures.empty() || selftest_read_text(path_join(grid, written[0])) == pictures[0].data),
                {"the build's pictures written: ", error});
    // The file lies beside the grid folder, so "../outside.png" seen from art/grid names exactly
    // this one.
    const std::string outside = path_join(group_folder, "art/outside.png");
    steam_check(steam_test_write(outside, "keep"), "a file outside the grid folder");
    // Three of these names contain a separator or are "..", and must be refused; "missing.png" is
    // a plain name with no file behind it. The second call then removes the files that were really
    // written.
    grid_pictures_remove(grid, {"../outside.png", "..", "a/b.png", "missing.png"});
    grid_pictures_remove(grid, written);
    steam_check(selftest_read_text(outside) == "keep" && (written.empty() || !path_is_file(path_join(grid, written[0]))),
                "only plain names inside the grid folder are removed");

    const std::string name = first_line_of_comm();
    // The launcher looks for its own process, so the check needs no Steam client. The made-up name
    // shows that the search does not simply say yes to everything.
    steam_check(!name.empty() && steam_running_in_proc(name) && !steam_running_in_proc("kestrune-no-such-process"),
                [&] { return "the process list: this launcher found by its name (" + name + "), a made-up name not"; });
    const std::string own = own_executable_path();
    const std::string appimage = running_appimage();
    // Inside an AppImage the shortcut has to name the AppImage file itself. Otherwise the
    // executable must be called quilmo-launcher, so a renamed build fails here.
    steam_check(appimage.empty() ? path_base(own) == "quilmo-launcher" : own == appimage,
                {"the shortcut's path is this executable: ", own});
}

}  // namespace kestrune
