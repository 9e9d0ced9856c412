// Binary KeyValues: Steam's own documents read and written back byte for byte, the lookups,
// and every refusal with its message and byte offset.
#include "launcher/steam/vdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrune;

namespace {

// Takes ints because values such as 0xFF would not fit a signed char inside braces. Adding byte by
// byte also keeps each 0x00, where a C string literal converted to std::string would stop at the
// first one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Steam's empty shortcuts.vdf: one empty map "shortcuts".
const std::string kEmptyShortcuts = bytes({0x00, 's', 'h', 'o', 'r', 't', 'c', 'u', 't', 's', 0x00, 0x08, 0x08});

// float32 "f" = 1.0, uint64 "u" = 0x0807060504030201, int64 "i" = -1.
const std::string kNumbers = bytes({0x03, 'f', 0, 0x00, 0x00, 0x80, 0x3F, 0x07, 'u', 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                    0x0A, 'i', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08});

// n maps nested below the root, the innermost empty.
std::string nested_maps(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += bytes({0x00, 'm', 0x00});
    // One end marker per map plus one for the root: n = 2 gives two 3-byte openings and three
    // 0x08, 9 bytes in all.
    return out + std::string(static_cast<size_t>(n) + 1, '\x08');
}

TEST(Vdf, SteamsEmptyFileReadsAndWritesBack) {
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_read(kEmptyShortcuts, root, error)) << error;
    // The first 0x08 closes "shortcuts" and the second closes the root, which has no type byte or
    // key of its own in the document.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].key, "shortcuts");
    EXPECT_EQ(root.children[0].type, VDF_MAP);
    EXPECT_TRUE(root.children[0].children.empty());
    EXPECT_EQ(vdf_write(root), kEmptyShortcuts);
    // An empty root is therefore just its end marker.
    EXPECT_EQ(vdf_write(vdf_map_node("")), "\x08");
}

TEST(Vdf, NumbersKeepTheirTypesAndBits) {
    // Guards the hand-written literal: 7 bytes for the float, 11 for each 64-bit entry and 1 end
    // marker make 30.
    ASSERT_EQ(kNumbers.size(), 30u);
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_read(kNumbers, root, error)) << error;
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].type, VDF_FLOAT32);
    // number holds the raw bits, not a converted value: the bytes 00 00 80 3F, lowest first, are
    // the float pattern of 1.0.
    EXPECT_EQ(root.children[0].number, 0x3F800000u);
    EXPECT_EQ(root.children[1].type, VDF_UINT64);
    EXPECT_EQ(root.children[1].number, 0x0807060504030201u);
    EXPECT_EQ(root.children[2].type, VDF_INT64);
    // The signed -1 is held as its unsigned 64-bit pattern, so a user of the value has to go by
    // type to know its sign.
    EXPECT_EQ(root.children[2].number, 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(vdf_write(root), kNumbers);
}

TEST(Vdf, EveryReadableTypeRoundTrips) {
    // Types 4 and 6 are opaque 4-byte values; an int32 of -1 stays zero-extended; duplicate
    // keys keep their order; a string may hold any byte but NUL.
    const std::string document =
        bytes({0x04, 'p', 0, 0xDE, 0xAD, 0xBE, 0xEF, 0x06, 'c', 0, 0x01, 0x80, 0x7F, 0xFF,
               0x02, 'n', 0, 0xFF, 0xFF, 0xFF, 0xFF,
               0x00, 'd', 0, 0x01, 'k', 0, 'a', 0, 0x01, 'k', 0, 'b', 0, 0x08,
               0x01, 0xC3, 0xA0, 0, 0xFF, 0x01, '"', 0, 0x08});
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_read(document, root, error)) << error;
    ASSERT_EQ(root.children.size(), 5u);
    EXPECT_EQ(root.children[0].number, 0xEFBEADDEu);
    // The bytes 01 80 7F FF, lowest first. Those from 0x80 up would spoil the upper bits if they
    // were widened as signed chars.
    EXPECT_EQ(root.children[1].number, 0xFF7F8001u);
    EXPECT_EQ(root.children[2].number, 0xFFFFFFFFu);
    ASSERT_EQ(root.children[3].children.size(), 2u);
    // The second "k" is kept beside the first instead of replacing it.
    EXPECT_EQ(root.children[3].children[1].string, "b");
    // 0xFF is never valid UTF-8, so this also shows that string values are not checked or
    // converted.
    EXPECT_EQ(root.children[4].string, bytes({0xFF, 0x01, '"'}));
    EXPECT_EQ(vdf_write(root), document);
}

