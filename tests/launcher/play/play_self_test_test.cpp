// The launcher's self-test on an X server of the test's own, with a small script as the "real"
// game: the game and play groups pass (the window really hides and comes back), leave their
// crash report, logs and pictures, and the game's drivers stay in the game's environment; a
// self-test folder that is a link loses only the link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime/cd/accepted_disc.h"
#include "runtime/textures/png_io.h"
#include "support/test_support.h"
#include "support/web_requests.h"
#include "support/xvfb.h"

namespace { namespace QLM_UNIT {

// A game that accepts any settings check, takes the test's disc.cue (and no other) for its
// disc when asked to identify one, and, run from the launcher's command with the drivers the
// self-test gives it, leaves what the real game would: memory card 1 beside the settings file
// and its disc and data-mod lines. It is $QLM_GAME too, so the disc group's check asks it.
std::string fake_real_game(const std::string& path) {
    return write_script(path, std::string("cfg=$2\n"
                                          "prev=; disc=; identify=\n"
                                          "for a; do\n"
                                          "  [ \"$a\" = --print-settings ] && exit 0\n"
                                          "  [ \"$a\" = --print-game-data ] && identify=1\n"
                                          "  [ \"$prev\" = --disc ] && disc=$a\n"
                                          "  prev=$a\n"
                                          "done\n"
                                          "if [ -n \"$identify\" ]; then\n"
                                          "  case $disc in */disc.cue|*/disc.bin) exit 0;; *) exit 1;; esac\n"
                                          "fi\n"
                                          "if [ \"$SDL_VIDEO_DRIVER/$SDL_AUDIO_DRIVER\" != offscreen/dummy ]; then\n"
                                          "  echo \"port: fatal: drivers $SDL_VIDEO_DRIVER/$SDL_AUDIO_DRIVER\"; exit 1\n"
                                          "fi\n"
                                          "touch \"$(dirname \"$cfg\")/card1.mcd\"\n"
                                          "echo \"disc: game.cue: SHA-1 ") +
                                  accepted_disc.sha1 +
                                  "\"\n"
                                  "echo \"mods: $(dirname \"$cfg\")/mods: 1 data mod\"\n");
}

TEST(PlaySelfTest, TheGameAndPlayGroupsPassOnX11AndLeaveTheirFiles) {
    xvfb server;
    ASSERT_EQ(server.start(), "") << "(Xvfb comes with scripts/deps.sh)";
    ScratchDir dir;
    const std::string game = fake_real_game(dir / "game");
    write_file(dir / "disc.cue", "FILE \"disc.bin\" BINARY\n");
    write_file(dir / "disc.bin", std::string(2352, '\0'));
    // The self-test's folder is a link to a folder of the user's: the run replaces the link
    // with a folder of its own and leaves theirs alone.
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
    write_file(dir / "elsewhere/keep.txt", "mine");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "launcher-self-test").c_str()), 0);
    // SDL unloads the X11 client libraries at exit, whose kept blocks a leak check reports.
    const program_run run = run_program(
        QLM_LAUNCHER_BINARY, {"--self-test", dir.path},
        {"DISPLAY=" + server.display, "QLM_SELFTEST_VIDEO_DRIVER=x11", "SDL_RENDER_DRIVER=software",
         "QLM_SELFTEST_GAME=" + game, "QLM_GAME=" + game, "QLM_SELFTEST_DISC=" + dir / "disc.cue", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err.find("FAILED"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("self-test: the real game accepts the file (0 mod options set)\n"), std::string::npos)
        << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex("self-test: video driver x11, renderer software\n"))) << run.err;

    const std::string root = dir / "launcher-self-test";
    EXPECT_EQ(read_file(dir / "elsewhere/keep.txt"), "mine");
    EXPECT_FALSE(file_exists(dir / "elsewhere/screens")) << "the run wrote through the link";
    struct stat st;
    ASSERT_EQ(lstat(root.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the run's own folder replaced the link";
    EXPECT_TRUE(file_exists(root + "/game/crashes/crash-selftest.txt"));
    EXPECT_TRUE(file_exists(root + "/game/real/card1.mcd"));
    EXPECT_NE(read_file(root + "/play/logs/last-run.1.log").find("line 249\n"), std::string::npos);
    std::vector<std::string> pictures = {"5-Play-error.png",        "5b-Play-crash.png",      "6-Disc-wrong-file.png",
                                         "7-Controls-prompt.png",   "8-Controls-keyboard.png", "8b-Controls-gamepad.png",
                                         "9-Settings.png",          "9b-Settings-gpu.png",    "9c-Settings-crt.png",
                                         "9d-Settings-scenes.png"};
    // A disc whose maps the game cannot all use: only a build without the digest asks the game.
    if (!accepted_disc.sha1[0]) pictures.insert(pictures.end(), {"6b-Disc-maps-unusable.png", "6c-Play-maps-unusable.png"});
    for (const std::string& name : pictures) {
        png_pixels pixels = {};
        char err[256] = "";
        ASSERT_EQ(png_read_rgba((root + "/screens/" + name).c_str(), 4096, 4096, &pixels, err, sizeof err), 1)
            << name << ": " << err;
        EXPECT_GT(pixels.width, 0) << name;
        png_pixels_free(&pixels);
    }
}

}}  // namespace
