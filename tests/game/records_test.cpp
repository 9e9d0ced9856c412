// The static game records on fixture tables: item and species lookups, item icons and kinds,
// the owned items of a category, and clearing the battle record's counters.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// The tests write the game's tables and counts in place, and two of them point records_categories
// at arrays of their own, one a local vector. The resets before and after each test are there to
// keep such changes from the next one.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        overlay_reset();
    }
    void TearDown() override { overlay_reset(); }
};

// The id is stored in the record's bytes low byte first: 383 is 0x17F, written as 0x7F and then
// 0x01.
void species_with_id(uint32_t index, uint16_t id) {
    records_species[index][SPECIES_ID] = (uint8_t)id;
    records_species[index][SPECIES_ID + 1] = (uint8_t)(id >> 8);
}

TEST_F(Records, ItemsAreFoundByIdOneToTheCount) {
    records_item_count = RECORDS_ITEMS;
    struct {
        int32_t id;
        const records_item_record* want;
    } cases[] = {
        {0, nullptr}, {-3, nullptr}, {403, nullptr}, {1, &records_items[0]}, {402, &records_items[401]},
    };
    for (const auto& c : cases) EXPECT_EQ(records_funcs.records_item(c.id), c.want) << c.id;
    // The limit is the count and not the array's size: item 11 has a place in the array but is not
    // found. Ids start at 1, so item 10 is at index 9.
    records_item_count = 10;
    EXPECT_EQ(records_funcs.records_item(11), nullptr) << "beyond a shorter table";
    EXPECT_EQ(records_funcs.records_item(10), &records_items[9]);
}

// The last number of a record picks the icon and the one before it is the kind. Item 2 has 9 and
// so gets records_icons[9], 0x63; item 3 has 40, which is not below the icon count of 25, and gets
// 0.
TEST_F(Records, IconsAndKindsComeFromTheItemsRecord) {
    records_item_count = 3;
    records_items[0] = {nullptr, 0, 0, 4, 2};
    records_items[1] = {nullptr, 0, 0, 7, 9};
    records_items[2] = {nullptr, 0, 0, 7, 40};
    records_icons[2] = 0x4A;
    records_icons[9] = 0x63;
    records_icon_count = 25;
    EXPECT_EQ(records_funcs.records_char_table(1), 0x4A);
    EXPECT_EQ(records_funcs.records_char_table(2), 0x63);
    EXPECT_EQ(records_funcs.records_char_table(3), 0) << "type 40 has no icon";
    EXPECT_EQ(records_funcs.records_char_table(0), 0) << "no item 0";
    EXPECT_EQ(records_funcs.records_item_is(2, 7), 1);
    EXPECT_EQ(records_funcs.records_item_is(1, 7), 0);
    // Kind 0 is asked for because a blank record past the count would match it.
    EXPECT_EQ(records_funcs.records_item_is(4, 0), 0) << "no item 4";
}

// The two lookups report a missing id differently, nullptr from one and -1 from the other, so an
// index has to be checked before it is used.
TEST_F(Records, SpeciesAreFoundByTheirId) {
    records_species_count = 3;
    species_with_id(0, 383);
    species_with_id(1, 400);
    species_with_id(2, 383); // a second record of one id: the first counts
    species_with_id(3, 500); // beyond the count
    EXPECT_EQ(records_get_vexling_func(383), records_species[0]);
    EXPECT_EQ(records_get_vexling_func(400), records_species[1]);
    EXPECT_EQ(records_get_vexling_func(500), nullptr);
    EXPECT_EQ(records_get_vexling_func(0), nullptr) << "an unknown id";
    EXPECT_EQ(records_species_index(400), 1);
    EXPECT_EQ(records_species_index(12), -1);
}

TEST_F(Records, OwnedItemsOfACategoryInTheListsOrder) {
    // The 0 ends the list, so 35 is not reached although it is owned. 600 is no item's id and is
    // passed over without ending the list, so 34 after it is still found. 34 is both in the bag
    // and worn but comes out once.
    static const uint16_t category_2[] = {30, 31, 32, 33, 600, 34, 0, 35};
    records_categories[2] = category_2;
    gamestate_data.bag[31] = 1;
    gamestate_data.equipped[32] = 2;
    gamestate_data.bag[34] = 5;
    gamestate_data.equipped[34] = 1;
    gamestate_data.bag[35] = 1; // after the list's end
    // The flag for worn items travels in bit 31 of the category. In -1 that bit is set too, and
    // what remains, 0x7FFFFFFF, is no category.
    struct {
        const char* shows;
        int32_t category;
        std::vector<uint16_t> want;
    } cases[] = {
        {"in the bag", 2, {31, 34}},
        {"in the bag or worn", (int32_t)(2 | RECORDS_OWNED_EQUIPPED), {31, 32, 34}},
        {"a category without a list", 1, {}},
        {"no category 5", 5, {}},
        {"no category -1 even with bit 31", -1, {}},
    };
    for (const auto& c : cases) {
        uint16_t out[16];
        // The filler is no item id, so the entry after the last result shows that neither a
        // further item nor an end mark was written.
        for (uint16_t& v : out) v = 0xEEEE;
        int32_t n = records_funcs.records_list_owned(c.category, out);
        EXPECT_EQ(std::vector<uint16_t>(out, out + n), c.want) << c.shows;
        EXPECT_EQ(out[n], 0xEEEE) << "nothing more written: " << c.shows;
    }
    // Items 32 and 34 are still worn, but without the flag that doesn't count.
    gamestate_data.bag[31] = gamestate_data.bag[34] = 0;
    uint16_t out[8];
    EXPECT_EQ(records_funcs.records_list_owned(2, out), 0) << "none of its items in the bag";
}

// A list longer than the item menus' buffers (the import refuses one) is taken up to them.
TEST_F(Records, OwnedItemsWithinABufferStopAtItsEnd) {
    // The ids run from 1 to 402 and start over, as n = 402 gives 1 again. With all of them in the
    // bag no entry is passed over, so only the buffer's size can end the copy.
    std::vector<uint16_t> list;
    for (uint16_t n = 0; n < 600; n++) list.push_back((uint16_t)(1 + n % 402));
    list.push_back(0);
    records_categories[1] = list.data();
    for (uint16_t id = 1; id <= 402; id++) gamestate_data.bag[id] = 1;
    std::vector<uint16_t> out(RECORDS_CATEGORY_LIST_MOST); // exactly the buffer: the sanitizer sees a write past it
    EXPECT_EQ(records_list_owned_within(1, out.data(), RECORDS_CATEGORY_LIST_MOST),
              (int32_t)RECORDS_CATEGORY_LIST_MOST);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.end()),
              std::vector<uint16_t>(list.begin(), list.begin() + RECORDS_CATEGORY_LIST_MOST));
}

TEST_F(Records, ClearingTheChoiceZeroesTheEightFormGauges) {
    for (int16_t& c : records_state.form_gauges) c = 7;
    records_state.encounters_on = 1;
    records_state.records_clear_choice();
    EXPECT_EQ(std::vector<int16_t>(records_state.form_gauges, records_state.form_gauges + 8), std::vector<int16_t>(8, 0));
    EXPECT_EQ(records_state.encounters_on, 1);
    // The language comes from the reset in SetUp, not from records_clear_choice.
    EXPECT_EQ(records_language, 2) << "the language at start-up";
}

}} // namespace
