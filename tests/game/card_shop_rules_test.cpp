// The card shop's rules on a synthetic game state: the stock lists by key, the prices, the
// keepers by map, the purchase with its refusals, the owned card packs and the opening of a
// pack on a synthetic pack table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/game_data.h"
#include "runtime/core/log.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/card_info.h"
#include "src/stcrdshp/stcrdshp_80089160.h"
#include "support/game_data_report.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// Both are indexes into records_icons: the tests store the pack code under 7 and an ordinary icon,
// 40, under 8. An item counts as a pack through its type's icon, not through its own number.
enum : int32_t { PACK_TYPE = 7, OTHER_TYPE = 8 };

// The last n messages of the log, oldest first.
std::vector<std::string> last_log_lines(int n) {
    std::vector<std::string> lines;
    // The loop makes n entries even when the log holds fewer messages: a position before the start
    // becomes an empty string. With 1 message and n = 2 the result is "" and that message, so a
    // comparison fails on the text and no negative index is read.
    for (int i = log_ring_count() - n; i < log_ring_count(); i++) lines.push_back(i >= 0 ? log_ring_line(i) : "");
    return lines;
}

class CardShopRules : public ::testing::Test {
protected:
    // The whole save slot is zeroed after the power on, so money, bag, cards and marks start at 0
    // and a test sets only what it needs. The zeroed pack table has item 0 in its first record,
    // which the shop takes as no table at all.
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        memset(&card_shop_packs, 0, sizeof card_shop_packs);
    }
    // The records are globals that other tests in the program read too, so they are emptied here.
    // The category pointers must go as well, because the tests aim them at their own lists.
    void TearDown() override {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        for (auto& c : records_categories) c = nullptr;
        game_power_on();
    }

    // The pad's next random numbers.
    static void randoms(const std::vector<uint16_t>& values) {
        // With the index at 0 the first draw reads entry 1, so values[0] goes there and the rest
        // follow in order. The mask wraps the place round the table, which relies on
        // PAD_RANDOM_VALUES being a power of two.
        for (size_t i = 0; i < values.size(); i++) pad_random_table[(i + 1) & (PAD_RANDOM_VALUES - 1)] = values[i];
        pad_random.index = 0;
    }
    // Pack record r: item, and in list k entry e the card 10 x k + e + r + 1.
    static void synthetic_pack(int32_t r, int16_t item) {
        // Record 1, list 2, entry 3 gets 20 + 3 + 1 + 1 = 25. A list has sixteen entries but the
        // lists start only ten apart, so neighbouring lists share numbers: in record 0, card 11 is
        // both list 0 entry 10 and list 1 entry 0.
        card_shop_pack& p = card_shop_packs.packs[r];
        p.item = item;
        for (int32_t k = 0; k < CARD_SHOP_PACK_CARDS; k++)
            for (int32_t e = 0; e < CARD_SHOP_PACK_LIST; e++) p.cards[k][e] = (int16_t)(10 * k + e + r + 1);
    }
};

// Keys 49 and 75 lie just outside the keyed lists, 68 and 69 are a gap between them, and 0 and -1
// show that a key far below falls back to the first list too.
TEST_F(CardShopRules, EachKeyOffersItsSixCardsAndOthersTheFirstList) {
    const std::vector<int16_t> first = {65, 235, 277, 194, 204, 59};
    const struct {
        int32_t key;
        std::vector<int16_t> cards;
    } cases[] = {
        {49, first},
        {50, {10, 210, 80, 168, 30, 59}},
        {51, {209, 167, 82, 128, 30, 59}},
        {52, {75, 202, 164, 121, 27, 59}},
        {53, {115, 157, 73, 204, 249, 27}},
        {54, {201, 116, 153, 284, 27, 30}},
        {55, {96, 226, 140, 185, 265, 259}},
        {56, {209, 167, 252, 82, 128, 259}},
        {57, {72, 115, 157, 73, 204, 249}},
        {58, {72, 115, 157, 73, 204, 285}},
        {59, {96, 10, 210, 80, 168, 30}},
        {60, {209, 167, 252, 82, 128, 259}},
        {61, {209, 72, 201, 116, 204, 249}},
        {62, {72, 115, 157, 73, 204, 285}},
        {63, {209, 167, 252, 82, 128, 259}},
        {64, {72, 115, 157, 73, 204, 249}},
        {65, {209, 72, 201, 116, 204, 249}},
        {66, {72, 201, 116, 157, 153, 284}},
        {67, {65, 106, 150, 194, 277, 235}},
        {68, first},
        {69, first},
        {70, {30, 75, 202, 164, 121, 27}},
        {71, {156, 75, 202, 109, 153, 285}},
        {72, {115, 157, 73, 204, 249, 30}},
        {73, {156, 70, 200, 109, 285, 27}},
        {74, {116, 285, 66, 106, 150, 194}},
        {75, first},
        {0, first},
        {-1, first},
    };
    for (const auto& c : cases) {
        // A null list ends the test here, because the next lines read through the pointer.
        const card_shop_stock_record* list = card_shop_stock(c.key);
        ASSERT_NE(list, nullptr) << c.key;
        EXPECT_EQ(list->count, 6) << c.key;
        EXPECT_EQ(std::vector<int16_t>(list->cards, list->cards + list->count), c.cards) << c.key;
        // A zero follows the six cards, so the list can be read by its count or up to the zero.
        EXPECT_EQ(list->cards[6], 0) << c.key;
    }
}

