// Path texts of the settings model and its whole-file reading and atomic replacement.
#include "settings/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// A failed read is recorded but does not stop the test; text then stays empty, as read_text_file
// leaves it alone on failure.
std::string read_all(const std::string& path) {
    std::string text;
    EXPECT_TRUE(read_text_file(path, text, nullptr)) << path;
    return text;
}

TEST(SettingsPaths, IsAbsolute) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\a", true}, {"c:/a", true}, {"/a/b", true}, {"\\a", true},
        {"C:", false},   {"C:a", false}, {"", false},    {"a/b", false}, {"1:/a", false},
    };
    // A leading separator of either kind is enough, and so is a drive letter with a colon and a
    // separator. "C:" and "C:a" depend on the drive's current directory and are relative; "1:" is
    // no drive.
    for (const Case& c : cases) EXPECT_EQ(path_is_absolute(c.path), c.absolute) << c.path;
}

TEST(SettingsPaths, StringFunctions) {
    struct Case {
        const char* what;
        // Filled while the table is built, so the functions under test have run before the loop
        // compares anything.
        std::string got;
        const char* expected;
    } cases[] = {
        {"join plain", path_join("/a", "b"), "/a/b"},
        {"join after a backslash", path_join("C:\\a\\", "b"), "C:\\a\\b"},
        {"join with backslashes only", path_join("C:\\a", "b"), "C:\\a\\b"},
        {"join with both kinds", path_join("C:\\a/x", "b"), "C:\\a/x/b"},
        {"join an absolute name", path_join("/a", "/x"), "/x"},
        {"join to an empty dir", path_join("", "n"), "n"},
        {"join an empty name", path_join("/a/", ""), "/a/"},
        {"dir of a drive path", path_dir("C:\\b"), "C:\\"},
        {"dir", path_dir("/a/b"), "/a"},
        {"dir of a root file", path_dir("/b"), "/"},
        {"dir without separator", path_dir("name"), ""},
        {"dir of a relative path", path_dir("a\\b"), "a"},
        {"base", path_base("/a/b.cue"), "b.cue"},
        {"base of a drive path", path_base("C:\\x\\y.bin"), "y.bin"},
        {"base of a folder path", path_base("/a/"), ""},
        {"base without separator", path_base("n"), "n"},
        {"strip two slashes", path_strip_slash("/a/b//"), "/a/b"},
        {"strip the root", path_strip_slash("/"), "/"},
        {"strip a double root", path_strip_slash("//"), "/"},
        {"strip a drive root", path_strip_slash("C:/"), "C:/"},
        {"strip a drive root's second backslash", path_strip_slash("C:\\\\"), "C:\\"},
        {"strip empty", path_strip_slash(""), ""},
        {"resolve relative", path_resolve("/s", "card1.mcd"), "/s/card1.mcd"},
        {"resolve absolute", path_resolve("/s", "/abs/x.mcd"), "/abs/x.mcd"},
        {"resolve empty path", path_resolve("/s", ""), "/s"},
        {"resolve empty base", path_resolve("", "x"), "x"},
        {"url of a unix path", path_to_url("/home/a b/x"), "file:///home/a%20b/x"},
        {"url of a drive path", path_to_url("C:\\D W\\"), "file:///C:/D%20W/"},
        {"url of a byte above 0x7f", path_to_url("/\xC3"), "file:///%C3"},
        {"url keeps tilde and colon", path_to_url("/~a:b"), "file:///~a:b"},
        {"url encodes percent and hash", path_to_url("/%#?"), "file:///%25%23%3F"},
    };
    // Joining adds a backslash when the directory has backslashes and no slash, and a slash
    // otherwise: "C:\a/x" with "b" gives "C:\a/x/b". Stripping stops at a root, since "C:" without
    // its separator would be a different, relative path. URLs are encoded byte by byte, so the
    // single byte 0xC3 becomes %C3.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(SettingsPaths, FileChecksAndDirectories) {
    std::string dir = make_scratch_dir();
    std::string nested = path_join(dir, "a/b/c");
    // A marker text: success must not write to error, not even to clear it.
    std::string error = "untouched";
    ASSERT_TRUE(create_directories(nested, &error));
    EXPECT_EQ(error, "untouched");
    // A directory that already exists counts as success, and the error pointer may be null.
    EXPECT_TRUE(create_directories(nested, nullptr));
    EXPECT_TRUE(path_is_dir(nested));
    EXPECT_FALSE(path_is_file(nested));
    EXPECT_FALSE(path_is_dir(""));
    EXPECT_FALSE(path_is_file(""));

    std::string file = path_join(dir, "plain");
    ASSERT_TRUE(write_file_atomic(file, "x", nullptr));
    EXPECT_TRUE(path_is_file(file));
    // A plain file stands where a parent directory is needed, so nothing can be created below it.
    EXPECT_FALSE(create_directories(path_join(file, "sub"), &error));
    // rfind with position 0 tests for a prefix. The system's own reason follows the colon and is
    // not compared.
    EXPECT_EQ(error.rfind("cannot create " + path_join(file, "sub") + ": ", 0), 0u) << error;
}

