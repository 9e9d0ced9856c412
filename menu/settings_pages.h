// The state that the Video, Controls and Mods pages share in both programs: where the
// settings came from, settings.json as loaded, the mods found, the input capture, and the
// flags by which the pages tell their host what changed; loading it and the save rule.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/input_capture.h"
#include "settings/mod.h"
#include "settings/settings_dir.h"
#include "settings/settings_file.h"

namespace kestrune {

// What a running capture binds.
enum : int32_t {
    CAPTURE_TARGET_KEYBOARD = 0,  // a PS1 button's keyboard inputs
    CAPTURE_TARGET_GAMEPAD = 1,   // a PS1 button's gamepad inputs
    CAPTURE_TARGET_HOTKEY = 2,
    CAPTURE_TARGET_MOD_OPTION = 3,  // a binding-type option of a mod
};

// Which filter set the game shows now.
enum : int32_t { ON_SCREEN_FILTER_NONE = -1, ON_SCREEN_FILTER_3D = 0, ON_SCREEN_FILTER_2D = 1 };

struct SettingsPages {
    SettingsDir settings_dir;  // an empty directory: there is no settings file, nothing is saved
    SettingsFile file;         // the widgets edit file.settings and file.document in place
    bool changed = false;      // set by every change of a setting; cleared by each save attempt
    bool saved = false;        // set by each successful save; the in-game menu reads and clears it
    bool in_game = false;      // the game program's menu, not the launcher
    int32_t on_screen_filter = ON_SCREEN_FILTER_NONE;
    std::string controls_tab;  // a Controls tab to open once: "keyboard", "gamepad" or "hotkeys"
    // The launcher's own sections, drawn by the Video page after the memory cards.
    std::function<void(float label_width)> extra_sections;
    std::string save_error;  // why the last save failed; emptied by a successful one
    // Writes a line of the program's log: what a save says while it waits for another
    // program's lock, and what a save that succeeded has to say (the file is in place, but its
    // folder was not flushed, or it had no lock). Empty: nothing is said.
    std::function<void(const std::string& line)> log;
    // Runs between the tries of a save that waits for another program's lock (pages_save_now):
    // the game keeps its watchdog from taking the wait for a stuck game. Empty: nothing runs.
    std::function<void()> between_tries;
    // Opens the file:// URL of the settings directory for "Open the directory": the launcher's
    // App::open_url, the game's SDL_OpenURL. Empty: the button opens nothing.
    std::function<void(const std::string& url)> open_url;

    InputCapture capture;
    int32_t capture_target = CAPTURE_TARGET_KEYBOARD;
    std::string capture_id;          // PS1 button id, hotkey action id or mod id
    std::string capture_label;       // the name the capture dialog shows
    bool capture_requested = false;  // the capture dialog opens on it and clears it
    bool pad_nav_held = false;       // a capture took a gamepad input: no gamepad navigation until released
    bool add_requested = false;      // the "+" of the binding row drawn last was pressed
    std::string capture_option;      // the option id of a mod-option capture

    bool game_found = false;
    std::string builtin_mods_dir;
    std::string data_mods_dir;
    std::vector<Mod> mods;     // the built-in mods in scan order, then the data mods
    std::string selected_mod;  // the mod the Mods page shows
};

// Reads settings.json of the directory (when there is one) and the mods of both directories
// (each when given; one directory given twice is read once, as the built-in one); a data mod
// whose id an earlier mod has is listed as unusable. Selects the first mod. The flags and the
// capture keep their values.
void pages_load(SettingsPages& pages, const SettingsDir& settings_dir, const std::string& builtin_mods_dir,
                const std::string& data_mods_dir, bool game_found);

// Writes settings.json when something changed and no Dear ImGui item is active (a slider being
// dragged is saved once let go); call once a frame after the pages are drawn. Never writes a
// file of a newer schema, nor without a settings directory (changed then stays set). Never
// waits: while another program holds the lock, changed stays set and the file's save waits
// (pages_save_waiting), and the next frames try again until the wait's end.
void pages_save_if_changed(SettingsPages& pages);
// The same whatever the widgets do, and again after a refused save (whose changes the record
// keeps): when the menu closes, before the game starts, at exit. Waits out another program's
// lock, at most to the wait's end. True when a save was tried.
bool pages_save_now(SettingsPages& pages);
// pages_save_now's one try, which never waits (the launcher's, whose frames go on): while
// another program holds the lock, changed stays set and the file's save waits
// (pages_save_waiting) for the next try.
bool pages_save_now_try(SettingsPages& pages);
// A frame's save waits for another program's lock.
inline bool pages_save_waiting(const SettingsPages& pages) { return pages.file.lock_waiting; }
// The refused save's reason where no later save will try it again, as the program ends: "REASON;
// the WHOSE changes are lost" (whose: "launcher's"), without its "the changes are kept".
std::string pages_save_error_lost(const SettingsPages& pages, std::string_view whose);

// The first mod with the id, or nullptr.
const Mod* pages_find_mod(const SettingsPages& pages, const std::string& mod_id);
void pages_select_mod(SettingsPages& pages, const std::string& mod_id);

}  // namespace kestrune
