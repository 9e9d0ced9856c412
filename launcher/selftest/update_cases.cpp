// The "update" group: the self-update's digests and plans here, then its installs
// (update_installs.cpp), on real files in the group's folder, with copies of the launcher as
// tar, installed launcher and relaunched new build.
#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "launcher/remove_tree.h"
#include "launcher/selftest/groups.h"
#include "launcher/selftest/harness.h"
#include "launcher/selftest/update_installs.h"
#include "launcher/selftest/update_tools.h"
#include "launcher/update/download_verify.h"
#include "launcher/update/update_plan.h"
#include "settings/paths.h"

namespace kestrune {

namespace {

// Checks file digests, download verification, the search for tar and the choice of an update plan,
// then hands over to the install tests. Each test works in its own subfolder of the group's
// folder, which is emptied at the start. The plan checks build on one another: the same two system
// descriptions and install folder are changed step by step, so moving a check changes what it
// tests. The tar found once at the start is passed to the plan and install tests.
constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

void test_update_digests(const std::string& folder) {
    create_directories(folder, nullptr);
    const std::string abc = path_join(folder, "abc");
    const std::string missing = path_join(folder, "missing");
    write_fixture(abc, "abc");
    write_fixture(path_join(folder, "empty"), "");
    // Large enough that the digest must carry its state over several reads, which the short files
    // do not show.
    write_fixture(path_join(folder, "million"), std::string(1000000, 'a'));
    std::string err;
    update_check(file_sha256(abc, err) == kAbcDigest, "SHA-256 of \"abc\" (FIPS 180-4)");
    update_check(file_sha256(path_join(folder, "empty"), err) ==
                     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                 "SHA-256 of an empty file");
    update_check(file_sha256(path_join(folder, "million"), err) ==
                     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
                 "SHA-256 of one million 'a' (FIPS 180-4), read in chunks");
    // Cleared so that a non-empty err can only come from the call being checked; the later clears
    // do the same.
    err.clear();
    update_check(file_sha256(missing, err).empty() && !err.empty(), "SHA-256 of a missing file");

    const std::string right = std::string("sha256:") + kAbcDigest;
    // Called on its own line because the order in which a call's arguments are evaluated is not
    // fixed: inside update_check, the message could be built before err was filled in.
    bool ok = verify_download(abc, right, err);
    update_check(ok, {"verify: the right digest: ", err});
    // The same digest in upper case must match, so the comparison may not depend on the case of
    // hex digits.
    update_check(verify_download(abc, "sha256:BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", err),
                 "verify: the right digest in capitals");
    err.clear();
    // Only the first digit differs, c for b, so the text is well formed and the refusal comes from
    // comparing digests, not from parsing.
    ok = verify_download(abc, "sha256:ca7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", err);
    update_check(!ok && err.find("damaged") != std::string::npos,
                 {"verify: a wrong digest is refused, naming both: ", err});
    err.clear();
    update_check(!verify_download(abc, "sha1:a9993e364706816aba3e25717850c26c9cd0d89d", err) &&
                     err.find("not \"sha256:\"") != std::string::npos,
                 "verify: another algorithm's digest");
    err.clear();
    // Eight hex digits instead of 64: the right beginning must not pass as a match.
    update_check(!verify_download(abc, "sha256:ba7816bf", err) && !err.empty(), "verify: a short digest");
    err.clear();
    update_check(!verify_download(missing, right, err) && err.find("cannot read") != std::string::npos,
                 "verify: a missing file");
}

void test_update_plans(const std::string& folder, const std::string& tar) {
    const std::string empty_dir = path_join(folder, "empty-dir");
    const std::string bin = path_join(folder, "bin");
    const std::string tool = path_join(bin, "tool");
    const std::string install = path_join(folder, "install");
    create_directories(empty_dir, nullptr);
    create_directories(bin, nullptr);
    write_fixture(tool, "");  // not executable: the search takes it all the same

    update_check(find_on_path("tool", empty_dir).empty(), "PATH search: an empty directory has no tar");
    // The string splits at the colons into empty-dir, an empty entry and bin, so the hit must come
    // from the third piece.
    update_check(find_on_path("tool", empty_dir + "::" + bin) == tool,
                 "PATH search: the second directory, an empty entry skipped");

    UpdateSystem linux_system;
    linux_system.os_kind = 1;
    UpdateSystem folder_system;
    folder_system.os_kind = 2;
    folder_system.folder = install;
    // Without a tar on PATH, the empty fixture takes its place: here a plan is only made, not
    // carried out, so an existing file is enough.
    folder_system.tar = tar.empty() ? tool : tar;

    UpdatePlan plan = update_plan(linux_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "AppImage"), "plan: no $APPIMAGE, no self-update");
    // Now a path is given but nothing exists there, which must lead to a different reason than
    // having no path.
    linux_system.appimage = path_join(folder, "gone.AppImage");
    plan = update_plan(linux_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "not there"), "plan: $APPIMAGE names no file");
    {
        // Trusted only beside the running executable's own folder, as an AppImage's runtime sets it.
        SelftestEnv appimage("APPIMAGE", "/x/y.AppImage");
        SelftestEnv appdir("APPDIR", path_dir(selftest_launcher_exe()));
        const UpdateSystem first = update_system();
        const UpdateSystem second = update_system();
        update_check(first.appimage == "/x/y.AppImage" && second.os_kind == 1, "update_system: $APPIMAGE");
        // A check beyond the plan rows, kept because it guards a fault that would cost data: a
        // launcher that inherits another AppImage's $APPIMAGE would replace that program.
        appdir.set(nullptr);
        update_check(update_system().appimage.empty(), "update_system: $APPIMAGE without its $APPDIR");
        appimage.set(nullptr);
        update_check(update_system().appimage.empty(), "update_system: without $APPIMAGE");
    }

