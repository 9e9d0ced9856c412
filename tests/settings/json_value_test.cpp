// The settings model's JSON value: the writer's exact layout, round trips, and the
// editing operations that keep member order.
#include "settings/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace { namespace QLM_UNIT {

// Checks the JSON value type from text to value and back. Values are built with the constructors
// and editing calls or read by json_from_text, then compared through json_dump, so most
// expectations are exact texts that also fix member order and layout. The helpers here supply
// parsed documents and arrays of equal strings. The last part covers edits in place, deep
// equality, and merging one writer's changes into another's document.
JsonValue parse(const std::string& text) {
    std::string error;
    JsonValue v = json_from_text(text, &error);
    // The check does not stop the test: after a syntax error the caller goes on with a null value,
    // and the offending text is printed here.
    EXPECT_EQ(error, "") << text;
    return v;
}

// Equal strings make the length of the dumped array easy to compute, which the tests of the
// one-line limit rely on.
JsonValue scalar_array(size_t count, const std::string& each) {
    JsonValue a = json_array();
    for (size_t i = 0; i < count; i++) json_push(a, json_string(each));
    return a;
}

TEST(JsonValueDump, ExactTexts) {
    JsonValue one_member = json_object();
    JsonValue pair = json_array();
    json_push(pair, json_number(1));
    json_push(pair, json_number(2));
    json_set(one_member, "a", pair);
    // An array that holds another array is spread over lines however short it is, so even an empty
    // inner array forces the break.
    JsonValue nested = json_array();
    json_push(nested, json_array());
    // Seven strings of 8 bytes: 7 * 10 quoted + 6 * 2 separators + 2 brackets = 84 bytes.
    JsonValue long_array = scalar_array(7, "abcdefgh");
    struct Case {
        const char* what;
        JsonValue value;
        // The full output, including the line feed that json_dump puts after the outermost value.
        std::string text;
    } cases[] = {
        {"empty object", json_object(), "{}\n"},
        {"empty array", json_array(), "[]\n"},
        {"null", JsonValue{}, "null\n"},
        {"true", json_bool(true), "true\n"},
        {"object with a short array", one_member, "{\n  \"a\": [1, 2]\n}\n"},
        {"array in an array is multi-line", nested, "[\n  []\n]\n"},
        {"long scalar array one per line", long_array,
         "[\n  \"abcdefgh\",\n  \"abcdefgh\",\n  \"abcdefgh\",\n  \"abcdefgh\",\n  \"abcdefgh\",\n  \"abcdefgh\",\n"
         "  \"abcdefgh\"\n]\n"},
        {"string escapes", json_string(std::string("a\"\\\x01\xC3\xA9", 6)), "\"a\\\"\\\\\\u0001\xC3\xA9\"\n"},
        {"control bytes", json_string(std::string("\n\r\t\b\f\x1f\x7f", 7)), "\"\\n\\r\\t\\u0008\\u000c\\u001f\x7f\"\n"},
        {"1e21", json_number(1e21), "1e+21\n"},
        {"100", json_number(100), "100\n"},
        {"123456", json_number(123456), "123456\n"},
        {"100000", json_number(100000), "1e+05\n"},
        {"0.1", json_number(0.1), "0.1\n"},
        {"0.001", json_number(0.001), "0.001\n"},
        {"0.0001", json_number(0.0001), "1e-04\n"},
        {"0.0000001", json_number(0.0000001), "1e-07\n"},
        {"negative zero", json_number(-0.0), "-0\n"},
        {"NaN", json_number(std::nan("")), "null\n"},
        {"infinity", json_number(std::numeric_limits<double>::infinity()), "null\n"},
        {"minus infinity", json_number(-std::numeric_limits<double>::infinity()), "null\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_dump(c.value), c.text) << c.what;
}

TEST(JsonValueDump, OneLineLimitIsSeventyTwoBytesOfTheArrayAlone) {
    // n strings of L bytes take n * (L + 2) + (n - 1) * 2 + 2 = n * (L + 4) bytes: 6 * 12 = 72.
    JsonValue exactly = scalar_array(6, "abcdefgh");
    std::string line = json_dump(exactly);
    ASSERT_EQ(line.size(), 73u);  // the line feed
    // The first line feed sits at offset 72, right after the closing bracket, so the array of
    // exactly 72 bytes stayed on one line.
    EXPECT_EQ(line.find('\n'), 72u);
    // Nested under a key at depth 2 the whole line is longer, but only the array counts.
    JsonValue inner = json_object();
    // The finished line has 4 bytes of indent, 21 for the quoted key, colon and space, and 72 for
    // the array. That makes 97 bytes, yet the array is not broken up.
    json_set(inner, "a_fairly_long_key", exactly);
    JsonValue outer = json_object();
    json_set(outer, "x", inner);
    // substr drops the line feed that ended the stand-alone dump, since inside an object the array
    // is followed by the closing brace's own line.
    EXPECT_EQ(json_dump(outer), "{\n  \"x\": {\n    \"a_fairly_long_key\": " + line.substr(0, 72) + "\n  }\n}\n");
    // One byte more and the array goes over several lines.
    JsonValue longer = scalar_array(5, "abcdefgh");
    // Five strings of 8 bytes and one of 9 take 5 * 12 + 13 = 73 bytes.
    json_push(longer, json_string("abcdefghi"));
    EXPECT_EQ(json_dump(longer).substr(0, 2), "[\n");
}

TEST(JsonValueDump, NumbersReadBackToTheSameDouble) {
    const double numbers[] = {1e21, 100, 100000, 0.1, 0.0001, 1.0 / 3, -2.5e-300, 4294967295.0, 1.7976931348623157e308};
    for (double n : numbers) {
        JsonValue back = parse(json_dump(json_number(n)));
        // The number is only worth comparing if the text was read as a number; NaN and infinity,
        // which are written as null, are therefore not in the list.
        ASSERT_EQ(back.type, JSON_NUMBER);
        // Compared without tolerance: the writer must give enough digits to restore the same
        // double, for 1/3 as well as for the largest finite value.
        EXPECT_EQ(back.number, n) << json_dump(json_number(n));
    }
}

TEST(JsonValueDump, ReadWriteReadGivesTheSameText) {
    // The keys are deliberately unsorted, z before a, and the text mixes nested arrays, empty
    // containers and an escaped character, so a writer that sorts keys or loses a nested value
    // shows up.
    const char* text =
        "{\"schema\": 1, \"z\": [1, \"two\", null, true], \"a\": {\"nested\": [[1], {}], \"s\": \"\\u00e9\\t\"},"
        " \"n\": -0.5, \"future\": {\"k\": []}}";
    JsonValue first = parse(text);
    std::string dumped = json_dump(first);
    JsonValue second = parse(dumped);
    EXPECT_TRUE(json_equal(first, second));
    EXPECT_EQ(json_dump(second), dumped);
    EXPECT_EQ(second.members.front().key, "schema");
    EXPECT_EQ(second.members.back().key, "future");
}

TEST(JsonValueRead, FromText) {
    struct Case {
        const char* what;
        const char* text;
        uint32_t type;
        // A failed read and the valid text null both give JSON_NULL, so the error string is what
        // tells them apart.
        bool failed;
    } cases[] = {
        {"trailing comma", "[1, 2,]", JSON_NULL, true},
        {"trailing comma in an object", "{\"a\":1,}", JSON_NULL, true},
        {"valid null", "null", JSON_NULL, false},
        {"valid array", " [1] ", JSON_ARRAY, false},
        {"not JSON", "settings", JSON_NULL, true},
    };
    for (const Case& c : cases) {
        // Starts non-empty to prove that a successful read clears the message of an earlier
        // failure.
        std::string error = "stale";
        JsonValue v = json_from_text(c.text, &error);
        EXPECT_EQ(v.type, c.type) << c.what;
        EXPECT_EQ(!error.empty(), c.failed) << c.what << ": " << error;
        if (c.failed) {
            // rfind with position 0 can match only at the start, which makes it a prefix test. The
            // column and the reason after it are left open.
            EXPECT_EQ(error.rfind("line 1 column ", 0), 0u) << error;
        }
    }
    // The error argument is optional, and a failed read still gives null.
    EXPECT_EQ(json_from_text("[1,", nullptr).type, JSON_NULL);
}

TEST(JsonValueRead, EscapedNulEndsTheString) {
    JsonValue v = parse("\"ab\\u0000cd\"");
    EXPECT_EQ(v.string, "ab");
}

TEST(JsonValueRead, AsInt) {
    struct Case {
        const char* what;
        JsonValue value;
        int expected;
    } cases[] = {
        {"whole in range", json_number(3.0), 3},
        {"fraction", json_number(3.5), -1},
        {"string", json_string("3"), -1},
        {"above range", json_number(11), -1},
        {"below range", json_number(-1), -1},
        {"NaN", json_number(std::nan("")), -1},
        {"range ends", json_number(10), 10},
        {"huge", json_number(1e300), -1},
    };
    // The arguments after the value are the fallback and then the inclusive range: 10 is returned
    // as it is, while 11, 3.5 and the string "3" give -1. 1e300 would not fit an int, so its range
    // has to be checked before it is converted.
    for (const Case& c : cases) EXPECT_EQ(json_as_int(c.value, -1, 0, 10), c.expected) << c.what;
}

TEST(JsonValueEdit, SetMemberPushEraseKeepOrderAndChangeType) {
    JsonValue number = json_number(5);
    // Setting a member on a value that is not an object turns it into one, and the old content,
    // here 5, is lost.
    json_set(number, "k", json_bool(true));
    EXPECT_EQ(json_dump(number), "{\n  \"k\": true\n}\n");

    JsonValue array = json_array();
    json_push(array, json_number(1));
    // The array becomes an object and its element 1 is gone. A member that did not exist is
    // created as null and returned by reference for the caller to fill in.
    JsonValue& member = json_member(array, "m");
    EXPECT_EQ(member.type, JSON_NULL);
    EXPECT_EQ(json_dump(array), "{\n  \"m\": null\n}\n");

    JsonValue object = json_object();
    // The change of type works the other way too: pushing onto an object makes it an array.
    json_push(object, json_number(1));
    EXPECT_EQ(json_dump(object), "[1]\n");

    JsonValue three = parse("{\"a\": 1, \"b\": 2, \"c\": 3}");
    // Replacing an existing key keeps its place, so a stays first, whereas the new key d further
    // down goes to the end.
    json_set(three, "a", json_string("new"));
    EXPECT_EQ(three.members[0].key, "a");
    EXPECT_EQ(three.members[0].value.string, "new");
    EXPECT_TRUE(json_erase(three, "b"));
    // The return value says whether something was removed, so a second erase of the same key gives
    // false.
    EXPECT_FALSE(json_erase(three, "b"));
    ASSERT_EQ(three.members.size(), 2u);
    EXPECT_EQ(three.members[1].key, "c");
    json_set(three, "d", json_number(4));
    EXPECT_EQ(three.members.back().key, "d");
    // This member is the null created above; erasing from a value that is not an object returns
    // false.
    EXPECT_FALSE(json_erase(array.members[0].value, "x"));

    JsonValue holder = parse("{\"o\": 5, \"p\": {\"q\": 1}}");
    // json_object_member makes sure the member is an object: o loses its 5, p is one already and
    // keeps q, and new is added empty.
    json_set(json_object_member(holder, "o"), "k", json_bool(false));
    json_object_member(holder, "p");
    json_object_member(holder, "new");
    EXPECT_EQ(json_dump(holder), "{\n  \"o\": {\n    \"k\": false\n  },\n  \"p\": {\n    \"q\": 1\n  },\n  \"new\": {}\n}\n");
    EXPECT_EQ(json_find(number, "nope"), nullptr);
    // Looking up a key in a number finds nothing and returns null, as for a key missing from an
    // object.
    EXPECT_EQ(json_find_const(json_number(1), "k"), nullptr);
}

TEST(JsonValueEdit, EqualIsDeepAndOrdered) {
    // NaN differs from itself, so even an array compared with its own copy is unequal. A
    // comparison that took a shortcut for identical values would fail this row.
    JsonValue nan_array = json_array();
    json_push(nan_array, json_number(std::nan("")));
    struct Case {
        const char* what;
        JsonValue a;
        JsonValue b;
        bool equal;
    } cases[] = {
        {"member order matters", parse("{\"a\": 1, \"b\": 2}"), parse("{\"b\": 2, \"a\": 1}"), false},
        {"same members", parse("{\"a\": [1, {\"x\": null}]}"), parse("{\"a\": [1, {\"x\": null}]}"), true},
        {"NaN equals nothing", nan_array, nan_array, false},
        {"zero and minus zero", json_number(0.0), json_number(-0.0), true},
        {"types differ", json_number(1), json_string("1"), false},
        {"array lengths differ", parse("[1]"), parse("[1, 1]"), false},
        {"strings with a NUL", json_string(std::string("a\0b", 3)), json_string(std::string("a\0c", 3)), false},
    };
    // Equality does not always follow the dump: 0.0 and -0.0 are equal though written differently.
    // Strings are compared over their full length, so a difference after a NUL byte counts.
    for (const Case& c : cases) EXPECT_EQ(json_equal(c.a, c.b), c.equal) << c.what;
}

// What one writer changed from its document as read goes over a document that another wrote
// meanwhile: members of objects are merged one by one, arrays and scalars replaced whole.
TEST(JsonValueEdit, MergeChangesKeepsWhatTheChangeDidNotTouch) {
    struct Case {
        const char* what;
        // before and after are one writer's document as read and as changed; target is what the
        // other writer left. Only the difference between before and after is applied, so in the
        // first row a stays 1 although both sides of the change say 0.
        const char* target, *before, *after, *merged;
    } cases[] = {
        {"nothing changed", R"({"a": 1, "b": 2})", R"({"a": 0})", R"({"a": 0})", R"({"a": 1, "b": 2})"},
        {"a changed member, another's kept", R"({"a": 1, "b": 2})", R"({"a": 1})", R"({"a": 5})",
         R"({"a": 5, "b": 2})"},
        {"the same member: the change wins", R"({"a": 3})", R"({"a": 1})", R"({"a": 5})", R"({"a": 5})"},
        {"an added member goes at the end", R"({"b": 2})", R"({})", R"({"a": 1})", R"({"b": 2, "a": 1})"},
        {"inside objects", R"({"v": {"x": 1, "y": 9}, "w": 1})", R"({"v": {"x": 1, "y": 2}})",
         R"({"v": {"x": 7, "y": 2}})", R"({"v": {"x": 7, "y": 9}, "w": 1})"},
        {"an object added on both sides", R"({"m": {"p": {"on": true}}})", R"({})", R"({"m": {"q": {"on": true}}})",
         R"({"m": {"p": {"on": true}, "q": {"on": true}}})"},
        {"a removed member", R"({"a": 1, "b": 2})", R"({"a": 1, "b": 2})", R"({"b": 2})", R"({"b": 2})"},
        {"a member removed on both sides", R"({"b": 2})", R"({"a": 1})", R"({})", R"({"b": 2})"},
        {"a removed object keeps what another added", R"({"i": {"k": {"up": "W"}, "g": {"up": "pad:a"}}})",
         R"({"i": {"k": {"up": "W"}}})", R"({})", R"({"i": {"g": {"up": "pad:a"}}})"},
        {"an object emptied by the removal goes", R"({"i": {"k": {"up": "W"}}, "z": 0})", R"({"i": {"k": {"up": "W"}}})",
         R"({})", R"({"z": 0})"},
        {"an array is replaced whole", R"({"o": ["a", "b", "c"]})", R"({"o": ["a", "b"]})", R"({"o": ["b", "a"]})",
         R"({"o": ["b", "a"]})"},
        {"an object replacing a scalar", R"({"v": 1, "w": 2})", R"({"v": 1})", R"({"v": {"x": 1}})",
         R"({"v": {"x": 1}, "w": 2})"},
        {"a changed object where another put a scalar", R"({"v": 3})", R"({"v": {"x": 1}})", R"({"v": {"x": 2}})",
         R"({"v": {"x": 2}})"},
        {"a member added to an object another removed", R"({"z": 0})", R"({"m": {"a": 1}})",
         R"({"m": {"a": 1, "b": 2}})", R"({"z": 0, "m": {"b": 2}})"},
        {"a member removed from an object another removed", R"({"z": 0})", R"({"m": {"a": 1, "b": 2}})",
         R"({"m": {"b": 2}})", R"({"z": 0})"},
    };
    for (const Case& c : cases) {
        JsonValue target = parse(c.target);
        // The target is changed in place. Removing an object removes just the members known from
        // before: with i.k.up gone, k is empty and goes too, while i.g stays because before did
        // not have it. Likewise, adding b to an object that the other side removed brings back b
        // alone, not the unchanged a.
        json_merge_changes(target, parse(c.before), parse(c.after));
        // Both sides go through json_dump, so spacing in the table is irrelevant but member order
        // counts: an added member has to come last.
        EXPECT_EQ(json_dump(target), json_dump(parse(c.merged))) << c.what;
    }
}

}}  // namespace
}  // namespace kestrune
