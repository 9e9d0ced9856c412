// Paths that name a descriptor of this process, found through links as the kernel follows them,
// and the descriptors open when the program was started.
#include "runtime/core/descriptor_paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Resolves paths to descriptor numbers and tells descriptors open at a noted moment from later
// ones. The first test builds links in a scratch folder and compares the number found for each
// path, with -1 for a path that names no descriptor of this process. The second opens one
// descriptor on each side of descriptors_note_inherited and asks about both by number and by path.
TEST(DescriptorPaths, APathNamesADescriptorOfThisProcessWhereverItsLinksLead) {
    const std::string dir = make_scratch_dir(), own = "/proc/" + std::to_string(getpid());
    ASSERT_EQ(symlink("/dev/stderr", (dir + "/err").c_str()), 0);
    // The target is relative, so it must be resolved against the folder that holds the link, not
    // the working directory.
    ASSERT_EQ(symlink("err", (dir + "/to-err").c_str()), 0);
    ASSERT_EQ(symlink("/dev/fd", (dir + "/fds").c_str()), 0);
    // The two links name each other, so a search that followed links without a limit would not
    // end.
    ASSERT_EQ(symlink("loop-b", (dir + "/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir + "/loop-b").c_str()), 0);
    std::ofstream(dir + "/file") << "a file";
    const struct {
        const char* shows;
        std::string path;
        int fd;
    } rows[] = {
        {"standard output", "/dev/stdout", 1},
        {"standard error", "/dev/stderr", 2},
        {"a descriptor in /dev/fd, open or not", "/dev/fd/5", 5},
        {"one in /proc/self/fd", "/proc/self/fd/12", 12},
        {"one in this thread's folder", "/proc/thread-self/fd/3", 3},
        {"one in this process's folder by its number", own + "/fd/4", 4},
        {"a link to standard error", dir + "/err", 2},
        {"a relative link to that link", dir + "/to-err", 2},
        {"a descriptor through a link to the folder", dir + "/fds/7", 7},
        {"a number the kernel would not write", "/proc/self/fd/07", -1},
        {"another process's descriptor", "/proc/1/fd/1", -1},
        {"a descriptor's information", "/proc/self/fdinfo/1", -1},
        {"the folder itself", "/dev/fd", -1},
        {"a file", dir + "/file", -1},
        {"a file not made yet", dir + "/3", -1},
        {"links in a loop, followed no further than the kernel would", dir + "/loop-a", -1},
    };
    for (const auto& r : rows) EXPECT_EQ(descriptor_named(r.path.c_str()), r.fd) << r.shows << ": " << r.path;
}

// What is open when the program starts, the shell opened: a descriptor opened later is the
// program's own.
TEST(DescriptorPaths, OnlyTheDescriptorsOpenAtTheStartAreInherited) {
    const int before = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(before, 0);
    // The order matters: what is open at this call counts as inherited, so one descriptor is
    // opened before it and the other after.
    descriptors_note_inherited();
    // The first descriptor is still open, so the kernel must give this one a different number.
    const int after = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(after, 0);
    EXPECT_TRUE(descriptor_inherited(before));
    EXPECT_FALSE(descriptor_inherited(after));
    EXPECT_TRUE(names_inherited_descriptor(("/dev/fd/" + std::to_string(before)).c_str()));
    EXPECT_FALSE(names_inherited_descriptor(("/proc/self/fd/" + std::to_string(after)).c_str()));
    // -1 is what descriptor_named gives for a path without a descriptor, so it must count as not
    // inherited.
    EXPECT_FALSE(descriptor_inherited(-1));
    close(before);
    close(after);
}

}} // namespace
