// Loading and saving settings.json. The record's reading and writing are settings.cpp's;
// this file decides the states, the schema rule, when the disk is touched and how the saves
// of several programs meet.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "runtime/core/durable_file.h"
#include "runtime/core/file_lock.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

constexpr int LOCK_POLL_MS = 50;

// Any number above the supported schema, fractional or beyond an int, is a newer file.
bool newer_schema(const JsonValue* schema) {
    return schema != nullptr && schema->type == JSON_NUMBER && schema->number > SETTINGS_SCHEMA;
}

SettingsFileStamp stamp_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The folder in which a save replaces the file: a link's target's, where the rename happens.
std::string replaced_in(const std::string& path) {
    char final_path[DURABLE_PATH_SIZE];
    const std::string folder =
        path_dir(durable_final_path(path.c_str(), final_path, sizeof final_path) ? std::string(final_path) : path);
    return folder.empty() ? "." : folder;
}

// Held from a save's reading of the file to its rename: two programs that save one file at
// one moment take turns, so that neither merges into a file the other is replacing. Advisory
// (flock), and taken in the folder where the file is replaced, so that a program that names
// the file through a link and one that names its target take the same lock.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        failure_ = fd_ < 0 ? errno : file_lock_try(fd_);
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // 0 while held; EWOULDBLOCK while another program holds it; else why the folder cannot be
    // locked (a file system without locks), and the save goes on without.
    int failure() const { return failure_; }

  private:
    int fd_;
    int failure_ = 0;
};

// A parsed object taken as the file's: its schema's state and message, its document and record
// with the record's messages.
void read_object(SettingsFile& file, JsonValue parsed) {
    file.messages.clear();
    file.state = SETTINGS_READ;
    const JsonValue* schema = json_find_const(parsed, "schema");
    const std::string& path = file.path;
    if (newer_schema(schema)) {
        file.state = SETTINGS_NEWER_SCHEMA;
        std::string number = json_dump(*schema);
        number.pop_back();  // the dump's line feed
        file.messages.push_back(path + ": schema " + number + " is newer than this launcher's (" +
                                std::to_string(SETTINGS_SCHEMA) + "): it is read but never written");
    } else if (!schema || json_as_int(*schema, -1, 0, 1 << 30) < 0) {
        file.messages.push_back(path + ": no valid \"schema\" number; read as schema 1");
    } else if (json_as_int(*schema, -1, 0, 1 << 30) == 0) {
        // The game program reads schema 1 alone; the next save writes 1.
        file.messages.push_back(path + ": schema 0 is older than this launcher's (" + std::to_string(SETTINGS_SCHEMA) +
                                "); read as schema 1");
    }
    file.document = std::move(parsed);
    file.settings = Settings::from_json(file.document, &file.messages);
}

// The file's object, as a load reads it, becomes the file's, with this object's changes since
// it last read or wrote the file over it: the record's and the document's alike. The values the
// record cannot take become those its messages name, so that a save writes what the game accepts.
void take_file(SettingsFile& file, JsonValue parsed, std::string file_text) {
    file.settings.to_json(file.document);
    const JsonValue ours = std::move(file.document);
    read_object(file, std::move(parsed));
    file.settings.to_json(file.document);
    JsonValue taken = file.document;
    json_merge_changes(file.document, file.base, ours);
    file.settings = Settings::from_json(file.document, nullptr);
    file.base = std::move(taken);
    file.text = std::move(file_text);
    file.stamp = stamp_of(file.path);
}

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
    lock_waiting = false;
    stamp = stamp_of(path);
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
    read_object(*this, std::move(parsed));
    base = document;
    settings.to_json(base);
    if (state != SETTINGS_NEWER_SCHEMA) text = std::move(read_text);
}

