// The Steam section at the end of the launcher's Settings page: adds the game to the Steam
// client as a non-Steam shortcut that starts this launcher, updates it after the launcher has
// moved and removes it again. Every change is refused while Steam runs; every outcome is one
// status line (also written to standard error). What it wrote is remembered in settings.json
// as launcher.steam, and a change counts as done only once settings.json holds it; while that
// save waits for another program's lock, the frames go on and the section's buttons wait.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/steam/grid_pictures.h"
#include "launcher/steam/steam_folders.h"
#include "launcher/steam/steam_system.h"
#include "settings/settings_file.h"

namespace kestrune {

struct SteamOptions {
    std::function<SteamLookup()> lookup = steam_lookup_from_system;
    std::function<bool()> steam_running = steam_is_running;
    std::function<std::string()> own_path = own_executable_path;
    std::string name = "Quillmoor";
    std::vector<SteamPicture> pictures;
};

// How a save of the record ended: "" when settings.json holds it, else why not.
using SteamSaved = std::function<void(const std::string& refusal)>;

struct SteamSection {
    SteamOptions options;
    SettingsFile* settings_file = nullptr;
    // Run after the record changed: saves settings.json and then calls then with how the save
    // ended, before it returns or, while the save waits for another program's lock, in the
    // frame the save ends.
    std::function<void(SteamSaved then)> on_change;
    bool saving = false;     // a change waits for its save: the buttons are disabled
    bool looked_up = false;  // the lookup ran and its chooser is open
    std::vector<SteamFolder> folders;
    int selected_folder = -1;
    int selected_account = -1;
    std::string status;
    bool status_ok = false;

    void init(SteamOptions steam_options, SettingsFile* file, std::function<void(SteamSaved then)> change);
    void draw(float label_width);

    void look_for_steam();
    void select(int folder, int account);
    void forget_lookup();
    // Add and update: true once the change is done (false also while its record waits for the
    // save: the status tells the outcome when it ends). Remove: true once Steam's entry is gone.
    bool add();
    bool update();
    bool remove();
    // Whether Steam's file no longer holds the recorded appid; removed tells how many entries
    // this call took out.
    bool remove_entry(int& removed);
    // Writes Steam's file and the pictures and records them; once settings.json holds the
    // record, done runs with the note on the pictures, and a refused save puts Steam's file
    // back. False, with the status saying why, when nothing was written.
    bool write_shortcut(const std::string& steam_dir, const std::string& account, const std::string& account_name,
                        const std::optional<SteamShortcutSettings>& previous, const std::string& verb,
                        std::function<void(const std::string& note)> done);
    // Runs on_change, and finish with its outcome; saving meanwhile.
    void save_record(SteamSaved finish);
    // True to go on; false (with the status saying so) while Steam runs.
    bool steam_running_refusal(const std::string& button);
    bool exe_changed() const;
    static std::string account_label(const SteamAccount& account);
    void log(const std::string& text, bool ok);

    SteamShortcutSettings& record() { return settings_file->settings.launcher.steam; }
    const SteamShortcutSettings& record() const { return settings_file->settings.launcher.steam; }

  private:
    void draw_recorded();
    void draw_not_looked_up();
    void draw_chooser();
};

}  // namespace kestrune
