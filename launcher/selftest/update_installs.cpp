// The update group's installs, on fake installations made of launcher copies and small texts.
#include "launcher/selftest/update_installs.h"

#include <SDL3/SDL.h>

#include <cstdio>

#include "launcher/remove_tree.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/update_tools.h"
#include "launcher/update/install.h"
#include "launcher/update/run_capture.h"
#include "launcher/update/update_cleanup.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Runs update installs against throwaway installations and judges them by what is left on disk,
// the result's flags and its message. Each test builds an installation, and the first two then
// take their paths from an UpdatePlan and call install_update here, while the last lets a copied
// launcher do the install as its own process. Refusals come before the successful install, because
// success uses up the download and changes the files that the refusals are compared with. A
// relaunched launcher reports back through a marker file, which the test polls.
const char kZeroDigest[] = "sha256:0000000000000000000000000000000000000000000000000000000000000000";

// A file and a folder both count, which matters for plan.staging: it is a plain file beside an
// AppImage but a folder in a folder install.
bool exists(const std::string& path) { return path_kind(path) != PATH_MISSING; }

// The first non-empty text of the marker, read every 50 ms at most tries times.
std::string poll_marker(const std::string& marker, int tries) {
    // The wait follows each empty read, so 400 tries last about 20 seconds and 600 about 30.
    for (int i = 0; i < tries; i++) {
        const std::string text = selftest_read_text(marker);
        if (!text.empty()) return text;
        SDL_Delay(50);
    }
    // A timeout gives an empty text, so the caller's search for "relaunched" fails as a normal
    // check instead of hanging the run.
    return "";
}

// Parent and name stay apart because make_test_zip takes them as two arguments, while the fixtures
// are written under the joined path.
struct ReleaseTree {
    std::string parent;
    std::string name;

    std::string folder() const { return path_join(parent, name); }
};

// The texts start with "new" where the fake installation has "old", so reading a file tells which
// side it came from. mods/b and LICENSES are not in that installation, which makes the install add
// folders as well as replace files. Without with_game only the "quilmo" file is left out.
ReleaseTree make_release_tree(const std::string& parent, bool with_game) {
    ReleaseTree tree{parent, "quilmo-9.9.9-windows-x86_64"};
    const std::string root = tree.folder();
    for (const char* sub : {"mods/a", "mods/b", "LICENSES"}) create_directories(path_join(root, sub), nullptr);
    write_fixture(path_join(root, "quilmo-launcher"), "new launcher");
    if (with_game) write_fixture(path_join(root, "quilmo"), "new game");
    write_fixture(path_join(root, "README.txt"), "new readme");
    write_fixture(path_join(root, "mods/a/mod.json"), "new a");
    write_fixture(path_join(root, "mods/b/mod.json"), "new b");
    write_fixture(path_join(root, "LICENSES/SDL3.txt"), "license");
    return tree;
}

// The snapshot is the reference for every refusal, so it must be taken once the installation is
// fully written and before the first install_update call.
struct InstallContext {
    std::string folder;
    TreeSnapshot snapshot;
    UpdatePlan plan;
};

// Callers pass install_update's result as an argument, so the install has finished before the tree
// is read again here. The needle ties the refusal to its expected reason; without it, a refusal
// for some other cause would pass too.
void expect_unchanged(const InstallContext& context, const InstallResult& result, const std::string& what,
                      const std::string& needle) {
    update_check(!result.installed && !result.restarted && result.message.find(needle) != std::string::npos &&
                     snapshot_tree(context.folder) == context.snapshot && !exists(context.plan.staging),
                 [&] { return "apply: " + what + " changes nothing: " + result.message; });
}

}  // namespace