SettingsSaveTry SettingsFile::save_try(std::string* error, const std::function<void(const std::string& line)>& say) {
    const bool was_waiting = lock_waiting;
    lock_waiting = false;
    save_warning.clear();
    if (state == SETTINGS_NEWER_SCHEMA) {
        if (error) *error = path + " has a newer schema: not written";
        return SETTINGS_SAVE_REFUSED;
    }
    settings.to_json(document);
    std::string new_text = json_dump(document);
    // Nothing of this one's to write: the disk is not touched.
    if (new_text == text) return SETTINGS_SAVE_DONE;
    if (!path_is_dir(dir) && !create_directories(dir, error)) return SETTINGS_SAVE_REFUSED;
    const std::string folder = replaced_in(path);
    FolderLock lock(folder);
    if (lock.failure() == EWOULDBLOCK) {
        const std::string seconds = std::to_string(SETTINGS_LOCK_WAIT_SECONDS);
        const auto now = std::chrono::steady_clock::now();
        if (!was_waiting) {
            lock_wait_end = now + std::chrono::seconds(SETTINGS_LOCK_WAIT_SECONDS);
            if (say)
                say(path + ": waiting up to " + seconds + " seconds for the lock of its folder " + folder +
                    ", which another program holds, to save it");
        }
        lock_waiting = now < lock_wait_end;
        if (lock_waiting) return SETTINGS_SAVE_WAITING;
        if (error)
            *error = "cannot save " + path + ": another program has held the lock of its folder for " + seconds +
                     " seconds" + std::string(SETTINGS_CHANGES_KEPT);
        return SETTINGS_SAVE_REFUSED;
    }

    // The file as it is now: another program may have written it since this one read it. Then
    // this one takes it as a load would, and its own changes go over it.
    bool unreadable = false;
    bool object = false;
    std::string now;
    if (path_is_file(path)) {
        JsonValue current;
        if (read_text_file(path, now, nullptr)) current = json_from_text(now, nullptr);
        object = current.type == JSON_OBJECT;
        unreadable = !object;
        if (object && (state != SETTINGS_READ || now != text)) {
            if (newer_schema(json_find_const(current, "schema"))) {
                if (error) *error = path + " has a newer schema: not written";
                return SETTINGS_SAVE_REFUSED;
            }
            take_file(*this, std::move(current), now);
            new_text = json_dump(document);
        }
    }
    // A read-only file is not moved aside either: the write below refuses it with the reason.
    if (unreadable && !path_is_read_only(path)) {
        std::string broken = path + ".broken";
        if (rename(path.c_str(), broken.c_str()) != 0) {
            if (error) *error = "cannot keep the unreadable " + path + " as " + broken + ": " + strerror(errno);
            return SETTINGS_SAVE_REFUSED;
        }
    }
    // A file that holds this text already is left alone.
    const bool writes = !(object && new_text == now);
    if (writes && !write_file_atomic(path, new_text, error, &save_warning)) return SETTINGS_SAVE_REFUSED;
    if (writes && lock.failure() != 0 && !unlocked_said && save_warning.empty()) {
        save_warning = "saved " + path + " without the lock of its folder " + folder + " (" +
                       strerror(lock.failure()) +
                       "): another program that saves it at the same moment could undo this change";
        unlocked_said = true;
    }
    text = std::move(new_text);
    base = document;
    state = SETTINGS_READ;
    stamp = stamp_of(path);
    return SETTINGS_SAVE_DONE;
}

bool SettingsFile::save(std::string* error, const std::function<void(const std::string& line)>& say,
                        const std::function<void()>& between_tries) {
    for (;;) {
        const SettingsSaveTry result = save_try(error, say);
        if (result != SETTINGS_SAVE_WAITING) return result == SETTINGS_SAVE_DONE;
        if (between_tries) between_tries();
        std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_POLL_MS));
    }
}

bool SettingsFile::take_other_save() {
    if (path.empty() || state == SETTINGS_NEWER_SCHEMA) return false;
    const SettingsFileStamp now_stamp = stamp_of(path);
    if (now_stamp == stamp) return false;
    stamp = now_stamp;
    std::string now;
    if (now_stamp.size < 0 || !read_text_file(path, now, nullptr) || now == text) return false;
    JsonValue current = json_from_text(now, nullptr);
    if (current.type != JSON_OBJECT || newer_schema(json_find_const(current, "schema"))) return false;
    take_file(*this, std::move(current), std::move(now));
    return true;
}

std::string SettingsFile::resolve_path(const std::string& stored_path) const { return path_resolve(dir, stored_path); }

}  // namespace kestrune
