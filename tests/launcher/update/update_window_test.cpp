// The launcher's update flow as the user meets it, drawn by the headless driver: the
// "Update available" window (where and when it opens, its keys, its refusals and progress),
// skipping, and the Settings page's Updates section in each state of the check. The launcher
// program answers as curl from reply files; nothing reaches a network.
#include "launcher/app.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/update_screen_app.h"
#include "menu/ui_style.h"
#include "settings/paths.h"
#include "support/imgui_driver.h"
#include "support/launcher_window.h"
#include "support/pages_fixture.h"
#include "support/web_requests.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

const ImVec2 kDisplay(1280, 3200);  // tall enough for the whole Settings page
const std::string kPackage = "quilmo-0.5.0-x86_64.AppImage";
const std::string kPackageUrl = "https://downloads.example/quilmo-0.5.0-x86_64.AppImage";

// One asset of a release answer, each member as its JSON text; nullopt leaves it out.
struct Asset {
    std::string name = kPackage;
    std::optional<std::string> size = "4";
    std::optional<std::string> digest = "\"sha256:" + std::string(64, 'a') + "\"";
    std::string url = kPackageUrl;
};

std::string release_json(const std::string& version, const std::vector<Asset>& assets) {
    std::string text = "{\"tag_name\":\"v" + version + "\",\"html_url\":\"https://github.com/owner/game/releases/tag/v" +
                       version + "\",\"assets\":[";
    for (size_t i = 0; i < assets.size(); i++) {
        const Asset& a = assets[i];
        text += std::string(i ? "," : "") + "{\"name\":\"" + a.name + "\"";
        if (a.size) text += ",\"size\":" + *a.size;
        if (a.digest) text += ",\"digest\":" + *a.digest;
        text += ",\"browser_download_url\":\"" + a.url + "\"}";
    }
    return text + "]}";
}

// A settings folder, a fake AppImage the plan can replace, the reply the launcher gives as curl.
struct UpdateWorld {
    ScratchDir dir;
    std::string settings = dir / "settings";
    std::string appimage = dir / "Game.AppImage";
    std::string reply = dir / "release.json";
    std::string package = dir / "package.bin";
    UpdateScreenApp base{nullptr, nullptr, settings, dir.path};  // the self-test's base options
    std::vector<std::string>& opened = base.opened;
    scoped_env fake_curl{"QLM_LAUNCHER_FAKE_CURL", QLM_LAUNCHER_BINARY};
    scoped_env curl_reply{"QLM_SELFTEST_CURL_REPLY", reply};
    scoped_env curl_download{"QLM_SELFTEST_CURL_DOWNLOAD", package};

    UpdateWorld() {
        write_file(appimage, "the installed image");
        write_file(package, "abcd");
        std::filesystem::create_directories(settings);
        write_file(reply, release_json("0.5.0", {Asset{}}));
    }
    AppOptions options(bool can_update = true) {
        AppOptions o = base.options();
        const std::string image = can_update ? appimage : "";
        o.update_system_provider = [image] {
            UpdateSystem system;
            system.os_kind = 1;
            system.appimage = image;
            return system;
        };
        return o;
    }
};

// An App drawn by the headless driver on a page chosen by the test.
struct DrivenApp {
    DrivenApp(UpdateWorld& world, const AppOptions& options, int32_t first_page = PAGE_PLAY)
        : ui(
              [this] {
                  app->prepare_frame();
                  app->draw();
              },
              kDisplay) {
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        app = std::make_unique<App>(nullptr, nullptr, settings_dir_at(world.settings), options);
        app->page = first_page;
        ui.in_window = false;
    }
    // Frames 5 ms apart until done holds, at most a minute of them; whether it held.
    bool frames_until(const std::function<bool()>& done) {
        for (int i = 0; i < 12000 && !done(); i++) {
            ui.frame();
            SDL_Delay(5);
        }
        return done();
    }
    bool checked() {
        return frames_until([this] { return app->update.check.state != CheckState::checking; });
    }
    const UpdateCheck& check() const { return app->update.check; }
    std::unique_ptr<App> app;
    ImguiDriver ui;
};

ImU32 color_u32(uint32_t rgb) { return ImGui::ColorConvertFloat4ToU32(rgb_color(rgb)); }

