// Loading the pages' state from disk and the rule for writing settings.json: at most once a
// frame, never during a drag, never over a newer file; a frame's save never waits for another
// program's lock, but tries again in the next frames while the wait lasts; a refused save is
// tried again by the next change or the next save whatever the widgets do, not by the frames.
#include "menu/settings_pages.h"

#include <imgui.h>

#include "settings/mods_dir.h"
#include "settings/paths.h"

namespace kestrune {
namespace {

constexpr const char* CLASHING_MOD = "the game has a mod with this id";

// False when no save is tried: a file of a newer schema, or no settings directory. A try that
// waits for another program's lock keeps changed, so that the next frame tries again.
bool save(SettingsPages& pages, bool wait) {
    if (pages.file.state == SETTINGS_NEWER_SCHEMA || pages.settings_dir.dir.empty()) return false;
    std::string error;
    SettingsSaveTry result;
    if (wait)
        result = pages.file.save(&error, pages.log, pages.between_tries) ? SETTINGS_SAVE_DONE : SETTINGS_SAVE_REFUSED;
    else
        result = pages.file.save_try(&error, pages.log);
    if (result == SETTINGS_SAVE_WAITING) return true;
    if (result == SETTINGS_SAVE_DONE) {
        pages.save_error.clear();
        pages.saved = true;
        if (!pages.file.save_warning.empty() && pages.log) pages.log(pages.file.save_warning);
    } else {
        pages.save_error = error;
    }
    pages.changed = false;
    return true;
}

}  // namespace

void pages_load(SettingsPages& pages, const SettingsDir& settings_dir, const std::string& builtin_mods_dir,
                const std::string& data_mods_dir, bool game_found) {
    pages.settings_dir = settings_dir;
    pages.game_found = game_found;
    pages.builtin_mods_dir = builtin_mods_dir;
    pages.data_mods_dir = data_mods_dir;
    pages.mods.clear();
    pages.file = SettingsFile();
    if (!settings_dir.dir.empty()) pages.file.load(settings_dir);
    if (!builtin_mods_dir.empty()) pages.mods = mods_scan(builtin_mods_dir, false);
    // In portable mode the data mods directory is the built-in one: read once, its texture
    // packs are told apart by their kind.
    const bool one_directory = !builtin_mods_dir.empty() && path_same_dir(builtin_mods_dir, data_mods_dir);
    if (!data_mods_dir.empty() && !one_directory) {
        for (Mod& mod : mods_scan(data_mods_dir, true)) {
            if (mod.error.empty() && pages_find_mod(pages, mod.id) != nullptr) mod.error = CLASHING_MOD;
            pages.mods.push_back(std::move(mod));
        }
    }
    pages.selected_mod = pages.mods.empty() ? std::string() : pages.mods.front().id;
}

void pages_save_if_changed(SettingsPages& pages) {
    if (pages.changed && !ImGui::IsAnyItemActive()) save(pages, false);
}

bool pages_save_now(SettingsPages& pages) {
    // A refused save's changes are still in the file's record: they are tried again here.
    return (pages.changed || !pages.save_error.empty()) && save(pages, true);
}

bool pages_save_now_try(SettingsPages& pages) {
    return (pages.changed || !pages.save_error.empty()) && save(pages, false);
}

std::string pages_save_error_lost(const SettingsPages& pages, std::string_view whose) {
    std::string reason = pages.save_error;
    if (reason.ends_with(SETTINGS_CHANGES_KEPT)) reason.resize(reason.size() - SETTINGS_CHANGES_KEPT.size());
    return reason + "; the " + std::string(whose) + " changes are lost";
}

const Mod* pages_find_mod(const SettingsPages& pages, const std::string& mod_id) {
    for (const Mod& mod : pages.mods) {
        if (mod.id == mod_id) return &mod;
    }
    return nullptr;
}

void pages_select_mod(SettingsPages& pages, const std::string& mod_id) { pages.selected_mod = mod_id; }

}  // namespace kestrune
