// Loading and saving settings.json. The record's reading and writing are settings.cpp's;
// this file decides the states, the schema rule and when the disk is touched.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/paths.h"

namespace kestrune {

namespace {

// Any number above the supported schema, fractional or beyond an int, is a newer file.
bool newer_schema(const JsonValue* schema) {
    return schema != nullptr && schema->type == JSON_NUMBER && schema->number > SETTINGS_SCHEMA;
}

// Held from a save's reading of the file to its rename: two programs that save into one folder
// at one moment take turns, so that neither merges into a file the other is replacing. Advisory
// (flock), and a folder that cannot be locked is saved without it.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

}  // namespace

void SettingsFile::load(const std::string& settings_dir, const std::string& name) {
    dir = settings_dir;
    path = path_join(dir, name);
    messages.clear();
    text.clear();
    document = json_object();
    settings = Settings();
    state = SETTINGS_ABSENT;
    base = json_object();
    settings.to_json(base);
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
    const JsonValue* schema = json_find_const(parsed, "schema");
    if (newer_schema(schema)) {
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
    base = document;
    settings.to_json(base);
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
    const FolderLock lock(path_dir(path));

    // The file as it is now: another program may have written it since this one read it. Then
    // this one's changes go over it, and the record takes the other's.
    bool unreadable = false;
    bool merged = false;
    std::string now;
    JsonValue current;
    Settings current_settings;
    if (path_is_file(path)) {
        if (read_text_file(path, now, nullptr)) current = json_from_text(now, nullptr);
        if (current.type != JSON_OBJECT) {
            unreadable = true;
        } else if (state != SETTINGS_READ || now != text) {
            if (newer_schema(json_find_const(current, "schema"))) {
                if (error) *error = path + " has a newer schema: not written";
                return false;
            }
            json_merge_changes(current, base, document);
            current_settings = Settings::from_json(current, nullptr);
            current_settings.to_json(current);
            new_text = json_dump(current);
            merged = true;
        }
    }
    // A read-only file is not moved aside either: the write below refuses it with the reason.
    if (unreadable && !path_is_read_only(path)) {
        std::string broken = path + ".broken";
        if (rename(path.c_str(), broken.c_str()) != 0) {
            if (error) *error = "cannot keep the unreadable " + path + " as " + broken + ": " + strerror(errno);
            return false;
        }
    }
    // A merge that changes nothing leaves the file alone: it holds this one's changes already.
    if (!(merged && new_text == now) && !write_file_atomic(path, new_text, error, &save_warning)) return false;
    if (merged) {
        settings = std::move(current_settings);
        document = std::move(current);
    }
    text = std::move(new_text);
    base = document;
    state = SETTINGS_READ;
    return true;
}

std::string SettingsFile::resolve_path(const std::string& stored_path) const { return path_resolve(dir, stored_path); }

}  // namespace kestrune