TEST(UpdateWindow, OpensCentredOverThePlayPageAfterTheStartCheckWithUpdateNowFocused) {
    UpdateWorld world;
    DrivenApp d(world, world.options(), PAGE_SETTINGS);
    EXPECT_FALSE(d.ui.frame().shows("Update available")) << "not before the check has ended";
    ASSERT_TRUE(d.checked());
    ASSERT_EQ(d.check().state, CheckState::newer);
    const UiFrame& waiting = d.ui.frames(3);
    EXPECT_TRUE(d.app->update.prompt_wanted);
    EXPECT_FALSE(d.app->update.prompt_open) << "another page: the window waits";
    EXPECT_FALSE(waiting.shows("is available (you have 0.4.1).")) << waiting.text;

    d.app->page = PAGE_PLAY;
    const UiFrame& shown = d.ui.frames(2);
    EXPECT_TRUE(d.app->update.prompt_open);
    EXPECT_TRUE(shown.shows("Quillmoor 0.5.0 is available (you have 0.4.1).")) << shown.text;
    EXPECT_TRUE(shown.shows("Update now downloads " + kPackage + ", checks it and restarts the launcher.")) << shown.text;
    for (const char* button : {"Update now", "Release page", "Later", "Skip this version"})
        EXPECT_NE(shown.find(button), nullptr) << button;
    const ImGuiWindow* window = ImGui::FindWindowByName("Update available");
    ASSERT_NE(window, nullptr);
    EXPECT_NEAR(window->Pos.x + window->Size.x / 2, kDisplay.x / 2, 1.0f);
    EXPECT_NEAR(window->Pos.y + window->Size.y / 2, kDisplay.y / 2, 1.0f);

    // Return presses the focused "Update now": the digest does not match, so the attempt ends.
    d.ui.tap(ImGuiKey_Enter);
    EXPECT_NE(d.app->update.download_state, DownloadState::idle) << "Return is Update now";
    ASSERT_TRUE(d.frames_until([&] { return !d.app->update.downloading(); }));
    const UiFrame& failed = d.ui.frames(2);
    EXPECT_TRUE(failed.shows("The download did not pass its check (")) << failed.text;
    EXPECT_EQ(failed.color_of("The download did not pass its check"), color_u32(0xE5534B));
    EXPECT_FALSE(file_exists(d.app->update.plan.download));
    EXPECT_EQ(read_file(world.appimage), "the installed image");
    EXPECT_EQ(d.app->status_message(), "") << "update errors stay out of the status line";

    d.ui.tap(ImGuiKey_Escape);
    d.ui.frame();
    EXPECT_FALSE(d.app->update.prompt_open) << "Escape is Close on the outcome";
    EXPECT_EQ(d.app->update.download_state, DownloadState::idle);
}

TEST(UpdateWindow, EscapeIsLaterAndNothingIsStoredSoTheNextStartAsksAgain) {
    UpdateWorld world;
    {
        DrivenApp d(world, world.options());
        ASSERT_TRUE(d.checked());
        d.ui.frames(2);
        ASSERT_TRUE(d.app->update.prompt_open);
        d.ui.tap(ImGuiKey_Escape);
        d.ui.frame();
        EXPECT_FALSE(d.app->update.prompt_open);
        EXPECT_FALSE(d.app->update.prompt_wanted);
        d.app->save_settings();
        EXPECT_TRUE(world.opened.empty()) << "no page opens by itself";
    }
    DrivenApp again(world, world.options());
    ASSERT_TRUE(again.checked());
    again.ui.frames(2);
    EXPECT_TRUE(again.app->update.prompt_open);
}

TEST(UpdateWindow, OpensOnAnyPageOnceADownloadWasStarted) {
    UpdateWorld world;
    write_file(world.reply, release_json("0.5.0", {Asset{.digest = "null"}}));
    DrivenApp d(world, world.options(), PAGE_MODS);
    ASSERT_TRUE(d.checked());
    d.ui.frames(2);
    EXPECT_FALSE(d.app->update.prompt_open);
    d.app->update_action(UpdateAction::update_now);
    const UiFrame& shown = d.ui.frames(2);
    EXPECT_TRUE(d.app->update.prompt_open);
    EXPECT_TRUE(shown.shows("no SHA-256")) << shown.text;
}

