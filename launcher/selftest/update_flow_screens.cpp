// The self-test's update flow screens: the whole self-update as a user meets it in the
// "Update available" window, with copies of this launcher as the installed AppImage, the
// release's image and a release folder's launcher, and the launcher itself as curl: a build
// that cannot update itself, a slow download cancelled, a wrong digest, no digest, an AppImage
// replaced and relaunched, the relaunched build up to date, and a release folder updated;
// pictures 19 to 19e.
#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/app.h"
#include "launcher/selftest/fixtures.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/update_screen_app.h"
#include "launcher/selftest/update_tools.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Plays the self-update through the real window, one scenario after another, each with a new App
// that is dropped before the next starts. A scenario first writes the release reply and sets the
// environment or options, then starts the App, acts on the prompt and checks the state, the
// message and the files on disk. The image installed at the beginning must stay unchanged through
// the cancelled and refused updates, because the later success replaces it. Relaunched builds are
// separate processes, so their results are read from marker files.
constexpr int kDownloadPasses = 12000;
// At 50 ms a read, 400 reads wait up to 20 seconds for the AppImage's marker, and the 600 below up
// to 30 seconds for the folder's.
constexpr int kMarkerReads = 400;
constexpr int kFolderMarkerReads = 600;

// The group's App, started on the Play page once its check has ended, with its keys and
// what its checks read of it.
struct UpdateFlow : UpdateScreenApp {
    using UpdateScreenApp::UpdateScreenApp;

    // Returns only after the update check has ended, so the caller can look at the prompt and plan
    // at once. The App made here has to be reset before the next scenario changes the settings it
    // depends on.
    App& start(const AppOptions& o) {
        make(o);
        selftest_wait_update_check_on_play(*app);
        return *app;
    }
    // Press and release fall in different frames, so the App sees the key held down for one. After
    // Return just one more frame is pumped, which lets the caller look at the state soon after the
    // action; other keys get the usual run of frames.
    void press(SDL_Scancode key) {
        selftest_key_down(window, key, SDL_KMOD_NONE);
        selftest_pump_frame(*app);
        selftest_key_up(window, key, SDL_KMOD_NONE);
        if (key == SDL_SCANCODE_RETURN) selftest_pump_frame(*app);
        else selftest_run_frames(*app);
    }
    void wait_for_download() {
        // The pass limit ends the wait even if the download hangs; the checks that follow then
        // fail on the state. The two extra frames let the window show the outcome.
        selftest_run_until(*app, [this] { return !app->update.downloading(); }, kDownloadPasses);
        selftest_two_frames(*app);
    }
    bool open() const { return app->update.prompt_open; }
    DownloadState state() const { return app->update.download_state; }
    // A reference into the App, so it must not be used after app.reset().
    const std::string& message() const { return app->update.message; }
};

UpdateSystem system_of(int32_t os_kind, const std::string& folder, const std::string& tar) {
    UpdateSystem system;
    system.os_kind = os_kind;
    system.folder = folder;
    system.tar = tar;
    return system;
}

// The file's text once it holds any, read every 50 ms at most reads times.
std::string wait_for_text(const std::string& path, int reads) {
    // Still empty if the reads run out, which makes the caller's check for "relaunched" fail. An
    // empty file counts as not written yet, so a marker that exists without text is read again.
    std::string text;
    for (int i = 0; i < reads && (text = selftest_read_text(path)).empty(); i++) SDL_Delay(50);
    return text;
}

}  // namespace

