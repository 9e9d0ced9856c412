// Text KeyValues: Steam's loginusers.vdf, the syntax's corners (byte order mark, comments,
// bare words, escapes) and every refusal with its line.
#include "launcher/steam/vdf_text.h"

#include "launcher/selftest/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kestrune;

namespace { namespace QLM_UNIT {

// Steam's account list: three accounts, the second's persona name with escaped quotes.
std::string loginusers_fixture() { return selftest_loginusers_vdf(); }

TEST(VdfText, SteamsLoginUsersFile) {
    const std::string text = loginusers_fixture();
    // The counts and positions checked below belong to exactly this text, so a changed fixture
    // stops the test here and not at a puzzling count further down.
    ASSERT_EQ(text.size(), 582u);
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_text_read(text, root, error)) << error;
    VdfNode* users = vdf_find_mut(root, "users");
    ASSERT_NE(users, nullptr);
    // A fatal check, since children[0] and children[2] are indexed below without another test of
    // the size.
    ASSERT_EQ(users->children.size(), 3u);
    const VdfNode* second = vdf_find(*users, "76561198000000222");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(vdf_get_string(*second, "PersonaName", ""), "Second \"Quoted\" Player");
    EXPECT_EQ(vdf_get_string(*second, "mostrecent", ""), "1");
    EXPECT_EQ(second->children.size(), 5u);
    EXPECT_EQ(users->children[0].children.size(), 8u);
    EXPECT_EQ(users->children[2].type, VDF_MAP);
    // The reader does not turn digits into a number type: a value written as digits comes out as
    // VDF_STRING, and converting it is left to the caller.
    EXPECT_EQ(users->children[2].children[3].type, VDF_STRING) << "numbers stay strings";
}

TEST(VdfText, ByteOrderMarkCommentsBareWordsEscapes) {
    // In the C++ literal \\t is a backslash and a t, which the reader must turn into one tab. The
    // first comment directly follows the three bytes of the mark, so the mark has to be skipped
    // before the first token is looked for.
    const std::string text = "\xEF\xBB\xBF// c\nkey { \"k\" \"v\\tw\" // trailing\n bare word }";
    ASSERT_EQ(text.size(), 49u);
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_text_read(text, root, error)) << error;
    ASSERT_EQ(root.children.size(), 1u);
    // The text has "key" in lower case; finding it as "KEY" shows that lookups ignore case.
    const VdfNode* key = vdf_find(root, "KEY");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->children.size(), 2u);
    EXPECT_EQ(vdf_get_string(*key, "k", ""), "v\tw");
    EXPECT_EQ(vdf_get_string(*key, "bare", ""), "word");
}

struct GoodText {
    const char* shows;
    std::string text;
    // In the order of the text, duplicates included, because the test compares by index and not by
    // looking a key up.
    std::vector<std::pair<std::string, std::string>> pairs; // the root's string children
};

TEST(VdfText, TokenForms) {
    const std::vector<GoodText> cases = {
        {"an empty text", "", {}},
        {"comments only", "// one\n//two", {}},
        {"quoted strings back to back", "\"a\"\"b\"\"c\"\"d\"", {{"a", "b"}, {"c", "d"}}},
        {"escapes: n, t, quote, backslash, any other byte", "k \"\\n\\t\\\"\\\\\\q\"", {{"k", "\n\t\"\\q"}}},
        {"a bare word holds slashes, also two", "url http://x/y", {{"url", "http://x/y"}}},
        {"a bare word ends at a quote", "a\"b\"", {{"a", "b"}}},
        {"duplicate keys are kept in order", "k 1 k 2", {{"k", "1"}, {"k", "2"}}},
        {"a byte order mark only at the start", "k \"\xEF\xBB\xBF\"", {{"k", "\xEF\xBB\xBF"}}},
        {"carriage returns are white space", "a\r\nb\r\n", {{"a", "b"}}},
    };
    for (const GoodText& c : cases) {
        VdfNode root;
        std::string error;
        ASSERT_TRUE(vdf_text_read(c.text, root, error)) << c.shows << ": " << error;
        // Must be fatal: the loop below indexes root.children by the number of expected pairs and
        // would run past the end if the reader gave fewer.
        ASSERT_EQ(root.children.size(), c.pairs.size()) << c.shows;
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(root.children[i].type, VDF_STRING) << c.shows;
            EXPECT_EQ(root.children[i].key, c.pairs[i].first) << c.shows;
            EXPECT_EQ(root.children[i].string, c.pairs[i].second) << c.shows;
        }
    }
}

