// The item shop's sell screen: the choice of one of four sell lists, its sellable items in the
// item list with the details panel, the quantity, the confirmation and the sale.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/stitshop/stitshop_80087000.h"

enum : int32_t {
    SELL_PLACES = 14,
    SELL_PLACE_LIST = 0,
    SELL_PLACE_PANEL = 1,
    SELL_PLACE_CURSOR = 2,
    SELL_PLACE_LISTS = 3, // the four sell-list names
    SELL_PLACE_MESSAGE = 13,
    SELL_ANIMS = 5, // sell lists, quantity, question, unused, message
    SELL_NO_ITEMS = 200,
};

struct item_shop_sell_record {
    task_object task;
    item_notify_fn item_notify;
    task_object* parent;
    int32_t sell_list; // 0-3
    int32_t item;
    int32_t quantity;
    int32_t maximum;
    int32_t blink;
    int32_t blink_time;
    int32_t choice;
    window_anim anims[SELL_ANIMS];
};
static_assert(offsetof(item_shop_sell_record, item_notify) == offsetof(item_list_owner, item_notify));

task_object* item_shop_sell_new(task_object* shop);
void item_shop_sell_task(task_object* task, void* work);
void item_shop_sell(item_shop_sell_record* s);
