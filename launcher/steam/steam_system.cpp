// The process list, the launcher's own path and the registry, as the Steam shortcut needs
// them. Linux reads /proc; the registry exists on Windows only.
#include "launcher/steam/steam_system.h"

#include "settings/paths.h"

#include <SDL3/SDL.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kestrune {

// The kernel's process name is at most 15 bytes long.
static constexpr size_t kCommLength = 15;

// The first line of /proc/<pid>/comm; empty when it cannot be read.
static std::string process_name(const char* pid) {
    char line[64] = {};
    FILE* file = fopen(path_join(path_join("/proc", pid), "comm").c_str(), "r");
    if (!file) return "";
    if (!fgets(line, sizeof line, file)) line[0] = '\0';
    fclose(file);
    line[strcspn(line, "\n")] = '\0';
    return line;
}

bool steam_running_in_proc(const std::string& name) {
    const std::string wanted = name.substr(0, kCommLength);
    // A process that ends during the scan reads as empty: an empty name would find it.
    if (wanted.empty()) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (process_name(entry->d_name) == wanted) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

bool steam_is_running() { return steam_running_in_proc("steam"); }

// The target of /proc/self/exe; empty when it cannot be read.
static std::string self_exe() {
    char target[4096];
    ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

std::string running_appimage() {
    const char* appimage = SDL_getenv("APPIMAGE");
    const char* appdir = SDL_getenv("APPDIR");
    if (!appimage || !*appimage || !appdir || !*appdir) return "";
    // /proc/self/exe names the executable with every link resolved: so is the folder.
    char* resolved = realpath(appdir, nullptr);
    if (!resolved) return "";
    std::string folder = resolved;
    free(resolved);
    if (folder.back() != '/') folder += '/';
    return self_exe().compare(0, folder.size(), folder) == 0 ? appimage : "";
}

std::string own_executable_path() {
    std::string appimage = running_appimage();
    return appimage.empty() ? self_exe() : appimage;
}

#ifdef _WIN32
std::string registry_read_string(const std::string& key, const std::string& value_name) {
    char value[4096];
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), value_name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return "";
    return value;
}
#else
std::string registry_read_string(const std::string&, const std::string&) { return ""; }
#endif

} // namespace kestrune
