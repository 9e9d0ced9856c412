// Host services: path helpers, directory creation, the cache folder, the program's path,
// positional reads, file status, rename and line buffering, on files in a scratch folder.
#include "runtime/core/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Exercises the thin layer over the operating system with real files, links, pipes and environment
// variables instead of mocks. Most tests walk a table of cases, each named through a trace so that
// a failure tells which row broke. Those that touch the disk use this fixture, which asks for a
// scratch folder before each test and builds paths below it. Tests of functions that fill a buffer
// put marker bytes in it first, so that a missing terminator or a write past the given size shows
// up.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { dir = make_scratch_dir(); }

    std::string at(const std::string& name) const { return dir + "/" + name; }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on, possibly without the file.
    void write_file(const std::string& path, const std::string& bytes) const {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }

    std::string dir;
};

bool is_directory(const std::string& path) {
    // A missing path makes stat fail and counts as no directory; a symbolic link is followed to
    // its target.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(HostPath, SeparatorsAndAbsolutePaths) {
    struct path_case {
        const char* what;
        const char* path;
        bool absolute;
        ptrdiff_t last_separator;  // -1: none
    };
    const std::vector<path_case> cases = {
        {"nested relative path", "a/b/c", false, 3},
        {"absolute path", "/usr/lib/x", true, 8},
        {"the root alone", "/", true, 0},
        {"trailing separator is the last one", "dir/", false, 3},
        {"a bare name has none", "name", false, -1},
        {"empty path", "", false, -1},
        {"a backslash is no separator", "a\\b", false, -1},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sys_path_is_absolute(c.path), c.absolute);
        const char* last = sys_path_last_separator(c.path);
        // The subtraction gives an index only if the returned pointer points into the string
        // passed in, so this also checks that no copy is returned. For "/usr/lib/x" the index is
        // 8.
        EXPECT_EQ(last ? last - c.path : -1, c.last_separator);
    }
    EXPECT_TRUE(path_is_separator('/'));
    EXPECT_FALSE(path_is_separator('\\'));
}

TEST_F(HostTest, MakeDirs) {
    ASSERT_EQ(mkdir(at("existing").c_str(), 0755), 0);
    write_file(at("file"), "x");

    // A path of exactly 4,095 characters (the longest the kernel takes) and one longer.
    std::string longest = at("long-ok");
    while (4095 - longest.size() > 250) longest += "/" + std::string(200, 'd');
    longest += "/" + std::string(4095 - longest.size() - 1, 'e');
    ASSERT_EQ(longest.size(), 4095u);
    // The two prefixes have the same length, so swapping them and adding one character gives
    // exactly 4,096. The different first folder lets the test see whether any level was made
    // before the failure.
    const std::string too_long = at("long-no") + longest.substr(at("long-ok").size()) + "x";
    ASSERT_EQ(too_long.size(), 4096u);

    struct dirs_case {
        const char* what;
        std::string path;
        int result;
        int error;      // errno when the result is -1
        std::string made;  // a directory that must exist afterwards, or empty
        std::string absent;  // a path that must not exist afterwards, or empty
    };
    const std::vector<dirs_case> cases = {
        {"an existing directory succeeds", at("existing"), 0, 0, at("existing"), ""},
        {"three new levels are all made", at("n1/n2/n3"), 0, 0, at("n1/n2/n3"), ""},
        {"a trailing separator is accepted", at("t1/t2/"), 0, 0, at("t1/t2"), ""},
        {"a parent that is a regular file fails", at("file/sub"), -1, ENOTDIR, "", at("file/sub")},
        {"the path itself being a regular file fails", at("file"), -1, EEXIST, "", ""},
        {"4,095 characters are made", longest, 0, 0, longest, ""},
        {"4,096 characters fail before anything is made", too_long, -1, ENAMETOOLONG, "", at("long-no")},
    };
    for (const dirs_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that a value left by an earlier row cannot pass for this row's error.
        errno = 0;
        EXPECT_EQ(sys_make_dirs(c.path.c_str()), c.result);
        // errno means something only after a failure; a successful call may leave it changed.
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
        if (!c.made.empty()) {
            EXPECT_TRUE(is_directory(c.made));
        }
        if (!c.absent.empty()) {
            EXPECT_NE(access(c.absent.c_str(), F_OK), 0);
        }
    }
}

