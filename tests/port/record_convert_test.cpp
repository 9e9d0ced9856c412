// Converting console records into native ones: integers copied, pointers made native pointers
// into the converted table they point into, and the record that points nowhere named.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "port/record_convert.h"

namespace { namespace QLM_UNIT {

// Start of the fake executable. put16 and put32 subtract it to index the image, which is 0x800
// bytes long and so ends at 0x80010800.
constexpr uint32_t base = 0x80010000;
// Three 16-byte items end at 0x80010130 and four 4-byte bonuses at 0x80010410, so the tables
// neither overlap nor leave the image.
constexpr uint32_t items_at = 0x80010100, bonuses_at = 0x80010400;

struct native_bonus {
    int16_t attack;
    int16_t defence;
};

// The native pointer can be wider than the console's four bytes, so native offsets differ from
// console ones and are taken with offsetof.
struct native_item {
    uint16_t id;
    const native_bonus* equipment;
    uint32_t on_use; // a console function address, resolved when called
    uint32_t price;
};

// Console layout: id u16, 2 bytes padding, equipment u32 address, on_use u32, price u32.
constexpr uint32_t console_item = 16;

// The 1 that ends the pointer entry is the place of the bonuses in fixture::tables. Reordering
// those tables means changing it too.
const record_field item_fields[] = {
    {RECORD_INTEGER, 0, offsetof(native_item, id), 2, 0},
    {RECORD_DATA_POINTER, 4, offsetof(native_item, equipment), 0, 1},
    {RECORD_CODE_ADDRESS, 8, offsetof(native_item, on_use), 0, 0},
    {RECORD_INTEGER, 12, offsetof(native_item, price), 4, 0},
};
const record_field bonus_fields[] = {
    {RECORD_INTEGER, 0, offsetof(native_bonus, attack), 2, 0},
    {RECORD_INTEGER, 2, offsetof(native_bonus, defence), 2, 0},
};

// Stores little-endian: 0x80010408 becomes 08 04 01 80. The address is not checked, so it must lie
// at least four bytes before the image's end.
void put32(boot_executable& exe, uint32_t address, uint32_t v) {
    for (int i = 0; i < 4; i++) exe.bytes[address - base + i] = (uint8_t)(v >> (8 * i));
}
void put16(boot_executable& exe, uint32_t address, uint16_t v) {
    exe.bytes[address - base] = (uint8_t)v;
    exe.bytes[address - base + 1] = (uint8_t)(v >> 8);
}

// The tables hold raw pointers into this object's own arrays, so a copied fixture would still
// convert into the original's records.
struct fixture {
    boot_executable exe{};
    native_item items[3]{};
    native_bonus bonuses[4]{};
    record_table tables[2];

    fixture() {
        exe.address = base;
        exe.size = 0x800;
        exe.bytes.assign(exe.size, 0);
        for (uint32_t i = 0; i < 4; i++) {
            put16(exe, bonuses_at + 4 * i, (uint16_t)(10 + i));
            // Record 3 stores 0xFFFD, which must read back as -3 in the signed native field.
            put16(exe, bonuses_at + 4 * i + 2, (uint16_t)-(int16_t)i);
        }
        // Byte offsets 8 and 12 are bonus records 2 and 3 at four bytes each. The 0 must become a
        // null pointer.
        const uint32_t equipment[3] = {bonuses_at + 8, 0, bonuses_at + 12};
        for (uint32_t i = 0; i < 3; i++) {
            uint32_t at = items_at + i * console_item;
            put16(exe, at, (uint16_t)(100 + i));
            put16(exe, at + 2, 0xEEEE); // padding the native record does not have
            put32(exe, at + 4, equipment[i]);
            // These addresses lie beyond the image's end, yet conversion succeeds and keeps them
            // unchanged, unlike a data pointer that finds no record.
            put32(exe, at + 8, 0x80020000 + 0x80 * i);
            put32(exe, at + 12, 500 * (i + 1));
        }
        tables[0] = {"items", items_at, console_item, 3, (uint8_t*)items, sizeof(native_item), item_fields, 4};
        tables[1] = {"bonuses", bonuses_at, 4, 4, (uint8_t*)bonuses, sizeof(native_bonus), bonus_fields, 2};
    }

    // Converts the bonuses, table 1, before the items that point to them. The && stops at the
    // first failure, so the text is that failure's message.
    bool convert(std::string* failure) {
        char text[192] = "";
        bool ok = record_convert(exe, tables, 2, 1, text, sizeof text) &&
                  record_convert(exe, tables, 2, 0, text, sizeof text);
        *failure = text;
        return ok;
    }
};

TEST(RecordConvert, EquipmentPointersBecomePointersIntoTheConvertedBonusTable) {
    fixture f;
    std::string failure;
    ASSERT_TRUE(f.convert(&failure)) << failure;
    const struct {
        uint16_t id;
        const native_bonus* equipment;
        uint32_t on_use, price;
    } expected[] = {
        {100, &f.bonuses[2], 0x80020000, 500},
        {101, nullptr, 0x80020080, 1000},
        {102, &f.bonuses[3], 0x80020100, 1500},
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.items[i].id, expected[i].id);
        EXPECT_EQ(f.items[i].equipment, expected[i].equipment);
        EXPECT_EQ(f.items[i].on_use, expected[i].on_use);
        EXPECT_EQ(f.items[i].price, expected[i].price);
    }
    EXPECT_EQ(f.bonuses[3].attack, 13);
    EXPECT_EQ(f.bonuses[3].defence, -3);
}

TEST(RecordConvert, APointerIntoNowhereNamesTheTableAndTheRecord) {
    // Valid bonus addresses run from 0x80010400 to 0x8001040C in steps of 4. The cases try the
    // first address past the end, an aligned one before the start, and one inside record 1.
    const struct {
        const char* name;
        uint32_t pointer;
        const char* failure;
    } cases[] = {
        {"past the bonus table", bonuses_at + 16,
         "items: record 1: the pointer 0x80010410 at +4 points into no bonuses record"},
        {"before it", bonuses_at - 4, "items: record 1: the pointer 0x800103FC at +4 points into no bonuses record"},
        {"inside a field", bonuses_at + 5, "items: record 1: the pointer 0x80010405 at +4 points into no bonuses record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture f;
        // Replaces the null equipment pointer of item 1, at 0x80010114.
        put32(f.exe, items_at + console_item + 4, c.pointer);
        std::string failure;
        EXPECT_FALSE(f.convert(&failure));
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(RecordConvert, ARecordPastTheExecutableIsNamed) {
    fixture f;
    // The table now starts at 0x800107E0. Records 0 and 1 fit and read zero bytes, so their null
    // pointers raise no earlier failure, and record 2 starts exactly at the end.
    f.tables[0].console_address = base + 0x800 - 2 * console_item; // its third record is past the end
    std::string failure;
    EXPECT_FALSE(f.convert(&failure));
    EXPECT_EQ(failure, "items: record 2 at 0x80010800 is not in the executable");
}

}} // namespace
