// The text object in the test process, on the tiny font (main glyph c advances c - 1 pixels,
// extension glyph k 10 + k): text-table entries, the widest line of a text with inserts, and
// the conversions between one-byte texts and two-byte codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/core/overlay.h"
#include "src/main/cdload.h"
#include "src/main/message.h"
#include "support/game_disc.h"
#include "support/picture_builder.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

using bytes = std::vector<uint8_t>;

// Each test starts from a power-on followed by the installation of the tiny font. The widths and
// codes expected below hold for that font only, so the installation has to come before any text is
// measured or converted.
class Font : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        tiny_font_install();
    }

    void TearDown() override { game_power_on(); }
};

// Initialising a record also makes it the current one, so after two calls font_module points to b,
// the later. font_make_current then switches back to a without a second initialisation.
TEST_F(Font, InitStoresTheThreeMethodsAndMakesTheRecordCurrent) {
    font_object a, b;
    font_init(&a);
    font_init(&b);
    EXPECT_EQ(font_module, &b);
    EXPECT_EQ(b.font_table_entry, font_table_entry);
    EXPECT_EQ(b.font_text_width, font_text_width);
    EXPECT_EQ(b.font_convert, font_convert);
    font_make_current(&a);
    EXPECT_EQ(font_module, &a);
}

