// Data mods: which folders of the mods directory are accepted, with the log line of each
// refusal, and the order the enabled ones are handed to the texture packs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "port/data_mods.h"
#include "runtime/core/json.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Builds small mods directories on disk and checks which folders data_mods_scan() lists and what
// it logs about the rest. The scan fills one process-wide list, data_mods_order() then sorts it
// and sets the enabled flags from parsed settings, and data_mods_apply() starts the enabled mods
// in that order. Because the list is shared, each test ends with data_mods_clear(). Refusals are
// visible only as lines on standard error, so the tests capture it around each step; a folder
// added with empty JSON gets no mod.json at all.
void add_mod(const std::string& dir, const std::string& folder, const std::string& mod_json) {
    mkdir((dir + "/" + folder).c_str(), 0755);
    if (!mod_json.empty()) std::ofstream(dir + "/" + folder + "/mod.json") << mod_json;
}

// extra follows the kind directly, so it must begin with a comma. Passing one replaces the default
// "textures" member: data_mod_json("a") has textures, data_mod_json("a", ...) only what it is
// given.
std::string data_mod_json(const std::string& id, const std::string& extra = R"(, "textures": {})") {
    return R"({"schema": 1, "id": ")" + id + R"(", "kind": "data")" + extra + "}";
}

// The caller owns the tree and releases it with port_json_free().
json_node* parse(const std::string& text) {
    char err[256];
    json_node* root = port_json_parse(text.data(), text.size(), err, sizeof err);
    EXPECT_NE(root, nullptr) << err;
    return root;
}

