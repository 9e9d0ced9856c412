// The using-items page: the party rows, the item category, the paged item list, the member, and
// the item's effect on that member. And the rules of the effects and of the list's cursor.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80085000.h"

enum : int32_t {
    STATUS_ITEM_CATEGORIES = 5,
    STATUS_ITEM_PAGE_ITEMS = 16,
    STATUS_STAT_RAISES = 16, // fifteen rows and the end
    STATUS_ENTRY_NO_EFFECT = 106,
    STATUS_ENTRY_FULL = 82,
    STATUS_ENTRY_RECOVERED = 83,
    STATUS_ENTRY_STAT1 = 99,
    STATUS_ENTRY_NO_ITEMS = 100, // + the category
    STATUS_ENTRY_CATEGORY = 27,  // + the category
};

// A row of the stat-raising table: the effect kind, the stat it raises, its cap.
struct status_stat_raise {
    int16_t kind;
    int16_t stat;
    uint16_t cap;
};
static_assert(sizeof(status_stat_raise) == 6);
extern const status_stat_raise status_stat_raises[STATUS_STAT_RAISES];

// What an item or a technique did: the message entry, its number (-1 for none), and whether
// anything changed.
struct status_effect {
    int32_t entry;
    int32_t number;
    int32_t used;
};

// Restores the creature's HP (stat 2) by the amount: no effect at its max HP (stat 3); entry 82
// when the amount passes max HP, which HP then becomes; else entry 83 with the amount (reaching
// max HP exactly included).
status_effect status_recover_hp(int32_t creature, int32_t amount);
// Uses the item on the creature: changes its stats and, when it had an effect, takes one copy
// from the bag.
status_effect status_use_item(int32_t creature, int32_t id);
// The items of category cursor 0 to 4.
int32_t status_category_items(int32_t category, uint16_t* out);
// Pages of a list of count items: 1 up to 15, else count / 16 rounded up.
int32_t status_item_pages(int32_t count);
// The cursor after an action (up, down, left, right, L1, R1) within its page and the list.
int32_t status_item_list_move(int32_t index, int32_t count, int32_t action);
// Where the list's cursor opens: on the preferred item when listed, else on the last index,
// or the one before it when that index holds no item now.
int32_t status_item_list_start(const uint16_t* items, int32_t count, int32_t preferred, int32_t last);

enum : int32_t {
    STATUS_ITEMS_PLACE_ROWS = 0, // to 32
    STATUS_ITEMS_PLACE_TEXT = 33,
    STATUS_ITEMS_PLACE_MESSAGE = 34,
    STATUS_ITEMS_PLACE_CURSOR = 35,
    STATUS_ITEMS_PLACE_LIST = 52,
    STATUS_ITEMS_PLACES = 53,
    STATUS_ITEMS_ANIM_PANEL = 3,
    STATUS_ITEMS_ANIMS = 4,
    // Sub-states.
    STATUS_ITEMS_OPENED = 5,
    STATUS_ITEMS_CATEGORY = 10,
    STATUS_ITEMS_TO_LIST = 20,
    STATUS_ITEMS_LISTING = 30,
    STATUS_ITEMS_MEMBER = 41,
    STATUS_ITEMS_RESULT = 42,
    STATUS_ITEMS_CLOSING = 50,
    STATUS_ITEMS_LIST_PLACES = 25,
};

struct status_items_page {
    task_object task;
    int32_t layer_key;
    int32_t ot_slot;
    status_rows rows;
    int32_t category;
    int32_t item;       // the chosen item's id
    int32_t list_index; // its index in the list
    int32_t member;
    int32_t list_result; // the list's answer: -1 cancelled, else the index
    int32_t skip_panel;  // the category panel stays open when the page comes back from the list
    int32_t choosing_member; // the rows reopen for the member choice
    int32_t rows_to_close;
    window_anim anims[STATUS_ITEMS_ANIMS]; // rows 0 to 2, the category panel
    int32_t count;
    uint16_t items[STATUS_ITEM_LIST_MOST];
};
static_assert(offsetof(status_items_page, layer_key) == sizeof(task_object));

struct status_item_list {
    task_object task;
    status_items_page* page;
    int32_t category;
    int32_t preferred;
    uint16_t items[STATUS_ITEM_LIST_MOST];
    int32_t count;
    int32_t page_number;
    int32_t index;
    window_anim anim;
};

task_object* status_items_page_new(int32_t layer_key);
void status_items_page_task(task_object* task, void* work);
task_object* status_item_list_new(status_items_page* page);
void status_item_list_task(task_object* task, void* work);
