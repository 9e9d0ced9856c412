// The card shop's stage: its scene and entry, the shop task with its menu (buy cards, open card
// packs, the deck editor), the keeper's greeting and the money, leaving with its fade; the
// overlay's files and its two tables of routines. Not the purchase and the pack list, which it
// opens in its sub-screen place.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/records.h"
#include "src/main/task.h"
#include "src/screens/slide.h"
#include "src/stcrdshp/stcrdshp_80089160.h"

enum : int32_t {
    CARD_SHOP_PLACES = 11,
    CARD_SHOP_PLACE_GREETING = 0,
    CARD_SHOP_PLACE_TITLE = 1,
    CARD_SHOP_PLACE_MESSAGE = 2,
    CARD_SHOP_PLACE_MONEY_LABEL = 3,
    CARD_SHOP_PLACE_MONEY = 4,
    CARD_SHOP_PLACE_ROWS = 5, // three
    CARD_SHOP_PLACE_CURSOR = 8,
    CARD_SHOP_PLACE_SUBSCREEN = 9,
    CARD_SHOP_PLACE_FADE = 10,
    CARD_SHOP_ROWS = 3,
    CARD_SHOP_ROW_BUY = 0,
    CARD_SHOP_ROW_PACKS = 1,
    CARD_SHOP_ROW_DECK_EDITOR = 2,
    CARD_SHOP_DECK_EDITOR_MAP = 0x0400,
    CARD_SHOP_LEAVE_FADE = 30,
    CARD_SHOP_DECK_EDITOR_FADE = 10,
    CARD_SHOP_ENTRY_NO_PACKS = 21,
    CARD_SHOP_SUBSTATE_MENU = 3,
};

// The window animations, in record order.
enum : int32_t { CARD_SHOP_ANIM_TOP = 0, CARD_SHOP_ANIM_MENU = 1, CARD_SHOP_ANIM_MESSAGE = 2, CARD_SHOP_ANIMS = 3 };

struct card_shop_record {
    task_object task;
    int32_t layer_key;
    int32_t depth; // of the background; the frames one above, the texts two above
    int32_t scene_param; // the stock key
    int32_t keeper;
    int32_t deck_editor;
    int32_t row;
    int16_t packs[RECORDS_LIST_MOST];
    int32_t scroll; // 0 to 95
    window_anim anims[CARD_SHOP_ANIMS];
    void (*card_shop_show_money)(task_object* shop);
    int32_t row_chosen; // a sub-screen opens once the menu has closed: no leaving
};
static_assert(offsetof(card_shop_record, layer_key) == sizeof(task_object));

// The overlay's tables of its routines, in slot order.
struct stcrdshp_screen_funcs_record {
    void (*card_shop_load)();
    int32_t (*card_shop_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames); // not used by the shop
    int32_t (*slide_step)(slide_record* slide);
};
struct stcrdshp_stock_funcs_record {
    card_shop_stock_record* (*card_shop_stock)(int32_t key);
    int32_t (*card_shop_price)(int32_t card);
};
extern stcrdshp_screen_funcs_record stcrdshp_screen_funcs;
extern stcrdshp_stock_funcs_record stcrdshp_stock_funcs;

void stcrdshp_scene(task_object* task, void* work);
task_object* stcrdshp_entry();
void card_shop_text(card_shop_record* shop);
void card_shop_draw(card_shop_record* shop);
// The greeting, the money label and the money, shown (1) or hidden (0).
void stcrdshp_80087E8C(card_shop_record* shop, int32_t show);
// The three menu rows, the title and the cursor on the row, shown (1) or hidden (0).
void stcrdshp_80087FAC(card_shop_record* shop, int32_t show);
void card_shop_step(card_shop_record* shop);
void card_shop_show_money(task_object* shop);
void card_shop_task(task_object* task, void* work);
task_object* card_shop_new();
void card_shop_load();
int32_t card_shop_files_pending();
// The overlay's fade, on the shop's layer.
task_object* stcrdshp_fade_new();
// Opens or closes one of a screen's window animations; steps it, true once it has ended.
void card_shop_anim(window_anim* anim, int32_t open);
bool card_shop_anim_done(window_anim* anim);
