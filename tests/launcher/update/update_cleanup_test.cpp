// The clean-up at start: what an earlier update left beside the launcher and the downloads of
// launchers that are gone go, files a failed put-back left stay with a line, a link goes as a
// link, and with nothing left nothing is said.
#include "launcher/update/update_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/remove_tree.h"
#include "settings/paths.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// One row of the table below. Its paths are relative to a scratch folder that is fresh for each
// row, so rows cannot affect one another and their order does not matter.
struct Case {
    const char* shows;
    std::vector<std::string> folders;        // made below the scratch folder first
    std::vector<std::string> files;          // then these, each holding "x"
    std::vector<std::string> gone;           // afterwards missing
    std::vector<std::string> kept;           // afterwards still there
    std::string said;                        // standard error, "D" standing for the folder
};

// Replaces each occurrence from left to right and resumes the search behind the inserted text, so
// a replacement that itself contains the searched text is not replaced again. The searched text
// must not be empty: it would match at every position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(UpdateCleanup, RemovesWhatAnUpdateLeftAndKeepsWhatIsMissingFromTheInstall) {
    // The last two rows differ in what lies under old. In the stale folder it holds just the empty
    // folder b, and everything goes, even the file under new. In the other it holds the file
    // mods/mod.json, and then the whole staging folder stays, package.zip included.
    const std::vector<Case> cases = {
        {"nothing left over: not a word", {"app"}, {"app/quilmo-launcher", "app/Game.AppImage"}, {}, {"app/quilmo-launcher"}, ""},
        {"the AppImage's temporary file", {"app"}, {"app/.Game.AppImage.update", "app/Game.AppImage"},
         {"app/.Game.AppImage.update"}, {"app/Game.AppImage"}, ""},
        {"the previous launcher", {"app"}, {"app/quilmo-launcher.old", "app/quilmo-launcher"},
         {"app/quilmo-launcher.old"}, {"app/quilmo-launcher"}, ""},
        {"a previous launcher that cannot go is named", {"app/quilmo-launcher.old"}, {"app/quilmo-launcher.old/busy"},
         {}, {"app/quilmo-launcher.old/busy"}, "launcher: cannot remove D/app/quilmo-launcher.old: "},
        {"a stale staging folder", {"app/quilmo-update.tmp/new/a", "app/quilmo-update.tmp/old/b"},
         {"app/quilmo-update.tmp/package.zip", "app/quilmo-update.tmp/new/a/f"}, {"app/quilmo-update.tmp"}, {}, ""},
        {"a staging folder holding what a put-back left", {"app/quilmo-update.tmp/old/mods"},
         {"app/quilmo-update.tmp/old/mods/mod.json", "app/quilmo-update.tmp/package.zip"}, {},
         {"app/quilmo-update.tmp/old/mods/mod.json", "app/quilmo-update.tmp/package.zip"},
         "launcher: D/app/quilmo-update.tmp holds files a failed update could not put back; kept\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (const std::string& folder : c.folders) ASSERT_TRUE(create_directories(dir / folder, nullptr)) << c.shows;
        for (const std::string& file : c.files) write_file(dir / file, "x");
        UpdateSystem system;
        system.os_kind = 1;
        // Set for every row, also where no such file exists. The temporary file's name comes from
        // this one: app/Game.AppImage gives app/.Game.AppImage.update.
        system.appimage = dir / "app/Game.AppImage";
        system.folder = dir / "app";
        testing::internal::CaptureStderr();
        update_cleanup(system, dir / "settings");
        const std::string said = testing::internal::GetCapturedStderr();
        for (const std::string& path : c.gone) EXPECT_EQ(path_kind(dir / path), PATH_MISSING) << c.shows << ": " << path;
        for (const std::string& path : c.kept) EXPECT_NE(path_kind(dir / path), PATH_MISSING) << c.shows << ": " << path;
        // The slash is part of the search, so a capital D elsewhere in a message is left alone.
        const std::string expected = replace_all(c.said, "D/", dir.path + "/");
        // A line ends with SDL's reason, which is SDL's own wording; nothing said is nothing at all.
        EXPECT_EQ(expected.empty() ? said : said.substr(0, expected.size()), expected) << c.shows;
    }
}

// A process that has ended and been reaped: its id names no process.
pid_t gone_process() {
    const pid_t pid = fork();
    // _exit skips the exit handlers and the stdio buffers the child inherited, so nothing of the
    // test program's output is written twice.
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is reaped, an ended child keeps its id as a zombie and would still count as an
    // existing process.
    waitpid(pid, &status, 0);
    return pid;
}

