// The JSON reader's errors and edge cases, and the writer's exact one-line and multi-line texts.
#include "runtime/core/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "support/heap_in_use.h"

namespace { namespace QLM_UNIT {

// Drives the JSON reader and writer against each other and against exact texts. Small helpers wrap
// the C interface: a text is parsed into a tree owned by a smart pointer, and a tree is written to
// a memory stream and returned as a string. Most cases are then rows of input and expected output,
// where any change of wording, column or spacing fails. Further tests cover node layout, locale,
// memory use and freeing part of a tree.
struct json_tree_free {
    void operator()(json_node* root) const { port_json_free(root); }
};
using json_tree = std::unique_ptr<json_node, json_tree_free>;

json_tree parse(const std::string& text, std::string* err = nullptr) {
    // The buffer is not initialised, so copying it relies on the reader ending it with a zero on
    // success as well as on failure. Messages longer than 255 characters would be cut.
    char buffer[256];
    json_tree root(port_json_parse(text.data(), text.size(), buffer, sizeof buffer));
    if (err) *err = buffer;
    return root;
}

// The reader's message for a text that must be refused.
std::string parse_error(const std::string& text) {
    std::string err;
    json_tree root = parse(text, &err);
    // If a tree does come back, the test records the failure and the smart pointer still frees it.
    EXPECT_EQ(root, nullptr) << text;
    return err;
}

std::string written(const json_node* node, int indent, int depth = 0) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    port_json_write_value(out, node, indent, depth);
    // The stream must be closed before its buffer is used, because open_memstream guarantees the
    // pointer and size only after a flush or close. The buffer then belongs to the caller and is
    // released with free.
    fclose(out);
    std::string text(bytes, size);
    free(bytes);
    return text;
}

std::string written_string(const std::string& value) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    // The writer gets a C string without a length, so a value is written only up to its first zero
    // byte.
    port_json_write_string(out, value.c_str());
    fclose(out);
    std::string text(bytes, size);
    free(bytes);
    return text;
}

// Parses and writes back in the one-line form; "" when the text is refused.
std::string reread(const std::string& text) {
    std::string err;
    json_tree root = parse(text, &err);
    EXPECT_NE(root, nullptr) << text << ": " << err;
    return root ? written(root.get(), 0) : "";
}

// The text is a std::string so that it can be built by repetition or contain a zero byte, which a
// plain C string could not carry.
struct error_case {
    const char* what;
    std::string text;
    const char* message;
};