    // Created still empty, so the first folder plan fails for want of the launcher; the fixture
    // written next removes that one obstacle.
    create_directories(install, nullptr);
    plan = update_plan(folder_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "quilmo-launcher"), "plan: a folder without the launcher");
    write_fixture(path_join(install, "quilmo-launcher"), "launcher");
    plan = update_plan(folder_system, folder);
    // Kind 2 is the folder update and kind 0 a refusal with its reason. Staging has to be a direct
    // child of install, while the download goes directly into the directory passed to update_plan.
    update_check(plan.kind == 2 && plan.launcher == path_join(install, "quilmo-launcher") &&
                     path_dir(plan.staging) == install && path_dir(plan.download) == folder &&
                     plan.tar == folder_system.tar,
                 {"plan: the folder, its staging inside it, the download in the given directory: ", plan.reason});
    folder_system.tar.clear();
    plan = update_plan(folder_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "tar"), {"plan: no tar: ", plan.reason});
    folder_system.tar = path_join(empty_dir, "tar.exe");
    update_check(update_plan(folder_system, folder).kind == 0, "plan: a tar path that names nothing");

    // Restores a tar that exists, so that the read-only folder is the only thing left to refuse.
    folder_system.tar = tool;
    if (!set_folder_read_only(install, true)) {
        std::fprintf(stderr, "self-test: update: the read-only plan checks skipped (no read-only folder here)\n");
        return;
    }
    plan = update_plan(folder_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "not writable"), "plan: a read-only folder");
    // Reuses the launcher fixture as the AppImage: the file exists, so the plan gets past "not
    // there" and is refused for its folder.
    linux_system.appimage = path_join(install, "quilmo-launcher");
    plan = update_plan(linux_system, folder);
    update_check(plan.kind == 0 && selftest_contains(plan.reason, "not writable"), "plan: an AppImage in a read-only folder");
    // Makes the folder writable again so that its contents can be removed later. The early return
    // above needs no such step, as the folder was not made read-only.
    set_folder_read_only(install, false);
}

}  // namespace

// Runs the group from a fresh folder: digests and plans first, then the AppImage, folder and
// running-launcher tests.
void selftest_update(const std::string& folder) {
    // An earlier run may have left read-only folders and links: the link-safe removal copes.
    remove_tree(folder, nullptr);
    create_directories(folder, nullptr);
    const std::string tar = find_tar_on_path();
    if (tar == selftest_launcher_exe())
        std::fprintf(stderr, "self-test: update: no bsdtar or tar.exe: the zips are the stand-in's (stored)\n");
    test_update_digests(path_join(folder, "sha256"));
    test_update_plans(path_join(folder, "plan"), tar);
    test_update_appimage(path_join(folder, "appimage"));
    // Set only now, so the digest, plan and AppImage tests above run without it; it covers the two
    // tests that follow, whose child processes are copies of the launcher.
    SelftestEnv child("QLM_LAUNCHER_FAKE_GAME", "update");
    test_update_install(path_join(folder, "folder"), tar);
    test_update_running(path_join(folder, "running"), tar);
}

}  // namespace kestrune
