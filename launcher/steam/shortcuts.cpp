// Steam's shortcuts.vdf: the game's entry and its appid, the edits, the load and the save.
// Everything the launcher did not write survives byte for byte.
#include "launcher/steam/shortcuts.h"

#include "launcher/steam/steam_names.h"
#include "settings/paths.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

namespace kestrune {

// Real shortcuts files are a few kilobytes; a larger file is not read into memory.
static constexpr uint64_t kShortcutsFileLimit = 64ull << 20;

std::string shortcuts_path(const std::string& steam_dir, const std::string& account) {
    std::string account_dir = steam_account_dir(steam_dir, account);
    return account_dir.empty() ? "" : path_join(account_dir, "config/shortcuts.vdf");
}

static std::string refused(const std::string& path, const std::string& why) {
    return path + ": not a shortcuts file Steam wrote (" + why + "); left as it is";
}

bool shortcuts_load(const std::string& path, VdfNode& document, std::string& error) {
    if (path.empty()) {
        error = "no shortcuts file: the Steam folder or account was ignored";
        return false;
    }
    if (!path_is_file(path)) {
        document = vdf_map_node("");
        shortcuts_root(document);
        return true;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kShortcutsFileLimit) {
        error = refused(path, "larger than 64 MiB");
        return false;
    }
    std::string bytes;
    if (!read_text_file(path, bytes, &error)) return false;
    std::string why;
    if (!vdf_read(bytes, document, why)) {
        error = refused(path, why);
        return false;
    }
    return true;
}

static bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool shortcuts_save(const std::string& path, const VdfNode& document, std::string& error) {
    if (path.empty()) {
        error = "no shortcuts file: the Steam folder or account was ignored";
        return false;
    }
    const std::string backup = path + ".bak";
    struct stat st;
    if (path_is_file(path) && !path_exists(backup) && stat(path.c_str(), &st) == 0) {
        std::string old;
        if (!read_text_file(path, old, &error) || !write_file_atomic(backup, old, &error)) return false;
        // The copy is as private as the file it keeps.
        chmod(backup.c_str(), st.st_mode & 07777);
    }
    const std::string folder = path_dir(path);
    if (!folder.empty() && !path_is_dir(folder) && !create_directories(folder, &error)) return false;
    return write_file_atomic(path, vdf_write(document), &error);
}

namespace {

// The first "shortcuts" child that is a map, its key matched ignoring case as Steam does: a
// value of another type under that name is left alone, and reading and writing agree on which
// child holds the entries.
template <class Node> Node* shortcuts_map(Node& document) {
    for (Node& child : document.children)
        if (child.type == VDF_MAP && vdf_key_equal(child.key, "shortcuts")) return &child;
    return nullptr;
}

}  // namespace

VdfNode& shortcuts_root(VdfNode& document) {
    if (VdfNode* map = shortcuts_map(document)) return *map;
    vdf_push(document, vdf_map_node("shortcuts"));
    return document.children.back();
}

uint32_t shortcut_entry_appid(const VdfNode& entry) {
    const VdfNode* appid = vdf_find(entry, "appid");
    return appid && appid->type == VDF_INT32 ? static_cast<uint32_t>(appid->number) : 0;
}

const VdfNode* shortcuts_find(const VdfNode& document, uint32_t appid) {
    const VdfNode* map = shortcuts_map(document);
    if (!map) return nullptr;
    for (const VdfNode& entry : map->children)
        if (shortcut_entry_appid(entry) == appid) return &entry;
    return nullptr;
}

bool shortcut_check(const SteamShortcut& shortcut, std::string* error) {
    if (shortcut.exe.find('"') != std::string::npos) {
        if (error)
            *error = "the launcher's path " + shortcut.exe +
                     " holds a double quote, which Steam cannot quote: move the launcher to a folder without one";
        return false;
    }
    bool has_nul = false;
    for (const std::string* text : {&shortcut.name, &shortcut.exe, &shortcut.icon, &shortcut.launch_options})
        has_nul = has_nul || text->find('\0') != std::string::npos;
    for (const std::string& tag : shortcut.tags) has_nul = has_nul || tag.find('\0') != std::string::npos;
    if (has_nul) {
        if (error) *error = "the shortcut holds a NUL byte, which Steam's file cannot hold";
        return false;
    }
    return true;
}

// The fields of the game's entry that the launcher owns; all others belong to the user.
static const char* const kOwnedFields[] = {"appid", "AppName", "Exe", "StartDir", "icon"};

// Updates the launcher's fields of an existing entry in place, keeping Steam's spelling of
// their keys; a missing one is appended. Without an icon of the launcher's the icon the user
// chose in Steam stays.
static void update_entry(VdfNode& entry, const VdfNode& fresh) {
    for (const char* key : kOwnedFields) {
        const VdfNode* value = vdf_find(fresh, key);
        if (value->string.empty() && std::string_view(key) == "icon") continue;
        VdfNode* field = vdf_find_mut(entry, key);
        if (!field) {
            vdf_push(entry, VdfNode(*value));
            continue;
        }
        std::string spelling = std::move(field->key);
        *field = *value;
        field->key = std::move(spelling);
    }
}

// The position of the first entry with that appid; the map's size when there is none.
static size_t entry_index(const VdfNode& map, uint32_t appid) {
    for (size_t i = 0; i < map.children.size(); ++i)
        if (shortcut_entry_appid(map.children[i]) == appid) return i;
    return map.children.size();
}

uint32_t shortcuts_add(VdfNode& document, const SteamShortcut& shortcut, uint32_t replaces, std::string* error) {
    if (!shortcut_check(shortcut, error)) return 0;
    VdfNode& map = shortcuts_root(document);
    VdfNode fresh = shortcut_entry(shortcut);
    const uint32_t appid = shortcut_entry_appid(fresh);

    size_t target = entry_index(map, appid);
    if (target == map.children.size() && replaces != 0) target = entry_index(map, replaces);
    if (target == map.children.size()) {
        vdf_push(map, std::move(fresh));
    } else {
        update_entry(map.children[target], fresh);
    }
    // The entry just written carries the new appid, so only stale entries of the old one go.
    if (replaces != 0 && replaces != appid)
        std::erase_if(map.children, [&](const VdfNode& entry) { return shortcut_entry_appid(entry) == replaces; });
    shortcuts_renumber(map);
    return appid;
}

int shortcuts_remove(VdfNode& document, uint32_t appid) {
    VdfNode& map = shortcuts_root(document);
    const size_t removed =
        std::erase_if(map.children, [&](const VdfNode& entry) { return shortcut_entry_appid(entry) == appid; });
    shortcuts_renumber(map);
    return static_cast<int>(removed);
}

void shortcuts_renumber(VdfNode& map) {
    for (size_t i = 0; i < map.children.size(); ++i) map.children[i].key = std::to_string(i);
}

std::string shortcut_quote(const std::string& text) { return "\"" + text + "\""; }

// The folder of exe with a trailing separator, in exe's own style; empty when exe has none.
static std::string start_dir(const std::string& exe) {
    std::string dir = path_dir(exe);
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
    const bool windows_style = exe.find('\\') != std::string::npos && exe.find('/') == std::string::npos;
    return dir + (windows_style ? '\\' : '/');
}

VdfNode shortcut_entry(const SteamShortcut& shortcut) {
    VdfNode entry = vdf_map_node("");
    vdf_push(entry, vdf_int_node("appid", steam_appid(shortcut.exe, shortcut.name)));
    vdf_push(entry, vdf_string_node("AppName", shortcut.name));
    vdf_push(entry, vdf_string_node("Exe", shortcut_quote(shortcut.exe)));
    vdf_push(entry, vdf_string_node("StartDir", shortcut_quote(start_dir(shortcut.exe))));
    vdf_push(entry, vdf_string_node("icon", shortcut.icon));
    vdf_push(entry, vdf_string_node("ShortcutPath", ""));
    vdf_push(entry, vdf_string_node("LaunchOptions", shortcut.launch_options));
    vdf_push(entry, vdf_int_node("IsHidden", 0));
    vdf_push(entry, vdf_int_node("AllowDesktopConfig", 1));
    vdf_push(entry, vdf_int_node("AllowOverlay", 1));
    vdf_push(entry, vdf_int_node("OpenVR", 0));
    vdf_push(entry, vdf_int_node("Devkit", 0));
    vdf_push(entry, vdf_string_node("DevkitGameID", ""));
    vdf_push(entry, vdf_int_node("DevkitOverrideAppID", 0));
    vdf_push(entry, vdf_int_node("LastPlayTime", 0));
    vdf_push(entry, vdf_string_node("FlatpakAppID", ""));
    vdf_push(entry, vdf_string_node("sortas", ""));
    VdfNode tags = vdf_map_node("tags");
    for (size_t i = 0; i < shortcut.tags.size(); ++i) vdf_push(tags, vdf_string_node(std::to_string(i), shortcut.tags[i]));
    vdf_push(entry, std::move(tags));
    return entry;
}

uint32_t steam_appid(const std::string& exe, const std::string& name) {
    const std::string input = shortcut_quote(exe) + name;
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : input) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc | 0x80000000u;
}

} // namespace kestrune
