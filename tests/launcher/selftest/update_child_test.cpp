// The launcher as the update child: its modes picked by the arguments, the stand-in tar run as
// a program, and the relaunched new build that cleans up before it reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/web_requests.h"

namespace { namespace QLM_UNIT {

// The launcher (or a copy of it) as the update child, in the folder cwd.
program_run run_child(const std::string& launcher, const std::string& cwd, const std::vector<std::string>& args) {
    // In the script "sh" is $0 and cwd is $1; shift drops cwd, which leaves the launcher and its
    // arguments as "$@". exec replaces the shell, so the exit status is the launcher's own. The
    // quotes keep paths with spaces whole.
    std::vector<std::string> words = {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", cwd, launcher};
    words.insert(words.end(), args.begin(), args.end());
    return run_program("/bin/sh", words, {"QLM_LAUNCHER_FAKE_GAME=update", "APPIMAGE=", "APPDIR="});
}

TEST(UpdateChild, ArgumentsThatFitNoModeAre64) {
    ScratchDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-c", "-f", "z.zip", "--format", "zip"},
        {"-c", "-F", "z.zip", "--format", "zip", "d"},
        {"-xf", "z.zip", "-c", "out"},
        {"-x", "z.zip", "-C", "out"},
        {"relaunched"},
        {"relaunched", "m", "extra"},
        {"apply", "d", "digest", "tar"},
        {"Apply", "d", "digest", "tar", "marker"},
    };
    // The cases lie close to the accepted forms: one word too few or too many, -F for -f, -c for
    // -C, -x without its f, or a capital letter. So both the number of words and their exact
    // spelling count. 64 is the usual exit code for wrong usage (EX_USAGE).
    for (const auto& args : cases) {
        const program_run run = run_child(QLM_LAUNCHER_BINARY, dir.path, args);
        EXPECT_EQ(run.exit_status, 64) << args.size() << " arguments";
        EXPECT_EQ(run.err, "self-test: update: unknown child arguments\n") << args.size() << " arguments";
    }
}

TEST(UpdateChild, TheStandInTarPacksAndUnpacks) {
    ScratchDir dir;
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/tree/sub'").c_str()), 0);
    write_file(dir / "tree/sub/file", "content");
    program_run run = run_child(QLM_LAUNCHER_BINARY, dir.path, {"-c", "-f", "t.zip", "--format", "zip", "tree"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    run = run_child(QLM_LAUNCHER_BINARY, dir.path, {"-xf", "t.zip", "-C", "out"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "out/tree/sub/file"), "content");

    // These 36 characters are more than the 30 of a local header, so the refusal comes from the
    // missing signature and not from the length.
    write_file(dir / "text.zip", "only words, long enough for a header");
    run = run_child(QLM_LAUNCHER_BINARY, dir.path, {"-xf", "text.zip", "-C", "out"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "stand-in tar: Error opening archive: text.zip is not a zip\n");
    // "tree" can be packed, as the first run showed; what fails is opening a zip in the folder
    // "missing", which does not exist.
    run = run_child(QLM_LAUNCHER_BINARY, dir.path, {"-c", "-f", "missing/t.zip", "--format", "zip", "tree"});
    EXPECT_EQ(run.exit_status, 1) << "a zip that cannot be written";
}

TEST(UpdateChild, TheRelaunchedBuildCleansUpBeforeItReports) {
    ScratchDir dir;
    // The relaunched mode deletes files that lie beside the launcher, so it runs on a copy in the
    // scratch folder and stays away from the build folder.
    const std::string copy = dir / "quilmo-launcher";
    ASSERT_EQ(system(("cp '" QLM_LAUNCHER_BINARY "' '" + copy + "'").c_str()), 0);
    write_file(dir / "quilmo-launcher.old", "the previous launcher");
    // The folder inside makes the leftover non-empty, so a plain rmdir would not be enough.
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/quilmo-update.tmp/new'").c_str()), 0);
    program_run run = run_child(copy, dir.path, {"relaunched", dir / "marker.txt"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The second line tells whether the old launcher is gone, so the removal has to be tried
    // before the marker is written.
    EXPECT_EQ(read_file(dir / "marker.txt"), "relaunched\nold gone\n");
    EXPECT_FALSE(file_exists(dir / "quilmo-launcher.old"));
    EXPECT_FALSE(file_exists(dir / "quilmo-update.tmp"));
    EXPECT_TRUE(file_exists(copy));

    // A previous launcher that cannot be removed (here a folder with a file) is reported.
    ASSERT_EQ(system(("mkdir -p '" + dir.path + "/quilmo-launcher.old/busy'").c_str()), 0);
    // The same marker is used again and must hold just the new report, so it is replaced and not
    // appended to. A failed cleanup still exits with 0.
    run = run_child(copy, dir.path, {"relaunched", dir / "marker.txt"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "marker.txt"), "relaunched\nold present\n");
    // "launcher: cannot remove " is 24 characters and "/q" two more, hence 26 plus the folder's
    // length. What follows is left open.
    EXPECT_EQ(run.err.substr(0, 26 + dir.path.size()), "launcher: cannot remove " + dir.path + "/q") << run.err;

    run = run_child(copy, dir.path, {"relaunched", dir / "no-folder/marker.txt"});
    EXPECT_EQ(run.exit_status, 1) << "a marker that cannot be written";
}

}}  // namespace