TEST(HostCacheDir, EnvironmentAndBufferSize) {
    struct cache_case {
        const char* what;
        const char* xdg;   // nullptr: unset
        const char* home;
        size_t size;
        bool ok;
        const char* text;
    };
    // The expected path has 20 characters, so a size of 20 lacks room for the terminator and 21 is
    // the smallest that works.
    const std::vector<cache_case> cases = {
        {"an absolute XDG_CACHE_HOME wins", "/x/cache", "/home/u", 256, true, "/x/cache/quilmo-port"},
        {"a relative XDG_CACHE_HOME falls back to HOME", "rel/cache", "/home/u", 256, true, "/home/u/.cache/quilmo-port"},
        {"an empty XDG_CACHE_HOME falls back to HOME", "", "/home/u", 256, true, "/home/u/.cache/quilmo-port"},
        {"no XDG_CACHE_HOME uses HOME", nullptr, "/home/u", 256, true, "/home/u/.cache/quilmo-port"},
        {"neither absolute fails", "rel/cache", "home/u", 256, false, ""},
        {"neither set fails", nullptr, nullptr, 256, false, ""},
        {"no room for the NUL fails and leaves nothing", "/x/cache", nullptr, 20, false, ""},
        {"just room for the NUL fits", "/x/cache", nullptr, 21, true, "/x/cache/quilmo-port"},
    };
    for (const cache_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables are set for one row only; the guards go out of scope before the next row
        // starts.
        scoped_env xdg("XDG_CACHE_HOME", c.xdg);
        scoped_env home("HOME", c.home);
        char out[256];
        // With the buffer full of marks, the comparison with "" on a failing row proves that the
        // function itself wrote the terminator at the front.
        memset(out, '#', sizeof out);
        EXPECT_EQ(cache_dir(out, c.size), c.ok);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(HostExePath, NeedsRoomForTheTerminatingZero) {
    char full[4096];
    ASSERT_TRUE(sys_exe_path(full, sizeof full));
    ASSERT_TRUE(sys_path_is_absolute(full));
    EXPECT_EQ(access(full, X_OK), 0);
    // The length leaves out the terminator, so a buffer of this size is one byte too small.
    const size_t length = strlen(full);

    struct size_case {
        const char* what;
        size_t size;
        bool ok;
    };
    const std::vector<size_case> cases = {
        {"exactly the path's length fails", length, false},
        {"one more byte fits", length + 1, true},
        {"a one-byte buffer fails", 1, false},
        {"an empty buffer fails", 0, false},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra byte also gives the size-0 row a valid element to look at.
        std::vector<char> out(c.size + 1, '#');  // one guard byte past the given size
        EXPECT_EQ(sys_exe_path(out.data(), c.size), c.ok);
        EXPECT_EQ(out[c.size], '#');
        if (c.ok) {
            EXPECT_STREQ(out.data(), full);
        } else if (c.size != 0) {
            EXPECT_EQ(out[0], '\0');
        }
    }
}

TEST_F(HostTest, RealpathResolvesAndChecksTheBuffer) {
    ASSERT_EQ(mkdir(at("real").c_str(), 0755), 0);
    // The link's target is relative to the folder that holds the link, so it points to the
    // directory made above.
    ASSERT_EQ(symlink("real", at("link").c_str()), 0);
    char base[4096];
    // The scratch folder may itself be reached through a link, so the expected text starts from
    // its resolved path.
    ASSERT_NE(realpath(dir.c_str(), base), nullptr);
    const std::string canonical = std::string(base) + "/real";

    struct real_case {
        const char* what;
        std::string path;
        size_t size;
        bool ok;
    };
    const std::vector<real_case> cases = {
        {"a symlink, dot and dot-dot resolve", at("link/./../link/"), 4096, true},
        {"a missing file fails", at("missing"), 4096, false},
        {"a buffer of exactly the length fails", at("link"), canonical.size(), false},
        {"one more byte fits", at("link"), canonical.size() + 1, true},
    };
    for (const real_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> out(c.size + 1, '#');
        EXPECT_EQ(sys_realpath(c.path.c_str(), out.data(), c.size), c.ok);
        EXPECT_EQ(out[c.size], '#');
        if (c.ok) {
            EXPECT_EQ(std::string(out.data()), canonical);
        }
    }
}

TEST_F(HostTest, PreadAtOffsets) {
    std::string bytes(100, '\0');
    // The step of 3 shares no factor with 256, so the 100 bytes all differ even after wrapping,
    // and a read from the wrong offset cannot match by chance.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 3 + 1);
    write_file(at("data"), bytes);
    const int fd = sys_open_read(at("data").c_str());
    ASSERT_GE(fd, 0);
    // The descriptor must not be passed on to a program started with exec.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    struct pread_case {
        const char* what;
        int64_t offset;
        size_t size;
        int64_t result;
    };
    const std::vector<pread_case> cases = {
        {"the start", 0, 4, 4},
        {"the middle", 50, 10, 10},
        {"a read across the end is short", 96, 10, 4},
        {"at the end nothing is read", 100, 4, 0},
        {"past the end nothing is read", 200, 4, 0},
    };
    for (const pread_case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[16];
        // This has to stop the test on a mismatch: the result is cast to an unsigned length below,
        // where -1 would become a huge number.
        ASSERT_EQ(sys_pread(fd, out, c.size, c.offset), c.result);
        // The offset is clamped because substr throws when it starts past the end. For offset 200
        // it becomes 100 and the expected text is empty; for offset 96 only 4 of the 10 bytes
        // asked for remain.
        EXPECT_EQ(std::string(out, static_cast<size_t>(c.result)),
                  bytes.substr(std::min<size_t>(static_cast<size_t>(c.offset), bytes.size()),
                               static_cast<size_t>(c.result)));
    }
    sys_close(fd);

    char out[4];
    errno = 0;
    // The read follows the close directly, before another open could be given the same descriptor
    // number.
    EXPECT_EQ(sys_pread(fd, out, sizeof out, 0), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(sys_open_read(at("missing").c_str()), -1);
}

TEST_F(HostTest, FileStat) {
    write_file(at("data"), std::string(100, 'z'));
    // Both times share their seconds and differ in the nanoseconds, so returning the access time
    // by mistake would be noticed.
    const timespec times[2] = {{1234567890, 987654321}, {1234567890, 123456789}};  // atime, mtime
    ASSERT_EQ(utimensat(AT_FDCWD, at("data").c_str(), times, 0), 0);
    const int fd = sys_open_read(at("data").c_str());
    ASSERT_GE(fd, 0);
    // Inode and device numbers cannot be known beforehand, so the system's own fstat supplies
    // them.
    struct stat want;
    ASSERT_EQ(fstat(fd, &want), 0);

    sys_stat st{};
    ASSERT_EQ(sys_file_stat(fd, &st), 0);
    EXPECT_EQ(st.size, 100u);
    EXPECT_EQ(st.is_regular, 1);
    EXPECT_EQ(st.mtime_sec, 1234567890);
    EXPECT_EQ(st.mtime_nsec, 123456789);
    EXPECT_EQ(st.inode, want.st_ino);
    EXPECT_EQ(st.device, want.st_dev);
    sys_close(fd);

    const int dir_fd = sys_open_read(dir.c_str());
    ASSERT_GE(dir_fd, 0);
    ASSERT_EQ(sys_file_stat(dir_fd, &st), 0);
    // The same struct still holds 1 from the regular file, so the call has to write the 0 itself.
    EXPECT_EQ(st.is_regular, 0);
    sys_close(dir_fd);

    EXPECT_EQ(sys_file_stat(-1, &st), -1);
}

TEST_F(HostTest, RenameReplacesTheTarget) {
    write_file(at("state"), "old");
    write_file(at("state.tmp"), "new");
    ASSERT_EQ(sys_rename(at("state.tmp").c_str(), at("state").c_str()), 0);
    EXPECT_NE(access(at("state.tmp").c_str(), F_OK), 0);
    // The zeroed buffer supplies the terminator, since the file holds only the three characters.
    // Old and new text have equal length, so the content has to be compared as well as the count.
    char out[8] = {};
    const int fd = sys_open_read(at("state").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sys_pread(fd, out, sizeof out, 0), 3);
    EXPECT_STREQ(out, "new");
    sys_close(fd);
    EXPECT_EQ(sys_rename(at("missing").c_str(), at("other").c_str()), -1);
}

TEST(HostStream, LineBufferedStreamWritesAtEachNewline) {
    int fds[2];
    // A non-blocking read of an empty pipe returns -1 at once; a blocking one would hang the test
    // while the text is still buffered.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    FILE* f = fdopen(fds[1], "w");  // a pipe starts fully buffered
    ASSERT_NE(f, nullptr);
    stream_set_buffer(f);

    char out[16];
    fputs("ab", f);
    EXPECT_EQ(read(fds[0], out, sizeof out), -1);  // still buffered
    fputs("c\n", f);
    // All four bytes arrive together, which shows that the newline released the earlier "ab" too.
    ASSERT_EQ(read(fds[0], out, sizeof out), 4);
    EXPECT_EQ(std::string(out, 4), "abc\n");
    fclose(f);
    // Closing the stream has already closed the write end, so only the read end is left.
    close(fds[0]);
}

}}  // namespace
