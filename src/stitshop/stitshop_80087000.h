// The item shop's item list: a paged two-column list of item names with icons and a cursor, of
// the shop's stock (buy mode) or of the sellable items of an owned-item list (sell mode). It
// tells its owner, the buy or sell screen, which item the cursor stands on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"

enum : int32_t {
    ITEM_LIST_BUY = 0,
    ITEM_LIST_SELL = 1,
    ITEM_LIST_BUY_PAGE = 8,
    ITEM_LIST_SELL_PAGE = 14,
    ITEM_LIST_PLACES = 20,
    ITEM_LIST_PLACE_PAGE = 14, // the page number, 15 the separator, 16 the page total
    ITEM_LIST_PLACE_BACK = 17,
    ITEM_LIST_PLACE_ON = 18,
    ITEM_LIST_PLACE_CURSOR = 19,
    ITEM_LIST_MOST = 404,
    ITEM_LIST_WAITING = 100, // sell mode: the items are collected, the screen starts the list
};

// The buy and sell screens start with their notifier, which the list calls with (item, 1)
// whenever its current item changes.
using item_notify_fn = void (*)(task_object* owner, int32_t item, int32_t quantity);
struct item_list_owner {
    task_object task;
    item_notify_fn item_notify;
};
static_assert(offsetof(item_list_owner, item_notify) == sizeof(task_object));

struct item_list_record {
    task_object task;
    task_object* owner;
    int32_t mode;
    int32_t kind; // the shop (buy) or the owned-item list (sell)
    uint16_t sell_ids[ITEM_LIST_MOST];
    const uint16_t* stock;
    int32_t active;
    int32_t index;
    int32_t count;
    int32_t page;
    int32_t pages;
    int32_t arrow_frame;
    int32_t arrow_time;
    int32_t page_size;
    window_anim anim;
};
static_assert(offsetof(item_list_record, owner) == sizeof(task_object));

task_object* item_list_new(task_object* owner, int32_t kind, int32_t mode);
void item_list_task(task_object* task, void* work);
void item_list_reopen(task_object* list);
void item_list_close(task_object* list);
// The item at the index, 0 for none.
int32_t item_list_current(task_object* list);
void item_list_activate(task_object* list, int32_t on);
void item_list_dim(task_object* list, int32_t on);
// Sell mode: collects the sellable items again.
void item_list_collect(task_object* list);
// Pages for a count: count / size, plus 1 for a remainder.
int32_t item_list_pages(int32_t count, int32_t size);
// The index after a move within the page (Up -2, Down +2, Left -1, Right +1, kept inside the
// page's first and last positions), or after a page change (L1, R1: the new page's first index).
int32_t item_list_move(int32_t index, int32_t count, int32_t size, int32_t action);
