// The self-test's update screens: launcher Apps started again and again against the launcher
// acting as curl, through the check at start, the "Update available" window over the Play
// page and its choices, launcher.updates kept from one start to the next, Check now, the
// check switched off, no window while the game runs, a missing curl, a malformed answer, a
// development build and no repository; pictures 17 to 18d.
#include <SDL3/SDL.h>

#include <string>

#include "launcher/app.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/update_screen_app.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace kestrune {

namespace {

// Starts one App after another and checks how the update check, its prompt and the saved settings
// behave in each. A step usually writes the release answer, makes an App, waits for its check,
// then compares the check's state with whether a prompt is wanted and open. The starts share the
// answer file, the settings folder and the list of opened URLs, so the order matters: a skipped
// version or a switched-off check carries over until a later step resets it.
constexpr SDL_Scancode kEscape = SDL_SCANCODE_ESCAPE;

// The group's App with what its checks read of it.
struct UpdateScreens : UpdateScreenApp {
    using UpdateScreenApp::UpdateScreenApp;

    // The Settings page scrolled to its Updates section, and its picture.
    void settings_picture(const char* name) {
        app->page = PAGE_SETTINGS;
        // The frames let the Settings page be laid out before it is scrolled. The App stays on
        // that page afterwards.
        selftest_run_frames(*app);
        selftest_scroll(window, *app, 40);
        picture(name);
    }
    CheckState state() const { return app->update.check.state; }
    std::string status() const { return update_status_text(app->update.check); }
    // Wanted and open are separate: while a game runs the prompt can be wanted yet not open.
    bool pending() const { return app->update.prompt_wanted; }
    bool open() const { return app->update.prompt_open; }
};

// settings.json of the folder loaded, changed and saved; the save's error, empty on success.
std::string change_saved_settings(const std::string& folder, bool check, bool clear_skipped) {
    // Loading first keeps the other settings in the file as they are, since the whole file is
    // written back.
    SettingsFile file;
    file.load(folder);
    file.settings.launcher.updates.check = check;
    if (clear_skipped) file.settings.launcher.updates.skipped.clear();
    std::string error;
    // A save that fails without a text still returns "not saved", because callers take an empty
    // string as success.
    return file.save(&error) ? "" : (error.empty() ? "not saved" : error);
}

}  // namespace