// A card without an entry costs 1. That holds for real card numbers such as 1, 11 and 314 and also
// for 0 and -5, which are no cards.
TEST_F(CardShopRules, PricesAndTheCardMissingFromTheTable) {
    const struct {
        int32_t card, price;
    } cases[] = {{10, 2200}, {27, 11000}, {59, 1000}, {96, 500},  {167, 3300}, {204, 5500}, {235, 13000},
                 {285, 9000}, {1, 1},     {11, 1},     {314, 1},  {0, 1},      {-5, 1}};
    for (const auto& c : cases) EXPECT_EQ(card_shop_price(c.card), c.price) << c.card;
}

TEST_F(CardShopRules, KeeperByTheMapTheShopWasOpenedFrom) {
    const struct {
        int32_t map, keeper;
    } cases[] = {{0x211, 31}, {0x280, 32}, {0x22F, 33}, {0x29D, 34}, {0x23E, 35}, {0x2AB, 36}, {0x25E, 37},
                 {0x2C7, 38}, {0x26F, 39}, {0x2D6, 40}, {0x212, 31}, {0x0400, 31}, {0, 31}};
    // The last three maps, 0x212, 0x0400 and 0, have no keeper of their own and get 31, the same
    // as map 0x211.
    for (const auto& c : cases) EXPECT_EQ(card_shop_keeper(c.map), c.keeper) << std::hex << c.map;
}

// Card 10 costs 2200, and the cases sit on both sides of each limit: 2200 buys and 2199 does not,
// eight owned copies allow one more and nine do not. The last case fails on both counts and gets
// the money notice, which fixes the order of the two checks.
TEST_F(CardShopRules, PurchaseSellsOrRefusesWithItsNotice) {
    const struct {
        const char* what;
        int32_t money;
        int8_t owned;
        int32_t notice;
        int32_t money_after;
        int8_t owned_after;
        uint8_t mark_after;
    } cases[] = {
        {"money equal to the price", 2200, 0, 0, 0, 1, 1},
        {"money above the price", 5000, 3, 0, 2800, 4, 1},
        {"money one below", 2199, 0, CARD_SHOP_NOTICE_MONEY, 2199, 0, 0},
        {"the ninth copy", 2200, 8, 0, 0, 9, 1},
        {"a tenth copy", 2200, 9, CARD_SHOP_NOTICE_OWNED, 2200, 9, 0},
        {"a damaged count above 9", 9000, 12, CARD_SHOP_NOTICE_OWNED, 9000, 12, 0},
        {"too little money and nine owned", 100, 9, CARD_SHOP_NOTICE_MONEY, 100, 9, 0},
    };
    for (const auto& c : cases) {
        gamestate_data.money = c.money;
        gamestate_data.cards[10] = c.owned;
        // The cases share one game state, so the mark is cleared each time; otherwise a sale would
        // leave its 1 behind for the refusals that follow.
        gamestate_data.card_marks[10] = 0;
        const int32_t price = card_shop_price(10);
        const int32_t notice = card_shop_buy_notice(10, price);
        EXPECT_EQ(notice, c.notice) << c.what;
        // The sale runs only on notice 0, in two steps as a caller does it: first ask for the
        // refusal, then buy. In the refused cases the checks below therefore show that asking
        // alone changes nothing; a count of 12 stays 12 and is not cut to nine.
        if (notice == 0) card_shop_buy_card(10, price);
        EXPECT_EQ(gamestate_data.money, c.money_after) << c.what;
        EXPECT_EQ(gamestate_data.cards[10], c.owned_after) << c.what;
        EXPECT_EQ(gamestate_data.card_marks[10], c.mark_after) << c.what;
    }
}

