// The card shop's pack list: the owned card packs by pages of eight, the chosen pack's name and
// count, opening it into six cards shown in the card view, reading each received card, and
// where the list goes on once a pack is used up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/records.h"
#include "src/main/task.h"
#include "src/stcrdshp/stcrdshp_80089160.h"

enum : int32_t {
    CARD_LIST_PLACES = 30,
    CARD_LIST_PAGE = 8,
    CARD_LIST_PLACE_NAMES = 0, // eight
    CARD_LIST_PLACE_CURSOR = 8,
    CARD_LIST_PLACE_ITEM = 9,
    CARD_LIST_PLACE_LABEL = 10,
    CARD_LIST_PLACE_COUNT = 11,
    CARD_LIST_PLACE_PROMPTS = 12, // two
    CARD_LIST_PLACE_HINT_BACK = 14,
    CARD_LIST_PLACE_HINT_ON = 15,
    CARD_LIST_PLACE_PAGE = 16,
    CARD_LIST_PLACE_OF = 17,
    CARD_LIST_PLACE_PAGES = 18,
    CARD_LIST_PLACE_CARD = 19, // the received card's ten windows
    CARD_LIST_PLACE_VIEW = 29,
    CARD_LIST_SUBSTATE_BROWSE = 4,
    CARD_LIST_SUBSTATE_RECEIVED = 13,
    CARD_LIST_SUBSTATE_END = 60,
};

// The window animations, in record order.
enum : int32_t { CARD_LIST_ANIM_LIST = 0, CARD_LIST_ANIM_PROMPT = 1, CARD_LIST_ANIM_FRAME = 2, CARD_LIST_ANIM_CARD = 3, CARD_LIST_ANIMS = 4 };

struct card_shop_list_record {
    task_object task;
    task_object* shop;
    int32_t layer_key;
    int32_t depth;
    int32_t position; // into the pack list
    int32_t page;
    int32_t pages;
    int16_t received[CARD_SHOP_PACK_CARDS];
    int32_t browse; // the received card read, 0 to 5
    int32_t browsing;
    int16_t packs[RECORDS_LIST_MOST];
    int32_t count;
    window_anim anims[CARD_LIST_ANIMS];
    int32_t opened; // a pack was opened: the list is looked at again when it closes
    int32_t arrows_palette; // 0 to 3
    int32_t arrows_clock;
};
static_assert(offsetof(card_shop_list_record, layer_key) == sizeof(task_object) + sizeof(void*));

// Where the list goes on after a pack was used: the sub-state (0 to show the list again, 60 to
// end it), with the position and page moved back past a pack no longer listed.
struct card_list_after {
    int32_t substate, position, page;
};
// used: the pack item opened; count and packs: the list filled again.
card_list_after card_shop_list_after(int32_t used, int32_t position, int32_t page, const int16_t* packs, int32_t count);

void card_shop_list_text(card_shop_list_record* list);
void card_shop_list_page(card_shop_list_record* list);
void card_shop_list_info(card_shop_list_record* list);
// The received card being read: its texts while its album mark is set.
void card_shop_card_info(card_shop_list_record* list);
void card_shop_list_draw(card_shop_list_record* list);
void card_shop_list_fill(card_shop_list_record* list);
void card_shop_list_step(card_shop_list_record* list);
void card_shop_list_task(task_object* task, void* work);
task_object* card_shop_list_new(task_object* shop);
