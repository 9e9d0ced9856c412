// The item shop's buy screen: the shop's stock in the item list with the details panel, the
// quantity, the confirmation and the purchase, and the offer to put new equipment on a party
// creature at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/stitshop/stitshop_80087000.h"

enum : int32_t {
    BUY_PLACES = 9,
    BUY_PLACE_LIST = 0,
    BUY_PLACE_PANEL = 1,
    BUY_PLACE_CURSOR = 8,
    BUY_ANIMS = 4, // quantity, question, message, notice
};

struct item_shop_buy_record {
    task_object task;
    item_notify_fn item_notify;
    task_object* parent;
    int32_t item;
    int32_t quantity;
    int32_t maximum;
    int32_t blink;
    int32_t blink_time;
    int32_t choice; // 0 yes, 1 no
    int32_t member; // the party slot to equip
    int32_t marker_shown;
    int32_t marker_frame;
    int32_t marker_time;
    window_anim anims[BUY_ANIMS];
};
static_assert(offsetof(item_shop_buy_record, item_notify) == offsetof(item_list_owner, item_notify));

task_object* item_shop_buy_new(task_object* shop);
void item_shop_buy_task(task_object* task, void* work);
void item_shop_buy(item_shop_buy_record* b);
// The party slot that member choice takes with Left (direction -1) or Right (+1): the nearest
// slot that way whose creature may use the item, else slot 0 (Left) or the last of member_count
// (Right), which may be the member's own; -1 when that slot's creature may not use the item (the
// member stays).
int32_t item_shop_member_step(int32_t member, int32_t direction, int32_t member_count, int32_t item);