// Two items drop out for different reasons: 50 is owned but its type has another icon, and 361 is
// a pack of which none is owned.
TEST_F(CardShopRules, OwnedPacksAreTheCategoryItemsWithThePackCode) {
    // One record is enough to make the table count as present; without it the pack list would come
    // back empty.
    synthetic_pack(0, 91);
    records_item_count = RECORDS_ITEMS;
    records_icon_count = RECORDS_ICONS;
    records_icons[PACK_TYPE] = CARD_SHOP_PACK_CODE;
    records_icons[OTHER_TYPE] = 40;
    // Item numbers start at 1 and the records at 0, hence the id - 1. The bag is indexed by the
    // item number itself.
    for (int32_t id : {91, 361, 362, 394}) records_items[id - 1].type = PACK_TYPE;
    records_items[50 - 1].type = OTHER_TYPE;
    // The category keeps a pointer to this zero-terminated list until TearDown clears it, so the
    // list is static and outlives the test body.
    static uint16_t list[] = {50, 362, 91, 361, 394, 0};
    records_categories[CARD_SHOP_PACK_CATEGORY] = list;
    gamestate_data.bag[50] = 3;
    gamestate_data.bag[362] = 1;
    gamestate_data.bag[91] = 2;
    gamestate_data.bag[394] = 5; // 361 not owned

    int16_t packs[RECORDS_LIST_MOST];
    ASSERT_EQ(card_shop_pack_items(packs), 3);
    // The result follows the category's order, 362 before 91, and not the item numbers. Only the
    // three reported entries are compared, since the rest of the array was not written.
    EXPECT_EQ(std::vector<int16_t>(packs, packs + 3), (std::vector<int16_t>{362, 91, 394}));

    gamestate_data.bag[362] = 0;
    gamestate_data.bag[91] = 0;
    gamestate_data.bag[394] = 0;
    EXPECT_EQ(card_shop_pack_items(packs), 0);
}

// Item 91 is typed, listed and owned, so the empty pack table is the one thing that keeps it out
// of the list.
TEST_F(CardShopRules, WithoutThePackTableNoPackIsListedOrUsedUp) {
    records_item_count = RECORDS_ITEMS;
    records_icon_count = RECORDS_ICONS;
    records_icons[PACK_TYPE] = CARD_SHOP_PACK_CODE;
    records_items[91 - 1].type = PACK_TYPE;
    static uint16_t list[] = {91, 0};
    records_categories[CARD_SHOP_PACK_CATEGORY] = list;
    gamestate_data.bag[91] = 2;

    int16_t packs[RECORDS_LIST_MOST] = {};
    // This marker makes the check of the last two lines exact: if the call logged nothing or
    // logged twice, the marker would not stand directly before the expected message.
    port_log("test: before the pack list");
    EXPECT_EQ(card_shop_pack_items(packs), 0);
    EXPECT_EQ(last_log_lines(2),
              (std::vector<std::string>{"test: before the pack list",
                                        "stcrdshp: the card pack table was not imported: no pack can be opened"}));
    EXPECT_EQ(gamestate_data.bag[91], 2);

    // With one record added and nothing else changed, the same bag now lists its pack.
    synthetic_pack(0, 91);
    ASSERT_EQ(card_shop_pack_items(packs), 1);
    EXPECT_EQ(packs[0], 91);
}

