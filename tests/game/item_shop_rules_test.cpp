// The item shop's rules on a synthetic game state and stub item records: the stocks and
// greetings, the largest quantity, the quantity steps, buying and selling with their limits, the
// sell-list filter, the list's paging and moves, the member choice, the equipment slot with its
// tie-breaks, putting items on, and the comparison's totals and colours.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/stitshop/stitshop_80083318.h"
#include "src/stitshop/stitshop_80085000.h"
#include "src/stitshop/stitshop_80087000.h"
#include "src/stitshop/stitshop_80088000.h"
#include "src/stitshop/stitshop_8008A000.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// Backing storage for one item's data, which the item records only point to.
struct item_bytes {
    uint8_t bytes[16] = {};
};
// Indexed by item id, so element 0 is unused and one more than the number of items is needed. It
// has static storage because records_items keeps pointers into it after item() returns.
std::array<item_bytes, RECORDS_ITEMS + 1> item_data_of;

// What a case has to say about an item, with defaults for the rest. users has one bit per
// creature, so 0xFF lets all eight use the item.
struct item_spec {
    int32_t id;
    uint8_t category;
    uint8_t type = 0;
    uint8_t sub_kind = 0;
    uint8_t users = 0xFF;
    int16_t order = 0;     // data +6
    uint16_t strength = 0; // data +10
    uint8_t kind = 3;
    uint16_t buy = 0, sell = 0;
};

// Builds the data bytes and the record pointing to them. The id must be from 1 to RECORDS_ITEMS,
// as the record sits at id - 1. Calling it again for the same id replaces the item, which the
// table cases use to change a price.
void item(const item_spec& s) {
    item_bytes& d = item_data_of[s.id];
    // Clears bytes left by an earlier case. A test that sets further bytes by hand must therefore
    // do so after calling item().
    d = {};
    d.bytes[ITEM_BYTE_CATEGORY] = s.category;
    d.bytes[ITEM_BYTE_SUB_KIND] = s.sub_kind;
    d.bytes[ITEM_BYTE_USERS] = s.users;
    // Both 16-bit values are stored low byte first: an order of 100 becomes 100, 0 and a strength
    // of 300 would become 44, 1.
    d.bytes[6] = (uint8_t)s.order;
    d.bytes[7] = (uint8_t)((uint16_t)s.order >> 8);
    d.bytes[10] = (uint8_t)s.strength;
    d.bytes[11] = (uint8_t)(s.strength >> 8);
    records_items[s.id - 1] = {d.bytes, s.buy, s.sell, s.kind, s.type};
}

// Owns the id lists for as long as records_categories points into them; a local array would leave
// those pointers dangling.
std::array<std::vector<uint16_t>, RECORDS_CATEGORIES> lists;

// Installs one id list for each category, given without end marks.
void item_lists(const std::array<std::vector<uint16_t>, RECORDS_CATEGORIES>& ids) {
    lists = ids;
    for (uint32_t n = 0; n < RECORDS_CATEGORIES; n++) {
        // The closing 0 ends the list, so an empty list becomes a single 0. It must be added
        // before data() is taken, since push_back may move the vector's storage.
        lists[n].push_back(0);
        records_categories[n] = lists[n].data();
    }
}

vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

// Writes all six slots directly, so nothing is left from an earlier row. The bag and equipped
// counts are not touched; cases that check them set them separately.
void wear(int32_t n, std::array<int16_t, 6> slots) {
    for (int32_t s = 0; s < 6; s++) creature(n).equipped[s] = slots[s];
}

// Gives each case an empty game state and item table, to which it adds only the items it needs.
// The rules under test read global records, so what one test leaves there would be seen by the
// next.
class ItemShopRules : public ::testing::Test {
protected:
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        records_item_count = RECORDS_ITEMS;
        memset(records_items, 0, sizeof records_items);
        // Party slot n holds creature n, so in these cases a member number and a creature number
        // are the same.
        gamestate_data.party[0] = 0;
        gamestate_data.party[1] = 1;
        gamestate_data.party[2] = 2;
        // With no sets and no bonuses, worn items add only their own values unless a case fills
        // these tables in.
        memset(gamestate_equipment_sets, 0, sizeof gamestate_equipment_sets);
        memset(gamestate_set_bonuses, 0, sizeof gamestate_set_bonuses);
    }
    void TearDown() override {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        // The pointers lead into this file's own lists and must not outlast the test.
        for (auto& c : records_categories) c = nullptr;
        game_power_on();
    }
};

// The number of the overlay file handed to overlay_load.
enum : uint32_t { STITSHOP_FILE = 517 };
// The item shop's functions that are reached by console address: the entry and the copy of
// the slide.
const overlay_function shop_functions[] = {
    {0x80083318, fn(stitshop_entry)},
    {0x8008C3DC, fn(slide_start)},
    {0x8008C41C, fn(slide_step)},
};

