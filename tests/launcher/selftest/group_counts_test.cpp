// Every group of the launcher's self-test, run in the driver's order in a scratch folder,
// counts exactly the checks its description gives it: a check too many or a set-up step
// counted as a check changes the run's count line as surely as a check left out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "launcher/disc_check.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/self_test.h"
#include "settings/paths.h"
#include "support/launcher_window.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Whether this process is kept out of a folder of mode 0555 (not so for a superuser): the
// update group leaves out its rows that need such a folder where it cannot have one.
bool read_only_folders_hold(const std::string& folder) {
    if (!create_directories(folder, nullptr) || chmod(folder.c_str(), 0555) != 0) return false;
    const std::string probe = path_join(folder, "probe");
    std::FILE* file = std::fopen(probe.c_str(), "w");
    if (file != nullptr) {
        std::fclose(file);
        std::remove(probe.c_str());
    }
    chmod(folder.c_str(), 0755);
    return file == nullptr;
}

TEST(SelfTestRun, EachGroupCountsTheChecksItsDescriptionGives) {
    ScratchDir dir;
    const bool read_only = read_only_folders_hold(dir / "probe");
    // The driver's environment, and none of the real game, disc or tar.
    scoped_env fake_curl("QLM_LAUNCHER_FAKE_CURL", selftest_launcher_exe());
    scoped_env reply("QLM_SELFTEST_CURL_REPLY", "offline");
    scoped_env game("QLM_SELFTEST_GAME", nullptr);
    scoped_env disc("QLM_SELFTEST_DISC", nullptr);
    scoped_env tar("QLM_SELFTEST_TAR", "");
    LauncherWindow w;
    ASSERT_TRUE(w.ok()) << w.error;
    ASSERT_TRUE(create_directories(dir / "screens", nullptr));

    struct Group {
        const char* name;
        std::function<void()> run;
        int32_t checks;
        const char* made_of;
    };
    const auto screens = [&](void (*group)(SDL_Window*, SDL_Renderer*, const std::string&)) {
        return [&w, &dir, group] { group(w.window, w.renderer, dir.path); };
    };
    // Where a machine cannot make a folder read-only (a superuser), the update group leaves out
    // two plan rows and one row each of the AppImage and the release folder.
    const int32_t update_checks = read_only ? 54 : 50;
    // A build that holds no digest of the disc has the game identify it: the play group then
    // also checks a disc whose stage overlays of four maps the game cannot use.
    const int32_t play_checks = known_disc_revisions().front().sha1.empty() ? 46 : 41;
    const Group groups[] = {
        {"paths", selftest_paths, 9, "nine rows"},
        {"JSON", selftest_settings_json, 8, "eight rows"},
        {"lookup", [&] { test_lookup(dir / "lookup"); }, 10, "two folders made, six cases, two fixture writes"},
        {"files", [&] { selftest_settings(dir / "files"); }, 73, "52 rows and 21 fixture writes"},
        {"controls", [&] { selftest_bindings(dir / "controls"); }, 59,
         "40 checks, one for each of the pad buttons' 16 default keys and 3 fixture writes"},
        {"mods", [&] { test_mods(dir / "mods"); }, 54, "34 checks and 20 fixture writes"},
        {"disc", [&] { selftest_disc(dir / "disc"); }, 12, "seven rows and five fixture writes"},
        {"game", [&] { selftest_game(dir / "game"); }, 20, "19 checks and the settings file's write"},
        {"versions", selftest_versions, 39, "39 rows"},
        {"update-settings", [&] { selftest_update_settings(dir / "update-settings"); }, 10,
         "six rows and four fixture writes"},
        {"http", [&] { selftest_curl_args(dir / "http"); }, 15, "13 rows and two fixture writes"},
        {"update", [&] { selftest_update(dir / "update"); }, update_checks,
         "digests 10, plans 12 and the inherited $APPIMAGE refused, the AppImage 9, the release folder 15, "
         "the running launcher 7; its fixtures are no checks"},
        {"steam",
         [&] {
             // This program is not the launcher: the shortcut's path is that of an AppImage
             // that holds this program.
             scoped_env appimage("APPIMAGE", "/x/Game.AppImage");
             scoped_env appdir("APPDIR", path_dir(selftest_launcher_exe()));
             selftest_steam(dir / "steam");
         },
         53, "53 checks"},
        {"the driver's screens", screens(selftest_driver_screens), 34, "20 checks and 14 key pushes"},
        {"play", screens(selftest_play), play_checks,
         "32 checks, three fixture writes and six key pushes; and five of a disc whose maps cannot all be used"},
        {"mods screens", screens(selftest_mods_ui), 15, "three checks, ten fixture writes and two key pushes"},
        {"update screens", screens(selftest_update_window), 29, "23 checks, four reply writes and two key pushes"},
        {"update flow", screens(selftest_update_flow), 35, "19 checks, ten file writes and six key pushes"},
        {"Steam screens", screens(selftest_steam_window), 23, "23 checks"},
    };
    for (const Group& group : groups) {
        const SelftestCount before = selftest_count();
        testing::internal::CaptureStderr();
        group.run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(selftest_count().checks - before.checks, group.checks) << group.name << ": " << group.made_of;
        EXPECT_EQ(selftest_count().failures - before.failures, 0) << group.name << ":\n" << err;
    }
}

}}  // namespace
