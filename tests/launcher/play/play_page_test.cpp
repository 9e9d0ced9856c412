// The Play page: when Play can start and the line that says why not, the crash panel as the
// headless driver draws it, and Copy's problem report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "launcher/app.h"
#include "launcher/play_page.h"
#include "menu/ui_style.h"
#include "runtime/core/build_info.h"
#include "support/imgui_driver.h"
#include "support/pages_fixture.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// Tests the Play page at two levels. First the plain functions play_block, play_block_text and
// crash_copy_text get a LauncherPlay filled in by hand. Then a whole App is drawn through the
// headless driver, and the texts, buttons and colours of the finished frame are read back. The
// crashed() helper supplies the same failed run to both levels, so the copied report and the drawn
// panel are checked against one state. Most expected sentences are compared word for word, so
// rewording them in the launcher means changing them here too.
TEST(PlayBlock, PlayStartsOnlyWithAVerifiedDiscAFoundGameAndAWritableSettingsDirectory) {
    struct Case {
        const char* what;
        const char* game;
        int32_t disc;
        int32_t file_state;
        bool has_dir;
        PlayBlock block;
        // Empty for PLAY_READY and also for PLAY_NO_GAME: play_block_text has no sentence for a
        // missing game, and the page names the executable it looked for itself.
        const char* line;
    };
    // Each row departs from the first by as little as its reason needs. The row with neither disc
    // nor game fixes the order: the disc is asked for first. SETTINGS_ABSENT appears twice to show
    // that a missing file is no obstacle while a missing directory is.
    const Case cases[] = {
        {"all in order", "/g/quilmo", DISC_VERIFIED, SETTINGS_READ, true, PLAY_READY, ""},
        {"no settings file yet", "/g/quilmo", DISC_VERIFIED, SETTINGS_ABSENT, true, PLAY_READY, ""},
        {"no disc", "/g/quilmo", DISC_NONE, SETTINGS_READ, true, PLAY_NO_DISC,
         "Choose and check the disc first (the Disc screen)."},
        {"a disc not checked", "/g/quilmo", DISC_NOT_CHECKED, SETTINGS_READ, true, PLAY_NO_DISC,
         "Choose and check the disc first (the Disc screen)."},
        {"the disc before the game", "", DISC_NONE, SETTINGS_READ, true, PLAY_NO_DISC,
         "Choose and check the disc first (the Disc screen)."},
        {"no game", "", DISC_VERIFIED, SETTINGS_READ, true, PLAY_NO_GAME, ""},
        {"a newer file", "/g/quilmo", DISC_VERIFIED, SETTINGS_NEWER_SCHEMA, true, PLAY_NEWER_FILE,
         "The settings file is from a newer launcher: this one does not start the game."},
        {"no settings directory", "/g/quilmo", DISC_VERIFIED, SETTINGS_ABSENT, false, PLAY_NO_SETTINGS_DIR,
         "There is no settings directory (the status bar says why)."},
    };
    for (const Case& c : cases) {
        LauncherPlay play;
        // A made-up path is enough for PLAY_READY, so play_block does not look for the file: an
        // empty game_path is what means that no game was found.
        play.game_path = c.game;
        const PlayBlock block = play_block(play, c.disc, c.file_state, c.has_dir);
        EXPECT_EQ(block, c.block) << c.what;
        EXPECT_STREQ(play_block_text(block), c.line) << c.what;
    }
}