TEST_F(ItemShopRules, EveryShopAddressResolvesWhileStitshopIsCurrent) {
    overlay_snapshot();
    // The shop's file must be the one in this slot before the addresses are looked up, because the
    // check is about what they lead to while it is current.
    overlay_load(1, STITSHOP_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    expect_overlay_functions("STITSHOP", shop_functions);
}

// item_shop_stock returns the ids and leaves their number in item_shop_stock_count. The count
// belongs to the latest look-up, so it is read straight after the call and before another shop is
// asked for.
TEST_F(ItemShopRules, StocksAndGreetingsByShop) {
    const struct {
        int32_t shop;
        std::vector<uint16_t> items;
        int32_t greeting;
    } cases[] = {
        {0, {92, 106, 157, 167, 190, 215, 226, 236, 249, 262, 275}, 17},
        {4, {43, 44}, 6},
        {19, {47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61}, 8},
        {29, {43, 44, 66, 67, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}, 10},
    };
    for (const auto& c : cases) {
        const uint16_t* stock = item_shop_stock(c.shop);
        ASSERT_NE(stock, nullptr) << "shop " << c.shop;
        EXPECT_EQ(std::vector<uint16_t>(stock, stock + item_shop_stock_count), c.items) << "shop " << c.shop;
        EXPECT_EQ(item_shop_greeting(c.shop), c.greeting) << "shop " << c.shop;
    }
}

// Shop 18 is checked by its length and both ends, shop 30 in full.
TEST_F(ItemShopRules, TheLongestStocksAndTheFreeShop) {
    const uint16_t* stock = item_shop_stock(18);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(item_shop_stock_count, 32);
    EXPECT_EQ(stock[0], 98);
    EXPECT_EQ(stock[31], 288);

    stock = item_shop_stock(30);
    ASSERT_NE(stock, nullptr);
    // 42 + 1 + 9 = 52 ids: 1 to 42, then 360, then 394 to 402. The order matters as well as the
    // contents.
    std::vector<uint16_t> expected;
    for (uint16_t id = 1; id <= 42; id++) expected.push_back(id);
    expected.push_back(360);
    for (uint16_t id = 394; id <= 402; id++) expected.push_back(id);
    EXPECT_EQ(std::vector<uint16_t>(stock, stock + item_shop_stock_count), expected);
    EXPECT_EQ(item_shop_greeting(30), 0);
}

TEST_F(ItemShopRules, AShopOutsideTheTableHasNoStockAndGreetingZero) {
    // 31 is the first number after shop 30, which still has a stock; -1 covers the other end.
    for (int32_t shop : {31, 40, -1}) {
        item_shop_stock(0); // a count left from an earlier look-up
        EXPECT_EQ(item_shop_stock(shop), nullptr) << shop;
        EXPECT_EQ(item_shop_stock_count, 0) << shop;
        EXPECT_EQ(item_shop_greeting(shop), 0) << shop;
    }
}

// The result is the smaller of what the money buys and the room left below 99: 35 at 10 each gives
// 3, and 1000 at 10 with 97 owned gives 2. A price of 0 counts as 1 instead of dividing by zero,
// so 50 money gives 50.
TEST_F(ItemShopRules, TheLargestQuantityToBuy) {
    const struct {
        int32_t money, price, owned, most;
    } cases[] = {
        {0, 10, 0, 0},      {35, 10, 0, 3},     {1000, 10, 97, 2},  {1000, 10, 99, 0},
        {50, 0, 0, 50},     {1000, 1, 0, 99},   {1000, 1, 5, 94},   {99, 1, 0, 99},
        {9999999, 0, 98, 1}, {120, 1, 20, 79},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item_shop_most(c.money, c.price, c.owned), c.most)
            << "money " << c.money << " price " << c.price << " owned " << c.owned;
}

// Left takes off 10 only from 20 upwards and otherwise drops to 1: 25 becomes 15, but 15 becomes
// 1, not 5. Right adds 10 and stops at the most, so 5 with a most of 12 becomes 12. Up and down
// move by one within 1 and the most, and the quantity stays 1 even when the most is 0. Other
// actions leave it alone.
TEST_F(ItemShopRules, QuantitySteps) {
    const struct {
        int32_t quantity, most, action, to;
    } cases[] = {
        {15, 99, SHOP_ACTION_LEFT, 1},  {12, 99, SHOP_ACTION_LEFT, 1},   {25, 99, SHOP_ACTION_LEFT, 15},
        {19, 99, SHOP_ACTION_LEFT, 1},  {20, 99, SHOP_ACTION_LEFT, 10},  {5, 12, SHOP_ACTION_RIGHT, 12},
        {1, 99, SHOP_ACTION_RIGHT, 11}, {12, 12, SHOP_ACTION_RIGHT, 12}, {3, 4, SHOP_ACTION_UP, 4},
        {4, 4, SHOP_ACTION_UP, 4},      {1, 9, SHOP_ACTION_DOWN, 1},     {7, 9, SHOP_ACTION_DOWN, 6},
        {1, 0, SHOP_ACTION_UP, 1},      {6, 9, SHOP_ACTION_CONFIRM, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item_shop_quantity_step(c.quantity, c.most, c.action), c.to)
            << "quantity " << c.quantity << " most " << c.most << " action " << c.action;
}

// The money taken is price times n whatever the bag can hold: with 97 owned, five at 10 cost 50
// although only two fit below 99. Keeping n within money and room is the work of item_shop_most,
// not of the purchase.
TEST_F(ItemShopRules, APurchaseTakesTheMoneyAndAddsToTheBag) {
    const struct {
        int32_t money, price, owned, n, money_after, owned_after;
    } cases[] = {
        {1000, 30, 5, 3, 910, 8},
        {1000, 10, 97, 2, 980, 99},
        {1000, 10, 97, 5, 950, 99}, // held at 99
        {0, 0, 0, 4, 0, 4},
    };
    for (const auto& c : cases) {
        // Written anew for each row, because the price is read from the item's record.
        item({.id = 50, .category = 0, .buy = (uint16_t)c.price});
        gamestate_data.money = c.money;
        gamestate_data.bag[50] = (uint8_t)c.owned;
        item_shop_buy_items(50, c.n);
        EXPECT_EQ(gamestate_data.money, c.money_after) << "price " << c.price << " n " << c.n;
        EXPECT_EQ(gamestate_data.bag[50], c.owned_after) << "owned " << c.owned << " n " << c.n;
    }
}

// The proceeds must be worked out in more than 16 bits: 99 x 65535 is 6487965. Money stops at
// 9999999, so 9999990 + 25 ends there. As with buying, the sum is for n items even if fewer are
// owned: five at 5 bring 25, making 35.
TEST_F(ItemShopRules, ASaleAddsMoneyUpToItsCapAndEmptiesTheBag) {
    const struct {
        int32_t money, price, owned, n, money_after, owned_after;
    } cases[] = {
        {100, 25, 6, 4, 200, 2},
        {9999999, 25, 6, 4, 9999999, 2},
        {9999990, 25, 6, 1, 9999999, 5},
        {0, 65535, 99, 99, 6487965, 0},
        {10, 5, 3, 5, 35, 0}, // more than owned: the bag stops at 0
    };
    for (const auto& c : cases) {
        item({.id = 51, .category = 0, .sell = (uint16_t)c.price});
        gamestate_data.money = c.money;
        gamestate_data.bag[51] = (uint8_t)c.owned;
        item_shop_sell_items(51, c.n);
        EXPECT_EQ(gamestate_data.money, c.money_after) << "money " << c.money << " n " << c.n;
        EXPECT_EQ(gamestate_data.bag[51], c.owned_after) << "owned " << c.owned << " n " << c.n;
    }
}

TEST_F(ItemShopRules, TheSellListLeavesOutItemsThatCannotBeSold) {
    item({.id = 10, .category = 0, .sell = 5});
    // A selling price of 0 is what marks an item as not for sale; owning five of them makes no
    // difference.
    item({.id = 11, .category = 0, .sell = 0});
    item({.id = 12, .category = 0, .sell = 7});
    item({.id = 13, .category = 0, .sell = 9});
    // Item 13 can be sold but stands in list 0, so finding it in the result would mean the wrong
    // list was read.
    item_lists({std::vector<uint16_t>{13}, {10, 11, 12}, {}, {}, {}});
    gamestate_data.bag[10] = 1;
    gamestate_data.bag[11] = 5;
    gamestate_data.bag[12] = 2;
    gamestate_data.bag[13] = 3;
    uint16_t out[SHOP_LIST_MOST] = {};
    // item_shop_sell_list turns the shop's list number into the owned-item list, here 0 into 1.
    // item_shop_sellable then copies the ids that can be sold, in their order, and returns how
    // many there are.
    ASSERT_EQ(item_shop_sellable(item_shop_sell_list(0), out), 2);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 12);
    // List 0 is never offered: sell lists 0-3 are owned-item lists 1-4.
    EXPECT_EQ(item_shop_sell_list(3), 4);
}

TEST_F(ItemShopRules, TheSellListOfTheLongestOwnedList) {
    // The import's room holds five lists of 2,015 ids with their ends: one list of 2,010 ids.
    enum : int32_t { LONGEST_LIST = 2010, SELLABLE = 10 };
    // The unsellable filler of the first row: 2000 entries of it have to be passed over before the
    // ten sellable ones.
    item({.id = 11, .category = 0, .sell = 0});
    gamestate_data.bag[11] = 1;
    for (uint16_t id = 20; id < 20 + SELLABLE; id++) {
        item({.id = id, .category = 0, .sell = id});
        gamestate_data.bag[id] = 1;
    }
    // The limit applies to what is written, not to what is read. In the first row the scan must go
    // on past 2000 skipped entries to find 20 to 29. In the second the fillers can be sold, so the
    // result is full at 404 entries and the closing ids are not reached; repeated ids each take a
    // place.
    const struct {
        const char* what;
        uint16_t filler; // every entry but the last ten, which are 20 to 29
        int32_t count;
        uint16_t first, last;
    } cases[] = {
        {"the sellable items past the sell list's length", 11, 10, 20, 29},
        {"more sellable items than the sell list holds", 20, 404, 20, 20},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> longest(LONGEST_LIST - SELLABLE, c.filler);
        for (uint16_t id = 20; id < 20 + SELLABLE; id++) longest.push_back(id);
        item_lists({std::vector<uint16_t>{}, longest, {}, {}, {}});
        // One element more than the sell list holds, filled with 0xFFFF, so that a write just past
        // the end is noticed.
        std::array<uint16_t, SHOP_LIST_MOST + 1> out;
        out.fill(0xFFFF);
        ASSERT_EQ(item_shop_sellable(item_shop_sell_list(0), out.data()), c.count) << c.what;
        EXPECT_EQ(out[0], c.first) << c.what;
        EXPECT_EQ(out[(size_t)c.count - 1], c.last) << c.what;
        EXPECT_EQ(out[SHOP_LIST_MOST], 0xFFFF) << c.what << ": written past the sell list";
    }
}

// The number of pages is count divided by size, rounded up: 9 in pages of 8 need 2, and an empty
// list has 0.
TEST_F(ItemShopRules, PagesAndMovesInTheList) {
    const struct {
        int32_t count, size, pages;
    } page_cases[] = {{9, 8, 2}, {8, 8, 1}, {0, 8, 0}, {16, 8, 2}, {15, 14, 2}, {14, 14, 1}, {1, 14, 1}};
    for (const auto& c : page_cases) EXPECT_EQ(item_list_pages(c.count, c.size), c.pages) << c.count << "/" << c.size;

    // The index runs through the whole list and the page shows two columns, so up and down move by
    // 2 and left and right by 1. A move never leaves its page: up from 9 would give 7 on the page
    // before and is held at 8, and down from 5 gives 7. On a page that is not full, the last item
    // is the limit.
    const struct {
        int32_t index, count, size, action, to;
        const char* what;
    } cases[] = {
        {8, 9, 8, SHOP_ACTION_DOWN, 8, "down on page 2's only item"},
        {7, 8, 8, SHOP_ACTION_DOWN, 7, "down on the last row's last item"},
        {5, 8, 8, SHOP_ACTION_DOWN, 7, "down from the third row"},
        {8, 16, 8, SHOP_ACTION_LEFT, 8, "left at a page's first position"},
        {8, 16, 8, SHOP_ACTION_UP, 8, "up at a page's first position"},
        {9, 16, 8, SHOP_ACTION_UP, 8, "up from the first row's second item"},
        {7, 16, 8, SHOP_ACTION_RIGHT, 7, "right at a page's last position"},
        {2, 16, 8, SHOP_ACTION_RIGHT, 3, "right"},
        {3, 16, 8, SHOP_ACTION_LEFT, 2, "left"},
        {12, 30, 14, SHOP_ACTION_DOWN, 13, "sell page 0's last row"},
        {0, 0, 8, SHOP_ACTION_DOWN, 0, "an empty list"},
    };
    for (const auto& c : cases) EXPECT_EQ(item_list_move(c.index, c.count, c.size, c.action), c.to) << c.what;
}

TEST_F(ItemShopRules, TheEquipmentSlotByCategoryAndItsTieBreaks) {
    // Ids 1 to 18 cover the categories and the values that decide ties: strength for weapons,
    // order for rings and charms, and the sub-kind for charms. Items 3 and 5 are equally strong so
    // that a tie can be set up.
    item({.id = 1, .category = 1});
    item({.id = 2, .category = 2});
    item({.id = 3, .category = 3, .type = 5, .strength = 40}); // one-handed weapons
    item({.id = 4, .category = 3, .type = 5, .strength = 30});
    item({.id = 5, .category = 3, .type = 5, .strength = 40});
    item({.id = 6, .category = 3, .type = 16});                // a one-handed item outside 2-14
    item({.id = 7, .category = 7, .type = 5});                 // two-handed
    item({.id = 8, .category = 3, .type = 20});                // a shield
    item({.id = 9, .category = 4});
    item({.id = 10, .category = 5});
    // Rings 11 and 13 share order 5 for the tie, and 12 is larger with 9.
    item({.id = 11, .category = 6, .order = 5});
    item({.id = 12, .category = 6, .order = 9});
    item({.id = 13, .category = 6, .order = 5});
    // Charms 14 and 16 share sub-kind 2, while 15 is of another. Their orders are far apart, so a
    // choice made by order can be told from one made by sub-kind.
    item({.id = 14, .category = 8, .sub_kind = 2, .order = 1});
    item({.id = 15, .category = 8, .sub_kind = 3, .order = 100});
    item({.id = 16, .category = 8, .sub_kind = 2, .order = 50});
    item({.id = 17, .category = 0});
    item({.id = 18, .category = 9});
    // For two weapons the weaker worn one gives way, and slot 3 on a tie; the new item's strength
    // plays no part, as item 4 with 30 still replaces a 40. Rings compare order the same way, with
    // slot 5 on a tie. A charm takes a free slot first, then the slot of its own sub-kind, and
    // only then goes by order. That is why charm 14 replaces 16 (order 50) and leaves ring 11
    // (order 5) in place. -1 means the item cannot be put on.
    const struct {
        std::array<int16_t, 6> worn;
        int32_t item, slot;
        const char* what;
    } cases[] = {
        {{}, 17, -1, "category 0"},
        {{}, 18, -1, "category above 8"},
        {{}, 1, 2, "category 1"},
        {{}, 7, 2, "category 7"},
        {{}, 2, 3, "category 2"},
        {{}, 9, 0, "category 4"},
        {{}, 10, 1, "category 5"},
        {{}, 3, 2, "one-handed, both hands free"},
        {{0, 0, 4, 0, 0, 0}, 3, 3, "one-handed, slot 3 free"},
        {{0, 0, 7, 7, 0, 0}, 3, 2, "one-handed over a two-handed item"},
        {{0, 0, 4, 8, 0, 0}, 3, 2, "one-handed beside a shield"},
        {{0, 0, 6, 4, 0, 0}, 3, -1, "a hand holding a type outside 2-14"},
        {{0, 0, 4, 6, 0, 0}, 3, -1, "the other hand holding a type outside 2-14"},
        {{0, 0, 3, 4, 0, 0}, 5, 3, "slot 2 stronger: slot 3 gives way"},
        {{0, 0, 3, 5, 0, 0}, 4, 3, "equal strength: slot 3 gives way"},
        {{0, 0, 4, 3, 0, 0}, 5, 2, "slot 3 stronger: slot 2 gives way"},
        {{}, 11, 4, "a ring, both free"},
        {{0, 0, 0, 0, 12, 0}, 11, 5, "a ring, slot 5 free"},
        {{0, 0, 0, 0, 11, 12}, 13, 4, "a ring, slot 4 smaller"},
        {{0, 0, 0, 0, 12, 11}, 13, 5, "a ring, slot 5 smaller"},
        {{0, 0, 0, 0, 11, 13}, 12, 5, "a ring, equal: slot 5"},
        {{}, 14, 4, "a charm, both free"},
        {{0, 0, 0, 0, 16, 0}, 14, 5, "a charm beside one of its sub-kind, slot 5 free"},
        {{0, 0, 0, 0, 16, 15}, 14, 4, "a charm of its sub-kind in slot 4"},
        {{0, 0, 0, 0, 15, 16}, 14, 5, "a charm of its sub-kind in slot 5"},
        {{0, 0, 0, 0, 12, 15}, 14, 4, "no charm of its sub-kind: as a ring, slot 4 smaller"},
        {{0, 0, 0, 0, 15, 12}, 14, 5, "no charm of its sub-kind: as a ring, slot 5 smaller"},
        {{0, 0, 0, 0, 11, 16}, 14, 5, "a ring of smaller order stays beside the charm's sub-kind"},
    };
    for (const auto& c : cases) {
        wear(0, c.worn);
        EXPECT_EQ(item_equip_slot(0, c.item), c.slot) << c.what;
    }
}

// Taking an item off adds 1 to its bag count and takes 1 from its equipped count; putting one on
// does the reverse. From 1 and 1, an item taken off ends at 2 and 0 and a new one at 0 and 2. A
// two-handed item fills slots 2 and 3 but is one item, so it is counted once in both directions.
TEST_F(ItemShopRules, PuttingItemsOnMovesTheCounts) {
    item({.id = 3, .category = 3, .type = 5});
    item({.id = 4, .category = 3, .type = 5});
    item({.id = 7, .category = 7, .type = 5});
    item({.id = 11, .category = 6, .order = 5});
    item({.id = 12, .category = 6, .order = 9});
    item({.id = 13, .category = 6, .order = 5});
    item({.id = 14, .category = 8, .sub_kind = 2, .order = 1});
    item({.id = 15, .category = 8, .sub_kind = 3, .order = 100});
    item({.id = 16, .category = 8, .sub_kind = 2, .order = 50});
    // Its order 0 is below the 50 of charm 16, so the row that replaces 16 with it shows that a
    // smaller order does not keep a charm from going on.
    item({.id = 17, .category = 8, .sub_kind = 2, .order = 0});
    item({.id = 9, .category = 4});
    item({.id = 19, .category = 4});
    // The expected counts of one item after the change.
    struct count {
        int32_t id, bag, equipped;
    };
    // Beyond the chosen slot, a change may empty another one: a weapon over a two-handed item
    // clears both hands, and a charm removes one of its own sub-kind from the other slot. Slot -1,
    // the answer of item_equip_slot for an item that cannot be worn, is accepted and does nothing.
    // Item 0 leaves the slot empty.
    const struct {
        std::array<int16_t, 6> worn;
        int32_t slot, item;
        std::array<int16_t, 6> after;
        std::vector<count> counts; // every worn and new item starts 1 in the bag and 1 equipped
        const char* what;
    } cases[] = {
        {{0, 0, 3, 4, 0, 0}, 2, 7, {0, 0, 7, 7, 0, 0}, {{3, 2, 0}, {4, 2, 0}, {7, 0, 2}},
         "a two-handed item over two one-handed ones returns both"},
        {{0, 0, 7, 7, 0, 0}, 2, 3, {0, 0, 3, 0, 0, 0}, {{7, 2, 0}, {3, 0, 2}}, "a one-handed item over a two-handed one"},
        {{0, 0, 0, 4, 0, 0}, 2, 7, {0, 0, 7, 7, 0, 0}, {{4, 2, 0}, {7, 0, 2}}, "a two-handed item, slot 2 empty"},
        {{0, 0, 0, 0, 16, 0}, 5, 14, {0, 0, 0, 0, 0, 14}, {{16, 2, 0}, {14, 0, 2}},
         "a charm into slot 5 takes its sub-kind off slot 4"},
        {{0, 0, 0, 0, 16, 15}, 4, 17, {0, 0, 0, 0, 17, 15}, {{16, 2, 0}, {15, 1, 1}, {17, 0, 2}},
         "a charm takes the place of its sub-kind whatever the order"},
        {{0, 0, 0, 0, 11, 13}, 5, 12, {0, 0, 0, 0, 11, 12}, {{11, 1, 1}, {13, 2, 0}, {12, 0, 2}},
         "a ring replaces slot 5"},
        {{9, 0, 0, 0, 0, 0}, 0, 19, {19, 0, 0, 0, 0, 0}, {{9, 2, 0}, {19, 0, 2}}, "armour over armour"},
        {{9, 0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0, 0}, {{9, 2, 0}}, "item 0 only takes off"},
        {{9, 0, 0, 0, 0, 0}, -1, 19, {9, 0, 0, 0, 0, 0}, {{9, 1, 1}, {19, 1, 1}}, "slot -1 changes nothing"},
    };
    for (const auto& c : cases) {
        wear(0, c.worn);
        // Set again for each row, since the previous row moved them; starting at 1 leaves room to
        // see a count go down as well as up.
        for (int32_t id : {3, 4, 7, 9, 11, 12, 13, 14, 15, 16, 17, 19}) gamestate_data.bag[id] = gamestate_data.equipped[id] = 1;
        // The last argument chooses whether the bag and equipped counts follow the change.
        item_equip(0, c.slot, c.item, 1);
        for (int32_t s = 0; s < 6; s++) EXPECT_EQ(creature(0).equipped[s], c.after[s]) << c.what << ": slot " << s;
        for (const count& n : c.counts) {
            EXPECT_EQ(gamestate_data.bag[n.id], n.bag) << c.what << ": item " << n.id;
            EXPECT_EQ(gamestate_data.equipped[n.id], n.equipped) << c.what << ": item " << n.id;
        }
    }
}

// With 0 as the last argument only the creature's slots change, and the two-handed item still
// fills both hands. The counts start at different values (4, 2, 1 and 0), so a change to any of
// them would show.
TEST_F(ItemShopRules, PuttingAnItemOnWithoutMovingCountsLeavesThemAlone) {
    item({.id = 3, .category = 3, .type = 5});
    item({.id = 7, .category = 7, .type = 5});
    wear(1, {0, 0, 3, 3, 0, 0});
    gamestate_data.bag[3] = 4;
    gamestate_data.equipped[3] = 2;
    gamestate_data.bag[7] = 1;
    item_equip(1, 2, 7, 0);
    EXPECT_EQ(creature(1).equipped[2], 7);
    EXPECT_EQ(creature(1).equipped[3], 7);
    EXPECT_EQ(gamestate_data.bag[3], 4);
    EXPECT_EQ(gamestate_data.equipped[3], 2);
    EXPECT_EQ(gamestate_data.bag[7], 1);
    EXPECT_EQ(gamestate_data.equipped[7], 0);
}

TEST_F(ItemShopRules, WhoMayUseAnItem) {
    // 0x05 has bits 0 and 2 set, for creatures 0 and 2.
    item({.id = 20, .category = 3, .users = 0x05});
    const struct {
        // 7 is the last creature with a bit in the byte; 8 and -1 have none and must be refused,
        // not read from a shifted bit.
        int32_t creature, usable;
    } cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {7, 0}, {8, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(item_usable_by(c.creature, 20), c.usable) << c.creature;
    // Item 21 was never set up, so its record is still all zero from SetUp and has no data to read
    // the users from.
    EXPECT_EQ(item_usable_by(0, 21), 0); // no record
}

TEST_F(ItemShopRules, TheMemberChoiceSkipsCreaturesThatMayNotUseTheItem) {
    item({.id = 20, .category = 3, .users = 0x05}); // creatures 0 and 2
    // The step passes over members who may not use the item, so from 0 it goes to 2. At an end it
    // stays where it is if that member may use it. If the search runs out on one who may not, the
    // result is -1: with two members, 0 going forward finds only creature 1.
    const struct {
        int32_t member, direction, count, to;
    } cases[] = {
        {0, 1, 3, 2}, {2, -1, 3, 0}, {2, 1, 3, 2}, {0, -1, 3, 0}, {0, 1, 2, -1}, // slot 1 is the last and may not
    };
    for (const auto& c : cases)
        EXPECT_EQ(item_shop_member_step(c.member, c.direction, c.count, 20), c.to)
            << "member " << c.member << " direction " << c.direction << " count " << c.count;
}

TEST_F(ItemShopRules, TheComparisonTotalsLeaveOutTheMatchedSetsBonus) {
    item({.id = 30, .category = 4, .type = 16});
    // Set after item(), which clears the data. Byte 12 adds to stat 7 and byte 0 to stat 11, so 15
    // + 20 gives 35 and 4 + 3 gives 7.
    item_data_of[30].bytes[12] = 20; // stat 7 + 20
    item_data_of[30].bytes[0] = 3;   // stat 11 + 3
    creature(0).stats[6] = 10;
    creature(0).stats[7] = 15;
    creature(0).stats[11] = 4;
    wear(0, {30, 0, 0, 0, 0, 0});
    // Makes the worn item a complete set by itself, its other places staying 0 like the empty
    // slots. The set's bonus of 7 is then due.
    gamestate_equipment_sets[0][0] = 30;
    for (int32_t i = 0; i < 6; i++) gamestate_set_bonuses[0][i] = 7;
    int16_t totals[VEXLING_TOTALS] = {};
    // Gives the 35 without the bonus, where gamestate_creature_totals gives 35 + 7 = 42 for the
    // same equipment. The two functions are not interchangeable.
    item_compare_totals(0, totals);
    EXPECT_EQ(totals[6], 10);
    EXPECT_EQ(totals[7], 35);
    EXPECT_EQ(totals[11], 7);
    int16_t game_totals[VEXLING_TOTALS] = {};
    gamestate_creature_totals(0, game_totals);
    EXPECT_EQ(game_totals[7], 42); // the game's own totals do add it
}

// In slots 0, 2 and 3 a type from 2 to 14 shows stats 0 and 5 and another type 1 and 5; slot 1
// shows 1 and 5 even for type 5. In slots 4 and 5 the type does not decide: stat 5 comes first,
// followed by the one the bonus names. Bonuses 1 to 5 name stat bonus - 1 and 8 to 14 name bonus -
// 2, so 5 gives 4 and 8 gives 6. For 0, 6, 7 and 15 stat 5 stands alone.
TEST_F(ItemShopRules, TheComparedStatsBySlotAndType) {
    const struct {
        int32_t slot, type, bonus;
        std::vector<int32_t> shown;
    } cases[] = {
        {1, 5, 0, {1, 5}},  {0, 5, 0, {0, 5}},  {2, 14, 0, {0, 5}}, {3, 2, 0, {0, 5}}, {0, 15, 0, {1, 5}},
        {2, 1, 0, {1, 5}},  {4, 21, 1, {5, 0}}, {5, 21, 5, {5, 4}}, {4, 21, 8, {5, 6}}, {5, 21, 14, {5, 12}},
        {4, 21, 6, {5}},    {4, 21, 7, {5}},    {5, 21, 0, {5}},    {4, 21, 15, {5}},
    };
    for (const auto& c : cases) {
        int32_t out[2] = {-1, -1};
        // The return value says how many of the two places were filled; the rest of out must not
        // be read.
        int32_t n = item_compared_stats(c.slot, c.type, c.bonus, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.shown) << "slot " << c.slot << " type " << c.type << " bonus " << c.bonus;
    }
}

// A higher value after the change gives colour 1 and a lower one 5, whether or not the stat is
// reduced. An unchanged value keeps its plain colour, which is 6 when the stat's reduction word is
// not 0 and otherwise 0.
TEST_F(ItemShopRules, TheComparisonsColours) {
    const struct {
        int32_t displayed;
        int16_t before, after;
        int16_t reduction; // the before totals' word for displayed stats 0, 1 and 4
        int32_t plain, after_colour;
    } cases[] = {
        {2, 10, 12, 0, 0, 1}, {2, 10, 8, 0, 0, 5}, {2, 10, 10, 0, 0, 0}, {0, 10, 10, 3, 6, 6},
        {1, 10, 10, 3, 6, 6}, {4, 10, 10, 3, 6, 6}, {0, 10, 11, 3, 6, 1}, {4, 10, 9, 3, 6, 5},
        {3, 10, 10, 3, 0, 0}, {0, 10, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int16_t before[VEXLING_TOTALS] = {}, after[VEXLING_TOTALS] = {};
        // Displayed stat n is word 6 + n of the totals.
        before[6 + c.displayed] = c.before;
        after[6 + c.displayed] = c.after;
        // Only displayed stats 0, 1 and 4 have a reduction word, at 19, 20 and 21. For the others
        // all three words are filled, so that a colour function looking at any of them by mistake
        // would answer 6 instead of 0.
        int32_t word = c.displayed == 0 ? 19 : c.displayed == 1 ? 20 : c.displayed == 4 ? 21 : -1;
        if (word > 0) {
            before[word] = c.reduction;
        } else {
            for (int32_t w = 19; w < 22; w++) before[w] = c.reduction; // other stats have none
        }
        EXPECT_EQ(item_plain_colour(c.displayed, before), c.plain) << "displayed " << c.displayed;
        EXPECT_EQ(item_after_colour(c.displayed, before, after), c.after_colour) << "displayed " << c.displayed;
    }
}

// Seven stats change. Leaving out 0 and 5, which are compared already, gives 2, 3, 7, 9 and 12,
// and only the first four fit. With nothing changed the result is 0 and out holds nothing to show.
TEST_F(ItemShopRules, FurtherStatsAreTheFirstFourChangedOnes) {
    int16_t before[VEXLING_TOTALS] = {}, after[VEXLING_TOTALS] = {};
    for (int32_t s : {0, 2, 3, 5, 7, 9, 12}) after[6 + s] = 1;
    const int32_t compared[] = {0, 5};
    int32_t out[4] = {};
    ASSERT_EQ(item_further_stats(compared, 2, before, after, out), 4);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{2, 3, 7, 9}));
    int16_t same[VEXLING_TOTALS] = {};
    EXPECT_EQ(item_further_stats(compared, 2, before, same, out), 0);
}

TEST_F(ItemShopRules, TheComparisonOfACreaturePutsTheItemOnAndRestoresItsEquipment) {
    // Both items go into slot 1, and only creature 0 may use the new one.
    item({.id = 40, .category = 5, .type = 16, .users = 0x01});
    item_data_of[40].bytes[12] = 9; // stat 7 + 9
    item({.id = 41, .category = 5, .type = 16});
    item_data_of[41].bytes[12] = 4;
    item_data_of[41].bytes[13] = 0;
    creature(0).stats[7] = 10;
    // The worn item counts in the values before: 10 + 4 = 14. After the change it must be gone,
    // giving 10 + 9 = 19 and not 23.
    wear(0, {0, 41, 0, 0, 0, 0});
    gamestate_data.bag[40] = 1;
    item_info_member row{};
    ASSERT_TRUE(item_info_compare(0, 40, &row));
    EXPECT_EQ(row.slot, 1);
    EXPECT_EQ(row.before[7], 14);
    EXPECT_EQ(row.after[7], 19);
    EXPECT_EQ(std::vector<int32_t>(row.compared, row.compared + row.compared_count), (std::vector<int32_t>{1, 5}));
    // The comparison is only a trial: the creature wears its old item again afterwards and the bag
    // count has not moved.
    EXPECT_EQ(creature(0).equipped[1], 41);
    EXPECT_EQ(gamestate_data.bag[40], 1);
    // A creature that may not use the item gets no comparison, so the caller must check the result
    // before using the row.
    EXPECT_FALSE(item_info_compare(1, 40, &row)); // creature 1 may not use it
}

}} // namespace