TEST(UpdateWindow, WaitsWhileTheGameOrAnInputCaptureRuns) {
    UpdateWorld world;
    scoped_env game_mode("QLM_LAUNCHER_FAKE_GAME", "wait");
    AppOptions options = world.options();
    options.game = QLM_LAUNCHER_BINARY;
    DrivenApp d(world, options);
    d.app->start_play();
    ASSERT_TRUE(d.app->play.running());
    ASSERT_TRUE(d.checked());
    d.ui.frames(2);
    ASSERT_TRUE(d.app->play.running()) << "the stand-in game runs for two seconds";
    EXPECT_TRUE(d.app->update.prompt_wanted);
    EXPECT_FALSE(d.app->update.prompt_open) << "no window while the game runs";
    d.app->update_action(UpdateAction::update_now);
    EXPECT_EQ(d.app->update.download_state, DownloadState::idle) << "no download while the game runs";

    d.app->pages.capture.active = true;
    ASSERT_TRUE(d.frames_until([&] { return !d.app->play.running(); }));
    d.ui.frames(2);
    EXPECT_FALSE(d.app->update.prompt_open) << "no window during an input capture";
    d.app->pages.capture.active = false;
    d.ui.frames(2);
    EXPECT_TRUE(d.app->update.prompt_open) << "the window once both have ended";
}

// The start check finds 0.5.0 while the Settings page is shown, so the window waits for the
// Play page; a "Check now" meanwhile decides what the Play page then offers: the release that
// check found newer, nothing while it runs, and nothing once it ended otherwise.
TEST(UpdateWindow, AWaitingWindowOffersOnlyWhatTheLastCheckFoundNewer) {
    struct Case {
        const char* what;
        std::function<void(UpdateWorld&)> answer;  // how "Check now" is answered
        bool ends;
        std::string offer;  // the window's first line; empty: no window
        std::string package;
    };
    const std::vector<Case> cases = {
        {"the service's rate limit", [](UpdateWorld& w) { w.curl_reply.set("http:403"); }, true, "", ""},
        {"the running version is the latest",
         [](UpdateWorld& w) {
             write_file(w.reply, release_json("0.4.1", {Asset{.name = "quilmo-0.4.1-x86_64.AppImage"}}));
         },
         true, "", ""},
        {"a check that has not ended",
         [](UpdateWorld& w) { w.fake_curl.set(write_script(w.dir / "slow-curl", "exec sleep 30\n")); }, false, "", ""},
        {"a newer release again",
         [](UpdateWorld& w) {
             write_file(w.reply, release_json("0.6.0", {Asset{.name = "quilmo-0.6.0-x86_64.AppImage"}}));
         },
         true, "Quillmoor 0.6.0 is available (you have 0.4.1).", "quilmo-0.6.0-x86_64.AppImage"},
    };
    for (const Case& c : cases) {
        UpdateWorld world;
        DrivenApp d(world, world.options(), PAGE_SETTINGS);
        ASSERT_TRUE(d.checked()) << c.what;
        d.ui.frames(2);
        ASSERT_TRUE(d.app->update.prompt_wanted && !d.app->update.prompt_open) << c.what << ": the window waits";
        c.answer(world);
        ASSERT_TRUE(d.ui.click("Check now")) << c.what;
        if (c.ends) {
            ASSERT_TRUE(d.checked()) << c.what;
        }
        testing::internal::CaptureStderr();
        d.app->page = PAGE_PLAY;
        const UiFrame& play = d.ui.frames(3);
        const std::string log = testing::internal::GetCapturedStderr();
        const bool offered = !c.offer.empty();
        EXPECT_EQ(d.app->update.prompt_open, offered) << c.what;
        EXPECT_EQ(play.run_of("Update available") != nullptr, offered) << c.what << "\n" << play.text;
        EXPECT_EQ(log.find("launcher: update prompt: ") != std::string::npos, offered) << c.what << "\n" << log;
        if (!offered) {
            EXPECT_EQ(play.run_of("is available"), nullptr) << c.what << "\n" << play.text;
            EXPECT_FALSE(play.shows("0.0.0")) << c.what << "\n" << play.text;
            EXPECT_EQ(play.find("Update now"), nullptr) << c.what;
            EXPECT_EQ(d.app->update.prompt_wanted, !c.ends) << c.what << ": only a running check keeps it waiting";
            continue;
        }
        EXPECT_NE(play.run_of(c.offer), nullptr) << c.what << "\n" << play.text;
        EXPECT_TRUE(play.shows("Update now downloads " + c.package + ", checks it and restarts the launcher."))
            << c.what << "\n" << play.text;
        ASSERT_TRUE(d.ui.click("Update now")) << c.what;
        EXPECT_EQ(d.app->update.download_state, DownloadState::downloading) << c.what << ": Update now downloads";
        ASSERT_TRUE(d.frames_until([&] { return !d.app->update.downloading(); })) << c.what;
    }
}