// A download goes only when the launcher that wrote it is gone: another launcher's, still
// running, keeps every byte, and so do files that only look like a download.
TEST(UpdateCleanup, RemovesOnlyDownloadsWhoseLauncherIsGone) {
    // This child sleeps in pause until the SIGKILL below, which gives the test an id other than
    // its own that is in use throughout the clean-up.
    const pid_t running = fork();
    if (running == 0) {
        pause();
        _exit(0);
    }
    // Also guards the kill at the end: a failed fork gives -1, and kill with -1 signals every
    // process the user may signal.
    ASSERT_GT(running, 0);
    const std::string gone = std::to_string(gone_process());
    const std::string live = std::to_string(running);
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "settings", nullptr));
    struct Row {
        std::string name;
        bool removed;
    };
    // The rows from .part on are near misses: text after the suffix, a letter after the id, a plus
    // sign that common number parsers accept, a number too large for a 32-bit process id, and no
    // id at all.
    const std::vector<Row> rows = {
        {"quilmo-update-" + gone + ".AppImage", true},
        {"quilmo-update-" + gone + ".zip", true},
        {"quilmo-update-" + live + ".AppImage", false},
        {"quilmo-update-" + live + ".zip", false},
        {"quilmo-update-" + std::to_string(getpid()) + ".AppImage", false},
        {"quilmo-update-" + gone + ".AppImage.part", false},
        {"quilmo-update-" + gone + "x.zip", false},
        {"quilmo-update-+" + gone + ".zip", false},
        {"quilmo-update-99999999999.zip", false},
        {"quilmo-update.AppImage", false},
        {"settings.json", false},
    };
    // Each file holds its own name, so the check of a kept file also notices changed or swapped
    // contents.
    for (const Row& row : rows) write_file(dir / ("settings/" + row.name), "bytes of " + row.name);
    testing::internal::CaptureStderr();
    update_cleanup(UpdateSystem{}, dir / "settings");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Only after the clean-up, which has to see this process running. The checks before it are
    // EXPECTs, which do not leave the test, so a failure there still reaches the kill.
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    for (const Row& row : rows) {
        if (row.removed) EXPECT_EQ(path_kind(dir / ("settings/" + row.name)), PATH_MISSING) << row.name;
        else EXPECT_EQ(read_file(dir / ("settings/" + row.name)), "bytes of " + row.name) << row.name;
    }
}

TEST(UpdateCleanup, LeftOversThatAreLinksGoAsLinks) {
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "app", nullptr));
    ASSERT_TRUE(create_directories(dir / "outside/old", nullptr));
    write_file(dir / "outside/old/keep", "mine");
    write_file(dir / "outside/keep", "mine");
    // The link's target has a file under old, the layout that makes a real staging folder stay.
    // Following the link would therefore either keep it or delete files outside the install.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "app/quilmo-update.tmp").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside/keep").c_str(), (dir / "app/quilmo-launcher.old").c_str()), 0);
    UpdateSystem system;
    system.os_kind = 1;
    system.folder = dir / "app";
    testing::internal::CaptureStderr();
    update_cleanup(system, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Both targets still exist, so a missing path here means that the link itself was removed.
    EXPECT_EQ(path_kind(dir / "app/quilmo-update.tmp"), PATH_MISSING);
    EXPECT_EQ(path_kind(dir / "app/quilmo-launcher.old"), PATH_MISSING);
    EXPECT_EQ(read_file(dir / "outside/old/keep"), "mine");
    EXPECT_EQ(read_file(dir / "outside/keep"), "mine");
}

TEST(UpdateCleanup, WithoutAnAppImageAFolderOrASettingsDirectoryNothingIsLookedFor) {
    ScratchDir dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A file name with no folder in front resolves against the working directory. Moving into the
    // scratch folder and placing matching files there exposes a clean-up that searches although it
    // was given no place to search.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    write_file(".update", "x");
    write_file("quilmo-launcher.old", "x");
    // The id belongs to an ended process, so this download would qualify for removal if the
    // working directory were searched.
    const std::string download = "quilmo-update-" + std::to_string(gone_process()) + ".AppImage";
    write_file(download, "x");
    testing::internal::CaptureStderr();
    update_cleanup(UpdateSystem{}, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(file_exists(dir / ".update"));
    EXPECT_TRUE(file_exists(dir / "quilmo-launcher.old"));
    EXPECT_TRUE(file_exists(dir / download));
    // The working directory belongs to the whole process, so tests that run later would otherwise
    // start in the scratch folder.
    ASSERT_EQ(chdir(cwd), 0);
}

}}  // namespace