// The plan comes first because it names the download path that the new image is then written to.
// Two refusals, the real swap and the cleanup follow, all on the same image and plan.
void test_update_appimage(const std::string& folder) {
    const std::string images = path_join(folder, "images");
    const std::string downloads = path_join(folder, "downloads");
    create_directories(images, nullptr);
    create_directories(downloads, nullptr);
    const std::string appimage = path_join(images, "Game-1.0-x86_64.AppImage");
    const std::string marker = path_join(folder, "appimage-relaunched.txt");
    UpdateSystem system;
    system.os_kind = 1;
    system.appimage = appimage;

    update_check(copy_own_executable(appimage, ""), "the fake AppImage (a copy of this executable)");
    const UpdatePlan plan = update_plan(system, downloads);
    // A wrong plan ends the test here, since every later step reads or writes the paths it names.
    if (!update_check(plan.kind != 0 && plan.target == appimage && plan.launcher == appimage &&
                          path_dir(plan.staging) == images && path_dir(plan.download) == downloads,
                      {"plan: the AppImage, its temporary file beside it, the download in the settings directory: ",
                       plan.reason}))
        return;
    // Both images are copies of this executable, so the stamp at the end of the new one is what
    // tells them apart after the swap.
    update_check(copy_own_executable(plan.download, kNewBuildStamp), "the new AppImage downloaded");
    const std::string digest = release_digest_of(plan.download);
    // The whole content of the installed image is kept, so that a refusal which altered even one
    // byte shows up.
    const std::string before = selftest_read_text(appimage);
    // The download must survive this refusal, because the next attempts install the same file.
    InstallResult result = install_update(plan, plan.download, kZeroDigest, {}, false);
    update_check(!result.installed && !result.restarted && result.message.find("nothing was changed") != std::string::npos &&
                     selftest_read_text(appimage) == before && path_is_file(plan.download),
                 {"apply: a wrong digest changes nothing: ", result.message});
    // The plan was made while the folder was writable, so this covers a folder that changes
    // between planning and installing. Where the folder cannot be made read-only, the case is
    // skipped and not counted as failed.
    if (set_folder_read_only(images, true)) {
        result = install_update(plan, plan.download, digest, {}, false);
        // Write access comes back before the checks, because the swap further down has to write
        // into this folder.
        set_folder_read_only(images, false);
        update_check(!result.installed && result.message.find("cannot write") != std::string::npos &&
                         selftest_read_text(appimage) == before && !exists(plan.staging),
                     {"apply: a folder that turned read-only changes nothing: ", result.message});
    }
    {
        // The relaunched process takes its environment from this one, so the variables must be in
        // place before install_update starts it.
        SelftestEnv child("QLM_LAUNCHER_FAKE_GAME", "update");
        SelftestEnv running("APPIMAGE", appimage);
        SelftestEnv running_dir("APPDIR", images);
        // Here the last argument is true and the marker path goes along as an argument for the new
        // process; the refusals above pass false and no arguments.
        result = install_update(plan, plan.download, digest, {"relaunched", marker}, true);
        update_check(result.installed && result.restarted,
                     {"apply: the AppImage swapped in and relaunched: ", result.message});
    }
    update_check(selftest_read_text(appimage).ends_with(kNewBuildStamp) && !exists(plan.staging) &&
                     !exists(plan.download),
                 "apply: the image is the new one, no temporary file, the download removed");
    // The new process runs on its own after install_update returns, so its report may come later
    // and has to be waited for.
    const std::string text = poll_marker(marker, 400);
    update_check(text.find("relaunched") != std::string::npos, {"the new AppImage ran (it is executable): ", text});

    // The swap has just been shown to leave no temporary file, so one is planted by hand for the
    // cleanup to find. The check also makes sure the cleanup does not take the image itself.
    write_fixture(plan.staging, "left over");
    update_cleanup(system, "");
    update_check(!exists(plan.staging) && path_is_file(appimage),
                 "cleanup: a temporary file beside the AppImage is removed");
}

