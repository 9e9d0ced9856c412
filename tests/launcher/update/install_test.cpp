// Installing a release on temporary folders: the AppImage swap with its relaunch, the
// release-folder install with bsdtar and with the launcher's stand-in tar, its refusals that
// leave the folder byte for byte, its put-back, and links that must not lead it elsewhere.
#include "launcher/update/install.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/remove_tree.h"
#include "launcher/update/download_verify.h"
#include "settings/paths.h"
#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Runs install_update on plans made by update_plan in scratch folders, then checks the message and
// what is on disk. A plan of kind 1 swaps a single AppImage; one of kind 2 has a tar unpack a zip
// in staging and moves the files into the install folder. The tests write the package where the
// plan expects its download and pass that file's own digest, unless a mismatch is the point.
// Refusals are judged by snapshots taken before the call. The staged-copy hook is set outside the
// plan and outlasts a call, so whoever sets it clears it.
const char kZeroDigest[] = "sha256:0000000000000000000000000000000000000000000000000000000000000000";
const char kReleaseName[] = "quilmo-9.9.9-windows-x86_64";

// The error is dropped: an unreadable file gives an empty digest and so just "sha256:", which
// verify_download refuses as malformed. A package that a test forgot to write therefore shows up
// as a refused install.
std::string digest_of(const std::string& path) {
    std::string error;
    return "sha256:" + file_sha256(path, error);
}

bool exists(const std::string& path) { return path_kind(path) != PATH_MISSING; }

// Every entry below folder: folders as "path/", files with their bytes, links as "path@".
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const TreeEntry& entry : list_tree(folder)) {
        // The suffixes keep the kinds apart, so an empty file replaced by a folder or a link of
        // the same name still changes the map. Modes and link targets are not recorded.
        if (entry.kind == PATH_FOLDER) tree[entry.path + "/"] = "";
        else if (entry.kind == PATH_FILE) tree[entry.path] = read_file(path_join(folder, entry.path));
        else tree[entry.path + "@"] = "";
    }
    return tree;
}

// ASSERT_TRUE returns from this helper only; the calling test records the failure and runs on.
void mkdirs(const std::string& path) { ASSERT_TRUE(create_directories(path, nullptr)) << path; }

// ---- the AppImage ----

class AppImageInstall : public ::testing::Test {
  protected:
    // Must stay the first member: image and marker take their paths from it while they are
    // initialised.
    ScratchDir dir;
    std::string image = dir / "images/Game.AppImage";
    std::string marker = dir / "relaunched.txt";
    UpdatePlan plan;

    void SetUp() override {
        mkdirs(dir / "images");
        mkdirs(dir / "downloads");
        write_file(image, "the old image");
        UpdateSystem system;
        system.os_kind = 1;
        system.appimage = image;
        // The plan chooses the download path, so the new image can only be written once the plan
        // exists.
        plan = update_plan(system, dir / "downloads");
        ASSERT_EQ(plan.kind, 1) << plan.reason;
        // The new image records its arguments and two variables of its environment.
        write_script(plan.download, "{ for a in \"$@\"; do echo \"arg $a\"; done\n"
                                    "  echo \"now=${QLM_LAUNCHER_UPDATE_NOW-unset} kept=${QLM_TEST_KEPT-unset}\"\n"
                                    "} > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n");
    }
};