void selftest_update_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string u = path_join(self_test_folder, "updates-ui");
    const std::string f = path_join(self_test_folder, "updates-files");
    const std::string reply = path_join(f, "release.json");
    create_directories(f, nullptr);
    UpdateScreens s(window, renderer, u, self_test_folder);
    SelftestEnv fake_curl("QLM_LAUNCHER_FAKE_CURL", selftest_launcher_exe());
    SelftestEnv curl_reply("QLM_SELFTEST_CURL_REPLY", reply);
    const AppOptions o = s.options();

    selftest_write_text(reply, selftest_release_json("0.5.0"));
    s.make(o);
    // Read before any frame is run, so the check must already be under way when the App has been
    // constructed.
    selftest_check(s.state() == CheckState::checking, "the update check starts with the launcher");
    selftest_wait_update_check(*s.app);
    selftest_check(s.state() == CheckState::newer && s.pending() && s.open(),
                   [&] { return "a newer release: the prompt over the Play screen: " + s.status(); });
    s.picture("17-Play-update.png");

    selftest_key_down(window, kEscape, SDL_KMOD_NONE);
    // The key press gets a frame of its own before the release is sent.
    selftest_pump_frame(*s.app);
    selftest_key_up(window, kEscape, SDL_KMOD_NONE);
    selftest_run_frames(*s.app);
    selftest_check(!s.pending() && !s.open() && s.app->settings_file->settings.launcher.updates.skipped.empty(),
                   "Escape is Later: the prompt closes, nothing is written");
    s.settings_picture("18-Settings-update.png");
    selftest_check(s.opened.empty(), "no page opened by itself");

    // Same answer and same settings folder: the prompt can come back only if Later left nothing
    // behind in the file.
    selftest_wait_update_check(s.make(o));
    selftest_check(s.open(), "Later is not remembered: the next start prompts again");
    s.app->update_action(UpdateAction::release_page);
    selftest_run_frames(*s.app);
    // The list was empty before this start, so a size of 1 also shows that the page was opened
    // just once.
    selftest_check(!s.open() && s.opened.size() == 1 &&
                       s.opened[0] == std::string(kReleasesWeb) + "/owner/game/releases/tag/v0.5.0",
                   "Release page opens the release's page");

    selftest_wait_update_check(s.make(o));
    s.app->update_action(UpdateAction::skip);
    selftest_run_frames(*s.app);
    // Saved explicitly, so the file can be read back while the App is still alive.
    s.app->save_settings();
    const std::string skipped = selftest_skipped_of(u);
    selftest_check(!s.open() && skipped == "v0.5.0", {"Skip this version writes launcher.updates.skipped: ", skipped});

    selftest_wait_update_check(s.make(o));
    // The check still runs and still finds 0.5.0 newer than 0.4.1; only the prompt is held back.
    selftest_check(s.state() == CheckState::newer && !s.pending() && !s.open(), "a skipped release is not offered again");

    s.app.reset();
    // With v0.5.0 skipped, 0.6.0 must prompt again: a skip covers the releases up to that version
    // and not later ones.
    selftest_write_text(reply, selftest_release_json("0.6.0"));
    selftest_wait_update_check(s.make(o));
    selftest_check(s.open(), "a release newer than the skipped one is offered");
    s.app->update_action(UpdateAction::later);
    selftest_two_frames(*s.app);
    // The App is destroyed before the settings file is edited from outside, so it cannot write its
    // own copy over the change.
    s.app.reset();

    std::string error = change_saved_settings(u, false, false);
    selftest_check(error.empty(), {"turning the check off: ", error});
    s.make(o);
    selftest_run_frames(*s.app);
    selftest_check(s.state() == CheckState::not_checked && !s.pending(), "the setting off: no check at start");
    s.app->check_updates_now();
    selftest_check(s.state() == CheckState::checking, "Check now starts a check with the setting off");
    selftest_wait_update_check(*s.app);
    // The skipped version is still v0.5.0, so the missing prompt for 0.6.0 is not due to a skip
    // but to the check having been asked for by hand.
    selftest_check(s.state() == CheckState::newer && !s.pending(),
                   [&] { return "Check now reports the release without a prompt: " + s.status(); });
    s.settings_picture("18b-Settings-update-off.png");

    s.app->settings_file->settings.launcher.updates.check = true;
    s.app->settings_file->settings.launcher.updates.skipped.clear();
    // Set by hand because the two fields above were written directly and not through a page.
    s.app->pages.changed = true;
    s.app->save_settings();
    s.app.reset();
    // The check is on and nothing is skipped in the file, so in the next start only the option can
    // be what prevents the check.
    error = change_saved_settings(u, true, true);
    selftest_check(error.empty(), {"the check back on: ", error});

    AppOptions no_check = o;
    no_check.check_updates = false;
    s.make(no_check);
    selftest_run_frames(*s.app);
    selftest_check(s.state() == CheckState::not_checked, "--no-update-check: no check at start");

    s.app.reset();
    {
        AppOptions with_game = o;
        with_game.game = selftest_launcher_exe();
        SelftestEnv fake_game("QLM_LAUNCHER_FAKE_GAME", "wait");
        s.make(with_game);
        s.app->start_play();
        // The game must be running before the check's result is judged, or the prompt could open
        // over the Play page first. The wait has a limit, and the check after it reports a game
        // that never started.
        selftest_run_until(*s.app, [&s] { return s.app->play.game.running(); }, 4000);
        selftest_check(s.app->play.game.running(), {"the stand-in game runs: ", s.app->play.play_message});
        selftest_run_until(*s.app, [&s] { return s.state() != CheckState::checking; }, 4000);
        selftest_run_frames(*s.app);
        // The result has arrived and the prompt is wanted, yet it must wait; once the game ends,
        // the same App opens it without another check.
        selftest_check(s.app->play.game.running() && s.pending() && !s.open(), "no prompt while the game runs");
        selftest_run_until(*s.app, [&s] { return !s.app->play.running(); }, 4000);
        selftest_run_frames(*s.app);
        selftest_check(s.open(), "the prompt once the game has ended");
        s.app.reset();
    }

    fake_curl.set(path_join(f, "no-such-curl"));
    selftest_wait_update_check(s.make(o));
    // With no answer there is no release tag to link to, so the page offered is "releases/latest"
    // and not a tag's page as earlier.
    selftest_check(s.state() == CheckState::no_curl && !s.pending() && selftest_contains(s.status(), "curl was not found") &&
                       release_page_for(s.app->update.check) == std::string(kReleasesWeb) + "/owner/game/releases/latest",
                   [&] { return "curl missing: reported, the releases page offered: " + s.status(); });
    s.settings_picture("18c-Settings-update-no-curl.png");
    s.app.reset();

    fake_curl.set(selftest_launcher_exe());
    // Curl works again, so the failure can come only from the answer, which is cut after 300
    // characters.
    selftest_write_text(reply, selftest_release_json("0.6.0").substr(0, 300));
    selftest_wait_update_check(s.make(o));
    selftest_check(s.state() == CheckState::check_failed && !s.pending(),
                   [&] { return "a malformed answer: the check failed: " + s.status(); });

    s.app.reset();
    // The full answer is back, so the version "dev-abc1234" is the only thing that differs from a
    // start that prompts.
    selftest_write_text(reply, selftest_release_json("0.6.0"));
    AppOptions dev = o;
    dev.version = "dev-abc1234";
    selftest_wait_update_check(s.make(dev));
    selftest_check(s.state() == CheckState::dev_build && !s.pending() && selftest_contains(s.status(), "development build"),
                   [&] { return "a development build: the latest reported, no prompt: " + s.status(); });

    s.app.reset();
    AppOptions no_repo = o;
    no_repo.repository.clear();
    // No check is expected here, so there is nothing to wait for and the page is set before the
    // first frame.
    s.make(no_repo).page = PAGE_SETTINGS;
    selftest_run_frames(*s.app);
    selftest_scroll(window, *s.app, 40);
    selftest_check(s.app->update.check.repository.empty() && s.state() == CheckState::not_checked && !s.pending(),
                   "no repository: no update check");
    s.picture("18d-Settings-no-repo.png");
    selftest_check(s.app->status_message().empty(),
                   [&] { return "no error in the status bar: " + s.app->status_message(); });
    s.app.reset();
}

}  // namespace kestrune
