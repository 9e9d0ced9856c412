// Text made into one readable line: what stays as it is, what is escaped, and where a full
// buffer cuts it.
#include "runtime/core/printable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace { namespace QLM_UNIT {

// Checks that text becomes one readable line, that decoding the line gives the text back, and that
// a limited buffer cuts it only between whole units. The tables state the escape rules, and the
// first test runs its rows through printable, printable_decode and printable_into, which must
// agree.
TEST(Printable, EveryByteStaysReadableOnOneLine) {
    struct row {
        const char* shows;
        // Strings with a length, since one row holds a zero byte that would end a C string.
        std::string text, line;
    } rows[] = {
        {"plain text and spaces", "saves/card 1.mcd", "saves/card 1.mcd"},
        {"UTF-8 of two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        {"a line feed, a return and a tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"a backslash before what reads as an escape, so that an escape is never a name's own text", "a\\nb\\x41",
         "a\\\\nb\\\\x41"},
        {"a backslash before another, only the first", "a\\\\b", "a\\\\\\b"},
        {"a backslash before anything else stays, as in a disc's file names", "\\TEST.EXE;1 \\XA\\", "\\TEST.EXE;1 \\XA\\"},
        {"other C0 controls and DEL", std::string("e\x1B[31m\x7F\x01\0z", 10),
         "e\\x1B[31m\\x7F\\x01\\x00z"},
        {"a C1 control", "a\xC2\x9B" "1m", "a\\xC2\\x9B1m"},
        {"Latin-1, not UTF-8", "caf\xE9.bin", "caf\\xE9.bin"},
        {"a stray continuation byte", "a\x80z", "a\\x80z"},
        {"an overlong slash", "a\xC0\xAFz", "a\\xC0\\xAFz"},
        {"a surrogate", "a\xED\xA0\x80z", "a\\xED\\xA0\\x80z"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a character cut short at the end", "a\xE2\x82", "a\\xE2\\x82"},
        {"a lead byte followed by ASCII", "\xC3(", "\\xC3("},
    };
    for (const row& r : rows) {
        EXPECT_EQ(printable(r.text), r.line) << r.shows;
        // Two backslashes before b become three: the first is doubled, the second stands. Decoding
        // folds the pair and keeps the last, so the text returns.
        EXPECT_EQ(printable_decode(r.line), r.text) << r.shows << ": read back";
        char out[128];
        EXPECT_STREQ(printable_into(r.text, out, sizeof out), r.line.c_str()) << r.shows;
    }
}

// The decoder undoes only what printable writes: byte escapes need two upper-case digits, so \xe9
// stays four characters.
TEST(Printable, AnEscapeThatPrintableDoesNotWriteIsReadAsItStands) {
    struct row {
        const char* shows;
        std::string line, text;
    } rows[] = {
        {"a backslash before another letter", "a\\qb", "a\\qb"},
        {"a byte escape of lower-case digits", "\\xe9", "\\xe9"},
        {"a byte escape cut short", "a\\x4", "a\\x4"},
        {"a backslash at the end", "a\\", "a\\"},
    };
    for (const row& r : rows) EXPECT_EQ(printable_decode(r.line), r.text) << r.shows;
}

// The size includes the terminator. With 4, three characters fit: after "ab" the two of \n would
// need a fourth, so the line ends at "ab".
TEST(Printable, AFullBufferCutsBeforeAWholeCharacterOrEscape) {
    struct row {
        const char* shows;
        std::string text;
        size_t size;
        const char* line;
    } rows[] = {
        {"all of it fits", "abc", 4, "abc"},
        {"a cut of plain text", "abcdef", 4, "abc"},
        {"an escape is never cut", "ab\n", 4, "ab"},
        {"a byte escape is never cut", "a\xE9", 5, "a"},
        {"a character is never cut", "a\xE2\x82\xAC", 4, "a"},
        {"room for the terminator only", "abc", 1, ""},
    };
    for (const row& r : rows) {
        char out[16];
        // The filler makes a missing terminator show up as trailing X characters.
        memset(out, 'X', sizeof out);
        EXPECT_STREQ(printable_into(r.text, out, r.size), r.line) << r.shows;
    }
}

}} // namespace