TEST_F(AppImageInstall, TheImageIsSwappedAndStartsWithTheArgumentsButNotTheUpdateRequest) {
    // Read before the install, which removes the download when it succeeds.
    const std::string new_image = read_file(plan.download);
    scoped_env update_now("QLM_LAUNCHER_UPDATE_NOW", "1");
    scoped_env kept("QLM_TEST_KEPT", "yes");
    const InstallResult result =
        install_update(plan, plan.download, digest_of(plan.download), {"--config-dir", "a dir with spaces"}, true);
    EXPECT_TRUE(result.installed);
    EXPECT_TRUE(result.restarted);
    EXPECT_EQ(result.message, "the AppImage " + image + " was replaced; the new launcher was started");
    EXPECT_EQ(read_file(image), new_image);
    struct stat st;
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    // The mask 07777 also covers the setuid, setgid and sticky bits, so the new image must have
    // exactly rwxr-xr-x and nothing on top.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_FALSE(exists(plan.staging));
    EXPECT_FALSE(exists(plan.download));
    // The started image runs on its own and may not be done yet. It writes a .tmp file and renames
    // it, so a marker that exists is complete.
    wait_while_running([&] { return file_exists(marker) ? 0 : 1; });
    // The argument with spaces must arrive as one. The script's ${NAME-unset} prints "unset" only
    // for a variable that does not exist, and an empty one would print nothing, so this shows that
    // the update request was removed and not just emptied.
    EXPECT_EQ(read_file(marker), "arg --config-dir\narg a dir with spaces\nnow=unset kept=yes\n");
}

TEST_F(AppImageInstall, WithoutRestartNothingStarts) {
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, false);
    EXPECT_TRUE(result.installed);
    EXPECT_FALSE(result.restarted);
    EXPECT_EQ(result.message, "the AppImage " + image + " was replaced");
}

// Holds the path that alter_copy was last given, for the tests to compare with where the copy
// should be.
std::string g_altered_copy;
// Serves as the staged-copy hook: it spoils the copy in staging while the download stays whole.
// The download's own check has nothing to object to then, so only a second check, on the copy, can
// stop the install.
void alter_copy(const std::string& staged) {
    g_altered_copy = staged;
    write_file(staged, "changed after the copy");
}

TEST_F(AppImageInstall, ACopyThatChangesOrAWrongDigestChangesNothing) {
    const std::string digest = digest_of(plan.download);
    InstallResult result = install_update(plan, plan.download, kZeroDigest, {}, false);
    EXPECT_FALSE(result.installed);
    EXPECT_NE(result.message.find("is damaged or not the release"), std::string::npos) << result.message;
    // The text "; nothing was changed" is 21 characters long, so this compares the end of the
    // message.
    EXPECT_EQ(result.message.substr(result.message.size() - 21), "; nothing was changed");

    install_set_staged_copy_hook(alter_copy);
    result = install_update(plan, plan.download, digest, {}, true);
    // Cleared before the expectations, so that no later install in this process has its copy
    // altered.
    install_set_staged_copy_hook(nullptr);
    EXPECT_EQ(g_altered_copy, plan.staging);
    EXPECT_FALSE(result.installed);
    EXPECT_FALSE(result.restarted);
    EXPECT_EQ(result.message, "the copy in " + plan.staging + " does not match the release's SHA-256; nothing was changed");
    EXPECT_EQ(read_file(image), "the old image");
    EXPECT_FALSE(exists(plan.staging));
    EXPECT_TRUE(file_exists(plan.download)) << "the download stays for the caller";
}

TEST_F(AppImageInstall, AKindZeroPlanGivesItsReasonAndReadsNothing) {
    UpdatePlan none;
    none.reason = "no self-update here";
    // The download does not exist, so an attempt to read it would end in a "cannot read" message
    // in place of the plan's reason.
    const InstallResult result = install_update(none, dir / "missing", kZeroDigest, {}, true);
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.message, "no self-update here");
}

// ---- the release folder ----

struct Tar {
    const char* name;
    std::string program;
};

// The tars a user may have: the stand-in (the launcher as the update child) always, bsdtar
// when it is installed.
std::vector<Tar> tars() {
    // The launcher binary acts as tar only while QLM_LAUNCHER_FAKE_GAME is "update", which the
    // FolderInstall fixture sets for as long as a test runs.
    std::vector<Tar> list = {{"stand-in tar", QLM_LAUNCHER_BINARY}};
    const char* path = getenv("PATH");
    // getenv gives null when PATH is unset, and a std::string must not be built from null.
    const std::string bsdtar = find_on_path("bsdtar", path ? path : "");
    if (!bsdtar.empty()) list.push_back({"bsdtar", bsdtar});
    else std::fprintf(stderr, "note: no bsdtar on PATH: the release-folder install runs with the stand-in tar only\n");
    return list;
}

