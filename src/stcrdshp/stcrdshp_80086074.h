// The card shop's purchase: the stock of the shop's key as a row of cards in the card view, the
// chosen card's information with its price, and the sale of one card per confirmation with its
// question and refusals.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/stcrdshp/stcrdshp_80089160.h"

enum : int32_t {
    CARD_BUY_PLACES = 19,
    CARD_BUY_PLACE_CURRENCY = 10,
    CARD_BUY_PLACE_PRICE = 11,
    CARD_BUY_PLACE_HINT_BACK = 12,
    CARD_BUY_PLACE_HINT_ON = 13,
    CARD_BUY_PLACE_QUESTION = 14,
    CARD_BUY_PLACE_ANSWERS = 15, // yes, then no
    CARD_BUY_PLACE_ANSWER_CURSOR = 17,
    CARD_BUY_PLACE_VIEW = 18,
    CARD_BUY_PAGE = 6,
    CARD_BUY_SUBSTATE_INPUT = 2,
    CARD_BUY_SUBSTATE_ANSWER = 7,
    CARD_BUY_SUBSTATE_NOTICE = 12,
};

// The window animations, in record order.
enum : int32_t { CARD_BUY_ANIM_LIST = 0, CARD_BUY_ANIM_QUESTION = 1, CARD_BUY_ANIM_QUESTION_FRAME = 2, CARD_BUY_ANIMS = 3 };

struct card_shop_buy_record {
    task_object task;
    task_object* shop; // its money method runs after a sale
    int32_t layer_key;
    int32_t depth;
    card_shop_stock_record* stock;
    int32_t position; // on the page, 0 to 5
    int32_t page;
    int32_t pages;
    int16_t page_cards[CARD_BUY_PAGE];
    int32_t card;
    int32_t price;
    int32_t choice; // 0 yes, 1 no
    int32_t key;
    int32_t count;
    window_anim anims[CARD_BUY_ANIMS];
    int32_t message; // the notice shown
    int32_t blink_phase; // the selection frame's palette step, 0 to 5
    int32_t blink_clock;
    int32_t arrows_shown;
    int32_t arrows_clock;
};
static_assert(offsetof(card_shop_buy_record, layer_key) == sizeof(task_object) + sizeof(void*));

void card_shop_buy_text(card_shop_buy_record* buy);
// The chosen card's information with its price, shown (1) or hidden (0).
void card_shop_buy_info(card_shop_buy_record* buy, int32_t show);
void card_shop_buy_draw(card_shop_buy_record* buy);
void card_shop_buy_step(card_shop_buy_record* buy);
// The step, run only while the card view is steady.
void stcrdshp_80086DC4(card_shop_buy_record* buy);
void card_shop_buy_task(task_object* task, void* work);
task_object* card_shop_buy_new(task_object* shop, int32_t key);