TEST(UpdateWindow, EveryRefusalIsOneMessageAndDownloadsNothing) {
    struct Case {
        const char* what;
        bool can_update;
        std::vector<Asset> assets;
        std::string message;
    };
    const std::string cannot = "This build cannot update itself. ";
    const std::vector<Case> cases = {
        {"not from an AppImage", false, {Asset{}}, cannot + "This launcher does not run from an AppImage"},
        {"no package for this build", true, {Asset{.name = "quilmo-0.5.0-windows-x86_64.zip"}},
         cannot + "The release has no " + kPackage + " package."},
        {"a null digest", true, {Asset{.digest = "null"}},
         "GitHub gives no SHA-256 digest for " + kPackage + ", so a download could not be verified: nothing was "
         "downloaded or changed."},
        {"no digest member", true, {Asset{.digest = std::nullopt}}, "GitHub gives no SHA-256 digest for " + kPackage},
        {"no size", true, {Asset{.size = std::nullopt}},
         "The release gives no size for " + kPackage + ", so a download could not be bounded: nothing was downloaded "
         "or changed."},
        {"an http address", true, {Asset{.url = "http://downloads.example/p"}},
         "The release's package address is not https (http://downloads.example/p): nothing was downloaded or changed."},
    };
    for (const Case& c : cases) {
        UpdateWorld world;
        write_file(world.reply, release_json("0.5.0", c.assets));
        const std::string args_log = world.dir / "curl-args.txt";
        DrivenApp d(world, world.options(c.can_update));
        ASSERT_TRUE(d.checked()) << c.what;
        const UiFrame& offer = d.ui.frames(2);
        const bool offered = c.message.rfind(cannot, 0) != 0;
        EXPECT_EQ(d.app->update_now_possible(), offered) << c.what;
        EXPECT_EQ(offer.find("Update now") != nullptr, offered) << c.what << "\n" << offer.text;
        if (!offered) {
            EXPECT_TRUE(offer.shows(cannot)) << c.what << "\n" << offer.text;
        }

        scoped_env log_args("QLM_SELFTEST_CURL_ARGS", args_log);
        d.app->update_action(UpdateAction::update_now);
        const UiFrame& outcome = d.ui.frames(3);
        EXPECT_EQ(d.app->update.download_state, DownloadState::finished) << c.what;
        EXPECT_EQ(d.app->update.message.rfind(c.message, 0), 0u) << c.what << ": " << d.app->update.message;
        EXPECT_TRUE(outcome.shows(c.message.substr(0, 40))) << c.what << "\n" << outcome.text;
        EXPECT_FALSE(file_exists(args_log)) << c.what << ": curl was run";
        EXPECT_FALSE(file_exists(d.app->update.plan.download)) << c.what;
        EXPECT_EQ(d.app->status_message(), "") << c.what;
    }
}

TEST(UpdateWindow, ADownloadShowsItsProgressCancelsWithEscapeAndBlocksChecks) {
    UpdateWorld world;
    write_file(world.package, pattern_bytes(2 << 20));
    write_file(world.reply, release_json("0.5.0", {Asset{.size = std::to_string(2 << 20)}}));
    world.curl_download.set("slow:" + world.package);
    DrivenApp d(world, world.options());
    ASSERT_TRUE(d.checked());
    d.ui.frames(2);
    d.app->update_action(UpdateAction::update_now);
    ASSERT_EQ(d.app->update.download_state, DownloadState::downloading);
    ASSERT_TRUE(d.frames_until([&] { return d.app->update.download.bytes_so_far() > 0; }));
    const UiFrame& progress = d.ui.frame();
    const float fraction = d.app->update.download.progress();
    EXPECT_GT(fraction, 0.0f);
    EXPECT_LT(fraction, 1.0f);
    EXPECT_TRUE(std::regex_search(progress.text, std::regex("[0-9]+\\.[0-9] of 2\\.0 MB"))) << progress.text;
    EXPECT_TRUE(progress.shows("Downloading " + kPackage)) << progress.text;
    EXPECT_NE(progress.find("Cancel"), nullptr);

    d.app->check_updates_now();
    EXPECT_EQ(d.check().state, CheckState::newer) << "Check now does nothing during a download";
    d.app->page = PAGE_SETTINGS;
    const UiFrame& section = d.ui.frames(2);
    ASSERT_NE(section.find("Check now"), nullptr);
    EXPECT_TRUE(section.find("Check now")->disabled);
    ASSERT_NE(section.find("Update now"), nullptr);
    EXPECT_TRUE(section.find("Update now")->disabled);

    testing::internal::CaptureStderr();
    d.ui.tap(ImGuiKey_Escape);
    d.ui.frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("launcher: update: the download was cancelled\n"), std::string::npos) << log;
    EXPECT_EQ(d.app->update.download_state, DownloadState::idle);
    EXPECT_FALSE(d.app->update.prompt_open);
    EXPECT_FALSE(file_exists(d.app->update.plan.download)) << "the partial file is removed";
    EXPECT_EQ(read_file(world.appimage), "the installed image");
}