TEST(VdfText, ABareKeyDirectlyBeforeItsBlock) {
    VdfNode root;
    std::string error;
    // No white space stands around the braces, so a brace has to end a bare word by itself.
    // Otherwise "outer{inner{a" would be read as a single key.
    ASSERT_TRUE(vdf_text_read("outer{inner{a b}}", root, error)) << error;
    ASSERT_EQ(root.children.size(), 1u);
    const VdfNode* inner = vdf_find(root.children[0], "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->type, VDF_MAP);
    EXPECT_EQ(vdf_get_string(*inner, "a", ""), "b");
}

std::string nested_blocks(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "m{";
    return text + std::string(static_cast<size_t>(n), '}');
}

struct BadText {
    const char* shows;
    std::string text;
    // The whole text, compared for equality, so the wording and the line number are both fixed by
    // the table.
    std::string error;
};

TEST(VdfText, RefusalsNameTheLine) {
    const std::vector<BadText> cases = {
        {"a block never closed", "\"users\" { \"a\" \"b\"", "a map without its closing brace on line 1"},
        {"a closing brace too many", "\"a\" \"b\" }", "a closing brace too many on line 1"},
        {"a value without its closing quote", "\"a\" \"b", "a string without its closing quote on line 1"},
        {"a key without its closing quote", "\"a", "a string without its closing quote on line 1"},
        {"an opening brace alone", "{", "a map without a key on line 1"},
        {"an opening brace where a key is due in a block", "a\n{\n{", "a map without a key on line 3"},
        {"a key at the end of the text", "a b\nc", "a key without its value on line 2"},
        {"a key before a closing brace", "m { k\n}", "a key without its value on line 2"},
        {"a fault on the third line", "\"a\" \"b\"\n\"c\" \"d\"\n}", "a closing brace too many on line 3"},
        {"a comment's line feed counts", "// x\n// y\n}", "a closing brace too many on line 3"},
        {"line breaks inside a string count", "\"a\" \"1\n2\n\" }", "a closing brace too many on line 3"},
        {"65 nested blocks", nested_blocks(65), "maps nested too deep on line 1"},
    };
    for (const BadText& c : cases) {
        VdfNode root;
        std::string error;
        EXPECT_FALSE(vdf_text_read(c.text, root, error)) << c.shows;
        EXPECT_EQ(error, c.error) << c.shows;
    }
}

TEST(VdfText, SixtyFourNestedBlocksRead) {
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_text_read(nested_blocks(64), root, error)) << error;
    const VdfNode* node = &root;
    int depth = 0;
    // Walks down the first children to the innermost block, which is empty. The root is not
    // counted, so 64 steps mean 64 blocks; together with the refusal of 65 above this fixes the
    // limit from both sides.
    while (!node->children.empty()) {
        node = &node->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, 64);
}

TEST(VdfText, AFailedReadKeepsCompletedPairsAndLeavesErrorAloneOnSuccess) {
    VdfNode root;
    std::string error;
    // "a b" is complete before the fault and stays in root. The pair "c d" is complete too, but it
    // belongs to the unclosed block m and is dropped with it.
    EXPECT_FALSE(vdf_text_read("a b\nm { c d", root, error));
    ASSERT_EQ(root.children.size(), 1u) << "the unfinished block is not appended";
    EXPECT_EQ(root.children[0].key, "a");
    std::string untouched = "unchanged";
    // A successful read does not clear the error text, so callers have to judge by the return
    // value. The root still holds the first read's pair here, and its content is not checked
    // again.
    EXPECT_TRUE(vdf_text_read("a b", root, untouched));
    EXPECT_EQ(untouched, "unchanged");
}

}} // namespace