TEST(JsonReader, RefusesBadTextsWithTheirPlace) {
    // The limit of 64 is tested from both sides. In the row with an object, the opening brace is
    // level 1 and takes five characters with its key, so the 64th bracket is level 65 and stands
    // at column 5 + 64 = 69.
    const std::string deepest = std::string(64, '[') + std::string(64, ']');
    const std::string too_deep = std::string(65, '[') + std::string(65, ']');
    // Columns count bytes from 1, and only a newline starts a new line; a tab or a CR counts as
    // one column. Syntax errors in a number point at the place where a digit is missing, while
    // range and length errors point at its first character: "1." fails at column 3, but "[0,
    // -1e400]" at column 5. An unpaired surrogate is reported at its backslash, in upper-case hex.
    // The row with a zero byte passes its length of 4, since the string would otherwise end at
    // that byte.
    const error_case cases[] = {
        {"empty text", "", "line 1 column 1: unexpected end of the text"},
        {"white space only ends at the end", " \n\t ", "line 2 column 3: unexpected end of the text"},
        {"comma before ]", "[1,]", "line 1 column 4: unexpected character ']'"},
        {"comma before }", "{\"a\": 1,}", "line 1 column 9: a key (a string) expected"},
        {"duplicate key at the key", "{\"a\": 1, \"a\": 2}", "line 1 column 10: duplicate key \"a\""},
        {"65 levels", too_deep, "line 1 column 65: nested deeper than 64"},
        {"deep objects", "{\"a\":" + std::string(64, '['), "line 1 column 69: nested deeper than 64"},
        {"low surrogate alone", "\"\\uDE00\"", "line 1 column 2: unpaired surrogate \\uDE00"},
        {"high surrogate alone", "\"\\uD83D\"", "line 1 column 2: unpaired surrogate \\uD83D"},
        {"high then a letter", "\"\\ud83dx\"", "line 1 column 2: unpaired surrogate \\uD83D"},
        {"high then no low", "\"\\uD83D\\u0041\"", "line 1 column 2: unpaired surrogate \\uD83D"},
        {"non-hex in \\u", "\"\\u12G4\"", "line 1 column 6: bad \\u escape (four hex digits expected)"},
        {"short \\u", "\"\\u12\"", "line 1 column 6: bad \\u escape (four hex digits expected)"},
        {"tab in a string", "\"a\tb\"", "line 1 column 3: control character 0x09 in a string"},
        {"NUL byte in a string", std::string("\"a\0\"", 4), "line 1 column 3: control character 0x00 in a string"},
        {"string without its end", "\"abc", "line 1 column 5: unterminated string"},
        {"unknown escape", "\"a\\x\"", "line 1 column 4: bad escape in a string"},
        {"backslash as last byte", "\"a\\", "line 1 column 4: bad escape in a string"},
        {"point without digit", "1.", "line 1 column 3: bad number (a digit must follow the point)"},
        {"exponent without digit", "1e", "line 1 column 3: bad number (a digit must follow the exponent)"},
        {"signed exponent without digit", "1e+", "line 1 column 4: bad number (a digit must follow the exponent)"},
        {"lone minus", "-", "line 1 column 2: bad number"},
        {"minus and a letter", "[-x]", "line 1 column 3: bad number"},
        {"leading point", ".5", "line 1 column 1: unexpected character '.'"},
        {"leading plus", "+1", "line 1 column 1: unexpected character '+'"},
        {"leading zero ends the number", "01", "line 1 column 2: text after the value"},
        {"64-digit number", "[" + std::string(64, '7') + "]", "line 1 column 2: number too long"},
        {"overflow", "1e999", "line 1 column 1: number out of range"},
        {"negative overflow in a list", "[0, -1e400]", "line 1 column 5: number out of range"},
        {"literal with a tail", "truex", "line 1 column 5: text after the value"},
        {"cut literal", "nul", "line 1 column 4: unexpected character"},
        {"wrong case literal", "[nULL]", "line 1 column 3: unexpected character"},
        {"capital literal", "True", "line 1 column 1: unexpected character 'T'"},
        {"byte above ASCII", "\xC3\xA9", "line 1 column 1: unexpected character '?'"},
        {"DEL byte", "\x7F", "line 1 column 1: unexpected character '?'"},
        {"two values", "1 2", "line 1 column 3: text after the value"},
        {"missing comma in a list", "[1 2]", "line 1 column 4: ',' or ']' expected"},
        {"list cut off", "[1", "line 1 column 3: ',' or ']' expected"},
        {"missing comma in an object", "{\"a\":1 \"b\":2}", "line 1 column 8: ',' or '}' expected"},
        {"object cut off", "{\"a\":1", "line 1 column 7: ',' or '}' expected"},
        {"missing colon", "{\"a\" 1}", "line 1 column 6: ':' expected after a key"},
        {"number as key", "{1:2}", "line 1 column 2: a key (a string) expected"},
        {"object of one brace", "{", "line 1 column 2: a key (a string) expected"},
        {"missing value", "{\"a\":}", "line 1 column 6: unexpected character '}'"},
        {"fifth byte of the third line", "[\n1,\n 2, x]", "line 3 column 5: unexpected character 'x'"},
        {"CR is not a line end", "[1,\r\r x]", "line 1 column 7: unexpected character 'x'"},
    };
    for (const error_case& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.what;
    // The deepest accepted text must also come back unchanged, so the limit does not refuse one
    // level too early.
    EXPECT_EQ(reread(deepest), deepest) << "64 levels are the most";
}

TEST(JsonReader, ErrorBufferIsClearedCutAndOptional) {
    char err[16];
    // Filled with marks so that the empty string afterwards can only come from the reader.
    memset(err, 'x', sizeof err);
    json_tree ok(port_json_parse("[]", 2, err, sizeof err));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(err, "") << "cleared on success";

    EXPECT_EQ(port_json_parse("[1,]", 4, err, 10), nullptr);
    // A size of 10 leaves nine characters and the terminator, although the array itself is larger.
    EXPECT_STREQ(err, "line 1 co") << "cut to the buffer, NUL-terminated";

    char wide[40];
    // The brace, the first quoted key, the colon, the 1 and the comma fill 306 columns, so the
    // second key's quote is at 307. The fixed part of the message takes 34 characters, which
    // leaves five of the key in a buffer of 40.
    std::string long_key = "{\"" + std::string(300, 'k') + "\":1,\"" + std::string(300, 'k') + "\":2}";
    EXPECT_EQ(port_json_parse(long_key.data(), long_key.size(), wide, sizeof wide), nullptr);
    EXPECT_STREQ(wide, "line 1 column 307: duplicate key \"kkkkk") << "a long key is cut too";

    memset(err, 'x', sizeof err);
    EXPECT_EQ(port_json_parse("[1,]", 4, err, 0), nullptr);
    EXPECT_EQ(err[0], 'x') << "size 0 writes nothing";
    EXPECT_EQ(port_json_parse("[1,]", 4, nullptr, 0), nullptr);
}

TEST(JsonReader, ReadsOnlyTheGivenLength) {
    // The array has no terminating zero, and reading the x behind the fifth byte would turn the
    // text into an error.
    const char text[] = {'[', '1', ',', '2', ']', 'x', 'y'};
    json_tree root(port_json_parse(text, 5, nullptr, 0));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(written(root.get(), 0), "[1, 2]");

    // The length cuts the number in the middle: the digit 2 lies outside the text and must not be
    // read into the value.
    json_tree digit(port_json_parse("12", 1, nullptr, 0));
    ASSERT_NE(digit, nullptr);
    EXPECT_EQ(digit->number, 1.0) << "a number ends at the end of the text";
}

struct reread_case {
    const char* what;
    std::string text;
    std::string one_line;
};

TEST(JsonReader, ReadsValuesThatWriteBackAsExpected) {
    // Numbers become doubles, so the output shows the stored value and not the original spelling:
    // 0.1 prints with 17 digits, and 9007199254740993 lies halfway between two doubles and goes to
    // the even one. Too small a number becomes 0, whereas one too large is refused. The pair D83D
    // DE00 combines to code point 0x1F600, four bytes in UTF-8. Raw bytes above ASCII pass through
    // unchecked, even 0xFF, and an escaped zero cuts the text because strings are read back as C
    // strings.
    const reread_case cases[] = {
        {"space around a literal", " \t\r\ntrue\n ", "true"},
        {"false and null", "[false,null]", "[false, null]"},
        {"empty list", "[ ]", "[]"},
        {"empty object", "{\n}", "{}"},
        {"members in text order", "{\"b\":1,\"a\":{\"c\":[1,2]}}", "{\"b\": 1, \"a\": {\"c\": [1, 2]}}"},
        {"integral float", "1.0", "1"},
        {"tenth", "0.1", "0.10000000000000001"},
        {"2^53 through %.17g", "9007199254740992", "9007199254740992"},
        {"just below 2^53", "-9007199254740991", "-9007199254740991"},
        {"2^53 + 1 rounds to even", "9007199254740993", "9007199254740992"},
        {"negative zero", "-0", "0"},
        {"negative zero float", "-0.0e5", "0"},
        {"capital exponent", "1E2", "100"},
        {"large value", "1.5e300", "1.5000000000000001e+300"},
        {"underflow is zero", "1e-400", "0"},
        {"subnormal", "4.9e-324", "4.9406564584124654e-324"},
        {"63 digits", std::string(63, '9'), "1.0000000000000001e+63"},
        {"simple escapes", "\"\\\"\\\\\\/\\n\\t\\r\"", "\"\\\"\\\\/\\n\\t\\r\""},
        {"b and f come back long", "\"\\b\\f\"", "\"\\u0008\\u000c\""},
        {"two-byte escape", "\"\\u00e9\"", "\"\xC3\xA9\""},
        {"three-byte escape", "\"\\u20AC\"", "\"\xE2\x82\xAC\""},
        {"surrogate pair", "\"\\uD83D\\uDE00\"", "\"\xF0\x9F\x98\x80\""},
        {"raw bytes kept", "\"\x7F\xFF\xC3\xA9\"", "\"\x7F\xFF\xC3\xA9\""},
        {"escape 0000 ends the text", "\"ab\\u0000cd\"", "\"ab\""},
    };
    for (const reread_case& c : cases) EXPECT_EQ(reread(c.text), c.one_line) << c.what;
}

TEST(JsonReader, BuildsTheTree) {
    json_tree root = parse("{\"n\": -2.5, \"t\": true, \"f\": false, \"z\": null, \"s\": \"\\uD83D\\uDE00\","
                           " \"l\": [1, \"x\", []], \"o\": {}, \"\": 7}");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->kind, JSON_OBJECT);
    ASSERT_EQ(root->count, 8u);
    // Keys stay in the order of the text, and the empty string is a valid key.
    const char* keys[] = {"n", "t", "f", "z", "s", "l", "o", ""};
    for (size_t i = 0; i < 8; i++) EXPECT_STREQ(root->keys[i], keys[i]);

    EXPECT_EQ(port_json_get(root.get(), "n")->number, -2.5);
    EXPECT_EQ(port_json_get(root.get(), "t")->boolean, 1);
    EXPECT_EQ(port_json_get(root.get(), "f")->kind, JSON_BOOLEAN);
    EXPECT_EQ(port_json_get(root.get(), "f")->boolean, 0);
    EXPECT_EQ(port_json_get(root.get(), "z")->kind, JSON_NULL);
    EXPECT_STREQ(port_json_get(root.get(), "s")->string, "\xF0\x9F\x98\x80");
    EXPECT_EQ(port_json_get(root.get(), "")->number, 7.0);

    const json_node* list = port_json_get(root.get(), "l");
    ASSERT_EQ(list->kind, JSON_ARRAY);
    ASSERT_EQ(list->count, 3u);
    EXPECT_EQ(list->keys, nullptr) << "lists have no keys";
    // Children are stored by value in one array, so a child's address is valid only as long as its
    // parent's array.
    EXPECT_STREQ(list->children[1].string, "x");
    EXPECT_EQ(list->children[2].count, 0u);

    EXPECT_EQ(port_json_get(root.get(), "N"), nullptr) << "keys compare exactly";
    EXPECT_EQ(port_json_get(list, "0"), nullptr) << "a list has no members";
    EXPECT_EQ(port_json_get(static_cast<const json_node*>(nullptr), "n"), nullptr);

    json_tree empty = parse("\"\"");
    ASSERT_NE(empty, nullptr);
    // Callers can use the string of a string node without a null check, even when its length is 0.
    ASSERT_NE(empty->string, nullptr) << "an empty string still has its text";
    EXPECT_STREQ(empty->string, "");
}