// The installation mixes files the release replaces with files it does not know. All refusals use
// one plan and one untouched tree; the install that succeeds comes after them, and the cleanup
// cases work on what it leaves.
void test_update_install(const std::string& folder, const std::string& tar) {
    const std::string downloads = path_join(folder, "downloads");
    const std::string install = path_join(folder, "install");
    create_directories(downloads, nullptr);
    for (const char* sub : {"mods/a", "mods/user"}) create_directories(path_join(install, sub), nullptr);
    // mods/user/mod.json and notes.txt have no counterpart in the release, so they must still read
    // the same after the install.
    const char* const old_files[][2] = {
        {"quilmo-launcher", "old launcher"}, {"quilmo", "old game"},
        {"README.txt", "old readme"},        {"mods/a/mod.json", "old a"},
        {"mods/user/mod.json", "the user's"}, {"notes.txt", "the user's notes"},
    };
    for (const auto& file : old_files) write_fixture(path_join(install, file[0]), file[1]);
    UpdateSystem system;
    system.os_kind = 2;
    system.folder = install;
    system.tar = tar;
    // The plan is made only after the files are written; the snapshot stays empty until the zips
    // are ready.
    InstallContext context{install, {}, update_plan(system, downloads)};
    const UpdatePlan& plan = context.plan;
    if (!update_check(plan.kind != 0, {"plan: the folder: ", plan.reason})) return;

    // Both trees have the same folder name, so each needs its own parent or the second would be
    // written into the first.
    const ReleaseTree release = make_release_tree(path_join(folder, "package"), true);
    const ReleaseTree no_game = make_release_tree(path_join(folder, "package-nogame"), false);
    const std::string no_game_zip = path_join(downloads, "nogame.zip");
    // The good zip is written straight to plan.download, standing in for a finished download.
    update_check(make_test_zip(tar, release.parent, release.name, plan.download) &&
                     make_test_zip(tar, no_game.parent, no_game.name, no_game_zip),
                 {"the release's zips, made with ", tar});

    const std::string digest = release_digest_of(plan.download);
    // The downloads folder lies outside the installation, so the junk and no-game zips made there
    // do not disturb the comparison.
    context.snapshot = snapshot_tree(install);
    expect_unchanged(context, install_update(plan, plan.download, kZeroDigest, {}, false), "a wrong digest", "damaged");
    const std::string junk = path_join(downloads, "junk.zip");
    // The junk file is passed with its own digest, so it gets past the digest comparison and fails
    // at unpacking. The no-game zip is handled the same way to reach the check of its contents.
    write_fixture(junk, "not a zip");
    expect_unchanged(context, install_update(plan, junk, release_digest_of(junk), {}, false), "a file tar cannot unpack",
                     "cannot unpack");
    expect_unchanged(context, install_update(plan, no_game_zip, release_digest_of(no_game_zip), {}, false),
                     "a zip without the game", "has no quilmo-launcher");
    // Only the copy gets the missing tar. Its staging path is still that of context.plan, which is
    // where expect_unchanged looks for leftovers.
    UpdatePlan no_tar = plan;
    no_tar.tar = path_join(folder, "no-such-tar");
    expect_unchanged(context, install_update(no_tar, plan.download, digest, {}, false), "a tar that is not there",
                     "cannot unpack");

    const std::string licenses = path_join(install, "LICENSES");
    write_fixture(licenses, "a file in the way");
    // The blocking file is not in context.snapshot, so this case needs a snapshot of its own and
    // cannot use expect_unchanged.
    const TreeSnapshot in_the_way = snapshot_tree(install);
    InstallResult result = install_update(plan, plan.download, digest, {}, false);
    update_check(!result.installed && result.message.find("as a file where the release has a folder") != std::string::npos &&
                     snapshot_tree(install) == in_the_way,
                 {"apply: a file where the release has a folder changes nothing: ", result.message});
    // Removing the blocking file brings the tree back to context.snapshot, which the next case
    // compares with, and clears the way for the real install.
    SDL_RemovePath(licenses.c_str());

    const std::string mods_a = path_join(install, "mods/a");
    // The release replaces mods/a/mod.json, which cannot be done in a read-only folder, while the
    // rest of the installation stays writable. Whatever was already replaced must be put back for
    // the snapshot to match.
    if (set_folder_read_only(mods_a, true)) {
        result = install_update(plan, plan.download, digest, {}, false);
        // Access is restored before the comparison and before the real install, which needs to
        // write here.
        set_folder_read_only(mods_a, false);
        expect_unchanged(context, result, "a failure halfway (put back)", "nothing was changed");
    }
    update_check(path_is_file(plan.download), "the download is kept after a failure");

    result = install_update(plan, plan.download, digest, {}, false);
    update_check(result.installed && !result.restarted, {"apply: the folder: ", result.message});
    const char* const new_files[][2] = {
        {"quilmo-launcher", "new launcher"}, {"quilmo", "new game"},       {"README.txt", "new readme"},
        {"mods/a/mod.json", "new a"},       {"mods/b/mod.json", "new b"}, {"LICENSES/SDL3.txt", "license"},
    };
    bool in_place = true;
    // The first mismatch leaves in_place false, and the files after it are no longer read.
    for (const auto& file : new_files) in_place = in_place && selftest_read_text(path_join(install, file[0])) == file[1];
    update_check(in_place, "apply: the release's files are in place");
    update_check(selftest_read_text(path_join(install, "notes.txt")) == "the user's notes" &&
                     selftest_read_text(path_join(install, "mods/user/mod.json")) == "the user's",
                 "apply: files not in the release are kept");
    const std::string old_launcher = path_join(install, "quilmo-launcher.old");
    update_check(selftest_read_text(old_launcher) == "old launcher" && !exists(plan.staging) && !exists(plan.download),
                 "apply: the old launcher is .old, the staging folder and the download are gone");

    // This staging folder holds an empty "new" folder and no files, so the cleanup may delete it.
    // With old/README.txt inside, as in the next case, it must stay, because that may be the only
    // copy of an installed file.
    create_directories(path_join(plan.staging, "new"), nullptr);
    update_cleanup(system, "");
    update_check(!exists(old_launcher) && !exists(plan.staging) && path_is_file(path_join(install, "quilmo-launcher")),
                 "cleanup: the .old and a stale staging folder are removed");
    const std::string left = path_join(plan.staging, "old/README.txt");
    create_directories(path_dir(left), nullptr);
    write_fixture(left, "not put back");
    update_cleanup(system, "");
    update_check(selftest_read_text(left) == "not put back",
                 "cleanup: a staging folder holding files a failed rollback left is kept");
    // The cleanup has just been shown to keep this folder, so the test deletes it itself.
    remove_tree(plan.staging, nullptr);
}