// Work in progress outranks the other reasons, so the calls below pass arguments that would block
// Play on their own and still expect the progress state.
TEST(PlayBlock, ARunningGameARunningCheckAndAWaitingSaveComeFirst) {
    ScratchDir dir;
    LauncherPlay play;
    std::string error;
    // With exec the sleep takes the shell's place in the same process, so stop() ends the sleep
    // itself and leaves no child behind. The 30 seconds only have to outlast the next check.
    ASSERT_TRUE(play.game.start({"/bin/sh", "-c", "exec sleep 30"}, error, false, "")) << error;
    // No disc, a newer file and no directory would each refuse Play; the running game is reported
    // instead.
    EXPECT_EQ(play_block(play, DISC_NONE, SETTINGS_NEWER_SCHEMA, false), PLAY_GAME_RUNNING);
    EXPECT_STREQ(play_block_text(PLAY_GAME_RUNNING), "The game is running.");
    // Ended before the check starts, so that the probe alone accounts for the next state.
    play.game.stop();
    ASSERT_TRUE(play.probe.start(write_script(dir / "game", "exec sleep 30\n"), dir / "settings.json"));
    EXPECT_EQ(play_block(play, DISC_VERIFIED, SETTINGS_READ, true), PLAY_CHECKING);
    EXPECT_STREQ(play_block_text(PLAY_CHECKING), "Checking that the game accepts the settings...");

    // A fresh object, because the probe of the first one is still running and would count as well.
    LauncherPlay saving;
    saving.saving = true;  // a Play waits for another program's lock of the settings folder
    EXPECT_EQ(play_block(saving, DISC_NONE, SETTINGS_READ, true), PLAY_SAVING);
    EXPECT_STREQ(play_block_text(PLAY_SAVING), "Saving the settings first...");
}

// A finished run's view, as the play flow leaves it.
void crashed(LauncherPlay& play, const std::string& report_text) {
    play.game_path = "/g/quilmo";
    play.game_version = "0.6.1 (abc)";
    play.last_command = "/g/quilmo --config /s/settings.json";
    play.play_message = "The game was killed by signal 6 (SIGABRT).";
    // The path, not the text, decides whether there is a report: with a path and an empty text the
    // report's heading still appears. Tests for a run without a report therefore clear the path.
    play.crash_report_path = "/s/crashes/crash-1.txt";
    play.crash_report_text = report_text;
    play.last_lines = {"port: start", "port: crash report: /s/crashes/crash-1.txt"};
}

TEST(CrashCopyText, IsAProblemReportInItsOrder) {
    // Built from the same version, commit and platform values as the program, so the expectation
    // holds for whatever build runs the test.
    const std::string header =
        std::string("quilmo-launcher ") + port_version + " (" + port_commit + ") on " + SDL_GetPlatform() + "\n";
    // The leading line feed makes the blank line before this heading. It relies on the part before
    // it ending its own line, which is why a report text without a final line feed must be given
    // one.
    const std::string tail =
        "\n--- the last lines of the game's output ---\nport: start\nport: crash report: /s/crashes/crash-1.txt\n";
    struct Case {
        const char* what;
        const char* report_text;
        const char* report_block;
    };
    const Case cases[] = {
        {"a report without a final line feed gets one", "kind: crash",
         "\n--- crash report: /s/crashes/crash-1.txt ---\nkind: crash\n"},
        {"one with it gets no second", "kind: crash\n", "\n--- crash report: /s/crashes/crash-1.txt ---\nkind: crash\n"},
        {"an empty one gets none", "", "\n--- crash report: /s/crashes/crash-1.txt ---\n"},
    };
    for (const Case& c : cases) {
        LauncherPlay play;
        crashed(play, c.report_text);
        EXPECT_EQ(crash_copy_text(play), header +
                                             "game: /g/quilmo (version 0.6.1 (abc))\n"
                                             "command: /g/quilmo --config /s/settings.json\n"
                                             "result: The game was killed by signal 6 (SIGABRT).\n" +
                                             c.report_block + tail)
            << c.what;
    }
    // Without a path the whole report block goes, heading included, and without a version its
    // brackets go too, leaving "game: /g/quilmo".
    LauncherPlay plain;
    crashed(plain, "");
    plain.crash_report_path.clear();
    plain.game_version.clear();
    EXPECT_EQ(crash_copy_text(plain), header +
                                          "game: /g/quilmo\n"
                                          "command: /g/quilmo --config /s/settings.json\n"
                                          "result: The game was killed by signal 6 (SIGABRT).\n" +
                                          tail)
        << "no report block, no version";
}

// The App drawn by the headless driver, no window: the Play page with the play members set
// by the test.
struct DrivenPlayPage {
    explicit DrivenPlayPage(const std::string& game, const SettingsDir& dir = settings_dir_with(""),
                            const std::vector<DiscRevision>& revisions = known_disc_revisions())
        : ui([this] {
              app->prepare_frame();
              app->draw();
          }) {
        AppOptions options;
        options.check_updates = false;
        options.game = game;
        options.disc_revisions = revisions;
        app = std::make_unique<App>(nullptr, nullptr, dir, options);
        app->page = PAGE_PLAY;
        ui.in_window = false;
    }
    // Declared before ui, so it is destroyed after it, and the driver's callback does not outlive
    // the App it draws.
    std::unique_ptr<App> app;
    ImguiDriver ui;
};

