// The tests' scratch folders as a run of a test program leaves them: removed at its end, or
// with QLM_TEST_KEEP=1 kept in the one folder that the run names on its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// A run of this test program on one quick test that makes a scratch folder, its temporary
// folder the one given, QLM_TEST_KEEP as given.
program_run run_one_test(const std::string& temporary, const char* keep) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return run_program(self, {"--gtest_filter=SettingsPaths.ReadTextFile"},
                       {"TMPDIR=" + temporary, std::string("QLM_TEST_KEEP=") + keep, "QLM_TEST_SCRATCH_ROOT="});
}

size_t entries_in(const std::string& dir) {
    std::error_code error;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        n++;
    return n;
}

TEST(ScratchFolders, AKeptRunNamesTheOneFolderThatKeepsThemAndLaterRunsAddToIt) {
    const std::string temporary = make_scratch_dir();
    const std::string kept = temporary + "/quilmo-test-kept";
    const program_run first = run_one_test(temporary, "1");
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_NE(first.err.find("test: scratch folders kept in " + kept + "\n"), std::string::npos) << first.err;
    EXPECT_EQ(entries_in(temporary), 1u) << "nothing beside the kept folder";
    const size_t after_first = entries_in(kept);
    EXPECT_GE(after_first, 2u) << "the run's crash folder and its test's folder";

    const program_run second = run_one_test(temporary, "1");
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_NE(second.err.find("test: scratch folders kept in " + kept + "\n"), std::string::npos) << second.err;
    EXPECT_EQ(entries_in(kept), 2 * after_first) << "the second run's folders beside the first's";
}

TEST(ScratchFolders, ARunThatKeepsNothingLeavesNothingAndSaysNothing) {
    const std::string temporary = make_scratch_dir();
    const program_run r = run_one_test(temporary, "");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err.find("test: scratch folders"), std::string::npos) << r.err;
    EXPECT_EQ(entries_in(temporary), 0u);
}

TEST(ScratchFolders, AKeptFolderThatIsALinkIsRefused) {
    const std::string temporary = make_scratch_dir(), elsewhere = make_scratch_dir();
    ASSERT_EQ(symlink(elsewhere.c_str(), (temporary + "/quilmo-test-kept").c_str()), 0);
    const program_run r = run_one_test(temporary, "1");
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    EXPECT_NE(r.err.find("test: " + temporary + "/quilmo-test-kept is not a folder of this user's"), std::string::npos)
        << r.err;
    EXPECT_EQ(entries_in(elsewhere), 0u) << "nothing written through the link";
}

}} // namespace
