// settings.json on disk with its record and document: load with its states, save only
// when the text changed, atomically, moving an unreadable file aside first. Several programs
// may hold one file (two launchers, the game's menu): a save takes the file as it is then, as a
// load reads it, and writes this one's changes over it, so that none undoes another's and the
// file ends the same whichever saved first; a holder can take another's save as it comes.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/json_value.h"
#include "settings/settings.h"
#include "settings/settings_dir.h"

namespace kestrune {

enum : int32_t {
    SETTINGS_ABSENT = 0,
    SETTINGS_READ = 1,
    SETTINGS_UNREADABLE = 2,
    SETTINGS_NEWER_SCHEMA = 3,  // read but never written
};

constexpr int SETTINGS_SCHEMA = 1;

// How long a save waits for the folder's lock that another program's save holds.
constexpr int SETTINGS_LOCK_WAIT_SECONDS = 5;

// What the refusal of a save that waited out another program's lock ends with: the object keeps
// the changes for its next save (a program that ends has none).
inline constexpr std::string_view SETTINGS_CHANGES_KEPT = "; the changes are kept for the next save";

// How one try of a save ended.
enum SettingsSaveTry : int32_t {
    SETTINGS_SAVE_DONE = 0,     // the file holds the settings
    SETTINGS_SAVE_REFUSED = 1,  // with the reason
    SETTINGS_SAVE_WAITING = 2,  // another program holds the lock and the wait has time left
};

// What the status of settings.json tells of its contents without reading them: another
// program's save changes one of these. Size -1: no regular file.
struct SettingsFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_ns = 0;
    bool operator==(const SettingsFileStamp&) const = default;
};

struct SettingsFile {
    Settings settings;
    JsonValue document = json_object();  // the mods members are edited here directly
    std::string dir;
    std::string path;  // dir joined with the file's name, "settings.json" unless given another
    std::string text;  // the file's text as last read or written by this object
    int32_t state = SETTINGS_ABSENT;
    std::vector<std::string> messages;  // what the last load had to say
    std::string save_warning;  // what the last save, which succeeded, has to say; "" for nothing
    // The document of text as a save without a change would write it (the values the record
    // cannot take replaced as its messages say): what differs from it is what this object
    // changed, which a save writes over the file as it then is.
    JsonValue base = json_object();
    // A save waits for another program's lock of the folder until this time.
    bool lock_waiting = false;
    std::chrono::steady_clock::time_point lock_wait_end;
    // A save without the folder's lock (a file system without locks) was said once.
    bool unlocked_said = false;
    SettingsFileStamp stamp;  // the file's when this object last read or wrote it

    void load(const std::string& settings_dir, const std::string& name = SETTINGS_FILE_NAME);
    void load(const SettingsDir& settings_dir) { load(settings_dir.dir, settings_dir.file); }
    // One try of a save, which never waits: it saves under the lock of the folder the file is
    // replaced in (a link's target's). While another program holds that lock the try answers
    // WAITING, and the wait, begun at the first such try and told to say then, lasts
    // SETTINGS_LOCK_WAIT_SECONDS; a try after it is refused, and the changes stay in this
    // object for the next save. Each try reads the file anew under the lock.
    SettingsSaveTry save_try(std::string* error, const std::function<void(const std::string& line)>& say = {});
    // Tries until the save is done or refused; between_tries runs between two tries of a wait.
    bool save(std::string* error, const std::function<void(const std::string& line)>& say = {},
              const std::function<void()>& between_tries = {});
    // Another program's save since this object last read or wrote the file: the record and the
    // document take the file as it is now, as a load reads it, with this object's changes that
    // are not saved yet (a refused save's) over it; true then. False, and nothing changes, when
    // the file is as this object knows it, or is gone, unreadable, no JSON object or of a newer
    // schema (a save deals with those).
    bool take_other_save();
    std::string resolve_path(const std::string& stored_path) const;

    static void to_json(const Settings& settings, JsonValue& document) { settings.to_json(document); }
};

}  // namespace kestrune