// The endings after "Update now" that the refusals above do not reach: a download that fails,
// an install that does not happen, and an install whose new launcher does not start. Each is
// one red message in the window and one log line, and only the last changes the AppImage.
TEST(UpdateWindow, EachEndingAfterADownloadIsOneMessage) {
    const std::string abcd_digest = "\"sha256:88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589\"";
    struct Case {
        const char* what;
        Asset asset;
        std::string download;  // what the launcher as curl answers the download with
        bool staging_taken;    // a folder with a file in it where the new AppImage is written
        std::string message;   // its beginning; "APPIMAGE" and "STAGING" stand for their paths
        std::string image;     // the AppImage afterwards
    };
    const Case cases[] = {
        {"the server refuses the package", Asset{}, "http:404", false,
         "The download failed (curl: (22) The requested URL returned error: 404); nothing was changed.",
         "the installed image"},
        {"a download of another size", Asset{.size = "5"}, "", false,
         "The download failed (the download has 4 bytes, not 5); nothing was changed.", "the installed image"},
        {"the new AppImage cannot be written", Asset{.digest = abcd_digest}, "", true,
         "The update did not happen: cannot write the new AppImage beside the old one (STAGING): ",
         "the installed image"},
        {"the new launcher cannot start", Asset{.digest = abcd_digest}, "", false,
         "The update is installed: the AppImage APPIMAGE was replaced, but the new launcher could not be started "
         "(cannot start APPIMAGE: ",
         "abcd"},
    };
    for (const Case& c : cases) {
        UpdateWorld world;
        write_file(world.reply, release_json("0.5.0", {c.asset}));
        if (!c.download.empty()) world.curl_download.set(c.download);
        const std::string staging = world.dir / ".Game.AppImage.update";
        if (c.staging_taken) {
            std::filesystem::create_directories(staging);
            write_file(staging + "/in-the-way", "x");
        }
        std::string message = c.message;
        for (const auto& [name, path] : {std::pair{"APPIMAGE", world.appimage}, std::pair{"STAGING", staging}})
            for (size_t at = message.find(name); at != std::string::npos; at = message.find(name))
                message.replace(at, std::strlen(name), path);
        DrivenApp d(world, world.options());
        ASSERT_TRUE(d.checked()) << c.what;
        d.ui.frames(2);
        ASSERT_TRUE(d.app->update.prompt_open) << c.what;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(d.ui.click("Update now")) << c.what;
        const bool ended = d.frames_until([&] { return d.app->update.download_state == DownloadState::finished; });
        const UiFrame& outcome = d.ui.frames(2);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended) << c.what << "\n" << log;
        EXPECT_EQ(d.app->update.message.rfind(message, 0), 0u) << c.what << ": " << d.app->update.message;
        EXPECT_TRUE(outcome.shows(message.substr(0, 60))) << c.what << "\n" << outcome.text;
        EXPECT_EQ(outcome.color_of(message.substr(0, 30)), color_u32(0xE5534B)) << c.what;
        EXPECT_NE(outcome.find("Close"), nullptr) << c.what;
        // An install is logged in the installer's own words.
        const std::string installed = "The update is installed: ";
        const std::string logged = message.rfind(installed, 0) == 0 ? message.substr(installed.size()) : message;
        EXPECT_NE(log.find("launcher: update: " + logged), std::string::npos) << c.what << "\n" << log;
        EXPECT_FALSE(d.app->quit) << c.what << ": the launcher goes on";
        EXPECT_EQ(read_file(world.appimage), c.image) << c.what;
        EXPECT_FALSE(file_exists(d.app->update.plan.download)) << c.what << ": no download is left";
    }
}

