// What the Steam shortcut asks of the system: whether the Steam client runs, the path a
// shortcut must start, and Windows' record of Steam's folder. No files of Steam are touched.
#pragma once
#include <string>

namespace kestrune {

// Whether a process of that name runs: a /proc/<pid>/comm line equal to the name's first 15
// bytes (the kernel keeps no more); an empty name is never found. Scans /proc afresh at
// every call.
bool steam_running_in_proc(const std::string& name);
bool steam_is_running();

// The AppImage this launcher runs from: $APPIMAGE, trusted only when $APPDIR is set too and
// this executable (/proc/self/exe) lies inside that folder, as the AppImage's runtime sets them;
// else empty. A $APPIMAGE inherited from another AppImage's program names that program.
std::string running_appimage();
// running_appimage() when there is one, else the target of /proc/self/exe; empty when neither
// is known.
std::string own_executable_path();

// A string value under the current user's registry key; always empty off Windows.
std::string registry_read_string(const std::string& key, const std::string& value_name);

} // namespace kestrune
