// The update plan: the names an update leaves beside the launcher, the write test, the PATH
// search, and which plan or reason each installation gives.
#include "launcher/update/update_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "settings/paths.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

TEST(UpdatePlan, NamesBesideTheLauncher) {
    EXPECT_EQ(update_temp_path("x"), ".x.update");
    EXPECT_EQ(update_temp_path("/a/b/x.AppImage"), "/a/b/.x.AppImage.update");
    EXPECT_EQ(old_launcher_path("/opt/q/"), "/opt/q/quilmo-launcher.old");
    EXPECT_EQ(old_launcher_path("/opt/q"), "/opt/q/quilmo-launcher.old");
}

TEST(UpdatePlan, AWritableFolderKeepsNoProbeEvenALeftOverOne) {
    ScratchDir dir;
    write_file(dir / ".quilmo-write-test.tmp", "left by an earlier run");
    std::string error = "untouched";
    EXPECT_TRUE(folder_is_writable(dir.path, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(file_exists(dir / ".quilmo-write-test.tmp"));
    EXPECT_FALSE(folder_is_writable(dir / "missing", error));
    EXPECT_NE(error, "untouched");
}

TEST(UpdatePlan, FindOnPath) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "empty").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "bin").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "bin/tool-dir").c_str(), 0755), 0);
    write_file(dir / "bin/tool", "");  // mode 0644: not executable, still found
    ASSERT_EQ(chmod((dir / "bin/tool").c_str(), 0644), 0);
    struct Case {
        const char* shows;
        std::string path_text;
        std::string program;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"an empty folder has none", dir / "empty", "tool", ""},
        {"an empty entry skipped, the next folder searched", dir / "empty" + "::" + dir / "bin", "tool", dir / "bin/tool"},
        {"empty entries at both ends", ":" + dir / "bin" + ":", "tool", dir / "bin/tool"},
        {"an entry in double quotes", "\"" + dir / "bin" + "\"", "tool", dir / "bin/tool"},
        {"a folder of that name is no program", dir / "bin", "tool-dir", ""},
        {"the first match wins", dir / "bin" + ":" + dir / "empty", "tool", dir / "bin/tool"},
        {"an empty PATH", "", "tool", ""},
        {"a lone quote is no quoted entry", "\"", "tool", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(find_on_path(c.program, c.path_text), c.found) << c.shows;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UpdatePlan, AppImagePlans) {
    ScratchDir dir;
    const std::string image = dir / "Game.AppImage";
    write_file(image, "image");
    struct Case {
        const char* shows;
        int32_t os_kind;
        std::string appimage;
        std::string reason_part;  // empty: kind 1
    };
    const std::vector<Case> cases = {
        {"no AppImage: a development build", 1, "",
         "This launcher does not run from an AppImage (a development or unpacked build): get the new release from its "
         "page."},
        {"an AppImage that is gone", 1, dir / "gone.AppImage",
         "The AppImage this launcher runs from (" + dir / "gone.AppImage" + ") is not there any more."},
        {"a folder is no AppImage", 1, dir.path, "is not there any more."},
        {"another system", 0, image, "This launcher cannot update itself here: get the new release from its page."},
        {"a system kind past the two", 3, image, "cannot update itself here"},
        {"the AppImage replaced", 1, image, ""},
    };
    for (const Case& c : cases) {
        UpdateSystem system;
        system.os_kind = c.os_kind;
        system.appimage = c.appimage;
        const UpdatePlan plan = update_plan(system, "/home/p/.config/q");
        if (c.reason_part.empty()) {
            EXPECT_EQ(plan.kind, 1) << c.shows << ": " << plan.reason;
            EXPECT_EQ(plan.reason, "") << c.shows;
            EXPECT_EQ(plan.target, image) << c.shows;
            EXPECT_EQ(plan.launcher, image) << c.shows;
            EXPECT_EQ(plan.staging, dir / ".Game.AppImage.update") << c.shows;
            EXPECT_EQ(plan.download, "/home/p/.config/q/quilmo-update-" + std::to_string(getpid()) + ".AppImage")
                << c.shows << ": named after the launcher that writes it";
            EXPECT_EQ(plan.tar, "") << c.shows;
        } else {
            EXPECT_EQ(plan.kind, 0) << c.shows;
            EXPECT_TRUE(contains(plan.reason, c.reason_part)) << c.shows << ": " << plan.reason;
            EXPECT_EQ(plan.target + plan.launcher + plan.staging + plan.download, "") << c.shows;
        }
    }
}

