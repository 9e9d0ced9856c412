// Two paths compared as the files they name: spelled alike or not, through links, to files
// that do not exist yet, and a path against another's temporary file.
#include "runtime/core/same_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

TEST(SameFile, PathsThatNameOneFileAreFound) {
    const std::string dir = make_scratch_dir();
    const std::string a = dir + "/a.mcd", b = dir + "/b.mcd", hard = dir + "/hard.bin";
    std::ofstream(a) << "a file";
    ASSERT_EQ(link(a.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(a.c_str(), (dir + "/link.mcd").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    // Links to b, which does not exist yet: by its full path, and relative to the link's folder.
    ASSERT_EQ(symlink(b.c_str(), (dir + "/to-new.mcd").c_str()), 0);
    ASSERT_EQ(symlink("../b.mcd", (dir + "/sub/up-to-new.mcd").c_str()), 0);
    ASSERT_EQ(symlink("to-new.mcd", (dir + "/chain.mcd").c_str()), 0);
    struct row {
        const char* shows;
        std::string path1, path2;
        bool one;
    } rows[] = {
        {"the same existing path", a, a, true},
        {"a symbolic link to it", a, dir + "/link.mcd", true},
        {"a hard link to it, by device and inode", hard, a, true},
        {"a dotted path to a new file", b, dir + "/sub/../b.mcd", true},
        {"one new file spelled twice", dir + "/./b.mcd", b, true},
        {"a file and its temporary file", b, temp_of(b), true},
        {"a link to a file that does not exist yet", dir + "/to-new.mcd", b, true},
        {"a relative link to it from another folder", b, dir + "/sub/up-to-new.mcd", true},
        {"two links to it, one through the other", dir + "/chain.mcd", dir + "/sub/up-to-new.mcd", true},
        {"a link and the link's temporary file's name", temp_of(b), dir + "/to-new.mcd", true},
        {"two files", a, b, false},
        {"same name in two folders", b, dir + "/sub/b.mcd", false},
    };
    for (const auto& r : rows) EXPECT_EQ(paths_name_one_file(r.path1.c_str(), r.path2.c_str()), r.one) << r.shows;
}

// A descriptor's entry (/dev/fd/N, /proc/self/fd/N) names the file the descriptor is open on,
// whose name may not lead there: a pipe has none, a removed file's is another file's now.
TEST(SameFile, ADescriptorNamesTheFileItIsOpenOn) {
    const std::string dir = make_scratch_dir(), a = dir + "/a", hard = dir + "/hard", removed = dir + "/removed";
    std::ofstream(a) << "a file";
    ASSERT_EQ(link(a.c_str(), hard.c_str()), 0);
    std::ofstream(removed) << "removed while open";
    const int on_a = open(a.c_str(), O_RDONLY | O_CLOEXEC), on_removed = open(removed.c_str(), O_RDONLY | O_CLOEXEC);
    int pipe_ends[2];
    ASSERT_GE(on_a, 0);
    ASSERT_GE(on_removed, 0);
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    ASSERT_EQ(unlink(removed.c_str()), 0);
    std::ofstream(removed) << "a new file at the name";
    const auto fd = [](const char* folder, int n) { return std::string(folder) + std::to_string(n); };
    struct row {
        const char* shows;
        std::string path1, path2;
        bool one;
    } rows[] = {
        {"a descriptor open on a file", fd("/proc/self/fd/", on_a), a, true},
        {"a descriptor and a hard link of its file", fd("/dev/fd/", on_a), hard, true},
        {"a pipe named by its descriptor twice", fd("/dev/fd/", pipe_ends[1]), fd("/proc/self/fd/", pipe_ends[1]), true},
        {"a pipe and another pipe", fd("/dev/fd/", pipe_ends[1]), "/dev/stdin", false},
        {"a descriptor on a removed file and the new file at its name", fd("/proc/self/fd/", on_removed), removed,
         false},
    };
    for (const auto& r : rows) EXPECT_EQ(paths_name_one_file(r.path1.c_str(), r.path2.c_str()), r.one) << r.shows;
    close(on_a);
    close(on_removed);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

}} // namespace