TEST_F(CardShopRules, EachCardIsItsListsEntryOfTheRandomNumberModSixteen) {
    synthetic_pack(0, 91);
    synthetic_pack(1, 361);
    synthetic_pack(2, 392);
    gamestate_data.bag[361] = 2;
    // Modulo 16 these give the entries 0, 1, 15, 2, 15 and 4, one for each list in turn. List 2
    // for instance gives 20 + 15 + 2 = 37. Item 361 lies between two other records, so the cards
    // also show that the right record was found.
    randoms({0, 17, 4095, 34, 15, 100});
    int16_t received[CARD_SHOP_PACK_CARDS];
    card_shop_pack_open(361, received);
    // Record 1: list k entry e holds 10k + e + 2.
    const std::vector<int16_t> expected = {2, 13, 37, 34, 57, 56};
    EXPECT_EQ(std::vector<int16_t>(received, received + 6), expected);
    // The six expected cards differ from each other, so each count goes from 0 to exactly 1.
    for (int16_t card : expected) {
        EXPECT_EQ(gamestate_data.cards[card], 1) << card;
        EXPECT_EQ(gamestate_data.card_marks[card], 1) << card;
    }
    EXPECT_EQ(gamestate_data.bag[361], 1);
}

TEST_F(CardShopRules, OpeningKeepsNineCopiesAndCanGiveOneCardTwice) {
    synthetic_pack(0, 91);
    card_shop_pack& p = card_shop_packs.packs[0];
    // Lists 0 and 1 hold nothing but card 140, so the draws 3 and 9 both give it whatever entry
    // they pick.
    for (int32_t e = 0; e < CARD_SHOP_PACK_LIST; e++) p.cards[0][e] = p.cards[1][e] = 140;
    gamestate_data.cards[140] = 8;
    gamestate_data.cards[21] = 9; // list 2 entry 0
    gamestate_data.bag[91] = 1;
    randoms({3, 9, 0, 0, 0, 0});
    int16_t received[CARD_SHOP_PACK_CARDS];
    card_shop_pack_open(91, received);
    EXPECT_EQ(received[0], 140);
    EXPECT_EQ(received[1], 140);
    EXPECT_EQ(received[2], 21);
    EXPECT_EQ(gamestate_data.cards[140], 9) << "the second copy goes beyond nine and stays at nine";
    EXPECT_EQ(gamestate_data.cards[21], 9);
    // Card 21 was already at nine and gains no copy, yet opening the pack still sets its mark.
    EXPECT_EQ(gamestate_data.card_marks[21], 1);
    EXPECT_EQ(gamestate_data.bag[91], 0);
}

// The search for item 363 stops at the empty record 2 and falls back to record 0. Entry 1 of its
// lists gives 2, 12, 22 and so on; record 3 would have given 5, 15, 25. The copy used up is still
// one of item 363.
TEST_F(CardShopRules, APackItemWithoutARecordUsesTheFirst) {
    synthetic_pack(0, 91);
    synthetic_pack(1, 361);
    // No record 2: its item 0 ends the table, so a record after it is not looked at.
    synthetic_pack(3, 363);
    gamestate_data.bag[363] = 4;
    randoms({1, 1, 1, 1, 1, 1});
    int16_t received[CARD_SHOP_PACK_CARDS];
    card_shop_pack_open(363, received);
    EXPECT_EQ(std::vector<int16_t>(received, received + 6), (std::vector<int16_t>{2, 12, 22, 32, 42, 52}));
    EXPECT_EQ(gamestate_data.bag[363], 3);
    EXPECT_EQ(card_shop_pack_of(361), &card_shop_packs.packs[1]);
    EXPECT_EQ(card_shop_pack_of(500), &card_shop_packs.packs[0]);
}

// Card numbers run from 1 to 314, so 315, 0 and -2 probe both ends. The received list reports them
// unchanged, while the counts and marks of 315 and 0 stay at 0. For -2 there is no entry to look
// at, and only the log line shows the refusal.
TEST_F(CardShopRules, ACardNumberOutsideTheCollectionIsNotAdded) {
    synthetic_pack(0, 91);
    card_shop_pack& p = card_shop_packs.packs[0];
    p.cards[1][0] = 315;
    p.cards[2][0] = 0;
    p.cards[3][0] = -2;
    gamestate_data.bag[91] = 1;
    randoms({0, 0, 0, 0, 0, 0});
    int16_t received[CARD_SHOP_PACK_CARDS];
    card_shop_pack_open(91, received);
    EXPECT_EQ(std::vector<int16_t>(received, received + 6), (std::vector<int16_t>{1, 315, 0, -2, 41, 51}));
    EXPECT_EQ(gamestate_data.cards[315], 0);
    EXPECT_EQ(gamestate_data.card_marks[315], 0);
    EXPECT_EQ(gamestate_data.cards[0], 0);
    EXPECT_EQ(gamestate_data.card_marks[0], 0);
    EXPECT_EQ(gamestate_data.cards[1], 1);
    EXPECT_EQ(gamestate_data.cards[41], 1);
    EXPECT_EQ(gamestate_data.bag[91], 0) << "the pack still counts as opened";
    EXPECT_EQ(last_log_lines(3), (std::vector<std::string>{
                                   "stcrdshp: pack item 91 gives card 315, which does not exist: not added",
                                   "stcrdshp: pack item 91 gives card 0, which does not exist: not added",
                                   "stcrdshp: pack item 91 gives card -2, which does not exist: not added",
                               }));
}