TEST(JsonReader, GrowsPastTheFirstAllocations) {
    std::string text = "{";
    // A comma goes before each member except the first, giving k0 to k99; the long string added
    // below makes 101 members.
    for (int i = 0; i < 100; i++) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += ",\"long\":\"" + std::string(1000, 'q') + "\"}";
    json_tree root = parse(text);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->count, 101u);
    for (int i = 0; i < 100; i++) EXPECT_EQ(port_json_get(root.get(), ("k" + std::to_string(i)).c_str())->number, i);
    EXPECT_EQ(strlen(port_json_get(root.get(), "long")->string), 1000u);

    // A duplicate found after growth frees the partly built object (checked under ASan).
    EXPECT_EQ(parse_error(text.substr(0, text.size() - 1) + ",\"k99\":0}"),
              "line 1 column " + std::to_string(text.size() + 1) + ": duplicate key \"k99\"");
}

// scripts/deps.sh generates de_DE.UTF-8, whose decimal separator is a comma.
TEST(JsonReader, NumbersIgnoreTheUserLocale) {
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the locale de_DE.UTF-8 is not installed (scripts/deps.sh)";
    const std::string point = localeconv()->decimal_point;
    char printed[16];
    snprintf(printed, sizeof printed, "%.1f", 0.5);
    const std::string text = reread("[0.5, 0.1, -2.5e-3]");
    // The old locale is restored before the assertions below, so a failure there cannot leave the
    // comma locale in force for later tests.
    setlocale(LC_ALL, saved.c_str());
    // The point and the printed 0,5 prove that the comma locale was really active; otherwise the
    // last check would pass without showing anything.
    ASSERT_EQ(point, ",");
    ASSERT_STREQ(printed, "0,5") << "the C library itself follows the locale";
    EXPECT_EQ(text, "[0.5, 0.10000000000000001, -0.0025000000000000001]");
}

