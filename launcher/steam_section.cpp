// The Steam section: its three states (recorded, not looked up, choosing), the lookup, and the
// add, update and remove actions over Steam's shortcuts file, the grid pictures and the
// launcher.steam record. Names and paths from outside are only ever text, never a format
// string or an ID.
#include "launcher/steam_section.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>  // a combo preview drawn as plain text

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "launcher/launcher_log.h"
#include "launcher/steam/shortcuts.h"
#include "launcher/steam/steam_names.h"
#include "menu/ui_style.h"
#include "menu/widgets.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

std::string folder_label(const SteamFolder& folder) { return folder.label + ": " + folder.path; }

// One combo item drawn as plain text: its ID is its index, so any text in a name shows as it is.
bool combo_item(int index, const std::string& text, bool selected, bool disabled) {
    ImGui::PushID(index);
    ImGui::BeginDisabled(disabled);
    // The text is drawn over the selectable, so the start position is kept here and restored
    // before the text. The selectable alone takes the click; the text on top is only seen.
    const ImVec2 start = ImGui::GetCursorPos();
    const bool picked = ImGui::Selectable("##item", selected);
    // This acts on the item submitted last, so it must stay directly after the selectable and
    // before the text.
    if (selected) ImGui::SetItemDefaultFocus();
    ImGui::SetCursorPos(start);
    ImGui::PushTextWrapPos(-1.0f);  // one line, as the selectable behind it
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
    ImGui::PopID();
    return picked;
}

// A full-width combo whose preview is plain text; true while its list is open (end it with
// ImGui::EndCombo).
bool begin_text_combo(const char* id, const std::string& preview) {
    // A negative width is measured from the right edge, so the smallest one fills the row.
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool open = ImGui::BeginCombo(id, "", ImGuiComboFlags_CustomPreview);
    if (ImGui::BeginComboPreview()) {
        ImGui::PushTextWrapPos(-1.0f);  // the frame holds one line
        ImGui::TextUnformatted(preview.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndComboPreview();
    }
    // ImGui wants EndCombo only after a BeginCombo that returned true, so callers must draw the
    // items and end the combo inside the true branch.
    return open;
}

}  // namespace

// Must run before draw or an action: record() reads through settings_file, which starts null. The
// pointer is kept, not owned, so the file must outlive this section.
void SteamSection::init(SteamOptions steam_options, SettingsFile* file, std::function<void(SteamSaved)> change) {
    options = std::move(steam_options);
    settings_file = file;
    on_change = std::move(change);
}

// The ID stands in both forms, so two accounts with the same name can be told apart: ID 42 gives
// "account 42" without a name and "player (42)" with the name "player".
std::string SteamSection::account_label(const SteamAccount& account) {
    return account.name.empty() ? "account " + account.id : account.name + " (" + account.id + ")";
}

// Each call replaces the status line before it. status_ok picks the line's colour in draw, and add
// and update also read it as the result of a save that ended at once.
void SteamSection::log(const std::string& text, bool ok) {
    status = text;
    status_ok = ok;
    launcher_log("steam: " + text);
}

// With no record there is nothing to compare, so appid 0 answers false without asking for the
// path. The comparison is of exact text: another spelling of the same path counts as moved.
bool SteamSection::exe_changed() const { return record().appid != 0 && options.own_path() != record().exe; }