// A verified download is installed once the settings are saved, a change of them among them:
// while another program holds the lock of the settings folder the frames go on, the window
// says it installs and the status bar that the save waits, and nothing is installed; once the
// other lets go, the install follows. A save that is refused (a folder where settings.json
// would be) installs nothing and is one message.
TEST(UpdateWindow, TheInstallWaitsForTheSettingsSaveWithTheFramesGoing) {
    const std::string abcd_digest = "\"sha256:88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589\"";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "waits");
        UpdateWorld world;
        write_file(world.reply, release_json("0.5.0", {Asset{.digest = abcd_digest}}));
        const std::string file = path_join(world.settings, "settings.json");
        if (refused) {
            ASSERT_TRUE(create_directories(path_join(file, "in-the-way"), nullptr));
        }
        DrivenApp d(world, world.options());
        ASSERT_TRUE(d.checked());
        d.ui.frames(2);
        testing::internal::CaptureStderr();
        d.app->update_action(UpdateAction::update_now);
        ASSERT_TRUE(d.frames_until([&] { return d.app->update.download_state != DownloadState::downloading; }));
        ASSERT_EQ(d.app->update.download_state, DownloadState::downloaded);
        std::unique_ptr<LockHoldingProcess> other;
        if (!refused) {
            other = std::make_unique<LockHoldingProcess>(world.settings);
            ASSERT_TRUE(other->held());
        }
        d.app->settings_file->settings.audio.mute = true;
        d.app->pages.changed = true;
        if (!refused) {
            const UiFrame& waiting = d.ui.frames(3);
            EXPECT_TRUE(waiting.shows("Checking the download and installing it...")) << waiting.text;
            EXPECT_TRUE(waiting.shows("Waiting up to 5 seconds to save ")) << waiting.text;
            EXPECT_TRUE(waiting.shows("settings.json: another program holds its lock")) << waiting.text;
            EXPECT_EQ(d.app->update.download_state, DownloadState::downloaded);
            EXPECT_EQ(read_file(world.appimage), "the installed image") << "nothing installed before the save";
            other->let_go();
        }
        ASSERT_TRUE(d.frames_until([&] { return d.app->update.download_state == DownloadState::finished; }));
        const UiFrame& outcome = d.ui.frames(2);
        const std::string log = testing::internal::GetCapturedStderr();
        if (refused) {
            const std::string message =
                "The update did not happen: the settings could not be saved: " + d.app->pages.save_error + ".";
            EXPECT_NE(d.app->pages.save_error.find(file), std::string::npos) << d.app->pages.save_error;
            EXPECT_EQ(d.app->update.message, message);
            EXPECT_TRUE(outcome.shows(message.substr(0, 60))) << outcome.text;
            EXPECT_NE(log.find("launcher: update: " + message), std::string::npos) << log;
            EXPECT_EQ(read_file(world.appimage), "the installed image");
            EXPECT_FALSE(file_exists(d.app->update.plan.download)) << "no download is left";
        } else {
            EXPECT_EQ(d.app->update.message.rfind("The update is installed: ", 0), 0u) << d.app->update.message;
            EXPECT_EQ(read_file(world.appimage), "abcd");
            EXPECT_NE(read_file(file).find("\"mute\": true"), std::string::npos) << read_file(file);
        }
    }
}

TEST(UpdateSkip, ASkippedReleaseIsNotOfferedUntilANewerOneAndForgetEmptiesIt) {
    UpdateWorld world;
    {
        DrivenApp d(world, world.options());
        ASSERT_TRUE(d.checked());
        d.ui.frames(2);
        ASSERT_TRUE(d.ui.click("Skip this version"));
        d.ui.frame();
        EXPECT_FALSE(d.app->update.prompt_open);
        d.app->save_settings();
    }
    EXPECT_EQ(selftest_skipped_of(world.settings), "v0.5.0");
    {
        DrivenApp d(world, world.options());
        ASSERT_TRUE(d.checked());
        d.ui.frames(2);
        EXPECT_EQ(d.check().state, CheckState::newer);
        EXPECT_FALSE(d.app->update.prompt_wanted) << "the skipped release is not offered";
        d.app->page = PAGE_SETTINGS;
        const UiFrame& section = d.ui.frames(2);
        EXPECT_TRUE(section.shows("v0.5.0 (not offered again; a newer release is)")) << section.text;
        ASSERT_TRUE(d.ui.click("Forget"));
        d.ui.frame();
        EXPECT_TRUE(d.app->pages.changed);
        EXPECT_FALSE(d.ui.last().shows("not offered again")) << d.ui.last().text;
        d.app->save_settings();
    }
    EXPECT_EQ(selftest_skipped_of(world.settings), "");

    write_file(world.settings + "/settings.json", R"({"schema":1,"launcher":{"updates":{"skipped":"v0.5.0"}}})");
    write_file(world.reply, release_json("0.6.0", {Asset{.name = "quilmo-0.6.0-x86_64.AppImage"}}));
    DrivenApp newer(world, world.options());
    ASSERT_TRUE(newer.checked());
    newer.ui.frames(2);
    EXPECT_TRUE(newer.app->update.prompt_open) << "a release newer than the skipped one prompts again";
}

