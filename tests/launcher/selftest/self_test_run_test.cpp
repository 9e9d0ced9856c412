// The launcher's --self-test run as a user runs it, on SDL's offscreen driver: its output
// lines and status, its pictures, the folder it replaces without following links, and a
// folder it cannot create.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "runtime/textures/png_io.h"
#include "support/web_requests.h"

namespace { namespace QLM_UNIT {

const std::vector<std::string> kOffscreen = {"QLM_SELFTEST_VIDEO_DRIVER=offscreen", "SDL_RENDER_DRIVER=software",
                                             "SDL_FRAMEBUFFER_ACCELERATION=0"};

// The self-test run in folder cwd with this DIR, with more variables when given.
program_run run_self_test(const std::string& cwd, const std::string& dir, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = kOffscreen;
    env.insert(env.end(), more.begin(), more.end());
    return run_program("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --self-test \"$3\"", "sh", cwd, QLM_LAUNCHER_BINARY, dir},
                       env);
}

// The update group's notes: no read-only folder for a superuser, the stand-in's zips without
// bsdtar.
const char kUpdateNotes[] =
    "(?:self-test: update: no bsdtar or tar.exe: the zips are the stand-in's \\(stored\\)\n)?"
    "(?:self-test: update: the read-only plan checks skipped \\(no read-only folder here\\)\n)?";

// Whether the picture has at least a few distinct colours: a page, not an empty frame.
bool picture_shows_a_page(const std::string& path, std::string& why) {
    png_pixels pixels = {};
    char err[256] = "";
    if (!png_read_rgba(path.c_str(), 4096, 4096, &pixels, err, sizeof err)) {
        why = err;
        return false;
    }
    std::vector<uint32_t> colours;
    for (int32_t i = 0; i < pixels.width * pixels.height && colours.size() < 8; i++) {
        uint32_t c;
        memcpy(&c, pixels.rgba + static_cast<size_t>(i) * 4, 4);
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    png_pixels_free(&pixels);
    why = std::to_string(colours.size()) + " colours";
    return colours.size() >= 8;
}

TEST(SelfTestRun, ARelativeDirPassesEveryCheckAndNamesTheAbsolutePictures) {
    ScratchDir dir;
    // A previous run's folder: a link to an outside folder with a file, a read-only folder.
    const std::string old = dir / "run/launcher-self-test";
    ASSERT_EQ(system(("mkdir -p '" + old + "/locked/deep' '" + dir.path + "/outside'").c_str()), 0);
    write_file(dir / "outside/keep.txt", "mine");
    write_file(old + "/locked/deep/old.txt", "old");
    write_file(old + "/locked/old.txt", "old");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (old + "/link").c_str()), 0);
    ASSERT_EQ(chmod((old + "/locked").c_str(), 0555), 0);