const std::vector<std::pair<std::string, std::string>> kOldFiles = {
    {"quilmo-launcher", "old launcher"}, {"quilmo", "old game"},        {"README.txt", "old readme"},
    {"mods/a/mod.json", "old a"},       {"mods/user/mod.json", "the user's"}, {"notes.txt", "the user's notes"},
};
// mods/b and LICENSES do not exist in the old install, so their folders have to be created. Keep
// single quotes, backslashes and percent signs out of these texts: fake_tar places them in single
// quotes as a printf format.
const std::vector<std::pair<std::string, std::string>> kNewFiles = {
    {"quilmo-launcher", "new launcher"}, {"quilmo", "new game"},       {"README.txt", "new readme"},
    {"mods/a/mod.json", "new a"},       {"mods/b/mod.json", "new b"}, {"LICENSES/SDL3.txt", "license"},
};

// Gives a test an install folder with the old release and the user's files in it. The usual path
// is a plan from plan_with, a package at the plan's download, either zipped by make_release_zip or
// any bytes when a fake tar ignores them, then install_update and a look at the folder.
class FolderInstall : public ::testing::Test {
  protected:
    ScratchDir dir;
    std::string install = dir / "install";
    scoped_env child{"QLM_LAUNCHER_FAKE_GAME", "update"};  // the launcher binary as tar

    // A test also calls this by hand to rebuild the install after removing it, so it has to work
    // while the downloads folder is already there.
    void SetUp() override {
        mkdirs(install + "/mods/a");
        mkdirs(install + "/mods/user");
        mkdirs(dir / "downloads");
        for (const auto& [path, text] : kOldFiles) write_file(path_join(install, path), text);
    }

    UpdatePlan plan_with(const std::string& tar) {
        UpdateSystem system;
        system.os_kind = 2;
        system.folder = install;
        system.tar = tar;
        return update_plan(system, dir / "downloads");
    }

    // The release tree under parent/kReleaseName, zipped with tar to zip.
    void make_release_zip(const Tar& tar, const std::string& parent, bool with_game, const std::string& zip) {
        for (const auto& [path, text] : kNewFiles) {
            // Without the game the zip still holds the launcher, so it looks like a release and
            // lacks just one of the two required programs.
            if (!with_game && path == "quilmo") continue;
            const std::string file = path_join(path_join(parent, kReleaseName), path);
            mkdirs(path_dir(file));
            write_file(file, text);
        }
        // The paths travel as $1 to $4 and not inside the command text, so spaces or quotes in
        // them do no harm. The cd makes the names in the zip start at kReleaseName, and exec makes
        // the exit status that of the tar.
        const program_run run = run_program("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" -c -f \"$3\" --format zip \"$4\"", "sh",
                                                        parent, tar.program, zip, kReleaseName},
                                            {"QLM_LAUNCHER_FAKE_GAME=update"});
        ASSERT_EQ(run.exit_status, 0) << tar.name << ": " << run.err;
    }

    // The plan with this tar and the release zipped with it to the plan's download.
    UpdatePlan plan_and_release(const Tar& tar, const std::string& work) {
        const UpdatePlan plan = plan_with(tar.program);
        // An EXPECT, since ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(plan.kind, 2) << plan.reason;
        make_release_zip(tar, path_join(work, "package"), true, plan.download);
        return plan;
    }

    // Holds only for an install that started from kOldFiles, because it looks for the old
    // launcher's text in quilmo-launcher.old. The staging folder and the download must both be
    // gone after a success.
    void expect_new_release(const InstallResult& result, const UpdatePlan& plan, const char* tar) {
        EXPECT_TRUE(result.installed) << tar << ": " << result.message;
        EXPECT_EQ(result.message, "the install folder " + install + " was updated") << tar;
        for (const auto& [path, text] : kNewFiles) EXPECT_EQ(read_file(path_join(install, path)), text) << tar << ": " << path;
        EXPECT_EQ(read_file(install + "/notes.txt"), "the user's notes") << tar;
        EXPECT_EQ(read_file(install + "/mods/user/mod.json"), "the user's") << tar;
        EXPECT_EQ(read_file(install + "/quilmo-launcher.old"), "old launcher") << tar;
        EXPECT_FALSE(exists(plan.staging)) << tar;
        EXPECT_FALSE(exists(plan.download)) << tar;
    }
};