TEST(CrashPanel, ShowsTheLastLinesWithCopyAndOpenFolderOnlyForAReport) {
    DrivenPlayPage with_report("/g/quilmo");
    crashed(with_report.app->play, "kind: crash\n");
    // Several frames, because ImGui lays out some things from sizes measured in the frame before.
    const UiFrame& shown = with_report.ui.frames(3);
    EXPECT_TRUE(shown.shows("The game was killed by signal 6 (SIGABRT).")) << shown.text;
    EXPECT_TRUE(shown.shows("Crash report: /s/crashes/crash-1.txt")) << shown.text;
    EXPECT_TRUE(shown.shows("Its last lines (Copy takes the report too):")) << shown.text;
    EXPECT_NE(shown.find("Copy"), nullptr);
    EXPECT_NE(shown.find("Open folder"), nullptr);
    EXPECT_TRUE(shown.shows("port: start")) << shown.text;

    DrivenPlayPage without("/g/quilmo");
    crashed(without.app->play, "");
    without.app->play.crash_report_path.clear();
    const UiFrame& plain = without.ui.frames(3);
    // The colon right after "lines" tells this caption from the longer one that mentions the
    // report.
    EXPECT_TRUE(plain.shows("Its last lines:")) << plain.text;
    EXPECT_FALSE(plain.shows("Crash report:")) << plain.text;
    EXPECT_NE(plain.find("Copy"), nullptr);
    EXPECT_EQ(plain.find("Open folder"), nullptr);

    // Only the message is set, as when nothing was started: without last lines there is no panel
    // and nothing to copy.
    DrivenPlayPage refused("/g/quilmo");
    refused.app->play.play_message = "The game was not found.";
    const UiFrame& message_only = refused.ui.frames(3);
    EXPECT_TRUE(message_only.shows("The game was not found.")) << message_only.text;
    EXPECT_FALSE(message_only.shows("Its last lines")) << message_only.text;
    EXPECT_EQ(message_only.find("Copy"), nullptr);
}

