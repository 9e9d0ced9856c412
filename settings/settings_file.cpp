// Loading and saving settings.json. The record's reading and writing are settings.cpp's;
// this file decides the states, the schema rule and when the disk is touched.
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/paths.h"

namespace kestrune {

void SettingsFile::load(const std::string& settings_dir, const std::string& name) {
    dir = settings_dir;
    path = path_join(dir, name);
    messages.clear();
    text.clear();
    document = json_object();
    settings = Settings();
    state = SETTINGS_ABSENT;
    if (!path_is_file(path)) return;

    std::string read_text;
    std::string error;
    if (!read_text_file(path, read_text, &error)) {
        state = SETTINGS_UNREADABLE;
        messages.push_back(error);
        return;
    }
    JsonValue parsed = json_from_text(read_text, &error);
    if (parsed.type != JSON_OBJECT) {
        state = SETTINGS_UNREADABLE;
        messages.push_back(path + ": " + (error.empty() ? std::string("not a JSON object") : error) +
                           "; the defaults are used, and the first save keeps the old file as " + path_base(path) +
                           ".broken");
        return;
    }
    // Any number above the supported schema, fractional or beyond an int, is a newer file.
    const JsonValue* schema = json_find_const(parsed, "schema");
    bool newer = schema && schema->type == JSON_NUMBER && schema->number > SETTINGS_SCHEMA;
    if (newer) {
        state = SETTINGS_NEWER_SCHEMA;
        std::string number = json_dump(*schema);
        number.pop_back();  // the dump's line feed
        messages.push_back(path + ": schema " + number + " is newer than this launcher's (" +
                           std::to_string(SETTINGS_SCHEMA) + "): it is read but never written");
    } else if (!schema || json_as_int(*schema, -1, 0, 1 << 30) < 0) {
        messages.push_back(path + ": no valid \"schema\" number; read as schema 1");
    } else if (json_as_int(*schema, -1, 0, 1 << 30) == 0) {
        // The game program reads schema 1 alone; the next save writes 1.
        messages.push_back(path + ": schema 0 is older than this launcher's (" + std::to_string(SETTINGS_SCHEMA) +
                           "); read as schema 1");
    }
    document = std::move(parsed);
    settings = Settings::from_json(document, &messages);
    if (state != SETTINGS_NEWER_SCHEMA) {
        state = SETTINGS_READ;
        text = std::move(read_text);
    }
}

bool SettingsFile::save(std::string* error) {
    save_warning.clear();
    if (state == SETTINGS_NEWER_SCHEMA) {
        if (error) *error = path + " has a newer schema: not written";
        return false;
    }
    settings.to_json(document);
    std::string new_text = json_dump(document);
    if (new_text == text) return true;
    if (!path_is_dir(dir) && !create_directories(dir, error)) return false;
    // A read-only file is not moved aside either: the write below refuses it with the reason.
    if (state == SETTINGS_UNREADABLE && path_is_file(path) && !path_is_read_only(path)) {
        std::string broken = path + ".broken";
        if (rename(path.c_str(), broken.c_str()) != 0) {
            if (error) *error = "cannot keep the unreadable " + path + " as " + broken + ": " + strerror(errno);
            return false;
        }
    }
    if (!write_file_atomic(path, new_text, error, &save_warning)) return false;
    text = std::move(new_text);
    state = SETTINGS_READ;
    return true;
}

std::string SettingsFile::resolve_path(const std::string& stored_path) const { return path_resolve(dir, stored_path); }

}  // namespace kestrune