TEST(SettingsPaths, SameDirectoryHoweverWritten) {
    const std::string dir = make_scratch_dir();
    const std::string mods = path_join(dir, "mods"), other = path_join(dir, "other");
    ASSERT_TRUE(create_directories(path_join(mods, "sub"), nullptr));
    ASSERT_TRUE(create_directories(other, nullptr));
    ASSERT_TRUE(write_file_atomic(path_join(dir, "plain"), "x", nullptr));
    // The link needs its target's real path, so it is made after mods exists.
    ASSERT_EQ(symlink(mods.c_str(), path_join(dir, "link").c_str()), 0);
    const struct {
        const char* what;
        std::string a, b;
        bool same;
    } cases[] = {
        {"one text", mods, mods, true},
        {"with a trailing slash", mods, mods + "/", true},
        {"through a sub-directory and ..", mods, path_join(mods, "sub/.."), true},
        {"through a symbolic link", path_join(dir, "link"), mods, true},
        {"two directories", mods, other, false},
        {"a directory and one inside it", mods, path_join(mods, "sub"), false},
        {"one file twice", path_join(dir, "plain"), path_join(dir, "plain"), false},
        {"a missing directory twice", path_join(dir, "missing"), path_join(dir, "missing"), false},
        {"empty texts", "", "", false},
    };
    // Equal texts are not enough: a file or a missing path compared with itself gives false,
    // because both sides must be existing directories.
    for (const auto& c : cases) EXPECT_EQ(path_same_dir(c.a, c.b), c.same) << c.what;
}

TEST(SettingsPaths, ReadTextFile) {
    std::string dir = make_scratch_dir();
    std::string with_nul = path_join(dir, "nul");
    // The length 5 is given because a string built from the literal alone would end at the NUL.
    // The bytes are a, NUL, b, CR and LF, and reading must neither cut nor convert them.
    ASSERT_TRUE(write_file_atomic(with_nul, std::string("a\0b\r\n", 5), nullptr));
    EXPECT_EQ(read_all(with_nul), std::string("a\0b\r\n", 5));

    // Preset to show that a failed read leaves the caller's text untouched.
    std::string text = "kept";
    std::string error;
    std::string missing = path_join(dir, "missing");
    EXPECT_FALSE(read_text_file(missing, text, &error));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(error, "cannot read " + missing + ": No such file or directory");
}

TEST(SettingsPaths, AtomicWrite) {
    std::string dir = make_scratch_dir();
    std::string path = path_join(dir, "settings.json");
    ASSERT_TRUE(write_file_atomic(path, "old", nullptr));
    // An unusual mode for a new file, so a replacement that took the default permissions would be
    // noticed below.
    chmod(path.c_str(), 0600);
    std::string error = "untouched";
    ASSERT_TRUE(write_file_atomic(path, "new", &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(read_all(path), "new");
    // The temporary file has taken the final name and must not remain under its own.
    EXPECT_FALSE(path_is_file(temp_of(path)));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replacement keeps the old file's permissions";

    std::string nowhere = path_join(dir, "no/such/dir/settings.json");
    EXPECT_FALSE(write_file_atomic(nowhere, "x", &error));
    // The message names the temporary file because opening it is the step that fails; missing
    // parent directories are not created.
    EXPECT_EQ(error, "cannot write " + temp_of(nowhere) + ": No such file or directory");
    EXPECT_FALSE(path_is_file(temp_of(nowhere)));
}

TEST(SettingsPaths, AtomicWriteReplacesALinksTarget) {
    std::string dir = make_scratch_dir();
    std::string target_dir = path_join(dir, "real");
    ASSERT_TRUE(create_directories(target_dir, nullptr));
    std::string target = path_join(target_dir, "settings.json");
    ASSERT_TRUE(write_file_atomic(target, "old", nullptr));
    std::string link = path_join(dir, "settings.json");
    // A relative link target is resolved from the link's own directory, so it leads to
    // real/settings.json under the scratch directory whatever the current directory is.
    ASSERT_EQ(symlink("real/settings.json", link.c_str()), 0);

    ASSERT_TRUE(write_file_atomic(link, "new", nullptr));
    struct stat st;
    // lstat describes the link itself; stat would follow it and report a regular file even with
    // the link intact.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(read_all(target), "new");
    // Checked beside the target and beside the link, so a leftover is found in either place.
    EXPECT_FALSE(path_is_file(temp_of(target)));
    EXPECT_FALSE(path_is_file(temp_of(link)));
}

TEST(SettingsPaths, FailedReplaceKeepsTheOldFile) {
    std::string dir = make_scratch_dir();
    // A directory where the file should be: the temporary file is written, the rename fails.
    std::string path = path_join(dir, "settings.json");
    // The directory inside also keeps the path from being empty, and its survival is checked at
    // the end.
    ASSERT_TRUE(create_directories(path_join(path, "inside"), nullptr));
    std::string error;
    EXPECT_FALSE(write_file_atomic(path, "x", &error));
    EXPECT_EQ(error.rfind("cannot replace " + path + ": ", 0), 0u) << error;
    // After a failed rename the temporary file is removed again.
    EXPECT_FALSE(path_is_file(temp_of(path)));
    EXPECT_TRUE(path_is_dir(path_join(path, "inside")));
}

}}  // namespace
}  // namespace kestrune