TEST_F(FolderInstall, TheReleaseReplacesItsFilesAndKeepsTheUsers) {
    for (const Tar& tar : tars()) {
        SCOPED_TRACE(tar.name);
        ScratchDir work;
        const UpdatePlan plan = plan_and_release(tar, work.path);
        expect_new_release(install_update(plan, plan.download, digest_of(plan.download), {}, false), plan, tar.name);
        // Back to the old release for the next tar.
        remove_tree(install, nullptr);
        // The removal before this also took quilmo-launcher.old and the folders new in the
        // release, which writing the old files over the install would have left behind.
        SetUp();
    }
}

TEST_F(FolderInstall, RefusalsLeaveTheFolderByteForByte) {
    for (const Tar& tar : tars()) {
        SCOPED_TRACE(tar.name);
        ScratchDir work;
        const UpdatePlan plan = plan_and_release(tar, work.path);
        make_release_zip(tar, work / "nogame", false, dir / "downloads/nogame.zip");
        write_file(dir / "downloads/junk.zip", "not a zip");
        UpdatePlan no_tar = plan;
        no_tar.tar = dir / "no-such-tar";
        struct Case {
            const char* shows;
            const UpdatePlan& plan;
            std::string download;
            std::string digest;
            std::string message_start;
        };
        const std::string digest = digest_of(plan.download);
        // Apart from the first case, each digest is that of the file it comes with. Those cases
        // pass the verification and fail later, at unpacking or at the search for the two
        // programs, which is what their messages show.
        const std::vector<Case> cases = {
            {"a wrong digest", plan, plan.download, kZeroDigest, "the download " + plan.download + " is damaged"},
            {"a file that is no zip", plan, dir / "downloads/junk.zip", digest_of(dir / "downloads/junk.zip"),
             "cannot unpack the release (" + plan.tar + " -xf, status "},
            {"a zip without the game", plan, dir / "downloads/nogame.zip", digest_of(dir / "downloads/nogame.zip"),
             "the release's zip has no quilmo-launcher and quilmo (at its top or in its one folder); nothing was changed"},
            {"a tar that is not there", no_tar, plan.download, digest,
             "cannot unpack the release: cannot run " + no_tar.tar + ": "},
        };
        // Taken once for all the cases, so a change that slipped through in one of them would show
        // in the later ones too.
        const auto before = snapshot(install);
        for (const Case& c : cases) {
            const InstallResult result = install_update(c.plan, c.download, c.digest, {}, true);
            EXPECT_FALSE(result.installed) << c.shows;
            EXPECT_FALSE(result.restarted) << c.shows;
            EXPECT_EQ(result.message.substr(0, c.message_start.size()), c.message_start) << c.shows;
            EXPECT_EQ(result.message.substr(result.message.size() - 21), "; nothing was changed") << c.shows;
            EXPECT_EQ(snapshot(install), before) << c.shows;
            EXPECT_FALSE(exists(plan.staging)) << c.shows;
            EXPECT_TRUE(file_exists(c.download)) << c.shows << ": the download stays";
        }

        // The release brings LICENSES/SDL3.txt and so needs a folder of this name. The clash has
        // to be found without losing the user's file or leaving other files half replaced.
        write_file(install + "/LICENSES", "a file in the way");
        const auto in_the_way = snapshot(install);
        const InstallResult result = install_update(plan, plan.download, digest, {}, false);
        EXPECT_EQ(result.message, "the install has " + install +
                                      "/LICENSES as a file where the release has a folder; nothing was changed");
        EXPECT_EQ(snapshot(install), in_the_way);
        EXPECT_FALSE(exists(plan.staging));
        // The refusals changed nothing, so with this file gone the next tar starts from the old
        // release again.
        ASSERT_EQ(unlink((install + "/LICENSES").c_str()), 0);
    }
}