TEST(PlayPage, NamesWhatARunUsesAndWhyPlayCannotStart) {
    const std::string digest(40, 'b');
    // The size 4 is that of "abcd" in game.bin, and the digest equals the one stored in
    // settings.json. It is not computed from the file, so Play is enabled here by the stored
    // result and not by hashing the disc again.
    const std::vector<DiscRevision> revisions = {{"Test revision", "TEST-00001", digest, "game.cue", "Europe", 4}};
    ScratchDir dir;
    write_file(dir / "game.bin", "abcd");
    write_file(dir / "game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
    write_file(dir / "settings.json",
               "{\"schema\": 1, \"disc\": {\"path\": \"game.cue\", \"sha1\": \"" + digest + "\"}}\n");
    const std::string game = write_script(dir / "quilmo", "exit 0\n");
    const ImU32 red = ImGui::ColorConvertFloat4ToU32(rgb_color(0xE5534B));

    DrivenPlayPage ready(game, settings_dir_at(dir.path), revisions);
    const UiFrame& ok = ready.ui.frames(3);
    EXPECT_TRUE(ok.shows(dir / "game.cue")) << ok.text;
    EXPECT_TRUE(ok.shows(game)) << ok.text;
    ASSERT_NE(ok.find("Play"), nullptr);
    EXPECT_FALSE(ok.find("Play")->disabled);
    EXPECT_TRUE(ok.fills(*ok.find("Play"), ImGui::ColorConvertFloat4ToU32(rgb_color(0xE8873A, 0.85f))))
        << "the orange button";
    EXPECT_FALSE(ok.shows("Choose and check")) << ok.text;
    EXPECT_FALSE(ok.shows("was not found")) << ok.text;

    // Cleared before the next App is made, so that a game named in the tester's environment cannot
    // affect the search.
    scoped_env no_env("QLM_GAME", nullptr);
    DrivenPlayPage missing(dir / "absent", settings_dir_at(dir.path), revisions);
    const UiFrame& shown = missing.ui.frames(3);
    EXPECT_TRUE(shown.shows("The game's executable (quilmo) was not found.")) << shown.text;
    EXPECT_TRUE(shown.shows(dir / "absent")) << "the path looked at";
    EXPECT_EQ(shown.color_of("not found"), red);
    ASSERT_NE(shown.find("Play"), nullptr);
    EXPECT_TRUE(shown.find("Play")->disabled);
    // The disabled button's own alpha is multiplied by ImGui's: with ImGui's default of 0.6 that
    // gives 0.35 * 0.6 = 0.21, against 0.85 when Play is ready.
    const float faded = 0.35f * ImGui::GetStyle().DisabledAlpha;
    EXPECT_TRUE(shown.fills(*shown.find("Play"), ImGui::ColorConvertFloat4ToU32(rgb_color(0xE8873A, faded))))
        << "the orange button, faded";

    // The game exists here, so the disc is the only reason left for the disabled button.
    DrivenPlayPage no_disc(game);
    const UiFrame& first = no_disc.ui.frames(3);
    EXPECT_TRUE(first.shows("not chosen yet")) << first.text;
    EXPECT_TRUE(first.shows("Choose and check the disc first (the Disc screen).")) << first.text;
    ASSERT_NE(first.find("Play"), nullptr);
    EXPECT_TRUE(first.find("Play")->disabled);
}

// A stored disc that cannot be found: both pages keep the status "not found" and say why on
// the line below it, in red.
TEST(PlayPage, AndTheDiscPageSayWhyAStoredDiscIsNotFound) {
    ScratchDir dir;
    write_file(dir / "lost.cue", "FILE \"lost.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
    write_file(dir / "notes.cue", "TRACK 01 MODE2/2352\n");
    write_file(dir / "folder.cue", "FILE \"folder.bin\" BINARY\n");
    // A directory under the BIN's name: it exists, so the reason must differ from that for
    // lost.bin.
    ASSERT_EQ(mkdir((dir / "folder.bin").c_str(), 0755), 0);
    struct Case {
        const char* stored;
        std::string reason;
    };
    // The stored paths are relative and the reasons show them under the settings directory. A
    // missing .cue fails when it is read, while gone.bin is named directly and is reported as not
    // existing.
    const Case cases[] = {
        {"lost.cue", "the .cue names " + dir / "lost.bin" + ", which does not exist"},
        {"folder.cue", "the .cue names " + dir / "folder.bin" + ", which is not a file"},
        {"gone.cue", "cannot read " + dir / "gone.cue" + ": No such file or directory"},
        {"notes.cue", dir / "notes.cue" + ": no FILE line (is it a .cue sheet?)"},
        {"gone.bin", dir / "gone.bin" + " does not exist"},
    };
    const ImU32 red = ImGui::ColorConvertFloat4ToU32(rgb_color(0xE5534B));
    for (const Case& c : cases) {
        // Rewritten before each App is made, since the App takes its stored disc from this file.
        write_file(dir / "settings.json", std::string("{\"schema\": 1, \"disc\": {\"path\": \"") + c.stored + "\"}}\n");
        DrivenPlayPage d("/g/quilmo", settings_dir_at(dir.path));
        for (int32_t page : {PAGE_DISC, PAGE_PLAY}) {
            d.app->page = page;
            const UiFrame& f = d.ui.frames(3);
            const UiTextRun* status = f.run_of("not found");
            ASSERT_NE(status, nullptr) << c.stored << " on " << page_name(page) << "\n" << f.text;
            EXPECT_TRUE(f.shows(c.reason)) << c.stored << " on " << page_name(page) << "\n" << f.text;
            // Searched from the status on, so that the run compared below is the one that belongs
            // to it.
            const UiTextRun* reason = f.run_beginning(c.reason, status);
            ASSERT_NE(reason, nullptr) << c.stored << " on " << page_name(page) << "\n" << f.text;
            // One pixel of overlap is allowed between the lines. If the status spans y 100 to 117,
            // a reason starting at 117 passes, while one on the same line starts at 100 and fails.
            EXPECT_GT(reason->min.y, status->max.y - 1) << c.stored << ": the line below the status";
            EXPECT_EQ(reason->color, red) << c.stored;
        }
    }
}

}}  // namespace
}  // namespace kestrune