void selftest_update_flow(SDL_Window* window, SDL_Renderer* renderer, const std::string& self_test_folder) {
    const std::string w = path_join(self_test_folder, "update-flow");
    const std::string reply = path_join(w, "release.json");
    const std::string sd = path_join(w, "settings");
    const std::string inst = path_join(path_join(w, "images"), "Game-0.4.1-x86_64.AppImage");
    const std::string fresh = path_join(w, "new.AppImage");
    // The name depends on the process id, and the App runs in this same process, so this is the
    // exact path its plan should choose.
    const std::string dl = path_join(sd, update_download_name(false, getpid()));
    const std::string rl = path_join(w, "appimage-relaunched.txt");
    const std::string install = path_join(w, "install");
    const std::string pkg = path_join(w, "package");
    const std::string rel = "quilmo-0.5.0-windows-x86_64";
    const std::string zip = path_join(w, "release.zip");
    const std::string fr = path_join(w, "folder-relaunched.txt");
    create_directories(path_join(w, "images"), nullptr);
    UpdateFlow s(window, renderer, sd, self_test_folder);
    const AppOptions o = s.options();

    // Both are copies of this executable; the stamp on the fresh one is what later tells the new
    // build from the installed one.
    const bool copied = copy_own_executable(inst, "") && copy_own_executable(fresh, kNewBuildStamp);
    selftest_check(copied, "the fake AppImage install and the release's image (copies of this executable)");
    const std::string orig = selftest_read_text(inst);
    // The test for an empty orig matters: if the image could not be read either time, two empty
    // strings would compare equal and pass as unchanged.
    auto unchanged = [&] { return !orig.empty() && selftest_read_text(inst) == orig; };
    SelftestEnv fake_curl("QLM_LAUNCHER_FAKE_CURL", selftest_launcher_exe());
    SelftestEnv curl_reply("QLM_SELFTEST_CURL_REPLY", reply);
    // These variables start out unset, so that values from the surrounding environment do not
    // reach the first scenario; later ones set them as needed.
    SelftestEnv curl_download("QLM_SELFTEST_CURL_DOWNLOAD", nullptr);
    SelftestEnv fake_game("QLM_LAUNCHER_FAKE_GAME", nullptr);
    // The running launcher stands in as the AppImage's: its folder is the AppImage's APPDIR.
    SelftestEnv appimage("APPIMAGE", nullptr);
    SelftestEnv appdir("APPDIR", nullptr);

    selftest_write_text(reply, selftest_release_json_compact("0.5.0", fresh, selftest_digest_text(fresh)));
    AppOptions o2 = o;
    // Kind 1 with no AppImage path: the plan is refused with the reason naming AppImage, whatever
    // the real system is.
    o2.update_system_provider = [] { return system_of(1, "", ""); };
    s.start(o2);
    selftest_check(s.open() && !s.app->update_now_possible() && selftest_contains(s.app->update_now_reason(), "AppImage"),
                   [&] {
                       return "a build that cannot update itself: no Update now, the plan's reason: " +
                              s.app->update_now_reason();
                   });
    s.picture("19-Play-update-cannot.png");
    s.app->update_action(UpdateAction::later);
    s.app.reset();

    // Both are needed: update_system ignores $APPIMAGE unless $APPDIR fits the running
    // executable's folder.
    appimage.set(inst);
    appdir.set(path_dir(selftest_launcher_exe()));
    selftest_write_text(reply, selftest_release_json_compact("0.5.0", fresh, selftest_digest_text(fresh)));
    // The slow form leaves time to see the download under way, to take its picture and to cancel
    // it.
    curl_download.set("slow:" + fresh);
    s.start(o);
    selftest_check(s.open() && s.app->update_now_possible() && s.app->update.plan.download == dl,
                   [&] {
                       return "an AppImage install: Update now offered, the download into the settings directory: " +
                              s.app->update_now_reason();
                   });
    s.picture("19b-Play-update-now.png");
    s.app->update_action(UpdateAction::update_now);
    selftest_check(s.state() == DownloadState::downloading, "Update now starts the download");
    // A quarter downloaded; a download that ended before has nothing more to wait for.
    selftest_run_until(
        *s.app, [&] { return s.app->update.download.progress() > 0.25f || !s.app->update.downloading(); }, 4000);
    // Asked for while downloading, a check must not start.
    s.app->check_updates_now();
    selftest_check(s.app->update.check.state != CheckState::checking, "no update check during a download");
    selftest_two_frames(*s.app);
    s.picture("19c-Play-update-download.png");
    // Read once, so that both bounds are tested on the same value while the download goes on.
    const float progress = s.app->update.download.progress();
    selftest_check(s.state() == DownloadState::downloading && progress > 0.0f && progress < 1.0f,
                   "the download's progress is between 0 and 1");
    // During a download, Escape has to undo everything: stop it, delete the partial file, close
    // the prompt and leave the installed image alone.
    s.press(SDL_SCANCODE_ESCAPE);
    selftest_check(s.state() == DownloadState::idle && !s.app->update.prompt_wanted && !s.open() && !path_is_file(dl) &&
                       unchanged() && !s.app->quit,
                   "Cancel (Escape): the download stopped and removed, the prompt closed, the install unchanged");
    // With the prompt closed, the Settings page is scrolled down for its picture of the update
    // row.
    s.app->page = PAGE_SETTINGS;
    selftest_run_frames(*s.app);
    selftest_scroll(window, *s.app, 40);
    s.picture("19e-Settings-update-now.png");
    s.app.reset();

    curl_download.set(fresh);
    // A well-formed digest of 64 digits that does not belong to the file: the download runs to its
    // end and is refused only by the check. The inner quotes are part of the text because the
    // value goes into the JSON as it stands.
    selftest_write_text(reply, selftest_release_json_compact("0.5.0", fresh, "\"sha256:" + std::string(64, '0') + "\""));
    s.start(o).update_action(UpdateAction::update_now);
    s.wait_for_download();
    selftest_check(s.state() == DownloadState::finished && selftest_contains(s.message(), "did not pass its check") &&
                       s.open() && unchanged() && !path_is_file(dl) && !s.app->quit,
                   {"a wrong digest: nothing applied, the download removed, the message shown: ", s.message()});
    s.picture("19d-Play-update-failed.png");
    // Emptied so that the count of 1 below covers only what Release page opens now.
    s.opened.clear();
    s.app->update_action(UpdateAction::release_page);
    selftest_run_frames(*s.app);
    selftest_check(!s.open() && s.state() == DownloadState::idle && s.opened.size() == 1,
                   "after a failure, Release page still opens the release's page");
    s.app.reset();

    // A bare JSON null in place of the digest. The update must end at once, which is why the state
    // is checked without waiting for a download.
    selftest_write_text(reply, selftest_release_json_compact("0.5.0", fresh, "null"));
    s.start(o).update_action(UpdateAction::update_now);
    selftest_check(s.state() == DownloadState::finished && selftest_contains(s.message(), "no SHA-256") &&
                       !path_is_file(dl) && unchanged(),
                   {"a package without a digest: nothing downloaded or applied: ", s.message()});
    s.press(SDL_SCANCODE_ESCAPE);
    selftest_check(!s.open() && s.state() == DownloadState::idle, "Escape is Close");
    s.app.reset();

    selftest_write_text(reply, selftest_release_json_compact("0.5.0", fresh, selftest_digest_text(fresh)));
    // From here to the end of the function, started copies of the launcher act as the update
    // child, which writes the markers; the earlier scenarios must not have it set.
    fake_game.set("update");
    {
        AppOptions o4 = o;
        // Passed on to the new image, they make three arguments with the program name, which
        // selects the child's relaunched mode with rl as its marker.
        o4.args = {"relaunched", rl};
        s.start(o4);
        s.press(SDL_SCANCODE_RETURN);
        selftest_check(s.state() != DownloadState::idle, "Enter is Update now (the default button)");
        s.wait_for_download();
        // The stamp at the end of inst proves that the file was replaced, not merely that the App
        // quit.
        selftest_check(s.app->quit && selftest_read_text(inst).ends_with(kNewBuildStamp) && !path_is_file(dl),
                       {"the AppImage updated: the new image in place, the download gone, the launcher quits: ",
                        s.message()});
        s.app.reset();
    }
    const std::string relaunched = wait_for_text(rl, kMarkerReads);
    selftest_check(selftest_contains(relaunched, "relaunched"),
                   {"the new AppImage was started with the arguments: ", relaunched});

    // Unset again, so the scenarios below no longer describe an AppImage install.
    appimage.set(nullptr);
    appdir.set(nullptr);
    {
        AppOptions o6 = o;
        // The reply still offers 0.5.0, the same as this version, so the check must find nothing
        // newer and want no prompt.
        o6.version = "0.5.0";
        s.start(o6);
        selftest_check(s.app->update.check.state == CheckState::up_to_date && !s.app->update.prompt_wanted,
                       [&] {
                           return "the relaunched launcher (stamp 0.5.0) is not prompted again: " +
                                  update_status_text(s.app->update.check);
                       });
        s.app.reset();
    }

    create_directories(install, nullptr);
    create_directories(path_join(pkg, rel), nullptr);
    // The contents tell the outcomes apart: "quilmo" is in both folders and must become "new
    // game", while "notes.txt" is only in install and must survive.
    selftest_write_text(path_join(install, "quilmo"), "old game");
    selftest_write_text(path_join(install, "notes.txt"), "the user's notes");
    selftest_write_text(path_join(path_join(pkg, rel), "quilmo"), "new game");
    selftest_write_text(path_join(path_join(pkg, rel), "README.txt"), "new readme");
    const std::string tar = find_tar_on_path();
    // The steps are joined with &&, so the zip is made only once both launcher copies are there;
    // only the packaged one has the new build's stamp.
    const bool folder_made = copy_own_executable(path_join(install, "quilmo-launcher"), "") &&
                             copy_own_executable(path_join(path_join(pkg, rel), "quilmo-launcher"), kNewBuildStamp) &&
                             make_test_zip(tar, pkg, rel, zip);
    selftest_check(folder_made, {"the fake Windows folder and the release's zip, made with ", tar});

    // The digest is taken after the zip is finished, so it fits the bytes that will be downloaded.
    selftest_write_text(reply, selftest_release_json_compact("0.5.0", zip, selftest_digest_text(zip)));
    curl_download.set(zip);
    {
        AppOptions o5 = o;
        // Kind 2 on any platform: the provider describes a folder install whatever system the test
        // runs on.
        o5.update_system_provider = [install, tar] { return system_of(2, install, tar); };
        o5.args = {"relaunched", fr};
        s.start(o5);
        selftest_check(s.app->update_now_possible() && s.app->update.plan.kind == 2,
                       [&] { return "a Windows folder: Update now offered: " + s.app->update_now_reason(); });
        s.app->update_action(UpdateAction::update_now);
        s.wait_for_download();
        // Refers to the plan inside the App, so the checks on its paths come before the reset.
        const UpdatePlan& plan = s.app->update.plan;
        selftest_check(s.app->quit && selftest_read_text(path_join(install, "quilmo-launcher")).ends_with(kNewBuildStamp) &&
                           selftest_read_text(path_join(install, "quilmo")) == "new game" &&
                           selftest_read_text(path_join(install, "notes.txt")) == "the user's notes" &&
                           !path_is_file(plan.download) && !path_is_dir(plan.staging),
                       {"the folder updated: the new launcher and game, the user's file kept, no download, no "
                        "staging: ",
                        s.message()});
        s.app.reset();
    }
    const std::string folder_text = wait_for_text(fr, kFolderMarkerReads);
    // "old gone" needs more than a start: the new launcher writes it only if its clean-up had
    // removed the .old file before it looked.
    selftest_check(selftest_contains(folder_text, "relaunched") && selftest_contains(folder_text, "old gone"),
                   {"the folder's new launcher was started and removed the .old: ", folder_text});
}

}  // namespace kestrune