// A tar that lays out the release by itself (the zip is not read), then runs extra, a shell
// line in the staging folder: the faults a real tar cannot be made to show.
std::string fake_tar(const std::string& path, const std::string& extra) {
    // Accepts only a call of the form "-xf zip -C folder" and exits with 2 otherwise. $4 is then
    // the folder to unpack into, and r the release's folder within it, which extra may use as
    // well.
    std::string body = "[ \"$1\" = -xf ] && [ \"$3\" = -C ] || exit 2\nr=\"$4/" + std::string(kReleaseName) + "\"\n";
    for (const auto& [file, text] : kNewFiles)
        body += "mkdir -p \"$r/" + path_dir(file) + "\" && printf '" + text + "' > \"$r/" + file + "\"\n";
    // extra comes last and so sets the script's exit status: it has to succeed, or the install
    // would stop at the unpacking.
    return write_script(path, body + extra + "\n");
}

TEST_F(FolderInstall, AFailureHalfwayPutsEverythingBack) {
    // Moving mods/a/mod.json aside needs the backup folder old/mods/a: a file is in its way.
    const UpdatePlan plan = plan_with(fake_tar(dir / "tar", "printf x > old/mods"));
    ASSERT_EQ(plan.kind, 2) << plan.reason;
    // Any bytes will do, since the fake tar does not read them; they only have to match the digest
    // computed from this same file.
    write_file(plan.download, "the zip");
    const auto before = snapshot(install);
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, true);
    EXPECT_FALSE(result.installed);
    EXPECT_EQ(result.message.substr(0, 14), "cannot create ") << result.message;
    EXPECT_EQ(result.message.substr(result.message.size() - 21), "; nothing was changed");
    EXPECT_EQ(snapshot(install), before) << "moved files back, created folders removed";
    EXPECT_FALSE(exists(plan.staging));
    EXPECT_TRUE(file_exists(plan.download));
}

TEST_F(FolderInstall, AReleaseHoldingALinkIsRefused) {
    // The link in the release will point here, so anything written or deleted through it would
    // change this folder's snapshot.
    mkdirs(dir / "outside");
    write_file(dir / "outside/keep", "mine");
    const UpdatePlan plan =
        plan_with(fake_tar(dir / "tar", "ln -s '" + dir.path + "/outside' \"$r/mods/evil\""));
    write_file(plan.download, "the zip");
    const auto before = snapshot(install);
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, false);
    EXPECT_EQ(result.message, "the release's zip holds mods/evil, which is neither a file nor a folder; nothing was changed");
    EXPECT_EQ(snapshot(install), before);
    EXPECT_FALSE(exists(plan.staging));
    EXPECT_EQ(snapshot(dir / "outside"), (std::map<std::string, std::string>{{"keep", "mine"}}));
}

TEST_F(FolderInstall, ALinkAsTheReleasesOneFolderIsNoRelease) {
    // The folder behind the link holds both programs, so following the link would find a complete
    // release. The tar puts nothing but the link into its folder, which therefore must not count
    // as the zip's one folder.
    mkdirs(dir / "elsewhere/" + std::string(kReleaseName));
    write_file(dir / "elsewhere/" + std::string(kReleaseName) + "/quilmo-launcher", "x");
    write_file(dir / "elsewhere/" + std::string(kReleaseName) + "/quilmo", "x");
    const UpdatePlan plan = plan_with(write_script(dir / "tar", "ln -s '" + dir.path + "/elsewhere/" + kReleaseName +
                                                                    "' \"$4/linked\"\n"));
    write_file(plan.download, "the zip");
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, false);
    EXPECT_EQ(result.message.substr(0, 26), "the release's zip has no q") << result.message;
    EXPECT_TRUE(file_exists(dir / "elsewhere/" + std::string(kReleaseName) + "/quilmo")) << "nothing taken from there";
}

