// The card shop's stock lists, prices, keepers and card packs, and the rules of a purchase and
// of a pack's opening.
#include "src/stcrdshp/stcrdshp_80089160.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/card_info.h"

GAME_DATA(stcrdshp) card_shop_stock_record card_shop_stock_lists[CARD_SHOP_STOCK_LISTS] = {
    {49, 0, {65, 235, 277, 194, 204, 59, 0}},   {50, 0, {10, 210, 80, 168, 30, 59, 0}},
    {51, 0, {209, 167, 82, 128, 30, 59, 0}},    {52, 0, {75, 202, 164, 121, 27, 59, 0}},
    {53, 0, {115, 157, 73, 204, 249, 27, 0}},   {54, 0, {201, 116, 153, 284, 27, 30, 0}},
    {55, 0, {96, 226, 140, 185, 265, 259, 0}},  {56, 0, {209, 167, 252, 82, 128, 259, 0}},
    {57, 0, {72, 115, 157, 73, 204, 249, 0}},   {58, 0, {72, 115, 157, 73, 204, 285, 0}},
    {59, 0, {96, 10, 210, 80, 168, 30, 0}},     {60, 0, {209, 167, 252, 82, 128, 259, 0}},
    {61, 0, {209, 72, 201, 116, 204, 249, 0}},  {62, 0, {72, 115, 157, 73, 204, 285, 0}},
    {63, 0, {209, 167, 252, 82, 128, 259, 0}},  {64, 0, {72, 115, 157, 73, 204, 249, 0}},
    {65, 0, {209, 72, 201, 116, 204, 249, 0}},  {66, 0, {72, 201, 116, 157, 153, 284, 0}},
    {67, 0, {65, 106, 150, 194, 277, 235, 0}},  {70, 0, {30, 75, 202, 164, 121, 27, 0}},
    {71, 0, {156, 75, 202, 109, 153, 285, 0}},  {72, 0, {115, 157, 73, 204, 249, 30, 0}},
    {73, 0, {156, 70, 200, 109, 285, 27, 0}},   {74, 0, {116, 285, 66, 106, 150, 194, 0}},
};

GAME_DATA(stcrdshp) card_shop_price_record card_shop_prices[CARD_SHOP_PRICES] = {
    {10, 2200},   {27, 11000},  {30, 4000},  {59, 1000},  {65, 10000},  {66, 10000},  {70, 7000},  {72, 7700},
    {73, 7700},   {75, 6600},   {80, 2200},  {82, 3000},  {96, 500},    {106, 10000}, {109, 8000}, {115, 7700},
    {116, 7700},  {121, 4000},  {128, 3000}, {140, 500},  {150, 10000}, {153, 8000},  {156, 7000}, {157, 7700},
    {164, 4000},  {167, 3300},  {168, 2200}, {185, 500},  {194, 10000}, {200, 7000},  {201, 7700}, {202, 6600},
    {204, 5500},  {209, 4400},  {210, 2200}, {226, 500},  {235, 13000}, {249, 6600},  {252, 4400}, {259, 1000},
    {265, 500},   {277, 10000}, {284, 9000}, {285, 9000},
};

GAME_DATA(stcrdshp) card_shop_keeper_record card_shop_keepers[CARD_SHOP_KEEPERS] = {
    {0x211, 31}, {0x280, 32}, {0x22F, 33}, {0x29D, 34}, {0x23E, 35},
    {0x2AB, 36}, {0x25E, 37}, {0x2C7, 38}, {0x26F, 39}, {0x2D6, 40},
};

// Imported from the overlay's data on the disc.
GAME_DATA(stcrdshp) card_shop_pack_table card_shop_packs;

card_shop_stock_record* card_shop_stock(int32_t key) {
    card_shop_stock_record* list = &card_shop_stock_lists[0];
    for (card_shop_stock_record& r : card_shop_stock_lists)
        if (r.key == key) list = &r;
    int32_t count = 0;
    while (count < CARD_SHOP_STOCK_MOST && list->cards[count] != 0) count++;
    list->count = count;
    return list;
}

int32_t card_shop_price(int32_t card) {
    for (const card_shop_price_record& r : card_shop_prices)
        if (r.card == card) return r.price;
    return CARD_SHOP_PRICE_UNLISTED;
}

int32_t card_shop_keeper(int32_t map) {
    for (const card_shop_keeper_record& r : card_shop_keepers)
        if (r.map == map) return r.keeper;
    return CARD_SHOP_KEEPER_FIRST;
}

int32_t card_shop_buy_notice(int32_t card, int32_t price) {
    if (gamestate_data.money < price) return CARD_SHOP_NOTICE_MONEY;
    // Changed from the console, which refused only a count of exactly 9: a larger count (a
    // damaged save) would take the money and then be lowered to 9 by the purchase.
    if (card < 0 || card >= (int32_t)GAMESTATE_CARDS || gamestate_data.cards[card] >= CARD_SHOP_OWNED_MOST)
        return CARD_SHOP_NOTICE_OWNED;
    return 0;
}

void card_shop_buy_card(int32_t card, int32_t price) {
    gamestate_data.funcs.gamestate_add_point(card, 1);
    gamestate_data.money -= price;
}

int32_t card_shop_pack_items(int16_t* out) {
    // Without the disc's pack table every pack would be used up and give nothing: none is listed.
    if (card_shop_packs.packs[0].item == 0) {
        port_log("stcrdshp: the card pack table was not imported: no pack can be opened");
        return 0;
    }
    uint16_t owned[RECORDS_LIST_MOST];
    int32_t listed = records_funcs.records_list_owned(CARD_SHOP_PACK_CATEGORY, owned);
    int32_t count = 0;
    for (int32_t i = 0; i < listed; i++)
        if (records_funcs.records_char_table(owned[i]) == CARD_SHOP_PACK_CODE) out[count++] = (int16_t)owned[i];
    return count;
}

const card_shop_pack* card_shop_pack_of(int32_t item) {
    for (const card_shop_pack& p : card_shop_packs.packs) {
        if (p.item == 0) break;
        if (p.item == item) return &p;
    }
    return &card_shop_packs.packs[0];
}

void card_shop_pack_open(int32_t item, int16_t received[CARD_SHOP_PACK_CARDS]) {
    const card_shop_pack* pack = card_shop_pack_of(item);
    for (int32_t k = 0; k < CARD_SHOP_PACK_CARDS; k++) {
        int16_t card = pack->cards[k][pad_random.pad_random_next() % CARD_SHOP_PACK_LIST];
        received[k] = card;
        // Changed from the console, which wrote a count and a mark for any number: one outside
        // the collection's card numbers is not added.
        if (card_is_number(card)) gamestate_data.funcs.gamestate_add_point(card, 1);
        else port_log("stcrdshp: pack item %d gives card %d, which does not exist: not added", item, card);
    }
    if (item > 0 && item < (int32_t)GAMESTATE_ITEMS) gamestate_data.bag[item]--;
}