    // With the real game beside the launcher, as CI runs it: the build put its mods' manifests
    // there, and the game accepts every option of them changed. The zips are the stand-in tar's
    // (scripts/test.sh runs the self-test with the system's), and $APPIMAGE names another
    // program: the update group's rows change it and put it back, and the launcher does not take
    // it for its own.
    program_run run = run_self_test(dir.path, "run", {"QLM_SELFTEST_GAME=beside", "QLM_SELFTEST_TAR=",
                                                      "APPIMAGE=/elsewhere/Other.AppImage"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.err.find("self-test: update: no bsdtar or tar.exe: the zips are the stand-in's (stored)\n"),
              std::string::npos)
        << run.err;
    const std::string screens = dir / "run/launcher-self-test/screens";
    // The real game's group says what it found. The Steam section logs each of its status
    // lines, the play group's game runs their start and end, and the update clean-up the
    // staging folder it must keep; the rest is the self-test's own.
    const std::string real_game = "self-test: the game beside the launcher: " +
                                  std::filesystem::path(QLM_LAUNCHER_BINARY).parent_path().string() +
                                  "/quilmo\nself-test: the real game accepts the file (22 mod options set)\n";
    const size_t real_game_at = run.err.find(real_game);
    ASSERT_NE(real_game_at, std::string::npos) << run.err;
    const std::string err = std::regex_replace(std::string(run.err).erase(real_game_at, real_game.size()),
                                               std::regex("launcher: [^\\n]*\\n"), "");
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(err, counts,
                                 std::regex(std::string(kUpdateNotes) +
                                            "self-test: video driver offscreen, renderer software\n"
                                            "self-test: ([0-9]+) of ([0-9]+) checks passed; pictures in (.*)\n")))
        << run.err;
    EXPECT_NE(run.err.find("launcher: the game was killed by signal 6 (SIGABRT)\n"), std::string::npos) << run.err;
    // Only the update groups check, against their own answers: nothing asks about another source.
    const std::string check_line = "launcher: update check (";
    for (size_t at = run.err.find(check_line); at != std::string::npos; at = run.err.find(check_line, at + 1))
        EXPECT_EQ(run.err.compare(at + check_line.size(), 11, "owner/game)"), 0) << run.err.substr(at, 80);
    EXPECT_NE(run.err.find("/update/folder/install/quilmo-update.tmp holds files a failed update could not put back; "
                           "kept\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(counts[1], counts[2]);
    EXPECT_EQ(counts[3], screens);

    EXPECT_EQ(read_file(dir / "outside/keep.txt"), "mine") << "the link was not followed";
    EXPECT_FALSE(file_exists(old + "/link"));
    EXPECT_FALSE(file_exists(old + "/locked"));
    for (const char* name : {"1-Disc.png", "2-Settings.png", "3-Controls.png", "4-Mods.png", "0-Play.png",
                             "20-Settings-steam.png", "20b-Settings-steam-choose.png", "20c-Settings-steam-running.png",
                             "20d-Settings-steam-added.png", "20e-Settings-steam-moved.png",
                             "20f-Settings-steam-removed.png", "20g-Settings-steam-not-found.png",
                             "17-Play-update.png", "18-Settings-update.png", "18b-Settings-update-off.png",
                             "18c-Settings-update-no-curl.png", "18d-Settings-no-repo.png",
                             "19-Play-update-cannot.png", "19b-Play-update-now.png", "19c-Play-update-download.png",
                             "19d-Play-update-failed.png", "19e-Settings-update-now.png"}) {
        std::string why;
        EXPECT_TRUE(picture_shows_a_page(screens + "/" + name, why)) << name << ": " << why;
    }
    EXPECT_EQ(read_file(dir / "run/launcher-self-test/update-settings/settings.json"),
              R"({"schema":1,"launcher":{"updates":3}})");
    EXPECT_FALSE(file_exists(dir / "run/launcher-self-test/ui/settings.json")) << "a first run writes nothing";
    // The update flow screens' AppImage and release folder, each updated and relaunched.
    const std::string flow = dir / "run/launcher-self-test/update-flow";
    const std::string image = read_file(flow + "/images/Game-0.4.1-x86_64.AppImage");
    const std::string stamp = "\nkestrune-selftest-new-build\n";
    EXPECT_TRUE(image.size() > stamp.size() && image.substr(image.size() - stamp.size()) == stamp);
    EXPECT_EQ(read_file(flow + "/folder-relaunched.txt"), "relaunched\nold gone\n");
    for (const auto& entry : std::filesystem::directory_iterator(flow + "/settings"))
        EXPECT_NE(entry.path().filename().string().rfind("quilmo-update-", 0), 0u) << "a download left: " << entry.path();
    const std::string args = read_file(dir / "run/launcher-self-test/http/curl-args.txt");
    for (const std::string& part : {"-o\n" + dir / "run/launcher-self-test/http/download/package.bin" + "\n",
                                   std::string("--max-filesize\n"), std::string("--proto\n")})
        EXPECT_NE(args.find(part), std::string::npos) << part << " in\n" << args;

    // The update group's installs: the running launcher's, the AppImage's and the folder's.
    const std::string update = dir / "run/launcher-self-test/update";
    const std::string launcher = read_file(update + "/running/install/quilmo-launcher");
    EXPECT_TRUE(launcher.size() > stamp.size() && launcher.substr(launcher.size() - stamp.size()) == stamp);
    EXPECT_EQ(read_file(update + "/running/relaunched.txt"), "relaunched\nold gone\n");
    EXPECT_EQ(read_file(update + "/appimage/appimage-relaunched.txt"), "relaunched\nold gone\n");
    EXPECT_EQ(read_file(update + "/folder/install/LICENSES/SDL3.txt"), "license");

    // Steam's files as the steam group and the Steam screens leave them.
    const std::string steam = dir / "run/launcher-self-test/steam";
    struct stat st = {};
    ASSERT_EQ(stat((steam + "/files/userdata/100/config/shortcuts.vdf.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 720);
    ASSERT_EQ(lstat((steam + "/find/home/.steam/steam").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::string account = dir / "run/launcher-self-test/steam-ui/home/.local/share/Steam/userdata/39734383/config";
    EXPECT_EQ(read_file(account + "/shortcuts.vdf"), read_file(account + "/shortcuts.vdf.bak"))
        << "Remove gave the file its bytes from before the first Add";
    EXPECT_EQ(read_file(account + "/shortcuts.vdf").size(), 720u);
    std::vector<std::string> grid;
    for (const auto& entry : std::filesystem::directory_iterator(account + "/grid"))
        grid.push_back(entry.path().filename().string());
    EXPECT_EQ(grid, std::vector<std::string>{"12345p.png"});
}

TEST(SelfTestRun, AFolderThatCannotBeMadeEndsWithOneLine) {
    ScratchDir dir;
    write_file(dir / "file", "");
    program_run run = run_self_test(dir.path, dir / "file/dir");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(std::regex_match(run.err, std::regex("self-test: cannot create " + dir / "file/dir/launcher-self-test" +
                                                     ": [^\n]+\n")))
        << run.err;
}

}}  // namespace