TEST(UpdatePlan, ReleaseFolderPlans) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "bare").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "release").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "release/quilmo-launcher").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "install").c_str(), 0755), 0);
    write_file(dir / "install/quilmo-launcher", "launcher");
    write_file(dir / "tar.exe", "");
    struct Case {
        const char* shows;
        std::string folder;
        std::string tar;
        std::string reason_part;  // empty: kind 2
    };
    const std::string not_release = "so it is not a release's folder: get the new release from its page.";
    const std::string no_tar = "Windows' tar.exe (Windows 10 1803 or later) was not found";
    const std::vector<Case> cases = {
        {"no launcher in the folder, even with a tar", dir / "bare", dir / "tar.exe",
         "The launcher's folder (" + dir / "bare" + ") has no quilmo-launcher, " + not_release},
        {"a folder named like the launcher", dir / "release", dir / "tar.exe", not_release},
        {"no tar", dir / "install", "", no_tar},
        {"a tar naming nothing", dir / "install", dir / "none/tar.exe", no_tar},
        {"a tar that is a folder", dir / "install", dir / "bare", no_tar},
        {"the folder updated", dir / "install", dir / "tar.exe", ""},
    };
    for (const Case& c : cases) {
        UpdateSystem system;
        system.os_kind = 2;
        system.folder = c.folder;
        system.tar = c.tar;
        const UpdatePlan plan = update_plan(system, dir / "settings");
        if (c.reason_part.empty()) {
            EXPECT_EQ(plan.kind, 2) << c.shows << ": " << plan.reason;
            EXPECT_EQ(plan.target, dir / "install") << c.shows;
            EXPECT_EQ(plan.launcher, dir / "install/quilmo-launcher") << c.shows;
            EXPECT_EQ(plan.staging, dir / "install/quilmo-update.tmp") << c.shows;
            EXPECT_EQ(plan.download, dir / "settings/quilmo-update-" + std::to_string(getpid()) + ".zip") << c.shows;
            EXPECT_EQ(plan.tar, dir / "tar.exe") << c.shows;
        } else {
            EXPECT_EQ(plan.kind, 0) << c.shows;
            EXPECT_TRUE(contains(plan.reason, c.reason_part)) << c.shows << ": " << plan.reason;
        }
    }
    EXPECT_FALSE(file_exists(dir / "install/.quilmo-write-test.tmp")) << "planning leaves no probe";
}

TEST(UpdatePlan, TheRunningLauncherTrustsOnlyItsOwnAppImage) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string folder = path_dir(std::string(exe, static_cast<size_t>(n)));
    {
        scoped_env appimage("APPIMAGE", "/x/y.AppImage");
        scoped_env appdir("APPDIR", folder);
        const UpdateSystem system = update_system();
        EXPECT_EQ(system.os_kind, 1);
        EXPECT_EQ(system.appimage, "/x/y.AppImage");
        EXPECT_EQ(system.folder, folder) << "the folder without its trailing separator";
        EXPECT_EQ(system.tar, "");
    }
    {
        scoped_env appimage("APPIMAGE", "/x/y.AppImage");
        scoped_env appdir("APPDIR", nullptr);
        const UpdateSystem system = update_system();
        EXPECT_EQ(system.appimage, "") << "an $APPIMAGE without its $APPDIR is another program's";
        EXPECT_TRUE(contains(update_plan(system, folder).reason, "does not run from an AppImage"));
    }
}

}}  // namespace
