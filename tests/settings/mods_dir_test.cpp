// The mods directory scan and the data-mod order, as before/after tables.
#include "settings/mods_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/paths.h"
#include "support/test_support.h"

namespace kestrune {
namespace { namespace QLM_UNIT {

// An ASSERT in a helper returns from the helper alone, so the calling test goes on after a
// failure. The parent directory is made first because write_file_atomic does not create it.
void put(const std::string& path, const std::string& text) {
    ASSERT_TRUE(create_directories(path_dir(path), nullptr));
    ASSERT_TRUE(write_file_atomic(path, text, nullptr));
}

// id and name are pasted in without escaping, so they must not contain quotes or backslashes.
std::string data_json(const std::string& id, const std::string& name) {
    return R"({"schema": 1, "id": ")" + id + R"(", "name": ")" + name + R"(", "kind": "data", "textures": {}})";
}

JsonValue parse(const std::string& text) {
    std::string error;
    JsonValue v = json_from_text(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

// Each mod is a sub-directory with a mod.json file. A mod of the wrong kind is still listed, with
// an error, while entries without such a file are left out.
TEST(ModsDir, ScanOfTheDataDirectory) {
    std::string dir = make_scratch_dir();
    put(path_join(dir, "pack_a/mod.json"), data_json("pack_a", "pack_a"));
    put(path_join(dir, "pack_b/mod.json"), data_json("pack_b", "pack_b"));
    put(path_join(dir, "pack_c/mod.json"), data_json("pack_c", "pack_c"));
    put(path_join(dir, "code/mod.json"), R"({"schema": 1, "id": "code", "name": "code", "kind": "builtin"})");
    // Three things that must not be listed: a directory without mod.json, one whose mod.json is
    // itself a directory, and a plain file.
    ASSERT_TRUE(create_directories(path_join(dir, "empty"), nullptr));
    ASSERT_TRUE(create_directories(path_join(dir, "dir_json/mod.json"), nullptr));
    put(path_join(dir, "plain"), "x");

    std::vector<Mod> mods = mods_scan(dir, true);
    std::vector<std::string> listed;
    // A usable mod has an empty error, so its text ends at the colon.
    for (const Mod& m : mods) listed.push_back(m.id + ":" + m.error);
    EXPECT_EQ(listed, (std::vector<std::string>{"code:a built-in mod comes with the game; this directory holds data mods",
                                                "pack_a:", "pack_b:", "pack_c:"}));
    // Index 1, because "code" sorts before the packs.
    EXPECT_EQ(mods[1].dir, path_join(dir, "pack_a"));

    // As the built-in directory, the same mods keep what mod_read said.
    std::vector<Mod> builtin = mods_scan(dir, false);
    // Three packs and code. The ASSERT stops the test before builtin[0] is read from a list that
    // is too short.
    ASSERT_EQ(builtin.size(), 4u);
    EXPECT_EQ(builtin[0].error, "");
}

TEST(ModsDir, ScanSortsByNameAndListsBrokenMods) {
    std::string dir = make_scratch_dir();
    put(path_join(dir, "b/mod.json"), data_json("b", "beta"));
    put(path_join(dir, "a/mod.json"), data_json("a", "Alpha"));
    put(path_join(dir, "g/mod.json"), data_json("g", "gamma"));
    // No name can be read from this text, so the directory's name stands in for it and decides the
    // place between beta and gamma.
    put(path_join(dir, "broken/mod.json"), "not json");
    std::vector<std::string> names;
    for (const Mod& m : mods_scan(dir, true)) names.push_back(m.name + (m.error.empty() ? "" : " (unusable)"));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "broken (unusable)", "gamma"}));
    // A missing directory gives an empty list, the same as one without mods.
    EXPECT_TRUE(mods_scan(path_join(dir, "missing"), true).empty());
    EXPECT_TRUE(mods_scan(path_join(dir, "a/mod.json"), true).empty()) << "a file is no mods directory";
}

TEST(ModsDir, Order) {
    // The ids that are available, already sorted; mod_order_get returns exactly these, whatever
    // the document lists.
    const std::vector<std::string> abc = {"pack_a", "pack_b", "pack_c"};
    struct Case {
        const char* what;
        const char* doc;
        std::vector<std::string> order;
    } cases[] = {
        {"listed first, then by id", R"({"mod_order": ["gone", "pack_c"]})", {"pack_c", "pack_a", "pack_b"}},
        {"no mod_order", "{}", {"pack_a", "pack_b", "pack_c"}},
        {"not an array", R"({"mod_order": "pack_c"})", {"pack_a", "pack_b", "pack_c"}},
        {"twice at its first place", R"({"mod_order": ["pack_b", "pack_c", "pack_b"]})", {"pack_b", "pack_c", "pack_a"}},
        {"numbers and null ignored", R"({"mod_order": [1, null, "pack_c"]})", {"pack_c", "pack_a", "pack_b"}},
    };
    // For ["gone", "pack_c"], gone is not available and is skipped, pack_c comes first, and the
    // ids not listed follow by id: pack_a, pack_b.
    for (const Case& c : cases) EXPECT_EQ(mod_order_get(parse(c.doc), abc), c.order) << c.what;
}

TEST(ModsDir, Moves) {
    const std::vector<std::string> abc = {"pack_a", "pack_b", "pack_c"};
    struct Case {
        const char* what;
        const char* before;
        const char* id;
        // -1 moves the mod one place earlier, 1 one place later.
        int step;
        const char* after;
    } cases[] = {
        {"earlier, keeping ids not installed", R"({"mod_order": ["gone", "pack_c"]})", "pack_b", -1,
         R"({"mod_order": ["pack_c", "pack_b", "pack_a", "gone"]})"},
        {"first cannot go earlier", R"({"mod_order": ["gone", "pack_c"]})", "pack_c", -1, R"({"mod_order": ["gone", "pack_c"]})"},
        {"last cannot go later", R"({"x": 1})", "pack_c", 1, R"({"x": 1})"},
        {"not available", R"({"mod_order": ["gone"]})", "gone", 1, R"({"mod_order": ["gone"]})"},
        {"no mod_order writes the whole list", R"({"x": 1})", "pack_a", 1,
         R"({"x": 1, "mod_order": ["pack_b", "pack_a", "pack_c"]})"},
        {"numbers dropped, a missing id twice stays twice", R"({"mod_order": ["old", 3, "pack_b", "old"], "y": 2})", "pack_b", 1,
         R"({"mod_order": ["pack_a", "pack_b", "pack_c", "old", "old"], "y": 2})"},
    };
    // The move acts on the order mod_order_get would give. ["gone", "pack_c"] stands for pack_c,
    // pack_a, pack_b; moving pack_b earlier gives pack_c, pack_b, pack_a, and gone is kept at the
    // end. A move that is not possible leaves the document as it was and does not add a mod_order.
    for (const Case& c : cases) {
        JsonValue doc = parse(c.before);
        mod_order_move(doc, abc, c.id, c.step);
        EXPECT_EQ(json_dump(doc), json_dump(parse(c.after))) << c.what;
    }
}

}}  // namespace
}  // namespace kestrune