TEST(DataMods, TheScanAcceptsOnlyDataModsThisBuildCanUse) {
    std::string dir = make_scratch_dir();
    add_mod(dir, "builtin_kind", R"({"schema": 1, "id": "builtin_kind", "kind": "builtin"})");
    // The manifest of one of the game's own built-in mods, as portable mode's directory holds them.
    add_mod(dir, "widescreen", R"({"schema": 1, "id": "widescreen", "kind": "builtin"})");
    add_mod(dir, "renamed", data_mod_json("other_name"));
    // Differs from the accepted "no_textures" below in asking for port 2 instead of 1, so the pair
    // marks the limit.
    add_mod(dir, "newer", data_mod_json("newer", R"(, "requires_port": 2)"));
    add_mod(dir, "old_schema", R"({"schema": 2, "id": "old_schema", "kind": "data"})");
    add_mod(dir, "broken", "{ nope");
    // More than the 1 MiB a mod.json may hold (sparse: only its size matters).
    add_mod(dir, "oversized", data_mod_json("oversized"));
    // One byte over the limit. The file still begins with a valid manifest, so only its size can
    // be the reason for the refusal.
    ASSERT_EQ(truncate((dir + "/oversized/mod.json").c_str(), (1 << 20) + 1), 0);
    add_mod(dir, "empty_folder", "");
    std::ofstream(dir + "/plain_file") << "x";
    add_mod(dir, "no_textures", data_mod_json("no_textures", R"(, "requires_port": 1)"));
    // Created out of alphabetical order, so the sorted list checked later cannot simply be the
    // order of creation.
    add_mod(dir, "zeta", data_mod_json("zeta"));
    add_mod(dir, "alpha", data_mod_json("alpha"));
    add_mod(dir, "listed", data_mod_json("listed"));
    add_mod(dir, "off", data_mod_json("off"));

    testing::internal::CaptureStderr();
    // The result tells whether the directory could be listed and is not a count: five mods are
    // accepted here and it is still 1.
    EXPECT_EQ(data_mods_scan(dir.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    struct line_case {
        const char* shows;
        std::string line;
    } lines[] = {
        {"a built-in kind", "port: mods: " + dir + "/builtin_kind/mod.json: not a data mod (a built-in mod comes with the game); ignored"},
        {"an id that is not the folder's", "port: mods: " + dir + "/renamed/mod.json: its id is not its directory's name; ignored"},
        {"a newer port needed", "port: mods: " + dir + "/newer/mod.json: it needs a newer game (requires_port); ignored"},
        {"another schema", "port: mods: " + dir + "/old_schema/mod.json: not schema 1; ignored"},
        {"a mod.json too large to read", "port: mods: " + dir + "/oversized/mod.json: unreadable; ignored"},
        {"not JSON", "port: mods: " + dir + "/broken/mod.json: line 1 column 3: "},
        {"the count", "port: mods: " + dir + ": 5 data mods (beside the manifests of 1 of the game's built-in mods)"},
    };
    // Exactly one line per case, so a refusal that is logged twice fails as well. For "{ nope",
    // column 3 is the "n", the first character that cannot follow the brace.
    for (const auto& l : lines) EXPECT_EQ(count_lines_containing(err, l.line), 1) << l.shows << "\n" << err;
    EXPECT_EQ(count_lines_containing(err, "widescreen"), 0) << "the game's own manifest is no stray folder\n" << err;
    EXPECT_EQ(count_lines_containing(err, "empty_folder"), 0) << "a folder without mod.json is skipped silently";
    EXPECT_EQ(count_lines_containing(err, "plain_file"), 0);
    EXPECT_EQ(data_mods_known("alpha"), 1);
    EXPECT_EQ(data_mods_known("renamed"), 0);
    EXPECT_STREQ(mods_dir(), dir.c_str());

    json_node* mods = parse(R"({"zeta": {"enabled": true}, "alpha": {"enabled": true}, "listed": {"enabled": true},
        "no_textures": {"enabled": true}, "off": {"enabled": false}})");
    // "missing" names no scanned mod and must take no place in the result.
    json_node* order = parse(R"(["listed", "missing"])");
    data_mods_order(mods, order);
    // The listed mod comes first and the others follow by id. A disabled mod keeps its place and
    // is only passed over when the mods are applied.
    const char* expected[] = {"listed", "alpha", "no_textures", "off", "zeta"};
    ASSERT_EQ(data_mods_count(), 5);
    for (int i = 0; i < 5; i++) EXPECT_STREQ(data_mods_at(i)->id, expected[i]) << "place " << i;
    EXPECT_EQ(data_mods_at(0)->order, 0);
    // "listed" has its index in the order list. A mod that is not in that list gets 64, which puts
    // it behind the listed ones.
    EXPECT_EQ(data_mods_at(1)->order, 64);
    EXPECT_STREQ(data_mods_at(1)->directory, (dir + "/alpha").c_str());
    EXPECT_EQ(data_mods_at(3)->enabled, 0);

    testing::internal::CaptureStderr();
    // Both calls write into one capture, so the count of "no_textures" below covers the two
    // together.
    data_mods_apply(1);
    data_mods_apply(0);
    err = testing::internal::GetCapturedStderr();
    // Enabled texture mods start as texture packs in their order (each logs its own lines);
    // the one without textures is only named.
    size_t listed = err.find("port: texture packs: listed ("), alpha = err.find("port: texture packs: alpha ("),
           skipped = err.find("port: mods: no_textures: nothing this game can use (only \"textures\" data mods so far); "
                              "ignored\n"),
           zeta = err.find("port: texture packs: zeta (");
    // find() gives npos, the largest value, for a missing text. With zeta known to be found, the
    // rising chain below can hold only if the other three were found too.
    ASSERT_NE(zeta, std::string::npos) << err;
    EXPECT_TRUE(listed < alpha && alpha < skipped && skipped < zeta) << err;
    EXPECT_EQ(count_lines_containing(err, "no_textures"), 1) << err;
    EXPECT_EQ(count_lines_containing(err, "/off"), 0) << "a disabled mod starts nothing\n" << err;
    port_json_free(mods);
    port_json_free(order);
    // The list outlives the test, so it is emptied for the next one.
    data_mods_clear();
}

TEST(DataMods, AMissingDirectoryMeansNoDataMods) {
    // The folder "none" is never created.
    std::string dir = make_scratch_dir() + "/none";
    testing::internal::CaptureStderr();
    EXPECT_EQ(data_mods_scan(dir.c_str()), 0);
    // The whole output is compared: a missing directory is one plain line, not an error for each
    // folder.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "port: mods: " + dir + ": No such file or directory (no data mods)\n");
    EXPECT_EQ(data_mods_count(), 0);
    data_mods_clear();
}

TEST(DataMods, ALongPathIsRefusedNotCut) {
    std::string dir = make_scratch_dir();
    std::string deep = dir;
    // mkdir() makes one level at a time, so the path grows step by step. It ends at 1150
    // characters or more; a slash, the 60 of the id and "/mod.json" add 70, which gives at least
    // 1220 and passes the limit of 1199.
    while (deep.size() < 1150) {
        deep += "/dddddddddddddddddddddddddddddddddddddddddddddddd";
        mkdir(deep.c_str(), 0755);
    }
    std::string id(60, 'm');
    add_mod(deep, id, data_mod_json(id));
    testing::internal::CaptureStderr();
    data_mods_scan(deep.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    // The line names the mod by its id and not by the path that was too long.
    EXPECT_EQ(count_lines_containing(err, "port: mods: " + id + ": its mod.json's path is longer than 1199 bytes; ignored"), 1)
        << err;
    EXPECT_EQ(data_mods_count(), 0);
    data_mods_clear();
}

TEST(DataMods, TheSixtyFifthFolderStopsTheListing) {
    std::string dir = make_scratch_dir();
    // Two folders more than the list holds. Which 64 are kept depends on the order the directory
    // gives them, so only the number is checked.
    for (int i = 0; i < 66; i++) {
        std::string id = "m" + std::to_string(i);
        add_mod(dir, id, data_mod_json(id));
    }
    testing::internal::CaptureStderr();
    data_mods_scan(dir.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(data_mods_count(), 64);
    // One line although two folders are over: the listing stops at the first surplus folder.
    EXPECT_EQ(count_lines_containing(err, "port: mods: more than 64 data mods in " + dir + "; "), 1) << err;
    // The colon before the number keeps this from matching the "more than 64 data mods" line.
    EXPECT_EQ(count_lines_containing(err, ": 64 data mods"), 1) << err;
    data_mods_clear();
}

}} // namespace
