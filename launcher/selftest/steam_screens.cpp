// The self-test's Steam screens: the launcher's App on its Settings page over a fake home with
// two Steam folders, its Steam section taken through its whole life (nothing looked up at
// start, the choice, a refusal while Steam runs, Add, a restart, a moved launcher and Update,
// Remove, a shortcut Steam already dropped, a damaged file, no Steam at all), with the files,
// pictures and settings.json looked at after each step and seven pictures of the section.
#include <SDL3/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/app.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/steam_group.h"
#include "launcher/steam/grid_pictures.h"
#include "launcher/steam/shortcuts.h"
#include "settings/json_value.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// What grid_picture_texts returns when all five pictures set in options.steam.pictures are in
// place; the order is that of its suffix list.
constexpr const char* kAllPictures = "capsule|wide|hero|logo|icon|";
// Five absent files: five empty texts, each still followed by its "|".
constexpr const char* kNoPictures = "|||||";

// What the section's providers read at every call.
struct SteamScreenState {
    // The providers hold a reference to this state, so a change made between two steps counts from
    // their next call without building a new App. It has to outlive every App that uses them.
    int lookups = 0;
    bool steam_running = false;
    std::string launcher_path;
};

// The texts of the five grid files of the appid, each followed by "|".
std::string grid_picture_texts(const std::string& grid, uint32_t appid) {
    // The suffix follows the appid directly, so 12345 gives "12345p.png" and "12345.png". An
    // absent file adds only its "|", so the result shows which one is missing.
    std::string texts;
    for (const char* suffix : {"p.png", ".png", "_hero.png", "_logo.png", "_icon.png"})
        texts += selftest_read_text(path_join(grid, std::to_string(appid) + suffix)) + "|";
    return texts;
}

// launcher.steam of settings.json as "<account> <appid> <exe>"; empty without it.
std::string steam_record_summary(const std::string& settings_folder) {
    // The record is read from the file and not from the App's settings, so a match proves that it
    // was saved.
    const JsonValue document = json_from_text(selftest_read_text(path_join(settings_folder, "settings.json")), nullptr);
    const JsonValue* launcher = json_find_const(document, "launcher");
    const JsonValue* steam = launcher != nullptr ? json_find_const(*launcher, "steam") : nullptr;
    if (steam == nullptr) return "";
    // A key that is absent or not a string becomes an empty text, so a damaged record gives a
    // summary that differs from the expected one instead of stopping the test.
    auto text = [&](const char* key) {
        const JsonValue* value = json_find_const(*steam, key);
        return value != nullptr && value->type == JSON_STRING ? value->string : std::string();
    };
    const JsonValue* appid = json_find_const(*steam, "appid");
    // appids have their top bit set, so they exceed the range of a signed 32-bit integer. Going
    // through int64_t holds them whole, and a negative number wraps in a defined way: -1 becomes
    // 4294967295.
    const uint32_t number =
        appid != nullptr && appid->type == JSON_NUMBER ? static_cast<uint32_t>(static_cast<int64_t>(appid->number)) : 0;
    return text("account") + " " + std::to_string(number) + " " + text("exe");
}

// The "AppName" of every shortcut in the file, in order; none when it does not load.
std::vector<std::string> shortcut_app_names(const std::string& path) {
    VdfNode document;
    std::string error;
    std::vector<std::string> names;
    // A file that does not load gives an empty list, so the checks that expect three names fail.
    if (!shortcuts_load(path, document, error)) return names;
    for (const VdfNode& entry : shortcuts_root(document).children) names.push_back(vdf_get_string(entry, "AppName", ""));
    return names;
}

// The Settings page scrolled to its end, where the Steam section is, and its picture.
void steam_screen_shot(SDL_Window* window, App& app, const std::string& pictures, const char* name) {
    selftest_scroll(window, app, 40);
    selftest_scroll(window, app, 40);
    // The joined path is a temporary that lives until the end of this statement, so its c_str() is
    // valid for the whole of frame().
    app.frame(path_join(pictures, name).c_str());
}

void frames(App& app, int count) {
    for (int i = 0; i < count; ++i) selftest_pump_frame(app);
}

}  // namespace

