// settings.json on disk with its record and document: load with its states, save only
// when the text changed, atomically, moving an unreadable file aside first. Several programs
// may hold one file (two launchers, the game's menu): a save writes this one's changes over
// the file as it is then, so that none undoes another's.
#pragma once
#include <cstdint>
#include <string>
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

struct SettingsFile {
    Settings settings;
    JsonValue document = json_object();  // the mods members are edited here directly
    std::string dir;
    std::string path;  // dir joined with the file's name, "settings.json" unless given another
    std::string text;  // the file's text as last read or written by this object
    int32_t state = SETTINGS_ABSENT;
    std::vector<std::string> messages;  // what the last load had to say
    std::string save_warning;  // what the last save, which succeeded, has to say; "" for nothing
    // The document of text with the record written in, as a save without a change would write
    // it: what differs from it is what this object changed, which a save merges.
    JsonValue base = json_object();

    void load(const std::string& settings_dir, const std::string& name = SETTINGS_FILE_NAME);
    void load(const SettingsDir& settings_dir) { load(settings_dir.dir, settings_dir.file); }
    bool save(std::string* error);
    std::string resolve_path(const std::string& stored_path) const;

    static void to_json(const Settings& settings, JsonValue& document) { settings.to_json(document); }
};

}  // namespace kestrune