TEST(JsonKindName, NamesEveryKind) {
    // The last two rows are numbers outside the known kinds, 6 and the largest 32-bit value, which
    // must give a placeholder and not read past a table.
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{JSON_NULL, "null"},     {JSON_BOOLEAN, "boolean"}, {JSON_NUMBER, "number"}, {JSON_STRING, "string"},
                 {JSON_ARRAY, "array"},   {JSON_OBJECT, "object"},   {6, "?"},                {0xFFFFFFFFu, "?"}};
    for (const auto& c : cases) EXPECT_STREQ(port_json_kind_name(c.kind), c.name) << c.kind;
}

struct string_case {
    const char* what;
    std::string value;
    const char* literal;
};

TEST(JsonWriter, EscapesStrings) {
    const string_case cases[] = {
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\n\t\r", "\"\\n\\t\\r\""},
        {"escape byte", "\x1B", "\"\\u001b\""},
        {"backspace is never \\b", "\x08", "\"\\u0008\""},
        {"form feed and 0x1F", "\x0C\x1F", "\"\\u000c\\u001f\""},
        {"slash, DEL and UTF-8 as they are", "/\x7F\xC3\xA9", "\"/\x7F\xC3\xA9\""},
    };
    for (const string_case& c : cases) EXPECT_EQ(written_string(c.value), c.literal) << c.what;
}

