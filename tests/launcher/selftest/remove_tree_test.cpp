// The link-safe trees: removal (what goes, what a link keeps safe, read-only folders), the
// listing and the kind of a path.
#include "launcher/remove_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/web_requests.h"

using namespace kestrune;

namespace { namespace QLM_UNIT {

// A failed assertion returns from this helper only; the calling test goes on, with the failure
// recorded.
void make_dir(const std::string& path, mode_t mode = 0755) { ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path; }

TEST(RemoveTree, RemovesAFolderWithReadOnlyFoldersInside) {
    ScratchDir dir;
    const std::string tree = dir / "tree";
    make_dir(tree);
    make_dir(tree + "/a");
    make_dir(tree + "/a/b");
    write_file(tree + "/a/b/file", "x");
    write_file(tree + "/a/file", "x");
    // The inner folder is changed first: once "a" has mode 0000, an ordinary user can no longer
    // reach "a/b" through it. Removal therefore has to give itself access to "a" before it can
    // list it, and to "a/b" before it can delete the file there.
    ASSERT_EQ(chmod((tree + "/a/b").c_str(), 0555), 0);
    ASSERT_EQ(chmod((tree + "/a").c_str(), 0000), 0);
    std::string error = "untouched";
    EXPECT_TRUE(remove_tree(tree, &error));
    // Success leaves the caller's error text as it was, so only the return value tells whether the
    // removal worked.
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
        // The case before has removed the tree, so it is built again for each one.
        ASSERT_EQ(system(("mkdir -p '" + dir.path + "/tree/sub'").c_str()), 0);
        // In the last case the link takes the place of the tree itself, and symlink fails on a
        // path that already exists, so the folder just made goes first.
        if (c.link == c.removed) {
            ASSERT_EQ(system(("rm -r '" + c.removed + "'").c_str()), 0);
        }
        ASSERT_EQ(symlink((dir / "outside").c_str(), c.link.c_str()), 0) << c.what;
        EXPECT_TRUE(remove_tree(c.removed, nullptr)) << c.what;
        struct stat st;
        // lstat looks at the path itself, so a link left behind would be found even if its target
        // were gone.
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
    // A missing path counts as success, but here the system answers "not a directory" instead of
    // "no such file", and that is reported as a failure. path_kind calls the same sort of path
    // missing.
    EXPECT_FALSE(remove_tree(dir / "file/below", &error));
    EXPECT_EQ(error, "cannot remove " + dir / "file/below" + ": Not a directory");
}

}}  // namespace

namespace { namespace QLM_UNIT {

std::string listing(const std::vector<TreeEntry>& entries) {
    // Indexed by the entry's kind, so the order of these names has to match the values of
    // PathKind.
    static const char* const kinds[] = {"missing", "file", "folder", "link", "other"};
    std::string text;
    for (const TreeEntry& entry : entries) text += entry.path + " " + kinds[entry.kind] + "\n";
    return text;
}

TEST(ListTree, FoldersBeforeTheirContentInByteOrderLinksAsLinks) {
    ScratchDir dir;
    const std::string tree = dir / "tree";
    ASSERT_EQ(system(("mkdir -p '" + tree + "/b/c' '" + tree + "/a-b' '" + dir.path + "/outside'").c_str()), 0);
    write_file(tree + "/b/c/deep", "x");
    // An upper-case name beside "c" tells byte order from alphabetical order: Z is 0x5A and c is
    // 0x63, so "b/Z" comes first.
    write_file(tree + "/b/Z", "x");
    write_file(tree + "/a", "x");
    write_file(tree + "/\xC3\xA9", "x");  // a byte past 0x7F sorts after every ASCII name
    write_file(dir / "outside/secret", "x");
    // The listing must show "b/link" as a link and nothing below it; "secret" would appear if the
    // link were followed.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (tree + "/b/link").c_str()), 0);
    // A pipe is neither file, folder nor link, which gives the kind "other".
    ASSERT_EQ(mkfifo((tree + "/pipe").c_str(), 0644), 0);
    EXPECT_EQ(listing(list_tree(tree)),
              "a file\n"
              "a-b folder\n"
              "b folder\n"
              "b/Z file\n"
              "b/c folder\n"
              "b/c/deep file\n"
              "b/link link\n"
              "pipe other\n"
              "\xC3\xA9 file\n");
}

TEST(ListTree, NothingBelowAMissingPathAFileOrALinkToAFolder) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    write_file(dir / "folder/file", "x");
    write_file(dir / "file", "x");
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
    for (const char* name : {"missing", "file", "link"}) EXPECT_EQ(listing(list_tree(dir / name)), "") << name;
    // The same folder that gave nothing through the link lists its file when named directly. The
    // paths are relative to the folder, and the folder itself has no entry.
    EXPECT_EQ(listing(list_tree(dir / "folder")), "file file\n");
}

TEST(PathKind, ALinkIsALinkWhateverItPointsAt) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    write_file(dir / "file", "x");
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "to-folder").c_str()), 0);
    // The target "gone" is never made. Following links would turn "dangling" into missing and
    // "to-folder" into a folder, so these two rows prove that the link itself is looked at.
    ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    struct Case {
        const char* name;
        PathKind kind;
    };
    const Case cases[] = {{"folder", PATH_FOLDER},  {"file", PATH_FILE}, {"to-folder", PATH_LINK},
                          {"dangling", PATH_LINK}, {"gone", PATH_MISSING}, {"file/below", PATH_MISSING}};
    for (const Case& c : cases) EXPECT_EQ(path_kind(dir / c.name), c.kind) << c.name;
}

}}  // namespace