TEST(Vdf, ConstructorsAndPushBuildWhatTheReaderBuilds) {
    VdfNode root = vdf_map_node("");
    VdfNode entry = vdf_map_node("0");
    // The top bit is set, so the value would be negative as a signed int32; it is written lowest
    // byte first as 90 DD ED EE.
    vdf_push(entry, vdf_int_node("appid", 0xEEEDDD90u));
    vdf_push(entry, vdf_string_node("AppName", "A Game"));
    // The entry is filled before it is handed over, as its contents can't be relied on after the
    // move.
    vdf_push(root, std::move(entry));
    const std::string expected = bytes({0x00, '0', 0, 0x02, 'a', 'p', 'p', 'i', 'd', 0, 0x90, 0xDD, 0xED, 0xEE,
                                        0x01, 'A', 'p', 'p', 'N', 'a', 'm', 'e', 0, 'A', ' ', 'G', 'a', 'm', 'e', 0,
                                        0x08, 0x08});
    EXPECT_EQ(vdf_write(root), expected);
    VdfNode read;
    std::string error;
    ASSERT_TRUE(vdf_read(expected, read, error)) << error;
    EXPECT_EQ(read.children[0].children[0].number, 0xEEEDDD90u);
}

TEST(Vdf, LookupsIgnoreCaseAndOnlyTheFirstMatchCounts) {
    // The two "icon" entries differ in type on purpose, with the int32 first, to show what a
    // string lookup does when the first match is not a string.
    VdfNode node = vdf_map_node("");
    vdf_push(node, vdf_string_node("Exe", "\"/bin/x\""));
    vdf_push(node, vdf_int_node("icon", 7));
    vdf_push(node, vdf_string_node("icon", "later"));
    vdf_push(node, vdf_map_node("Tags"));
    // É is C3 89 and é is C3 A9, so folding ASCII letters alone would not match the two spellings.
    vdf_push(node, vdf_string_node("\xC3\x89t\xC3\xA9", "UTF-8 letters fold too"));  // "Été"

    ASSERT_NE(vdf_find(node, "exe"), nullptr);
    EXPECT_EQ(vdf_find(node, "EXE")->string, "\"/bin/x\"");
    // The whole key has to match; a prefix is not enough.
    EXPECT_EQ(vdf_find(node, "ex"), nullptr);
    EXPECT_EQ(vdf_get_string(node, "exe", "none"), "\"/bin/x\"");
    // The search stops at the int32 and gives the fallback; it does not go on to the later string
    // "icon".
    EXPECT_EQ(vdf_get_string(node, "icon", "fallback"), "fallback") << "the first match is an int32";
    EXPECT_EQ(vdf_get_string(node, "tags", "fallback"), "fallback") << "a map is not a string";
    EXPECT_EQ(vdf_get_string(node, "missing", "fallback"), "fallback");
    EXPECT_EQ(vdf_get_string(node, "\xC3\xA9T\xC3\x89", "fallback"), "UTF-8 letters fold too");  // "éTÉ"
    // The pointer leads into the tree itself, so the push below shows up in node.children[3], the
    // "Tags" map.
    VdfNode* tags = vdf_find_mut(node, "TAGS");
    ASSERT_NE(tags, nullptr);
    vdf_push(*tags, vdf_string_node("0", "t"));
    EXPECT_EQ(node.children[3].children.size(), 1u);
}

TEST(Vdf, CopiesAreWholeSubtrees) {
    VdfNode root;
    std::string error;
    ASSERT_TRUE(vdf_read(kEmptyShortcuts, root, error));
    VdfNode copy = root;
    vdf_push(copy.children[0], vdf_string_node("x", "y"));
    // The push went one level down, into the copy's "shortcuts" map, so this would fail if the
    // copy shared its children with the original.
    EXPECT_EQ(vdf_write(root), kEmptyShortcuts);
    EXPECT_NE(vdf_write(copy), kEmptyShortcuts);
}