TEST_F(FolderInstall, AStagingFolderThatIsALinkGoesAsALink) {
    mkdirs(dir / "outside");
    write_file(dir / "outside/keep", "mine");
    const UpdatePlan plan = plan_with(fake_tar(dir / "tar", ""));
    // The staging path is taken by a link before the install starts. Clearing it has to remove the
    // link alone: emptying the folder behind it would delete keep.
    ASSERT_EQ(symlink((dir / "outside").c_str(), plan.staging.c_str()), 0);
    write_file(plan.download, "the zip");
    expect_new_release(install_update(plan, plan.download, digest_of(plan.download), {}, false), plan, "fake tar");
    EXPECT_EQ(snapshot(dir / "outside"), (std::map<std::string, std::string>{{"keep", "mine"}}));
}

TEST_F(FolderInstall, FilesAFailedPutBackLeftBlockTheNextInstall) {
    const UpdatePlan plan = plan_with(fake_tar(dir / "tar", ""));
    write_file(plan.download, "the zip");
    // Lays out what a put-back that failed leaves: the backup of a user's or an old file, perhaps
    // the last copy. Clearing staging for a new install would destroy it, hence the refusal.
    mkdirs(plan.staging + "/old/mods/a");
    write_file(plan.staging + "/old/mods/a/mod.json", "not put back");
    const auto before = snapshot(install);
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, false);
    EXPECT_EQ(result.message,
              "a previous update left files it could not put back in " + plan.staging + "; nothing was changed");
    EXPECT_EQ(snapshot(install), before) << "the staging folder untouched too";

    // Empty folders left in old are no leftovers: the install goes ahead.
    ASSERT_EQ(unlink((plan.staging + "/old/mods/a/mod.json").c_str()), 0);
    expect_new_release(install_update(plan, plan.download, digest_of(plan.download), {}, false), plan, "fake tar");
}

TEST_F(FolderInstall, APackageThatChangesInStagingIsNotUnpacked) {
    // This tar succeeds whatever the zip holds, so a spoiled copy cannot fail at the unpacking;
    // the refusal has to come from the digest.
    const UpdatePlan plan = plan_with(fake_tar(dir / "tar", "touch unpacked"));
    write_file(plan.download, "the zip");
    const auto before = snapshot(install);
    install_set_staged_copy_hook(alter_copy);
    const InstallResult result = install_update(plan, plan.download, digest_of(plan.download), {}, false);
    install_set_staged_copy_hook(nullptr);
    // For a release folder the copy is a file inside staging, whereas for an AppImage the staging
    // path is itself the copy.
    EXPECT_EQ(g_altered_copy, plan.staging + "/package.zip");
    EXPECT_EQ(result.message, "the copy in " + plan.staging + " does not match the release's SHA-256; nothing was changed");
    EXPECT_EQ(snapshot(install), before);
}

TEST(StagingLeftovers, OnlyFilesInOldCount) {
    ScratchDir dir;
    struct Case {
        const char* shows;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool leftovers;
    };
    const std::vector<Case> cases = {
        {"no staging folder", {}, {}, false},
        {"empty folders in old", {"s/old/a/b", "s/old/c"}, {}, false},
        {"files outside old", {"s/new/x", "s/old"}, {"s/package.zip", "s/new/x/f"}, false},
        {"a file deep in old", {"s/old/a/b"}, {"s/old/a/b/f"}, true},
        {"a file at old's top", {"s/old"}, {"s/old/f"}, true},
    };
    for (const Case& c : cases) {
        ScratchDir each;
        // Folders come before the files that need them. The first case makes none, so "s" does not
        // exist at all and still has to give false.
        for (const std::string& folder : c.folders) mkdirs(each / folder);
        for (const std::string& file : c.files) write_file(each / file, "x");
        EXPECT_EQ(staging_has_leftovers(each / "s"), c.leftovers) << c.shows;
    }
}

}}  // namespace

