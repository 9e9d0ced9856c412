// Reading debug-channel requests: ids, integer members and their error texts, paths, hex
// data, native memory ranges and the cleaning of system texts.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runtime/core/json.h"
#include "runtime/debug/debug_request.h"

namespace { namespace QLM_UNIT {

// Hands small literal JSON requests to the debug_* readers and compares the result, the value and
// the exact error text with tables, whose shows text labels a row that fails. parsed owns the tree
// of one request for one pass of a loop: its destructor frees the tree even when an ASSERT leaves
// the test early. It must not be copied, since two owners would free one tree. The tests of hex
// data, memory ranges and text cleaning call their functions without JSON.
struct parsed {
    json_node* root;
    explicit parsed(const std::string& text) : root(port_json_parse(text.data(), text.size(), nullptr, 0)) {}
    ~parsed() { port_json_free(root); }
};

// A double holds each integer up to 2^53 exactly, but 2^53 + 1 rounds back to 2^53, so the refused
// row takes 2^54, which stays distinct from the limit.
TEST(DebugRequest, OnlyIntegralNumbersWithinTwoTo53AreUsableIds) {
    struct {
        const char* shows;
        const char* request;
        int present;
        int64_t value;
    } cases[] = {
        {"a plain id", R"({"id": 7})", 1, 7},
        {"a negative id", R"({"id": -3})", 1, -3},
        {"2^53 itself", R"({"id": 9007199254740992})", 1, 9007199254740992LL},
        {"beyond 2^53", R"({"id": 18014398509481984})", 0, 0},
        {"a fraction", R"({"id": 1.5})", 0, 0},
        {"a string", R"({"id": "7"})", 0, 0},
        {"no id", R"({"op": "status"})", 0, 0},
    };
    for (const auto& c : cases) {
        parsed p(c.request);
        ASSERT_NE(p.root, nullptr) << c.shows;
        debug_id id = debug_request_id(p.root);
        EXPECT_EQ(id.present, c.present) << c.shows;
        if (c.present) {
            EXPECT_EQ(id.value, c.value) << c.shows;
        }
    }
}

// Sixteen F digits fill 64 bits and read as -1 when signed, so that row fails on the range 1 to
// 65536 and not on the form. It takes the optional call, which shows that a present but bad member
// is not replaced by the default 5.
TEST(DebugRequest, IntegerMembersGiveTheirValueOrTheirText) {
    struct {
        const char* shows;
        const char* request;
        bool required;
        int ok;
        int64_t value;
        const char* error;
    } cases[] = {
        {"a number", R"({"len": 16})", true, 1, 16, ""},
        {"a hex string", R"({"len": "0x10"})", true, 1, 16, ""},
        {"16 hex digits keep 64 bits", R"({"len": "0xFFFFFFFFFFFFFFFF"})", false, 0, 0, "len: -1 out of range"},
        {"17 hex digits", R"({"len": "0x10000000000000000"})", true, 0, 0,
         "len: a number or a hex string (\"0x...\", at most 16 digits) expected"},
        {"0x alone", R"({"len": "0x"})", true, 0, 0,
         "len: a number or a hex string (\"0x...\", at most 16 digits) expected"},
        {"a fraction", R"({"len": 2.5})", true, 0, 0, "len: not an integer"},
        {"a boolean", R"({"len": true})", true, 0, 0,
         "len: a number or a hex string (\"0x...\", at most 16 digits) expected"},
        {"above the range", R"({"len": 65537})", true, 0, 0, "len: 65537 out of range"},
        {"below the range", R"({"len": 0})", true, 0, 0, "len: 0 out of range"},
        {"absent and required", R"({})", true, 0, 0, "len missing"},
        {"absent with a default", R"({})", false, 1, 5, ""},
    };
    for (const auto& c : cases) {
        parsed p(c.request);
        char error[DEBUG_ERROR_SIZE] = "";
        int64_t value = 0;
        int ok = c.required ? debug_member_required(p.root, "len", 1, 65536, &value, error)
                            : debug_member_optional(p.root, "len", 1, 65536, 5, &value, error);
        EXPECT_EQ(ok, c.ok) << c.shows;
        if (ok) {
            EXPECT_EQ(value, c.value) << c.shows;
        }
        if (!ok) {
            EXPECT_STREQ(error, c.error) << c.shows;
        }
    }
}

// The raw strings leave the escapes to the JSON parser, so the row with \t reaches the path check
// as one real tab: the rule applies to the decoded text.
TEST(DebugRequest, PathsRefuseQuotesBackslashesAndControlCharacters) {
    std::string long_path(4096, 'a');
    struct {
        const char* shows;
        std::string request;
        const char* error; // "" when accepted
    } cases[] = {
        {"a plain path", R"({"path": "/tmp/a.ppm"})", ""},
        {"absent", R"({})", "path (a string) missing"},
        {"empty", R"({"path": ""})", "path (a string) missing"},
        {"a number", R"({"path": 3})", "path (a string) missing"},
        {"a quote", R"({"path": "a\"b"})", "path: no quotes, backslashes or control characters"},
        {"a backslash", R"({"path": "a\\b"})", "path: no quotes, backslashes or control characters"},
        {"a tab", R"({"path": "a\tb"})", "path: no quotes, backslashes or control characters"},
        {"a newline", R"({"path": "a\nb"})", "path: no quotes, backslashes or control characters"},
        {"4,096 characters", "{\"path\": \"" + long_path + "\"}", "path: at most 4095 characters"},
    };
    for (const auto& c : cases) {
        parsed p(c.request);
        char error[DEBUG_ERROR_SIZE] = "";
        const char* path = nullptr;
        int ok = debug_member_path(p.root, 4095, &path, error);
        EXPECT_EQ(ok, c.error[0] == 0) << c.shows;
        if (!ok) {
            EXPECT_STREQ(error, c.error) << c.shows;
        }
    }
}

TEST(DebugRequest, HexDataIsAnEvenCountOfDigitsWithinTheLimit) {
    uint8_t out[4] = {};
    size_t count = 0;
    EXPECT_TRUE(debug_hex_decode("00fF7a", out, 4, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x7A);
    for (const char* bad : {"", "abc", "0g", "0011223344"}) EXPECT_FALSE(debug_hex_decode(bad, out, 4, &count)) << bad;
    char text[7];
    // Encodes the bytes of the first decode, so the refused texts must have left them alone:
    // storing 0011223344 before checking its length would give 001122 here.
    debug_hex_encode(out, 3, text);
    EXPECT_STREQ(text, "00ff7a");
}

TEST(DebugRequest, NativeRangesMustLieInOneMappingWithTheRightAccess) {
    long page = sysconf(_SC_PAGESIZE);
    // Two neighbouring pages: the first read-write, the second read-only.
    auto* area = (uint8_t*)mmap(nullptr, (size_t)page * 3, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    // Different access rights make the kernel keep the two pages as separate mappings, although
    // one mmap made them.
    ASSERT_EQ(mprotect(area + page, (size_t)page, PROT_READ), 0);
    // Mapping three pages and releasing the last gives an address known to be unmapped right
    // behind the read-only page.
    ASSERT_EQ(munmap(area + 2 * page, (size_t)page), 0);
    auto at = [&](long offset) { return (uint64_t)(uintptr_t)(area + offset); };
    struct {
        const char* shows;
        uint64_t address, length;
        int writable, ok;
    } cases[] = {
        {"inside the writable page", at(16), 64, 1, 1},
        {"the whole writable page", at(0), (uint64_t)page, 1, 1},
        {"reading the read-only page", at(page), 16, 0, 1},
        {"writing the read-only page", at(page), 16, 1, 0},
        {"across both pages", at(page - 8), 16, 0, 0},
        {"into the unmapped page", at(2 * page), 1, 0, 0},
        {"address zero", 0, 1, 0, 0},
        {"wrapping around", UINT64_MAX - 4, 16, 0, 0},
    };
    // The row across both pages has 8 readable bytes on either side of the border and is still
    // refused. The wrapping row ends at 2^64 - 5 + 16, which is 11 in 64 bits, so comparing the
    // end alone would mislead.
    for (const auto& c : cases) EXPECT_EQ(debug_native_range_ok(c.address, c.length, c.writable), c.ok) << c.shows;
    munmap(area, (size_t)page * 2);
}

TEST(DebugRequest, SystemTextsLoseQuotesBackslashesAndControlCharacters) {
    // An array, because the text is changed in place. Each replaced character becomes one
    // apostrophe, so the length stays; the quote and the backslash after b give two in a row.
    char text[] = "a \"b\"\\c\nd\te";
    debug_sanitize_text(text);
    EXPECT_STREQ(text, "a 'b''c'd'e");
}

}} // namespace