TEST_F(Font, TableEntries) {
    // Three offsets under a count of 2: the last offset sits at index count.
    bytes table = string_table({"ab", "c", "def"});
    // The count is a 32-bit word with its least significant byte first, so byte 0 alone sets it to
    // 2 while the three offsets and their texts stay as built.
    table[0] = 2;
    struct {
        const char* shows;
        int32_t k;
        const char* text; // null: no entry
    } cases[] = {
        {"entry 0", 0, "ab"}, {"entry 1", 1, "c"}, {"the count: the last offset", 2, "def"},
        {"-1", -1, nullptr}, {"count + 1", 3, nullptr},
    };
    for (const auto& c : cases) {
        const uint8_t* entry = font_table_entry(table.data(), c.k);
        if (!c.text) {
            EXPECT_EQ(entry, nullptr) << c.shows;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.shows;
        EXPECT_STREQ((const char*)entry, c.text) << c.shows;
    }
    EXPECT_EQ(font_table_entry(nullptr, 0), nullptr);
}

TEST_F(Font, InACachedFileTheEntryAtTheCountStaysInsideTheFile) {
    // A table is a count word and then the offsets from byte 4 on, so the offset at index k lies
    // at 4 + 4k. For a count of 1 that is byte 8; for 600 it is byte 2404, beyond a sector of 2048
    // bytes.
    struct {
        const char* shows;
        int32_t count;
        int32_t last_offset; // the offset at index count
        const char* text;    // null: no entry
    } cases[] = {
        {"the last offset inside the file", 1, 12, "xyz"},
        {"the last offset past the file's sector", 1, 4096, nullptr},
        {"the offset word at the count past the file's sector", 600, 0, nullptr},
    };
    for (const auto& c : cases) {
        bytes table(12, 0);
        memcpy(table.data(), &c.count, 4);
        const int32_t first = 8;
        memcpy(table.data() + 4, &first, 4);
        // Only a count of 1 has its last offset within these 12 bytes. With 600 the offset word
        // itself lies outside, so the entry has to be refused before any offset is used.
        if (c.count == 1) memcpy(table.data() + 8, &c.last_offset, 4);
        // The text starts at byte 12 and its zero is byte 15, so offset 12 gives "xyz" and the
        // whole file is 16 bytes long.
        for (char ch : std::string("xyz")) table.push_back((uint8_t)ch);
        table.push_back(0);
        battle_file_serve(700, table);
        const uint8_t* file = cdload_module.cdload_load_file(700);
        ASSERT_NE(file, nullptr) << c.shows;
        // The capture covers the lookup alone, so the message searched for below cannot come from
        // serving or loading the file.
        testing::internal::CaptureStderr();
        const uint8_t* entry = font_table_entry(file, c.count);
        std::string log = testing::internal::GetCapturedStderr();
        if (!c.text) {
            EXPECT_EQ(entry, nullptr) << c.shows;
            EXPECT_NE(log.find("is outside the file"), std::string::npos) << c.shows << ": " << log;
        } else {
            ASSERT_NE(entry, nullptr) << c.shows;
            EXPECT_STREQ((const char*)entry, c.text) << c.shows;
        }
        // Each row serves other bytes as file 700, so the loaded copy is released before the next
        // row asks for that number.
        cdload_module.cdload_free(700);
    }
}

TEST_F(Font, TheWidthIsThatOfTheWidestLine) {
    struct {
        const char* shows;
        // In one-byte text 1 is the prefix of an extension glyph and 2 starts a control: 2, 1 ends
        // a line and 2, 5, 1 inserts record 1. Operands must be skipped with their control: the 30
        // after 2, 6 and the four 1s after 2, 4 add nothing to 3 + 4 = 7.
        bytes text, insert;
        // A fixed advance other than 0 replaces the glyphs' own: at 10, lines of two and three
        // characters give 20 and 30, and the result is 30.
        int32_t two_byte, fixed, width;
    } cases[] = {
        {"one line: 3 + 4", {4, 5}, {}, 0, 0, 7},
        {"the second line with an insert is wider: 5 + (6 + 7)", {4, 5, 2, 1, 6, 2, 5, 1}, {7, 8}, 0, 0, 18},
        {"the first line is wider", {8, 8, 8, 2, 1, 4}, {}, 0, 0, 21},
        {"a page break also ends a line", {4, 2, 3, 8}, {}, 0, 0, 7},
        {"fixed advance: every printable character", {4, 5, 2, 1, 6, 2, 5, 1}, {7, 8}, 0, 10, 30},
        {"an extension glyph: 10 + k", {1, 2, 4}, {}, 0, 0, 15},
        {"an extension code outside the count adds nothing", {1, 200, 4}, {}, 0, 0, 3},
        {"... also with a fixed advance", {1, 200, 4}, {}, 0, 10, 10},
        {"an unknown code counts as the first main glyph", {240, 4}, {}, 0, 0, 6},
        {"other controls count nothing", {4, 2, 6, 30, 5, 2, 4, 1, 1, 1, 1}, {}, 0, 0, 7},
        {"two-byte text with a line feed", {0x82, 0x4F, 0x82, 0x50, 10, 0x81, 0x81}, {}, 1, 0, 11},
    };
    for (const auto& c : cases) {
        message_text records[MESSAGE_TEXTS] = {};
        bytes text = c.text, insert = c.insert;
        text.push_back(0);
        insert.push_back(0);
        // The first number counts the terminator and the second does not: {4, 5} gives 3 and 2.
        // The array is local, so the insert in record 1 can be reached only through the pointer to
        // record 0.
        records[0] = {text.data(), (int16_t)text.size(), (int16_t)(text.size() - 1), 0, (uint8_t)c.two_byte, 0};
        records[1] = {insert.data(), (int16_t)insert.size(), (int16_t)(insert.size() - 1), 0, 0, 0};
        EXPECT_EQ(font_text_width(&records[0], &message_glyph_sets[1], c.fixed), c.width) << c.shows;
    }
}

TEST_F(Font, Conversions) {
    struct {
        const char* shows;
        bytes in;
        // Mode 0 goes from one-byte glyphs to two-byte codes and mode 1 back again. Main glyph 4
        // pairs with 0x82, 0x4F, and extension glyph 3 behind its prefix 1 with 0x81, 0x83.
        int32_t mode;
        bytes out;
    } cases[] = {
        {"mode 0: main glyphs give their codes", {4, 8}, 0, {0x82, 0x4F, 0x82, 0x53}},
        {"mode 0: a prefix and an extension glyph", {1, 3, 5}, 0, {0x81, 0x83, 0x82, 0x50}},
        {"mode 0: glyphs without a record are dropped", {9, 4, 2, 7}, 0, {0x82, 0x4F}},
        {"mode 1: main codes give one byte", {0x82, 0x4F, 0x82, 0x53}, 1, {4, 8}},
        {"mode 1: an extension code gives two bytes", {0x81, 0x82, 0x82, 0x50}, 1, {1, 2, 5}},
        {"mode 1: codes in neither map are dropped", {0x88, 0x9F, 0x82, 0x51}, 1, {6}},
        {"mode 2: nothing", {4, 5}, 2, {}},
    };
    for (const auto& c : cases) {
        bytes in = c.in;
        in.push_back(0);
        // All 16 bytes start as 0xEE and all are compared, so a byte written behind the converted
        // text fails the row as much as a wrong code does.
        bytes out(16, 0xEE);
        font_convert(out.data(), in.data(), c.mode);
        bytes expected = c.out;
        expected.resize(16, 0xEE); // no terminator is written
        EXPECT_EQ(out, expected) << c.shows;
    }
}

}} // namespace