void SteamSection::draw(float label_width) {
    section_heading("Steam");
    // The condition is read once, here. A button that starts a save later in this frame changes
    // saving, but the matching EndDisabled still closes this block; the greying shows from the
    // next frame.
    ImGui::BeginDisabled(settings_file->state == SETTINGS_NEWER_SCHEMA || saving);
    row_label("Library", label_width);
    // Position 0 wraps at the window's edge, which the long status lines need. The combo helpers
    // push -1 to switch the wrapping off for their single lines.
    ImGui::PushTextWrapPos(0.0f);
    // The first line stands on the label's row; the lines after it start under it.
    const SteamShortcutSettings& r = record();
    if (r.appid != 0) {
        ImGui::Text("In Steam, for %s", account_label(SteamAccount{r.account, r.account_name, false}).c_str());
    } else {
        ImGui::TextUnformatted(looked_up ? "Add to Steam" : "Not in Steam");
    }
    ImGui::Indent(label_width);
    if (r.appid != 0)
        draw_recorded();
    else if (!looked_up)
        draw_not_looked_up();
    else
        draw_chooser();
    // Drawn after the buttons, so the outcome of a press that ends at once shows in the same
    // frame.
    if (!status.empty()) {
        // A colour is pushed in both cases, with the current text colour standing for success, so
        // that the pop below always has its match.
        ImGui::PushStyleColor(ImGuiCol_Text,
                              status_ok ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : rgb_color(UI_ACCENT));
        ImGui::TextUnformatted(status.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Unindent(label_width);
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
}

void SteamSection::draw_recorded() {
    const SteamShortcutSettings& r = record();
    fit_text_front("", r.dir);
    if (exe_changed()) {
        ImGui::PushStyleColor(ImGuiCol_Text, rgb_color(UI_ACCENT));
        ImGui::Text("The launcher has moved since it was added (the shortcut starts %s).", r.exe.c_str());
        ImGui::PopStyleColor();
        if (ImGui::Button("Update shortcut")) update();
        ImGui::SameLine();
    }
    if (ImGui::Button("Remove from Steam")) remove();
}

void SteamSection::draw_not_looked_up() {
    ImGui::TextDisabled("%s",
                        "Adds the game to your Steam library as a non-Steam game, for Steam's Game Mode, controller "
                        "settings and overlay. Steam must be closed.");
    if (ImGui::Button("Add to Steam")) look_for_steam();
}

void SteamSection::draw_chooser() {
    const int folder_count = static_cast<int>(folders.size());
    // Both selections are -1 while nothing is chosen, so each index is checked before it is used.
    const bool have_folder = selected_folder >= 0 && selected_folder < folder_count;
    if (folder_count > 1) {
        if (begin_text_combo("##steam_dir", have_folder ? folder_label(folders[selected_folder]) : "")) {
            for (int i = 0; i < folder_count; ++i) {
                // A folder where no account has logged in is listed but cannot be picked, since
                // there would be nobody to add the shortcut for.
                if (combo_item(i, folder_label(folders[i]), i == selected_folder, folders[i].accounts.empty()))
                    select(i, steam_default_account(folders[i]));
            }
            ImGui::EndCombo();
        }
    } else if (have_folder) {
        fit_text_front("", folders[selected_folder].path);
    }
    // Read after the folder combo, so a folder picked in this frame already brings its own
    // accounts. The pointer goes stale once add or forget_lookup clears folders; nothing below
    // uses it after those calls.
    const std::vector<SteamAccount>* accounts = have_folder ? &folders[selected_folder].accounts : nullptr;
    const int account_count = accounts != nullptr ? static_cast<int>(accounts->size()) : 0;
    const bool have_account = selected_account >= 0 && selected_account < account_count;
    if (account_count > 1) {
        if (begin_text_combo("##steam_account", have_account ? account_label((*accounts)[selected_account]) : "")) {
            for (int i = 0; i < account_count; ++i) {
                if (combo_item(i, account_label((*accounts)[i]), i == selected_account, false))
                    select(selected_folder, i);
            }
            ImGui::EndCombo();
        }
    } else if (account_count == 1) {
        ImGui::Text("For %s", account_label((*accounts)[0]).c_str());
    }
    // Add needs both choices. After a lookup that found no folder with an account both are -1, and
    // only Close is offered, beside the status that says why.
    if (have_folder && have_account) {
        if (ImGui::Button("Add")) {
            add();
            return;  // the chooser may have closed: the buttons of this frame are done
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) forget_lookup();
    } else if (have_folder) {
        if (ImGui::Button("Cancel")) forget_lookup();
    } else if (ImGui::Button("Close")) {
        forget_lookup();
    }
}

// Fills folders and picks the first one that has an account: with 0, 2 and 1 accounts in three
// folders, index 1 is chosen. When none has an account, the status tells a Steam without logins
// from no Steam at all.
void SteamSection::look_for_steam() {
    const SteamLookup lookup = options.lookup();
    folders = steam_lookup(lookup);
    std::string looked_in;  // the lookup's candidate paths joined by ", "
    for (const SteamCandidate& candidate : lookup.candidates) {
        if (!looked_in.empty()) looked_in += ", ";
        looked_in += candidate.path;
    }
    // Set even when the lookup finds nothing, so the chooser opens and its Close button leads back
    // to the first state.
    looked_up = true;
    status.clear();
    selected_folder = -1;
    selected_account = -1;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (!folders[i].accounts.empty()) {
            select(static_cast<int>(i), steam_default_account(folders[i]));
            return;
        }
    }
    if (!folders.empty()) {
        log("No account has logged in to Steam here yet (" + folders[0].path + "). Log in once, then try again.",
            false);
    } else {
        log("Steam was not found" + (looked_in.empty() ? std::string(".") : " (looked in " + looked_in + ").") +
                " Install Steam and log in once, then try again.",
            false);
    }
}

// A bad folder index leaves the selection as it was. A bad account index falls back to the
// folder's default: account 5 in a folder with 2 accounts selects the default one.
void SteamSection::select(int folder, int account) {
    if (folder < 0 || folder >= static_cast<int>(folders.size())) return;
    selected_folder = folder;
    const int count = static_cast<int>(folders[folder].accounts.size());
    selected_account = account >= 0 && account < count ? account : steam_default_account(folders[folder]);
}

void SteamSection::forget_lookup() {
    looked_up = false;
    folders.clear();
    selected_folder = -1;
    selected_account = -1;
    status.clear();
}

bool SteamSection::steam_running_refusal(const std::string& button) {
    // Asked again at every press, before anything is written, because Steam may have been started
    // since the section was drawn.
    if (!options.steam_running()) return true;
    log("Steam is running. Quit Steam first (Steam > Exit; on the Steam Deck, from the desktop), then press " + button +
            " again: Steam keeps its shortcuts in memory and writes them back when it exits, which would undo the "
            "change.",
        false);
    return false;
}

void SteamSection::save_record(SteamSaved finish) {
    // Set before on_change, which may call back before it returns. Set afterwards, it would
    // overwrite the callback's false and the buttons would stay disabled.
    saving = true;
    // The callback may run in a later frame and holds this, so the section must stay alive and in
    // place until the save has ended.
    on_change([this, finish = std::move(finish)](const std::string& refusal) {
        saving = false;
        finish(refusal);
    });
}

// Everything that can refuse comes first, then Steam's file, the pictures and the record, in that
// order. The old pictures go only after settings.json holds the new record, so a refused save
// still finds what the old record names.
bool SteamSection::write_shortcut(const std::string& steam_dir, const std::string& account,
                                  const std::string& account_name, const std::optional<SteamShortcutSettings>& previous,
                                  const std::string& verb, std::function<void(const std::string& note)> done) {
    const std::string prefix = "Not " + verb + ": ";
    std::string error;
    if (!steam_location_check(steam_dir, account, &error)) {
        log(prefix + error, false);
        return false;
    }
    const std::string account_dir = steam_account_dir(steam_dir, account);
    if (!path_is_dir(account_dir)) {
        log(prefix + "Steam's folder for the account is gone (" + account_dir + ").", false);
        return false;
    }
    const std::string path = shortcuts_path(steam_dir, account);
    // Noted before the save below creates the file: the undo needs to know whether to restore old
    // contents or delete a new file.
    const bool file_existed = path_is_file(path);
    VdfNode document;
    if (!shortcuts_load(path, document, error)) {
        log(prefix + error, false);
        return false;
    }
    SteamShortcut shortcut;
    shortcut.name = options.name;
    shortcut.exe = options.own_path();
    if (shortcut.exe.empty()) {
        log(prefix + "the launcher's own path could not be found.", false);
        return false;
    }
    const std::string grid = steam_grid_dir(steam_dir, account);
    shortcut.icon = steam_grid_icon_path(grid, steam_appid(shortcut.exe, shortcut.name), options.pictures);

    // A full copy from before the entry is added or changed; the undo writes it back if the record
    // cannot be saved.
    const VdfNode before = document;
    // An update rewrites the game's own entry in place, keeping what the user set on it in Steam.
    const uint32_t appid = shortcuts_add(document, shortcut, previous ? previous->appid : 0, &error);
    // 0 is the failure value here and also means "no shortcut" in the record, so it must never be
    // stored as an added one.
    if (appid == 0) {
        log(prefix + error, false);
        return false;
    }
    if (!shortcuts_save(path, document, error)) {
        log(prefix + error, false);
        return false;
    }
    std::string note;
    std::vector<std::string> written;
    if (!steam_copy_grid_pictures(grid, appid, options.pictures, written, error))
        note = " Its pictures could not all be written (" + error + "): Steam shows its own for those.";

    // Copied before the record is overwritten. The new record must be in place before save_record,
    // because on_change saves the settings as they then stand.
    const SteamShortcutSettings old_record = record();
    record() = SteamShortcutSettings{steam_dir, account, account_name, appid, shortcut.exe, options.name, written};
    // All but this is captured by value: a waiting save ends after this method has returned, when
    // its locals and the caller's arguments are gone.
    save_record([this, old_record, grid, written, file_existed, path, before, prefix, previous, note,
                 done = std::move(done)](const std::string& reason) {
        if (!reason.empty()) {
            // Steam's shortcut must not outlive a record the launcher could not keep: put back
            // what was there before this change.
            record() = old_record;
            grid_pictures_remove(grid, written);
            std::string undo_error;
            bool undone = false;
            // Without an earlier file the undo deletes the new one, so no shortcuts file is left
            // where there was none.
            if (file_existed) {
                undone = shortcuts_save(path, before, undo_error);
            } else {
                undone = SDL_RemovePath(path.c_str());
                if (!undone) undo_error = SDL_GetError();
            }
            log(prefix + "settings.json could not be saved (" + reason + ")" +
                    (undone ? "; Steam's shortcuts are as they were."
                            : ", and Steam's shortcuts could not be put back (" + undo_error + ")."),
                false);
            return;
        }
        if (previous) {
            std::vector<std::string> old_names;
            const std::string old_grid = steam_grid_dir(previous->dir, previous->account);
            // Pictures just written again under the same name in the same folder must stay. If the
            // old record lists a.png and b.png and only a.png was written now, just b.png is
            // removed; in another folder both would be.
            for (const std::string& name : previous->art) {
                if (old_grid != grid || std::find(written.begin(), written.end(), name) == written.end())
                    old_names.push_back(name);
            }
            if (!old_grid.empty()) grid_pictures_remove(old_grid, old_names);
        }
        done(note);
    });
    // True says only that Steam's file was written. The save may still be waiting or may already
    // have been refused and undone, so callers also check saving and status_ok.
    return true;
}

bool SteamSection::add() {
    if (selected_folder < 0 || selected_folder >= static_cast<int>(folders.size())) return false;
    // Folder and account are copied because the success callback clears folders, possibly before
    // write_shortcut returns.
    const SteamFolder folder = folders[selected_folder];
    if (selected_account < 0 || selected_account >= static_cast<int>(folder.accounts.size())) return false;
    if (settings_file->dir.empty()) {
        log("Not added: there is no settings directory, so the launcher could not remember the shortcut.", false);
        return false;
    }
    if (!steam_running_refusal("Add to Steam")) return false;
    const SteamAccount account = folder.accounts[selected_account];
    const bool written = write_shortcut(folder.path, account.id, account.name, std::nullopt, "added",
                                        [this, account](const std::string& note) {
                                            looked_up = false;
                                            folders.clear();
                                            log("Added to Steam for " + account_label(account) +
                                                    ". Start Steam: the game is in the library (with the non-Steam "
                                                    "games), and starts this launcher." +
                                                    note,
                                                true);
                                        });
    // A save that ended at once has set status_ok through log, true or false. One still waiting
    // leaves saving true, so the answer is false for now and the status tells the rest later.
    return written && !saving && status_ok;
}

bool SteamSection::update() {
    if (record().appid == 0) return false;
    if (settings_file->dir.empty()) {
        log("Not updated: there is no settings directory, so the launcher could not remember the shortcut.", false);
        return false;
    }
    if (!steam_running_refusal("Update shortcut")) return false;
    // A copy, not a reference: write_shortcut overwrites the record while its arguments still
    // refer to these strings, and later compares the old pictures with the new.
    const SteamShortcutSettings previous = record();
    const bool written = write_shortcut(
        previous.dir, previous.account, previous.account_name, previous, "updated",
        [this](const std::string& note) { log("The shortcut now starts " + record().exe + "." + note, true); });
    return written && !saving && status_ok;
}

bool SteamSection::remove_entry(int& removed) {
    removed = 0;
    std::string error;
    if (!steam_location_check(record().dir, record().account, &error)) {
        log("Not removed: " + error, false);
        return false;
    }
    const std::string path = shortcuts_path(record().dir, record().account);
    // No shortcuts file means no entry, which counts as success with removed at 0, so the record
    // can still be forgotten.
    if (!path_is_file(path)) return true;
    VdfNode document;
    if (!shortcuts_load(path, document, error)) {
        log("Not removed: " + error, false);
        return false;
    }
    removed = shortcuts_remove(document, record().appid);
    // Steam's file is rewritten only if an entry was taken out. If that save fails the file still
    // has the entry, so the count goes back to 0.
    if (removed >= 1 && !shortcuts_save(path, document, error)) {
        removed = 0;
        log("Not removed: " + error, false);
        return false;
    }
    return true;
}

bool SteamSection::remove() {
    if (record().appid == 0) return false;
    if (!steam_running_refusal("Remove from Steam")) return false;
    int removed = 0;
    if (!remove_entry(removed)) return false;
    // Must come before the record is cleared, which holds the folder, the account and the picture
    // names needed here.
    grid_pictures_remove(steam_grid_dir(record().dir, record().account), record().art);
    record() = SteamShortcutSettings{};
    // Unlike an add, a refused save is not undone: Steam's entry stays removed and the status says
    // that only the settings were not saved.
    save_record([this, removed](const std::string& reason) {
        if (!reason.empty()) {
            log("Removed from Steam, but settings.json could not be saved (" + reason + ").", false);
            return;
        }
        // A count of 0 means the entry or the whole file was already gone, so the user is told
        // that only the launcher's record was dropped.
        log(removed > 0
                ? "Removed from Steam."
                : "It was no longer in Steam's shortcuts (removed in Steam, or the account is gone); forgotten here.",
            true);
    });
    return true;
}

}  // namespace kestrune