TEST(JsonWriter, WritesEveryControlByteSoItReadsBack) {
    std::string value;
    // Starts at 1 because a zero byte would end the C string passed to the writer.
    for (int c = 1; c < 0x20; c++) value += (char)c;
    value += "\"\\/ end";
    std::string literal = written_string(value);
    json_tree back = parse(literal);
    ASSERT_NE(back, nullptr) << literal;
    EXPECT_EQ(std::string(back->string), value);
}

struct form_case {
    const char* what;
    const char* text;
    int indent;
    int depth;
    const char* expected;
};

TEST(JsonWriter, WritesOneLineAndMultiLineForms) {
    // Indent 0 selects the one-line form, where depth has no effect. Otherwise children are
    // indented by indent * (depth + 1) spaces and the closing bracket by indent * depth: with
    // indent 2 and depth 1 that is 4 and 2. The opening bracket gets no indentation, so a value
    // can follow its key on the same line.
    const form_case cases[] = {
        {"one line", "{\"a\":1,\"b\":[1,2]}", 0, 0, "{\"a\": 1, \"b\": [1, 2]}"},
        {"seven lines at indent 2", "{\"a\":1,\"b\":[1,2]}", 2, 0, "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}"},
        {"one line ignores depth", "[1,[2]]", 0, 3, "[1, [2]]"},
        {"depth 1 indents from the second level", "[1]", 2, 1, "[\n    1\n  ]"},
        {"indent 4", "{\"k\":{\"x\":null}}", 4, 0, "{\n    \"k\": {\n        \"x\": null\n    }\n}"},
        {"empty containers stay short", "{\"a\":[],\"b\":{}}", 2, 0, "{\n  \"a\": [],\n  \"b\": {}\n}"},
        {"empty root", "[]", 2, 0, "[]"},
        {"scalar root", "\"s\"", 2, 0, "\"s\""},
        {"keys are escaped", "{\"a\\nb\":true}", 0, 0, "{\"a\\nb\": true}"},
    };
    for (const form_case& c : cases) {
        json_tree root = parse(c.text);
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(written(root.get(), c.indent, c.depth), c.expected) << c.what;
    }
}