// The pack table lies in the overlay's image, found through the pack list's code: its check is
// called as the import calls it, on a synthetic table of the 35 items in the game's order.
TEST(CardShopPackCheck, ThePackItemsInOrderTheEndAndTheFirstPacksListsAreChecked) {
    const game_data_item* packs = game_data_item_named("card_shop_packs");
    ASSERT_NE(packs, nullptr);
    ASSERT_NE(packs->check, nullptr);
    // A record is 194 bytes: two for the item and 6 x 16 cards of two bytes. The 35 records and
    // the two bytes of the end item make 6792.
    EXPECT_EQ(packs->size, 35u * 194 + 2);
    EXPECT_STREQ(packs->in_overlay, "STCRDSHP");
    EXPECT_EQ(packs->address, 0x800844B8u);
    const int16_t first[16] = {225, 101, 139, 184, 101, 139, 225, 184, 138, 139, 101, 184, 225, 139, 184, 225};
    const int16_t sixth[16] = {146, 189, 232, 275, 146, 189, 232, 275, 146, 189, 232, 275, 146, 189, 232, 275};
    const struct {
        const char* shows;
        // Each case starts from a table that passes and changes one thing, so the message it
        // expects can come from that change alone.
        void (*change)(card_shop_pack_table&);
        uint32_t size; // 0: the whole table
        const char* failure; // null: accepted
    } cases[] = {
        {"the game's table", nullptr, 0, nullptr},
        {"a record out of order", [](card_shop_pack_table& t) { t.packs[5].item = 367; }, 0, "record 5: item 367, not 365"},
        {"the first record's item", [](card_shop_pack_table& t) { t.packs[0].item = 360; }, 0, "record 0: item 360, not 91"},
        {"no end", [](card_shop_pack_table& t) { t.end_item = 395; }, 0, "item 395 after the last record, not 0"},
        {"a card of the first list", [](card_shop_pack_table& t) { t.packs[0].cards[0][8] = 139; }, 0,
         "item 91's list 1 differs from the game's"},
        {"a card of the sixth list", [](card_shop_pack_table& t) { t.packs[0].cards[5][15] = 276; }, 0,
         "item 91's list 6 differs from the game's"},
        {"the other lists are the disc's", [](card_shop_pack_table& t) { t.packs[0].cards[2][0] = 999; }, 0, nullptr},
        {"a short table", nullptr, 100, "100 bytes, not 6792"},
    };
    for (const auto& c : cases) {
        card_shop_pack_table table{};
        // Record 0 is item 91 and record r after it is item 360 + r, so record 5 is 365 and the
        // last, record 34, is 394.
        for (int32_t r = 0; r < CARD_SHOP_PACKS; r++) table.packs[r].item = (int16_t)(r == 0 ? 91 : 360 + r);
        // Only the first and the sixth list of item 91 are filled. The lists between stay zero and
        // the table is still accepted, because the check does not compare them.
        memcpy(table.packs[0].cards[0], first, sizeof first);
        memcpy(table.packs[0].cards[5], sixth, sizeof sixth);
        if (c.change) c.change(table);
        // The buffer starts empty, so an accepted table must also leave it without a message.
        char failure[128] = "";
        const bool accepted =
            packs->check(boot_executable{}, (const uint8_t*)&table, 0, c.size ? c.size : (uint32_t)sizeof table, failure, sizeof failure);
        EXPECT_EQ(accepted, c.failure == nullptr) << c.shows;
        EXPECT_EQ(std::string(failure), c.failure ? c.failure : "") << c.shows;
    }
}

}} // namespace
