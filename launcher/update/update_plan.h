// Whether, where and how the launcher can replace itself: the facts about the running launcher,
// the plan made of them, and the names an update places beside the launcher. Planning changes
// nothing but a short-lived write test; the install lives in install.h.
#pragma once
#include <cstdint>
#include <string>

namespace kestrune {

// The launcher's file name, in its folder and in a release.
inline constexpr char kLauncherName[] = "quilmo-launcher";

// os_kind: 1 a system whose releases are AppImages, 2 one whose releases are zips unpacked into
// the launcher's folder, anything else no self-update.
struct UpdateSystem {
    int32_t os_kind = 0;
    std::string appimage;  // the AppImage this launcher runs from; empty when it runs from none
    std::string folder;    // the launcher's own folder, without a trailing separator
    std::string tar;       // the program that unpacks a release zip (kind 2 only)
};

// kind 0: no self-update, and reason says why; else kind equals the system's os_kind.
struct UpdatePlan {
    int32_t kind = 0;
    std::string reason;
    std::string target;    // the AppImage, or the release folder
    std::string launcher;  // what is started after the install
    std::string staging;   // the temporary file beside the AppImage, or the staging folder
    std::string download;  // where the release is downloaded to
    std::string tar;
};

// The file a release's package is downloaded to in the settings directory, named after the
// launcher process that writes it ("quilmo-update-PID.AppImage" or ".zip"), so that another
// launcher tells a download under way from one whose writer is gone.
std::string update_download_name(bool zip, long pid);
// The writer's process id in such a name; 0 when the name is no download's.
long update_download_owner(const std::string& name);

// The running launcher: os_kind 1, its folder, the trusted AppImage (running_appimage).
UpdateSystem update_system();
UpdatePlan update_plan(const UpdateSystem& system, const std::string& download_dir);
// The first regular file named program in the ':'-separated PATH text (empty entries skipped,
// an entry in double quotes taken without them); empty when none. The execute bit is not
// looked at.
std::string find_on_path(const std::string& program, const std::string& path_text);

// "." + the file's name + ".update", beside the file.
std::string update_temp_path(const std::string& file);
// "quilmo-launcher.old" in the install folder.
std::string old_launcher_path(const std::string& folder);
// Whether a file can be created in folder (a probe created and removed); false with error
// holding SDL's reason.
bool folder_is_writable(const std::string& folder, std::string& error);

}  // namespace kestrune