TEST(UpdatesSection, ShowsEachCheckOutcomeInItsColour) {
    const ImU32 red = color_u32(0xE5534B);
    const ImU32 orange = color_u32(0xE8873A);
    struct Case {
        const char* what;
        std::string version;
        std::function<void(UpdateWorld&)> setup;
        std::string status;
        bool red;
        bool timed;
    };
    const std::vector<Case> cases = {
        {"curl missing", "0.4.1", [](UpdateWorld& w) { w.fake_curl.set(w.dir / "no-such-curl"); },
         "curl was not found, and the check needs it: the release page has the latest", true, true},
        {"a malformed answer", "0.4.1",
         [](UpdateWorld& w) { write_file(w.reply, release_json("0.5.0", {Asset{}}).substr(0, 40)); },
         "the check failed: the answer is not a JSON object", true, true},
        {"a development build", "dev-abc1234", [](UpdateWorld&) {},
         "this is a development build (dev-abc1234); the latest release is 0.5.0", false, true},
        {"a check that has not ended", "0.4.1",
         [](UpdateWorld& w) { w.fake_curl.set(write_script(w.dir / "slow-curl", "exec sleep 30\n")); }, "checking...", false,
         false},
    };
    for (const Case& c : cases) {
        UpdateWorld world;
        c.setup(world);
        AppOptions options = world.options();
        options.version = c.version;
        DrivenApp d(world, options, PAGE_SETTINGS);
        if (c.timed) {
            ASSERT_TRUE(d.checked()) << c.what;
        }
        const UiFrame& shown = d.ui.frames(3);
        EXPECT_FALSE(d.app->update.prompt_wanted) << c.what;
        const UiTextRun* status = shown.run_of(c.status);
        ASSERT_NE(status, nullptr) << c.what << "\n" << shown.text;
        EXPECT_EQ(std::regex_search(status->text, std::regex(" \\(at [0-9]{2}:[0-9]{2}\\)")), c.timed)
            << c.what << ": " << status->text;
        EXPECT_EQ(status->color == red, c.red) << c.what;
        EXPECT_NE(status->color, orange) << c.what;
        ASSERT_NE(shown.find("Check now"), nullptr) << c.what;
        EXPECT_EQ(shown.find("Check now")->disabled, !c.timed) << c.what;
        EXPECT_EQ(shown.find("Update now"), nullptr) << c.what;
        EXPECT_TRUE(shown.shows("0.4.1") || c.version != "0.4.1") << c.what;
        ASSERT_TRUE(d.ui.click("Release page")) << c.what;
        ASSERT_EQ(world.opened.size(), 1u) << c.what;
        EXPECT_EQ(world.opened[0], c.version == "0.4.1" ? "https://github.com/owner/game/releases/latest"
                                                        : "https://github.com/owner/game/releases/tag/v0.5.0")
            << c.what;
        EXPECT_EQ(d.app->status_message(), "") << c.what;
    }
}

TEST(UpdatesSection, ANewerReleaseIsOrangeAndABuildThatCannotUpdateSaysWhy) {
    UpdateWorld world;
    AppOptions options = world.options(false);
    options.check_updates = false;
    DrivenApp d(world, options, PAGE_SETTINGS);
    d.ui.frames(2);
    ASSERT_TRUE(d.ui.click("Check now"));
    EXPECT_EQ(d.check().state, CheckState::checking);
    ASSERT_TRUE(d.checked());
    const UiFrame& shown = d.ui.frames(3);
    EXPECT_FALSE(d.app->update.prompt_wanted) << "a check on request opens no window";
    EXPECT_EQ(shown.color_of("0.5.0 is available (you have 0.4.1)"), color_u32(0xE8873A)) << shown.text;
    EXPECT_TRUE(shown.shows("This build cannot update itself. This launcher does not run from an AppImage")) << shown.text;
    EXPECT_EQ(shown.find("Update now"), nullptr);
}

