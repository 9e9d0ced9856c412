// The locators of the executable's tables on small synthetic executables: each finds its table
// or names the step that failed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/game_locate.h"
#include "support/mips_assembler.h"

namespace { namespace QLM_UNIT {

using namespace mips;

// Plants known bytes at chosen addresses in an 8 KB image that starts at 0x80010000, runs one
// locator over it, and compares the address found or the exact failure text. Each case builds its
// own image and result, so cases share no state and may run in any order. Tests are tables of
// named cases, where a null failure text marks a case that must succeed. The later tests need no
// image: they check a permutation table and the arithmetic that places record fields for 4-byte
// and 8-byte pointers.
constexpr uint32_t base = 0x80010000;

// Bytes to lay into an image at an absolute address, not at an offset from its start.
struct plant {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// Each listed value takes four bytes, so the n-th word of a plant lies 4 * n bytes after its
// address.
std::vector<uint8_t> words(std::initializer_list<uint32_t> list) { return mips::bytes(std::vector<uint32_t>(list)); }

// Plants are copied in list order, so a later one overwrites an earlier one where they overlap.
// The default size makes 0x80012000 the first address outside the image.
boot_executable executable(const std::vector<plant>& plants, uint32_t size = 0x2000) {
    boot_executable exe{};
    exe.address = base;
    exe.size = size;
    exe.gp = 0x80018000;
    exe.bytes.assign(size, 0);
    // Nothing here checks bounds: a plant must start at or after base and end within size. For
    // example, 0x80010400 lands at offset 0x400.
    for (const plant& p : plants) memcpy(exe.bytes.data() + (p.address - base), p.bytes.data(), p.bytes.size());
    return exe;
}

// A non-null failure means the locator must fail with exactly that text, and the address is then
// not compared, which is why failing cases list 0.
void expect_result(bool ok, const locate_result& r, uint32_t address, const char* failure) {
    if (failure) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::string(r.failure), failure);
    } else {
        EXPECT_TRUE(ok) << r.failure;
        EXPECT_EQ(r.address, address);
    }
}

// The planted word is the pointer under test. The bounds are tried from both sides: 0x80011FFF is
// the last byte inside, 0x80012000 the first outside, and null is refused as any other outside
// address is.
TEST(GameLocate, PointerTakesTheAddressAFoundFieldHolds) {
    const struct {
        const char* name;
        uint32_t field;
        uint32_t pointer;
        uint32_t address;
        const char* failure;
    } cases[] = {
        {"into the executable", 0x80010100, 0x80011800, 0x80011800, nullptr},
        {"to the executable's last byte", 0x80010100, 0x80011FFF, 0x80011FFF, nullptr},
        {"past its end", 0x80010100, 0x80012000, 0,
         "the pointer 0x80012000 at 0x80010100 points outside every image"},
        {"null", 0x80010100, 0, 0, "the pointer 0x00000000 at 0x80010100 points outside every image"},
        {"a field outside", 0x80012000, 0, 0, "0x80012000 is not in the executable (0x80010000..0x80012000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The word is planted at 0x80010100 even when the case reads another field, so the "field
        // outside" case fails on the field's own address before any pointer matters.
        boot_executable exe = executable({{0x80010100, words({c.pointer})}});
        locate_result r;
        // The result is passed by reference and read only inside expect_result, after the locator
        // has run, so the order in which the arguments are evaluated does not matter.
        expect_result(locate_pointer(exe, c.field, &r), r, c.address, c.failure);
    }
}

// Six bytes at 0x80011FFA end exactly at 0x80012000, so the scan has to include the last possible
// start. That address is a multiple of 2 but not of 4, hence that case's alignment of 2. A match
// off the alignment counts as no match, and a second match is an error, not a choice of the first.
TEST(GameLocate, SearchFindsASequenceThatOccursExactlyOnce) {
    const std::vector<uint8_t> sequence = {1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        std::vector<uint32_t> at;
        uint32_t align;
        uint32_t address;
        const char* failure;
    } cases[] = {
        {"once", {0x80010400}, 4, 0x80010400, nullptr},
        {"once at the image's end", {0x80011FFA}, 2, 0x80011FFA, nullptr},
        {"once off the alignment", {0x80010402}, 4, 0, "not found"},
        {"nowhere", {}, 4, 0, "not found"},
        {"twice", {0x80010400, 0x80011000}, 4, 0, "found twice at 0x80010400 and 0x80011000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<plant> plants;
        for (uint32_t a : c.at) plants.push_back({a, sequence});
        boot_executable exe = executable(plants);
        locate_result r;
        expect_result(locate_search(exe, sequence.data(), (uint32_t)sequence.size(), c.align, &r), r, c.address,
                      c.failure);
    }
}

// Only the first word of each record is compared, and the stride is found by trial between least
// and most. At 0x80011FE4 with stride 12 the third record starts at 0x80011FFC, so just its first
// word fits in the image and that must be enough. In the last case words 0, 3, 6 and words 0, 4, 8
// both spell the series, so one start with two strides is ambiguous.
TEST(GameLocate, SeriesFindsTheRecordsAndTheirStride) {
    const uint32_t series[] = {0x200, 0x201, 0x203};
    const struct {
        const char* name;
        std::vector<plant> plants;
        uint32_t least, most;
        uint32_t address, stride;
        const char* failure;
    } cases[] = {
        {"16 bytes apart", {{0x80010400, words({0x200, 7, 7, 7, 0x201, 7, 7, 7, 0x203})}}, 12, 32, 0x80010400, 16,
         nullptr},
        {"12 bytes apart, the last record at the image's end",
         {{0x80011FE4, words({0x200, 7, 7, 0x201, 7, 7, 0x203})}}, 12, 32, 0x80011FE4, 12, nullptr},
        {"closer than the least stride", {{0x80010400, words({0x200, 0x201, 0x203})}}, 12, 32, 0, 0,
         "no 3 records of 12 to 32 bytes begin with the words 0x200, 0x201 ... 0x203"},
        {"a record out of order", {{0x80010400, words({0x200, 7, 7, 0x203, 7, 7, 0x201})}}, 12, 32, 0, 0,
         "no 3 records of 12 to 32 bytes begin with the words 0x200, 0x201 ... 0x203"},
        {"twice",
         {{0x80010400, words({0x200, 7, 7, 0x201, 7, 7, 0x203})}, {0x80011000, words({0x200, 7, 7, 0x201, 7, 7, 0x203})}},
         12, 32, 0, 0, "the series lies at 0x80010400 (12 bytes apart) and at 0x80011000 (12 bytes apart)"},
        {"at two strides from one start",
         {{0x80010400, words({0x200, 7, 7, 0x201, 0x201, 7, 0x203, 7, 0x203})}}, 12, 32, 0, 0,
         "the series lies at 0x80010400 (12 bytes apart) and at 0x80010400 (16 bytes apart)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot_executable exe = executable(c.plants);
        locate_result r;
        // Starts at 0, which no successful case expects, so a match shows that the locator stored
        // the stride.
        uint32_t stride = 0;
        expect_result(locate_series(exe, series, 3, c.least, c.most, &stride, &r), r, c.address, c.failure);
        // A failed search promises no stride, so only successes compare it.
        if (c.failure) continue;
        EXPECT_EQ(stride, c.stride);
    }
}

// Rows of three halfwords {a, key, b}, 6 bytes apart.
std::vector<uint8_t> keyed_rows(std::initializer_list<uint16_t> keys) {
    std::vector<uint8_t> rows;
    for (uint16_t k : keys)
        for (uint16_t v : {(uint16_t)0x7777, k, (uint16_t)0x5555}) {
            // Low byte first, so key 0x105 gives the row 77 77 05 01 55 55.
            rows.push_back((uint8_t)v);
            rows.push_back((uint8_t)(v >> 8));
        }
    return rows;
}

// The failure text prints keys in decimal: 0x300 is 768, 0x105 is 261 and 0x2A0 is 672. Four rows
// of 6 bytes from 0x80011FE8 end exactly at 0x80012000, end row included. In the repeated-key case
// every row holds a key of the set, so only counting each key once rejects it.
TEST(GameLocate, KeyedRowsHoldTheSetOfKeysInAnyOrderThenTheEnd) {
    const uint16_t keys[] = {0x300, 0x105, 0x2A0};
    const struct {
        const char* name;
        std::vector<plant> plants;
        uint32_t address;
        const char* failure;
    } cases[] = {
        {"in the given order", {{0x80010402, keyed_rows({0x300, 0x105, 0x2A0, 0})}}, 0x80010402, nullptr},
        {"in another order, at the image's end", {{0x80011FE8, keyed_rows({0x2A0, 0x300, 0x105, 0})}}, 0x80011FE8,
         nullptr},
        {"a key twice, another missing", {{0x80010400, keyed_rows({0x300, 0x300, 0x2A0, 0})}}, 0,
         "no 3 rows of 6 bytes hold the keys 768, 261 ... 672 at byte 2, each once, then a row of key 0"},
        {"a key of another set", {{0x80010400, keyed_rows({0x300, 0x106, 0x2A0, 0})}}, 0,
         "no 3 rows of 6 bytes hold the keys 768, 261 ... 672 at byte 2, each once, then a row of key 0"},
        {"no end row", {{0x80010400, keyed_rows({0x300, 0x105, 0x2A0, 0x400})}}, 0,
         "no 3 rows of 6 bytes hold the keys 768, 261 ... 672 at byte 2, each once, then a row of key 0"},
        {"twice",
         {{0x80010400, keyed_rows({0x300, 0x105, 0x2A0, 0})}, {0x80011000, keyed_rows({0x105, 0x2A0, 0x300, 0})}}, 0,
         "the rows lie at 0x80010400 and at 0x80011000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Elsewhere the image holds 0x7777, never a key nor the end.
        std::vector<plant> plants = {{base, std::vector<uint8_t>(0x2000, 0x77)}};
        // The filler has to come first in the list, since it covers the whole image and would
        // erase rows copied before it.
        plants.insert(plants.end(), c.plants.begin(), c.plants.end());
        boot_executable exe = executable(plants);
        locate_result r;
        // The numbers are 3 keys, rows of 6 bytes, the key at byte 2 of a row, and 0 as the key of
        // the end row.
        expect_result(locate_keyed_rows(exe, keys, 3, 6, 2, 0, &r), r, c.address, c.failure);
    }
}

// The table counts down from 4095 to 0 and each case replaces one entry. Writing 17 at index 100
// repeats the 17 already at index 4078, and 4096 is the first value out of range.
TEST(GameLocate, APermutationHoldsEveryValueOnce) {
    const struct {
        const char* name;
        uint32_t index;
        uint16_t value;
        const char* failure;
    } cases[] = {
        {"untouched", 0, 4095, nullptr}, // table[0] is 4095 already
        {"a repeated value", 100, 17, "value 17 occurs twice"},
        {"a value out of range", 4095, 4096, "value 4096 (at 4095) is not below 4096"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> table(2 * 4096);
        for (uint32_t i = 0; i < 4096; i++) {
            uint16_t v = (uint16_t)(4095 - i);
            if (i == c.index) v = c.value;
            table[2 * i] = (uint8_t)v;
            table[2 * i + 1] = (uint8_t)(v >> 8);
        }
        char failure[96] = "";
        EXPECT_EQ(check_permutation16(table.data(), 4096, failure, sizeof failure), c.failure == nullptr);
        // On success the text must still be empty.
        EXPECT_STREQ(failure, c.failure ? c.failure : "");
    }
}

// A record described once is read packed (4-byte pointers) or wide (8-byte pointers, aligned).
TEST(GameLocate, ARecordsFieldsLieWhereEachFormPutsThem) {
    // Each number is a field's width in bytes, with RECORD_POINTER standing for a width that
    // depends on the form.
    const uint8_t event[] = {4, RECORD_POINTER, 4, RECORD_POINTER, RECORD_POINTER};
    const uint8_t placement[] = {RECORD_POINTER, RECORD_POINTER, 2, 2, 2, 2, 2, 6};
    const uint8_t talk[] = {RECORD_POINTER, RECORD_POINTER, 4, 4};
    const uint8_t map[] = {4, 4, RECORD_POINTER};
    const uint8_t bytes[] = {1, 2, 1, 4};
    const struct {
        const char* name;
        record_layout layout;
        // One entry more than the layout has fields. Packed still aligns: widths 1, 2, 1, 4 start
        // at 0, 2, 4, 8. The 6-byte field of "placement" starts at 18, so its width is not its
        // alignment. In the wide map record the pointer ends at 16, which is the stride.
        std::vector<uint32_t> packed, wide; // each field's offset, then the stride
    } cases[] = {
        {"event", {event, 5}, {0, 4, 8, 12, 16, 20}, {0, 8, 16, 24, 32, 40}},
        {"placement", {placement, 8}, {0, 4, 8, 10, 12, 14, 16, 18, 24}, {0, 8, 16, 18, 20, 22, 24, 26, 32}},
        {"talk entry", {talk, 4}, {0, 4, 8, 12, 16}, {0, 8, 16, 20, 24}},
        {"map record", {map, 3}, {0, 4, 8, 12}, {0, 4, 8, 16}},
        {"no pointer", {bytes, 4}, {0, 2, 4, 8, 12}, {0, 2, 4, 8, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t f = 0; f < c.layout.count; f++) {
            EXPECT_EQ(record_offset(c.layout, RECORD_PACKED, f), c.packed[f]) << "field " << f;
            EXPECT_EQ(record_offset(c.layout, RECORD_WIDE, f), c.wide[f]) << "field " << f;
        }
        EXPECT_EQ(record_stride(c.layout, RECORD_PACKED), c.packed.back());
        EXPECT_EQ(record_stride(c.layout, RECORD_WIDE), c.wide.back());
    }
}

// Widths 4, pointer, pointer make 12 bytes packed. Wide, the first pointer is padded from 4 to 8,
// giving 24. The stride 20 is that sum without the padding, and must be refused.
TEST(GameLocate, AStrideOfNeitherFormFailsByName) {
    const uint8_t object[] = {4, RECORD_POINTER, RECORD_POINTER};
    const record_layout layout{object, 3};
    const struct {
        uint32_t stride;
        bool ok;
        record_form form;
    } cases[] = {{12, true, RECORD_PACKED}, {24, true, RECORD_WIDE}, {16, false, RECORD_PACKED}, {20, false, RECORD_PACKED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stride);
        // Starts as the opposite of the expected form, so a success that left it unwritten would
        // be caught.
        record_form form = c.ok ? (c.form == RECORD_WIDE ? RECORD_PACKED : RECORD_WIDE) : RECORD_PACKED;
        char failure[128] = "";
        EXPECT_EQ(record_form_of(layout, c.stride, "object records", &form, failure, sizeof failure), c.ok);
        if (c.ok) EXPECT_EQ(form, c.form);
        else
            EXPECT_EQ(std::string(failure), "object records of " + std::to_string(c.stride) +
                                                " bytes are neither packed (12 bytes) nor wide (24)");
    }
}

}} // namespace