// The install runs in a child process started from the very launcher it replaces. This process
// sees only the child's output and status, the marker and the files left behind.
void test_update_running(const std::string& folder, const std::string& tar) {
    const std::string install = path_join(folder, "install");
    const std::string downloads = path_join(folder, "downloads");
    const std::string zip = path_join(downloads, "release.zip");
    const std::string marker = path_join(folder, "relaunched.txt");
    create_directories(install, nullptr);
    create_directories(downloads, nullptr);

    const std::string launcher = path_join(install, "quilmo-launcher");
    const bool copied = copy_own_executable(launcher, "");
    write_fixture(path_join(install, "quilmo"), "old game");
    write_fixture(path_join(install, "notes.txt"), "the user's notes");
    const ReleaseTree release = make_release_tree(path_join(folder, "package"), true);
    update_check(copied, "the installed launcher (a copy of this executable)");
    // This replaces the short text that make_release_tree wrote with a real executable, since the
    // installed launcher will be started. It must happen before the zip is made.
    update_check(copy_own_executable(path_join(release.folder(), "quilmo-launcher"), kNewBuildStamp),
                 "the release's launcher");
    update_check(make_test_zip(tar, release.parent, release.name, zip), "the release's zip");

    std::string output;
    // Starting at -1 keeps a run that never sets a status from passing as 0.
    int status = -1;
    const bool ran = run_and_capture({launcher, "apply", zip, release_digest_of(zip), tar, marker}, install, output, status);
    update_check(ran && status == 0, [&] {
        return "the installed launcher applied the release to its own folder (status " + std::to_string(status) +
               "): " + output;
    });
    // Status 0 covers only the launcher that applied the update; the one it started reports
    // separately, so the marker is polled for up to about 30 seconds.
    const std::string text = poll_marker(marker, 600);
    update_check(text.find("relaunched") != std::string::npos, {"the new launcher was started: ", text});
    // The marker is not read again, so "old gone" has to be in the same text as "relaunched".
    update_check(text.find("old gone") != std::string::npos,
                 {"the new launcher removed the .old at its start: ", text});
    update_check(selftest_read_text(launcher).ends_with(kNewBuildStamp) &&
                     selftest_read_text(path_join(install, "quilmo")) == "new game" &&
                     selftest_read_text(path_join(install, "notes.txt")) == "the user's notes" &&
                     !exists(path_join(install, "quilmo-update.tmp")) && !exists(zip),
                 "the folder has the new launcher and game, the user's file, no staging folder, no download");
}

}  // namespace kestrune