TEST(UpdatesSection, ANewerSchemaDisablesOnlyWhatWouldWriteTheFile) {
    UpdateWorld world;
    write_file(world.settings + "/settings.json", R"({"schema":99,"launcher":{"updates":{"skipped":"v0.5.0"}}})");
    DrivenApp d(world, world.options(), PAGE_SETTINGS);
    ASSERT_TRUE(d.checked());
    const UiFrame& shown = d.ui.frames(3);
    for (const auto& [label, disabled] : std::vector<std::pair<const char*, bool>>{
             {"Check for updates when the launcher starts", true},
             {"Forget", true},
             {"Check now", false},
             {"Release page", false},
             {"Update now", false}}) {
        ASSERT_NE(shown.find(label), nullptr) << label << "\n" << shown.text;
        EXPECT_EQ(shown.find(label)->disabled, disabled) << label;
    }
}

// A build is configured without an update source unless its packager names one; without one
// nothing asks the releases service, and the Settings page has no Updates section: the Steam
// section ends it.
TEST(UpdatesSection, ABuildWithoutASourceMakesNoRequestAndHasNoSection) {
    EXPECT_STREQ(kUpdateRepository, "") << "a default build (QLM_UPDATE_REPOSITORY unset)";
    EXPECT_TRUE(update_repository_valid(kUpdateRepository));
    EXPECT_EQ(AppOptions{}.repository, kUpdateRepository);
    UpdateWorld world;
    const std::string args = world.dir / "curl-args.txt";
    scoped_env curl_args{"QLM_SELFTEST_CURL_ARGS", args};
    struct Case {
        const char* what;
        std::string repository;
        bool request;
    };
    const Case cases[] = {{"no source", "", false}, {"a source", "owner/game", true}};
    for (const Case& c : cases) {
        remove(args.c_str());
        AppOptions options = world.options();
        options.repository = c.repository;
        DrivenApp d(world, options, PAGE_SETTINGS);
        ASSERT_TRUE(d.checked()) << c.what;
        const UiFrame& settings = d.ui.frames(3);
        EXPECT_EQ(file_exists(args), c.request) << c.what << ": curl started";
        EXPECT_EQ(d.check().state, c.request ? CheckState::newer : CheckState::not_checked) << c.what;
        if (c.request) {
            EXPECT_NE(read_file(args).find(releases_api_url(options.releases_api, "owner/game")), std::string::npos)
                << read_file(args);
        }
        EXPECT_EQ(settings.shows("Updates"), c.request) << c.what << "\n" << settings.text;
        EXPECT_EQ(settings.shows("Version"), c.request) << c.what << "\n" << settings.text;
        EXPECT_TRUE(settings.shows("Steam")) << c.what << "\n" << settings.text;
        EXPECT_EQ(settings.find("Check now") != nullptr, c.request) << c.what;
        EXPECT_EQ(settings.find("Release page") != nullptr, c.request) << c.what;
        EXPECT_EQ(settings.find("Check for updates when the launcher starts") != nullptr, c.request) << c.what;
        d.app->check_updates_now();
        EXPECT_EQ(d.check().state, c.request ? CheckState::checking : CheckState::not_checked) << c.what;
        ASSERT_TRUE(d.checked()) << c.what;
        d.app->page = PAGE_PLAY;
        d.ui.frames(3);
        EXPECT_EQ(d.app->update.prompt_open, c.request) << c.what;
    }
}

TEST(UpdateCheckAtStart, TheSettingAndTheOptionEachKeepTheStartCheckAway) {
    UpdateWorld world;
    write_file(world.settings + "/settings.json", R"({"schema":1,"launcher":{"updates":{"check":false}}})");
    DrivenApp off(world, world.options());
    off.ui.frames(3);
    EXPECT_EQ(off.check().state, CheckState::not_checked);
    off.app->check_updates_now();
    EXPECT_EQ(off.check().state, CheckState::checking) << "Check now works with the setting off";
    ASSERT_TRUE(off.checked());
    off.ui.frames(2);
    EXPECT_EQ(off.check().state, CheckState::newer);
    EXPECT_FALSE(off.app->update.prompt_wanted);

    write_file(world.settings + "/settings.json", R"({"schema":1})");
    AppOptions no_check = world.options();
    no_check.check_updates = false;
    DrivenApp option_off(world, no_check);
    option_off.ui.frames(3);
    EXPECT_EQ(option_off.check().state, CheckState::not_checked);
}

}}  // namespace
}  // namespace kestrune
