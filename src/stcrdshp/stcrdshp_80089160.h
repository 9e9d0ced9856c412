// The card shop's tables and rules: the stock lists by key, the card prices and the keepers by
// map (the overlay's data, compiled in), the card packs (the disc's data), and what a purchase
// and a pack's opening change in the game state. Not the screens that show them.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    CARD_SHOP_STOCK_LISTS = 24,
    CARD_SHOP_STOCK_MOST = 6, // cards per list, the 0 that ends it not counted
    CARD_SHOP_PRICES = 44,
    CARD_SHOP_PRICE_UNLISTED = 1,
    CARD_SHOP_KEEPERS = 10,
    CARD_SHOP_KEEPER_FIRST = 31, // also the greeting of a map not in the table
    CARD_SHOP_PACKS = 35,
    CARD_SHOP_PACK_CARDS = 6, // cards received from one pack, one from each list
    CARD_SHOP_PACK_LIST = 16, // candidates in one list
    CARD_SHOP_PACK_CODE = 98, // the records_char_table code of a card pack
    CARD_SHOP_PACK_CATEGORY = 1,
    CARD_SHOP_OWNED_MOST = 9,
    CARD_SHOP_NOTICE_MONEY = 19, // not enough money
    CARD_SHOP_NOTICE_OWNED = 20, // nine copies owned already
};

// A stock list: its key (the shop's scene parameter), its count (filled by card_shop_stock) and
// its card numbers, ended with 0.
struct card_shop_stock_record {
    int32_t key;
    int32_t count;
    int16_t cards[CARD_SHOP_STOCK_MOST + 1];
};

struct card_shop_price_record {
    int32_t card;
    int32_t price;
};

struct card_shop_keeper_record {
    int32_t map;
    int32_t keeper; // the greeting's entry of the greetings file
};

// A card pack: its item id and six lists of candidates, a card number listed as many times as
// its weight out of 16.
struct card_shop_pack {
    int16_t item;
    int16_t cards[CARD_SHOP_PACK_CARDS][CARD_SHOP_PACK_LIST];
};
static_assert(sizeof(card_shop_pack) == 194);

// The 35 packs and the item 0 that ends them.
struct card_shop_pack_table {
    card_shop_pack packs[CARD_SHOP_PACKS];
    int16_t end_item;
};
static_assert(offsetof(card_shop_pack_table, end_item) == 35 * 194);

extern card_shop_stock_record card_shop_stock_lists[CARD_SHOP_STOCK_LISTS];
extern card_shop_price_record card_shop_prices[CARD_SHOP_PRICES];
extern card_shop_keeper_record card_shop_keepers[CARD_SHOP_KEEPERS];
extern card_shop_pack_table card_shop_packs;

// The stock list of the key, its count filled; the first list for a key not in the table.
card_shop_stock_record* card_shop_stock(int32_t key);
// The price of a card; CARD_SHOP_PRICE_UNLISTED for one not in the table.
int32_t card_shop_price(int32_t card);
// The greeting of the shop opened from the map.
int32_t card_shop_keeper(int32_t map);

// The notice that refuses the card at the price (CARD_SHOP_NOTICE_MONEY or
// CARD_SHOP_NOTICE_OWNED), 0 when it can be bought.
int32_t card_shop_buy_notice(int32_t card, int32_t price);
// The sale: one more copy of the card with its album mark, and the price off the money.
void card_shop_buy_card(int32_t card, int32_t price);

// The owned card packs, in the order of the owned list of their category, into out (room for
// RECORDS_LIST_MOST); their count. None, with one log line, while the pack table is empty (not
// imported from the disc).
int32_t card_shop_pack_items(int16_t* out);
// The pack record of the item; the first record for an item without one.
const card_shop_pack* card_shop_pack_of(int32_t item);
// Opens one copy of the pack item: from each list the entry of the next random number mod 16
// into received, each added to the collection, and the item's count one lower.
void card_shop_pack_open(int32_t item, int16_t received[CARD_SHOP_PACK_CARDS]);
