// The link-safe tree removal: what it removes, what a link keeps safe, read-only folders.
#include "launcher/remove_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/web_requests.h"

using namespace kestrune;

namespace {

void make_dir(const std::string& path, mode_t mode = 0755) { ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path; }

TEST(RemoveTree, RemovesAFolderWithReadOnlyFoldersInside) {
    ScratchDir dir;
    const std::string tree = dir / "tree";
    make_dir(tree);
    make_dir(tree + "/a");
    make_dir(tree + "/a/b");
    write_file(tree + "/a/b/file", "x");
    write_file(tree + "/a/file", "x");
    ASSERT_EQ(chmod((tree + "/a/b").c_str(), 0555), 0);
    ASSERT_EQ(chmod((tree + "/a").c_str(), 0000), 0);
    std::string error = "untouched";
    EXPECT_TRUE(remove_tree(tree, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(file_exists(tree));
}

TEST(RemoveTree, NeverFollowsALink) {
    ScratchDir dir;
    make_dir(dir / "outside");
    write_file(dir / "outside/keep", "mine");
    struct Case {
        const char* what;
        std::string removed;  // the path handed over
        std::string link;     // a link to the outside folder made first
    };
    const Case cases[] = {
        {"a link inside the folder", dir / "tree", dir / "tree/link"},
        {"a link deeper inside", dir / "tree", dir / "tree/sub/link"},
        {"the folder itself a link", dir / "tree", dir / "tree"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("mkdir -p '" + dir.path + "/tree/sub'").c_str()), 0);
        if (c.link == c.removed) {
            ASSERT_EQ(system(("rm -r '" + c.removed + "'").c_str()), 0);
        }
        ASSERT_EQ(symlink((dir / "outside").c_str(), c.link.c_str()), 0) << c.what;
        EXPECT_TRUE(remove_tree(c.removed, nullptr)) << c.what;
        struct stat st;
        EXPECT_NE(lstat(c.removed.c_str(), &st), 0) << c.what;
        EXPECT_EQ(read_file(dir / "outside/keep"), "mine") << c.what;
    }
}

TEST(RemoveTree, AFileGoesAndAMissingPathIsSuccess) {
    ScratchDir dir;
    write_file(dir / "file", "x");
    EXPECT_TRUE(remove_tree(dir / "file", nullptr));
    EXPECT_FALSE(file_exists(dir / "file"));
    EXPECT_TRUE(remove_tree(dir / "missing", nullptr));
}

TEST(RemoveTree, SaysWhatItCouldNotRemove) {
    ScratchDir dir;
    std::string error;
    // The parent of a path is not a folder: the path cannot be looked at.
    write_file(dir / "file", "x");
    EXPECT_FALSE(remove_tree(dir / "file/below", &error));
    EXPECT_EQ(error, "cannot remove " + dir / "file/below" + ": Not a directory");
}

}  // namespace