TEST(JsonWriter, WritesNonFiniteNumbersAsNull) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        // The node is built by hand because the reader refuses numbers out of range and JSON has
        // no spelling for NaN or infinity. The written null has to be readable again.
        json_node node{};
        node.kind = JSON_NUMBER;
        node.number = value;
        std::string text = written(&node, 0);
        EXPECT_EQ(text, "null") << value;
        EXPECT_NE(parse(text), nullptr) << value;
    }
}

TEST(JsonWriter, RoundTripsThroughBothForms) {
    const char* documents[] = {
        "{\"name\": \"Caf\\u00e9\", \"size\": [320, 240], \"scale\": 1.25, \"on\": true, \"off\": null,"
        " \"deep\": {\"list\": [[], {}, [0.1, -3, 1e-300, 123456789012345678]], \"esc\": \"\\u0001\\t\\\"\"}}",
        "[-1.7976931348623157e308, 2.2250738585072014e-308, 9007199254740993, -0.5]",
    };
    for (const char* document : documents) {
        json_tree first = parse(document);
        ASSERT_NE(first, nullptr) << document;
        // Comparing one-line texts stands in for comparing trees. The first parse may round, as
        // with 9007199254740993, but from then on the 17 digits written are enough to restore the
        // same double, so the second tree must print alike.
        std::string one_line = written(first.get(), 0);
        json_tree second = parse(written(first.get(), 2));
        ASSERT_NE(second, nullptr) << document;
        EXPECT_EQ(written(second.get(), 0), one_line) << document;
    }
}

TEST(JsonFree, AcceptsNothingAndLeavesANullNode) {
    port_json_free(nullptr);
    json_tree root = parse("{\"a\": [\"x\", {\"b\": \"y\"}]}");
    ASSERT_NE(root, nullptr);
    // The child lives inside its parent's array, so only its contents are freed, not the node
    // itself. Leaving it as an empty null node keeps the tree writable and lets the smart pointer
    // free the root later without freeing the child's contents twice.
    port_json_free_node(&root->children[0]);
    EXPECT_EQ(root->children[0].kind, JSON_NULL);
    EXPECT_EQ(root->children[0].count, 0u);
    EXPECT_EQ(root->children[0].children, nullptr);
    EXPECT_EQ(written(root.get(), 0), "{\"a\": null}");
}

// A tree holds memory in proportion to its text: a closed container keeps no spare room for
// children and a string none for characters, so a long array of small objects (an input script
// of two million one-frame waits) does not take many times its file.
TEST(JsonReader, ATreeHoldsMemoryInProportionToItsText) {
    constexpr int elements = 20000;
    // The bound scales with the text. A wait element has 36 characters and a separator, so its
    // share may be at most 37 * 12 = 444 bytes.
    constexpr size_t bytes_per_text_byte = 12;
    const struct {
        const char* shows;
        std::string element;
    } rows[] = {
        {"one-frame waits", R"({"type": "wait_frames", "frames": 1})"},
        {"named checkpoints", R"({"type":"checkpoint","name":"boss"})"},
        {"arrays of two strings", R"(["first string", "second string"])"},
    };
    for (const auto& r : rows) {
        const std::string text = json_array_of(r.element, elements);
        // Read after the text is built, so that the text's own memory does not count towards the
        // tree.
        const size_t before = heap_in_use();
        json_tree root = parse(text);
        // Measured while the tree is still alive and before the checks, whose own allocations
        // would blur the figure.
        const size_t held = heap_in_use() - before;
        ASSERT_TRUE(root) << r.shows;
        ASSERT_EQ(root->count, (size_t)elements) << r.shows;
        EXPECT_LE(held, bytes_per_text_byte * text.size())
            << r.shows << ": " << held / elements << " bytes an element of " << r.element.size() + 1 << " in the text";
        // The tree reads back as it was written.
        EXPECT_EQ(written(&root->children[elements - 1], 0), written(&root->children[0], 0)) << r.shows;
    }
}

}} // namespace
