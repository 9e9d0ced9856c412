// The item shop's details panel: the current item's name, counts, price and description and,
// for equipment on the buy screen, a comparison page of each party creature's stats before and
// after putting the item on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/task.h"

enum : int32_t {
    ITEM_INFO_BUY = 0,
    ITEM_INFO_SELL = 1,
    ITEM_INFO_PLACES = 43,
    ITEM_INFO_PLACE_NAME = 0,
    ITEM_INFO_PLACE_PRICE = 6,
    ITEM_INFO_PLACE_ABOUT = 7,
    ITEM_INFO_PLACE_TYPE = 8,
    ITEM_INFO_PLACE_MEMBERS = 9, // 11 per party slot: the name, two compared stats of three, four more
    ITEM_INFO_MEMBER_WINDOWS = 11,
    ITEM_INFO_PLACE_TAB = 42,
    ITEM_INFO_MEMBERS = 3,
    ITEM_INFO_RESTING = 3,
    ITEM_INFO_COMPARING = 7,
};

struct item_info_member {
    int16_t before[VEXLING_TOTALS];
    int16_t after[VEXLING_TOTALS];
    int32_t slot;
    int32_t compared[2];
    int32_t compared_count;
    int32_t further[4];
    int32_t further_count;
};

struct item_info_record {
    task_object task;
    int32_t layout;
    int32_t page; // 0 the description, 1 the comparison
    int32_t member_count;
    int32_t item;
    int32_t quantity;
    int32_t equipment; // buy layout, an item of kind 3, 4 or 5
    int32_t steady;    // set while resting in sub-state 3
    item_info_member members[ITEM_INFO_MEMBERS];
    window_anim anims[4]; // main frame, tab, description, comparison
};
static_assert(offsetof(item_info_record, layout) == sizeof(task_object));

task_object* item_info_new(int32_t layout, int32_t item);
void item_info_task(task_object* task, void* work);
void item_info_set(task_object* panel, int32_t item, int32_t quantity);
void item_info_close(task_object* panel);
void item_info_toggle_page(task_object* panel);
void item_info_refresh_member(task_object* panel, int32_t slot);
// Moves the panel from sub-state 3 to 4 (to the comparison) or from 7 to 8 (back).
void item_info_advance(task_object* panel);
// The comparison of one party slot's creature for the item (its totals before and after, the
// slot, the compared and further stats); false when the creature may not use the item.
bool item_info_compare(int32_t creature, int32_t item, item_info_member* out);
