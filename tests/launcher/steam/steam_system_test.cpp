// What the Steam shortcut asks of the system: a running process found by its name (a child
// renamed to stand in for Steam), the launcher's own path, and no registry off Windows.
#include "launcher/steam/steam_system.h"

#include "settings/paths.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// A child process that takes the name `name` (the kernel keeps 15 bytes of it) and waits to
// be killed; the constructor returns once the new name is in place.
class RenamedChild {
public:
    // The pipe is a handshake. The child writes its byte only after the rename, so the parent's
    // read blocks until the new name can be found. Without it a scan could run while the child
    // still carries the test program's name. If the pipe can't be made, pid_ stays -1 and
    // started() reports false.
    explicit RenamedChild(const char* name) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_NAME, name);
            char byte = 1;
            // _exit skips the exit handlers and stdio buffers the child inherited from the test
            // process.
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            // pause() returns after a handled signal, hence the loop. The child must never leave
            // this constructor, or it would run the rest of the tests as a second process.
            for (;;) pause();
        }
        char byte = 0;
        if (pid_ > 0 && read(ready[0], &byte, 1) != 1) pid_ = -1;
        close(ready[0]);
        close(ready[1]);
    }
    ~RenamedChild() {
        // kill() with -1 or 0 addresses whole groups of processes, so without a child of its own
        // the destructor must not reach it.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        // A killed child keeps its /proc entry and name until it is reaped, so a later scan could
        // still find it without this wait.
        waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

struct ProcessCase {
    const char* shows;
    std::string asked;
    bool found;
};

TEST(SteamSystem, ARunningProcessIsFoundByItsName) {
    RenamedChild steam("kestrune-steam-standin");
    ASSERT_TRUE(steam.started());
    const std::vector<ProcessCase> cases = {
        {"the kernel's 15 bytes of the name", "kestrune-steam-", true},
        {"a longer name matches on its first 15 bytes", "kestrune-steam-standin-and-more", true},
        {"a shorter prefix is no match", "kestrune-steam", false},
        {"a made-up name", "kestrune-no-such-process", false},
        {"an empty name, even while processes end during the scan", "", false},
    };
    for (const ProcessCase& c : cases) EXPECT_EQ(steam_running_in_proc(c.asked), c.found) << c.shows;
}

TEST(SteamSystem, AProcessThatEndedIsNoLongerFound) {
    {
        // At 13 bytes this name fits the kernel's limit, so nothing is cut off.
        RenamedChild steam("kestrune-gone");
        ASSERT_TRUE(steam.started());
        // Checked first, so that the later miss can only come from the child's end. Leaving the
        // block runs the destructor, which kills and reaps it.
        EXPECT_TRUE(steam_running_in_proc("kestrune-gone"));
    }
    EXPECT_FALSE(steam_running_in_proc("kestrune-gone"));
}

TEST(SteamSystem, OwnPathIsTheAppImageElseThisExecutable) {
    char exe[4096];
    // readlink adds no NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string self(exe, static_cast<size_t>(n));
    {
        scoped_env appimage("APPIMAGE", "/home/player/Games/a-game.AppImage");
        // The image path counts only if $APPDIR holds this executable, so the test points it at
        // its own folder.
        scoped_env appdir("APPDIR", path_dir(self));
        EXPECT_EQ(own_executable_path(), "/home/player/Games/a-game.AppImage");
    }
    {
        scoped_env appimage("APPIMAGE", "");
        EXPECT_EQ(own_executable_path(), self);
    }
    {
        scoped_env appimage("APPIMAGE", nullptr);
        EXPECT_EQ(own_executable_path(), self);
        // Tied to the test binary's file name: renaming that target breaks this line.
        EXPECT_EQ(path_base(own_executable_path()), "quilmo-tests");
    }
}

struct AppImageCase {
    const char* shows;
    const char* appimage;  // null: unset
    std::string appdir;    // "-": unset
    // What running_appimage() returns; empty means own_executable_path() falls back to this
    // executable.
    std::string expected;
};

TEST(SteamSystem, TheAppImageIsTrustedOnlyWhenThisExecutableLiesInItsFolder) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string self(exe, static_cast<size_t>(n));
    const std::string folder = path_dir(self);
    const std::string image = "/home/player/Games/a-game.AppImage";
    // A folder of its own, never an ancestor of this executable wherever the build lies (/tmp
    // is one in a checkout under it).
    const std::string elsewhere = make_scratch_dir();
    const std::vector<AppImageCase> cases = {
        {"the runtime's pair: the folder holds this executable", image.c_str(), folder, image},
        {"the folder written with a trailing separator", image.c_str(), folder + "/", image},
        {"the folder's parent holds it too", image.c_str(), path_dir(folder), image},
        {"no $APPDIR: inherited from another AppImage's program", image.c_str(), "-", ""},
        {"an empty $APPDIR", image.c_str(), "", ""},
        {"$APPDIR of another program", image.c_str(), elsewhere, ""},
        {"$APPDIR naming nothing", image.c_str(), elsewhere + "/none", ""},
        {"no $APPIMAGE", nullptr, folder, ""},
        {"an empty $APPIMAGE", "", folder, ""},
    };
    for (const AppImageCase& c : cases) {
        scoped_env appimage("APPIMAGE", c.appimage);
        // The "-" marker keeps an unset variable apart from one set to "", which has its own row.
        scoped_env appdir("APPDIR", c.appdir == "-" ? nullptr : c.appdir.c_str());
        EXPECT_EQ(running_appimage(), c.expected) << c.shows;
        EXPECT_EQ(own_executable_path(), c.expected.empty() ? self : c.expected) << c.shows;
    }
}

TEST(SteamSystem, NoRegistryOffWindows) {
    EXPECT_EQ(registry_read_string("Software\\Valve\\Steam", "SteamPath"), "");
}

}} // namespace