// Plays one player's story in order, each step starting from the files, record and section the
// previous one left, so steps can't be moved or dropped alone. The providers stand in for the real
// Steam lookup, process list and launcher path. The App is built three times: at the start, for a
// restart, and for a home without Steam.
void selftest_steam_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string u = path_join(self_test_folder, "steam-ui");
    const std::string pictures = path_join(self_test_folder, "screens");
    const std::string settings = path_join(u, "settings");
    const std::string home = path_join(u, "home");
    const std::string steam = path_join(home, ".local/share/Steam");
    // c1 belongs to the account that already has the fixture's shortcuts; c2 belongs to the most
    // recent account, which has no shortcuts file until the damaged one is written near the end.
    const std::string c1 = shortcuts_path(steam, "39734383");
    const std::string c2 = shortcuts_path(steam, "39734494");
    const std::string g1 = steam_grid_dir(steam, "39734383");
    // Both paths serve only as text: this function creates no file at either. They share a file
    // name and differ in folder, as they would after the player moved the launcher.
    const std::string e1 = path_join(path_join(u, "Games"), "quilmo-launcher");
    const std::string e2 = path_join(path_join(u, "Moved"), "quilmo-launcher");
    const std::string fixture = selftest_shortcuts_vdf();

    std::string error;
    steam_check(selftest_steam_folder(steam, {"userdata/39734494/config"}, error) &&
                    selftest_steam_flatpak_folder(home, error),
                {"the fixture Steam folders: ", error});
    // A picture that belongs to a different shortcut. It has to be there before Add, so that
    // Remove can be shown to leave it alone.
    steam_check(steam_test_write(path_join(g1, "12345p.png"), "another game's"),
                "another shortcut's picture in the grid folder");

    SteamScreenState state;
    state.launcher_path = e1;
    AppOptions options;
    options.echo_game_output = false;
    options.check_updates = false;
    options.version = "0.6.1";
    // Counts its calls, so the test can tell when the section looks for Steam. home is copied into
    // the lambda, while state is held by reference and declared before app, so it is destroyed
    // after it.
    options.steam.lookup = [&state, home] {
        state.lookups++;
        return SteamLookup{steam_dir_candidates(home, "")};
    };
    // Replaces the look at the real process list, so a Steam client open on this machine can't
    // change the outcome.
    options.steam.steam_running = [&state] { return state.steam_running; };
    options.steam.own_path = [&state] { return state.launcher_path; };
    options.steam.name = "Quillmoor";
    // Short words stand in for image data. Each one differs, so a picture written under the wrong
    // suffix shows up in grid_picture_texts.
    options.steam.pictures = {{"p.png", "capsule"}, {".png", "wide"}, {"_hero.png", "hero"}, {"_logo.png", "logo"},
                              {"_icon.png", "icon"}};
    const SettingsDir settings_dir{settings, SETTINGS_DIR_CONFIG_DIR, ""};
    // The appid is computed from path and name together, so the same name at a new path gives a
    // different appid. That is why a moved launcher needs a new entry and renamed pictures.
    const uint32_t a1 = steam_appid(e1, "Quillmoor");
    const uint32_t a2 = steam_appid(e2, "Quillmoor");

    // Held by pointer so the test can destroy the App and build another one, as a restart does.
    auto app = std::make_unique<App>(window, renderer, settings_dir, options);
    app->page = PAGE_SETTINGS;
    // Goes through app at every call, so it stays right after app is replaced. section is a plain
    // pointer into the App and has to be set again each time.
    auto record = [&]() -> const SteamShortcutSettings& { return app->settings_file->settings.launcher.steam; };
    SteamSection* section = &app->steam;
    // Drawing the page a few times first shows that showing the section does not start a lookup
    // either.
    frames(*app, 3);
    steam_screen_shot(window, *app, pictures, "20-Settings-steam.png");
    steam_check(state.lookups == 0 && !section->looked_up, "nothing looks for Steam before Add to Steam is pressed");

    section->look_for_steam();
    frames(*app, 2);
    // Accounts are indexed in id order: 39734383 is 0 and 39734494 is 1. The second is the most
    // recent one, so it is chosen beforehand.
    steam_check(state.lookups == 1 && section->folders.size() == 2 && section->selected_folder == 0 &&
                    section->selected_account == 1 && section->status.empty(),
                "Add to Steam: two Steam folders, the most recent account chosen");
    steam_screen_shot(window, *app, pictures, "20b-Settings-steam-choose.png");

    state.steam_running = true;
    const bool added_while_running = section->add();
    // The account chosen at this point is the one of c2, so c2 is the file a wrongly allowed Add
    // would have created.
    steam_check(!added_while_running && section->status.find("Steam is running") != std::string::npos &&
                    !path_is_file(c2) && record().appid == 0,
                "Steam running: nothing is written, the player is asked to quit it");
    steam_screen_shot(window, *app, pictures, "20c-Settings-steam-running.png");

    state.steam_running = false;
    // Switches to account 39734383, whose file already holds two shortcuts, so Add has something
    // to preserve and to back up.
    section->select(0, 0);
    const bool added = section->add();
    // A successful Add also closes the choice: looked_up is false again, and a later Add has to
    // start with look_for_steam().
    steam_check(added && !section->looked_up && record().appid == a1,
                {"Add: the shortcut written for the account chosen: ", section->status});
    const std::vector<std::string> names = shortcut_app_names(c1);
    // The file had two entries, so the new one must be the third, at index 2.
    steam_check(names.size() == 3 && names[2] == "Quillmoor" && selftest_read_text(c1 + ".bak") == fixture,
                "the file: the other two shortcuts kept, the game's after them, the old file kept as .bak");
    VdfNode document;
    // The result is not looked at here: if the load fails, shortcuts_find has no entry to give,
    // and the checks on entry guard against null.
    shortcuts_load(c1, document, error);
    const VdfNode* entry = shortcuts_find(document, a1);
    steam_check(entry != nullptr && vdf_get_string(*entry, "Exe", "") == shortcut_quote(e1) &&
                    vdf_get_string(*entry, "AppName", "") == "Quillmoor",
                "the entry starts this launcher, named after the game");
    steam_check(entry != nullptr &&
                    vdf_get_string(*entry, "icon", "") == path_join(g1, std::to_string(a1) + "_icon.png") &&
                    grid_picture_texts(g1, a1) == kAllPictures && record().art.size() == 5,
                "the pictures in the account's grid folder by appid, the icon the shortcut's, recorded");
    // Removes the entry only from the copy in memory. The file keeps it, as the restart and Update
    // steps below need it there.
    shortcuts_remove(document, a1);
    steam_check(vdf_write(document) == fixture, "the other shortcuts are byte for byte as they were");
    // The App is still open, so the record must have been written by Add itself and not when the
    // launcher closes.
    steam_check(steam_record_summary(settings) == "39734383 " + std::to_string(a1) + " " + e1,
                "launcher.steam saved at once: the account, the appid, the path");
    frames(*app, 2);
    steam_screen_shot(window, *app, pictures, "20d-Settings-steam-added.png");

    // The old App is destroyed before the new one is made. Assigning make_unique directly would
    // build the second while the first still held the window and the settings folder.
    app.reset();
    // Set back to zero so that the check below sees only lookups made by the new App.
    state.lookups = 0;
    app = std::make_unique<App>(window, renderer, settings_dir, options);
    app->page = PAGE_SETTINGS;
    section = &app->steam;
    // own_path still gives e1, the path in the record, so no move may be reported.
    steam_check(record().appid != 0 && !section->exe_changed() && state.lookups == 0,
                "the next start reads the record and does not look for Steam");

    // Only the provider's answer changes; the App is the same, so the section has to notice the
    // move while it runs.
    state.launcher_path = e2;
    frames(*app, 3);
    steam_check(section->exe_changed(), "the launcher moved: Update shortcut offered");
    steam_screen_shot(window, *app, pictures, "20e-Settings-steam-moved.png");

    state.steam_running = true;
    const bool updated_while_running = section->update();
    // Nothing may be half done: the file still has three entries, and the record still names e1,
    // so the update can be tried again later.
    steam_check(!updated_while_running && selftest_read_text(c1 + ".bak") == fixture &&
                    shortcut_app_names(c1).size() == 3 && record().exe == e1,
                "Update shortcut with Steam running: nothing changed");

    state.steam_running = false;
    const bool updated = section->update();
    VdfNode after_update;
    const bool loads = shortcuts_load(c1, after_update, error);
    // The count stays at three because one entry leaves and one arrives; four would mean the old
    // one was left behind. With e2 recorded, exe_changed() is false again.
    steam_check(updated && loads && shortcuts_find(after_update, a1) == nullptr &&
                    shortcuts_find(after_update, a2) != nullptr && shortcut_app_names(c1).size() == 3 &&
                    !section->exe_changed() &&
                    steam_record_summary(settings) == "39734383 " + std::to_string(a2) + " " + e2,
                {"Update shortcut: the old entry replaced by one for the new path, in one write: ", section->status});
    // Both appids are checked, since copying the pictures without deleting the old ones would
    // leave five stray files under a1.
    steam_check(grid_picture_texts(g1, a2) == kAllPictures && grid_picture_texts(g1, a1) == kNoPictures,
                "the pictures moved to the new appid");

    state.steam_running = true;
    const bool removed_while_running = section->remove();
    // The record has to stay, as it is what a later Remove goes by to find the shortcut.
    steam_check(!removed_while_running && record().appid != 0, "Remove with Steam running: nothing changed");

    state.steam_running = false;
    const bool removed = section->remove();
    // The empty summary means launcher.steam is gone from settings.json altogether; a record with
    // its values reset would still give text.
    steam_check(removed && selftest_read_text(c1) == fixture && record().appid == 0 &&
                    steam_record_summary(settings).empty(),
                {"Remove: the file byte for byte as it was before Add, launcher.steam gone: ", section->status});
    // The neighbour's picture survives, so Remove deletes the shortcut's own files and does not
    // empty the grid folder.
    steam_check(grid_picture_texts(g1, a2) == kNoPictures &&
                    selftest_read_text(path_join(g1, "12345p.png")) == "another game's",
                "Remove: its pictures gone, another shortcut's left");
    frames(*app, 2);
    steam_screen_shot(window, *app, pictures, "20f-Settings-steam-removed.png");

    section->look_for_steam();
    section->select(0, 0);
    const bool added_again = section->add();
    // Puts the old file back behind the launcher's back, as if Steam had dropped the shortcut.
    // This has to happen between add() and remove(), so that the record names an entry the file no
    // longer has.
    const bool put_back = steam_test_write(c1, fixture);
    const bool forgotten = section->remove();
    // Remove still returns true here: a shortcut that is already gone counts as removed, and the
    // status tells the player so.
    steam_check(added_again && put_back && forgotten && section->status.find("no longer") != std::string::npos &&
                    selftest_read_text(c1) == fixture,
                "a shortcut already gone from Steam: forgotten, the file left alone");

    steam_check(steam_test_write(c2, "garbage"), "a damaged shortcuts.vdf written");
    section->look_for_steam();
    // Account 1 is the one whose file is c2, the damaged one.
    section->select(0, 1);
    const bool added_to_damaged = section->add();
    // The status has to carry the loader's "left as it is" wording to the player. appid 0 shows
    // that a failed Add leaves no record of a shortcut that does not exist.
    steam_check(!added_to_damaged && section->status.find("left as it is") != std::string::npos &&
                    selftest_read_text(c2) == "garbage" && record().appid == 0,
                {"a damaged shortcuts file: not added, untouched: ", section->status});

    section->forget_lookup();
    // "nowhere" is never created, so none of the candidates exists. The provider is replaced
    // before the next App is built from these options, and u is captured by copy.
    options.steam.lookup = [u] { return SteamLookup{steam_dir_candidates(path_join(u, "nowhere"), "")}; };
    app.reset();
    app = std::make_unique<App>(window, renderer, settings_dir, options);
    app->page = PAGE_SETTINGS;
    section = &app->steam;
    section->look_for_steam();
    frames(*app, 2);
    // An empty result is not silent: the status must say that Steam was not found, so the player
    // can tell it from a lookup that never ran.
    steam_check(section->folders.empty() && section->status.find("not found") != std::string::npos,
                "no Steam: said, with where the launcher looked");
    steam_screen_shot(window, *app, pictures, "20g-Settings-steam-not-found.png");
    app.reset();
}

}  // namespace kestrune