namespace { namespace QLM_UNIT {

// Drops the capabilities by which a superuser writes, reads and passes folders past their modes,
// from this process and from what it may take up again: from then on the modes hold for it as
// for any owner. (Another user instead would need every folder above the scratch folder to
// let others pass, which a private $TMPDIR does not.)
bool drop_file_overrides() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // Read first, so that clearing three bits leaves the other capabilities as they were.
    if (syscall(SYS_capget, &header, data) != 0) return false;
    // A capability's number gives its word and bit: CAP_FOWNER is 3, so word 3 / 32 = 0 and bit 3
    // % 32 = 3. The permitted set is cleared too, or the process could raise the effective bits
    // again.
    for (unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs check where folder cannot be written: the folder made read-only, and for a superuser
// (who writes anywhere) in a child process without the capabilities that pass over it. check
// answers "" when it holds, else what went wrong.
std::string in_unwritable_folder(const std::string& folder,
                                 const std::function<std::string()>& check) {
    chmod(folder.c_str(), 0555);
    std::string outcome;
    if (geteuid() != 0) {
        outcome = check();
        chmod(folder.c_str(), 0755);
        return outcome;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "no pipe";
    // Permitted capabilities cannot be regained once dropped, so a child gives them up and the
    // test process keeps its own.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        if (!drop_file_overrides()) _exit(3);
        outcome = check();
        // A failed expectation in the child would not reach the parent's test, so the outcome
        // travels as text. _exit skips the exit handlers and the output buffers copied from the
        // parent.
        const ssize_t written = write(pipe_fds[1], outcome.data(), outcome.size());
        _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 4);
    }
    // While the parent held this end open, its read loop would never see the end of the pipe and
    // would hang.
    close(pipe_fds[1]);
    char buffer[512];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    chmod(folder.c_str(), 0755);
    // An empty outcome means success, so a child that ended early must not pass for one. The
    // number is the raw wait status: exit code 3 shows as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the checking child ended with " + std::to_string(status);
    return outcome;
}

TEST(UnwritableFolder, NoPlanAndNoInstallChangesAnything) {
    ScratchDir dir;
    ASSERT_TRUE(create_directories(dir / "images", nullptr));
    ASSERT_TRUE(create_directories(dir / "downloads", nullptr));
    const std::string image = dir / "images/Game.AppImage";
    write_file(image, "the old image");
    write_file(dir / "images/quilmo-launcher", "launcher");
    write_file(dir / "downloads/new.AppImage", "the new image");
    write_file(dir / "tar", "");
    const std::string digest = digest_of(dir / "downloads/new.AppImage");

    // The check may run in a forked child, so it returns its complaint as text and uses no EXPECT.
    const std::string outcome = in_unwritable_folder(dir / "images", [&]() -> std::string {
        UpdateSystem appimage_system;
        appimage_system.os_kind = 1;
        appimage_system.appimage = image;
        UpdatePlan plan = update_plan(appimage_system, dir / "downloads");
        const std::string replace = "The AppImage's folder (" + dir / "images" +
                                    ") is not writable, so the launcher cannot replace it: ";
        if (plan.kind != 0 || plan.reason.compare(0, replace.size(), replace) != 0) return "AppImage plan: " + plan.reason;
        UpdateSystem folder_system;
        folder_system.os_kind = 2;
        folder_system.folder = dir / "images";
        folder_system.tar = dir / "tar";
        plan = update_plan(folder_system, dir / "downloads");
        if (plan.kind != 0 || plan.reason.find(") is not writable, so the launcher cannot update it") == std::string::npos)
            return "folder plan: " + plan.reason;

        // The folder turned read-only after planning.
        plan.kind = 1;
        // Turns the refused folder plan into an AppImage plan by hand, since update_plan gives
        // none for this folder. Staging lies beside the image, so writing the copy is the step
        // that has to fail.
        plan.target = image;
        plan.launcher = image;
        plan.staging = update_temp_path(image);
        const InstallResult result = install_update(plan, dir / "downloads/new.AppImage", digest, {}, false);
        const std::string written = "cannot write the new AppImage beside the old one (" + plan.staging + "): ";
        if (result.installed || result.message.compare(0, written.size(), written) != 0 ||
            result.message.find("; nothing was changed") == std::string::npos)
            return "install: " + result.message;
        return "";
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(read_file(image), "the old image");
    EXPECT_FALSE(exists(update_temp_path(image)));
    EXPECT_TRUE(file_exists(dir / "downloads/new.AppImage"));
}

}}  // namespace