TEST(Vdf, NestingLimit) {
    VdfNode root;
    std::string error;
    // The root does not count towards the limit: exactly VDF_MAX_DEPTH maps below it are still
    // accepted.
    EXPECT_TRUE(vdf_read(nested_maps(VDF_MAX_DEPTH), root, error)) << error;
    EXPECT_EQ(vdf_write(root), nested_maps(VDF_MAX_DEPTH));
    EXPECT_FALSE(vdf_read(nested_maps(VDF_MAX_DEPTH + 1), root, error));
    // 64 maps of 3 bytes each, then the 65th map's key: the fault is right after it.
    EXPECT_EQ(error, "maps nested too deep at byte " + std::to_string(3 * 65));
}

struct BadDocument {
    const char* shows;
    std::string bytes;
    // Compared as a whole, so both the wording and the offset are fixed by these tests.
    std::string error;
};

TEST(Vdf, DamagedDocumentsAreRefusedWithMessageAndOffset) {
    std::string after_end = kEmptyShortcuts + "x";
    std::string type_5 = kEmptyShortcuts;
    // The type is judged only after the key has been read, and the offset is that of the key's
    // NUL: type byte at 0, nine letters at 1 to 9, NUL at 10. For the same reason "not a vdf"
    // fails on its unended key, not on its first letter.
    type_5[0] = 0x05;
    // The offset depends on the fault. A missing end marker is reported at the input's length,
    // while an unended string or a short value is reported at its own first byte, as with the
    // int32 whose value starts at byte 3.
    const std::vector<BadDocument> cases = {
        {"an empty input", "", "a map without its end at byte 0"},
        {"no final end marker", kEmptyShortcuts.substr(0, 12), "a map without its end at byte 12"},
        {"a nested map cut before its end", kEmptyShortcuts.substr(0, 11), "a map without its end at byte 11"},
        {"one byte after the end", after_end, "bytes after the end at byte 13"},
        {"a key without its NUL", bytes({0x01, 'k', 'e', 'y'}), "a string without its end at byte 1"},
        {"a string value without its NUL", bytes({0x01, 'k', 0, 'v', 'a'}), "a string without its end at byte 3"},
        {"an int32 cut short", bytes({0x02, 'k', 0, 1, 2, 3}), "a value cut short at byte 3"},
        {"a uint64 cut short", bytes({0x07, 'k', 0, 1, 2, 3, 4, 5, 6, 7}), "a value cut short at byte 3"},
        {"an int64 cut short", bytes({0x0A, 'k', 0, 1}), "a value cut short at byte 3"},
        {"type byte 5", type_5, "an unknown type byte 5 at byte 10"},
        {"type byte 9", bytes({0x09, 'k', 0, 0x08}), "an unknown type byte 9 at byte 2"},
        {"type byte 11", bytes({0x0B, 0, 0x08}), "an unknown type byte 11 at byte 1"},
        {"type byte 255", bytes({0xFF, 'k', 0, 0x08}), "an unknown type byte 255 at byte 2"},
        {"a text that is no document", "not a vdf", "a string without its end at byte 1"},
    };
    for (const BadDocument& c : cases) {
        // Fresh for each row, so a message left by one case can't satisfy the next.
        VdfNode root;
        std::string error;
        EXPECT_FALSE(vdf_read(c.bytes, root, error)) << c.shows;
        EXPECT_EQ(error, c.error) << c.shows;
    }
}

TEST(Vdf, AFailedReadKeepsOnlyCompletedEntriesAndTheFirstFault) {
    // Starts with a key and a child of its own, to show that a read replaces earlier content even
    // when it fails.
    VdfNode root = vdf_map_node("old");
    vdf_push(root, vdf_string_node("stale", "x"));
    std::string error = "kept";
    // One complete string, then a map cut short.
    const std::string document = bytes({0x01, 'a', 0, 'b', 0, 0x00, 'm', 0, 0x01, 'c', 0, 'd', 0});
    EXPECT_FALSE(vdf_read(document, root, error));
    EXPECT_EQ(error, "a map without its end at byte 13");
    // Only "a" remains. The cut map "m" is dropped whole, although its own entry "c" was complete.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].key, "a");
    EXPECT_EQ(root.key, "");

    // A successful read leaves the message alone, so callers must go by the return value and not
    // by whether the text is empty.
    std::string untouched = "unchanged";
    EXPECT_TRUE(vdf_read(kEmptyShortcuts, root, untouched));
    EXPECT_EQ(untouched, "unchanged");
}

} // namespace
