// The item shop's stage: its entry and scene, the shop task with the shop menu, the overlay's
// stock, greeting and type-name tables, its files and table of screen routines, and the rules on
// prices, money and counts that the buy and sell screens apply.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

enum : int32_t {
    SHOP_LAYER_KEY = 0x1000,
    SHOP_COUNT = 31,
    SHOP_GREETINGS = 32,
    SHOP_TEXT_FILE = 113,     // + records_language: labels, questions, messages
    SHOP_NAME_FILE = 106,     // + records_language: item names by id
    SHOP_ABOUT_FILE = 99,     // + records_language: item descriptions by id
    SHOP_GREETING_FILE = 148, // + records_language
    SHOP_SHEET_FILE = 0x403,  // entry 0: the windows' picture, uploaded at (640, 256)
    SHOP_SHEET_X = 640,
    SHOP_SHEET_Y = 256,
    SHOP_FRAMES_FILE = 0x402, // entry 0: the frames on that picture
    SHOP_OWNED_MOST = 99,
    SHOP_MONEY_MOST = 9999999,
    SHOP_SELL_LISTS = 4,
    SHOP_PLACES = 9,
    SHOP_PLACE_GREETING = 0,
    SHOP_PLACE_HELP = 1,
    SHOP_PLACE_MONEY = 2,
    SHOP_PLACE_MONEY_LABEL = 3,
    SHOP_PLACE_BUY = 4,
    SHOP_PLACE_SELL = 5,
    SHOP_PLACE_CURSOR = 6,
    SHOP_PLACE_SCREEN = 7,
    SHOP_PLACE_FADE = 8,
    SHOP_ANIMS = 4,
    SHOP_ANIM_FRAMES = 10,
    SHOP_FADE_STEPS = 30,
    SHOP_LIST_MOST = 404,
};

// The shop's sounds and pad actions.
enum : uint32_t {
    SHOP_SOUND_CURSOR = 0x8004513E,
    SHOP_SOUND_CONFIRM = 0x8004503C,
    SHOP_SOUND_CANCEL = 0x800450BD,
    SHOP_SOUND_LIST_MOVE = 0x4001B,
    SHOP_SOUND_LIST_CONFIRM = 0x4001C,
};
enum : int32_t {
    SHOP_ACTION_UP = 4,
    SHOP_ACTION_RIGHT = 5,
    SHOP_ACTION_DOWN = 6,
    SHOP_ACTION_LEFT = 7,
    SHOP_ACTION_PAGE_BACK = 10,
    SHOP_ACTION_PAGE_ON = 11,
    SHOP_ACTION_PAGE_SWITCH = 12,
    SHOP_ACTION_CONFIRM = 13,
    SHOP_ACTION_CANCEL = 14,
};

struct item_shop_stock_record {
    uint64_t count;
    const uint16_t* items;
};
static_assert(sizeof(item_shop_stock_record) == 16);

struct item_shop_task_record {
    task_object task;
    int32_t layer_key;
    int32_t scroll;        // the background's place, 0 to 95
    int32_t scroll_toggle; // the background moves every second frame
    int32_t shop;          // the scene parameter
    int32_t choice;        // 0 buy, 1 sell
    window_anim anims[SHOP_ANIMS]; // greeting, money, menu, help
};
static_assert(offsetof(item_shop_task_record, layer_key) == sizeof(task_object));

// The overlay's table of its screen routines, in slot order.
struct stitshop_screen_funcs_record {
    void (*item_shop_load)();
    int32_t (*item_shop_loading)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
    const uint16_t* (*item_shop_stock)(int32_t shop);
    int32_t (*item_usable_by)(int32_t creature, int32_t item);
    int32_t (*item_equip_slot)(int32_t creature, int32_t item);
    void (*item_equip)(int32_t creature, int32_t slot, int32_t item, int32_t move_counts);
};
extern stitshop_screen_funcs_record stitshop_screen_funcs;

extern item_shop_stock_record item_shop_stock_table[SHOP_COUNT];
extern uint32_t item_shop_greetings[SHOP_GREETINGS];
// The stock count of the last item_shop_stock.
extern int32_t item_shop_stock_count;

task_object* stitshop_entry();
void stitshop_scene(task_object* task, void* work);
task_object* item_shop_task_new();
void item_shop_task(task_object* task, void* work);
void item_shop_step(item_shop_task_record* shop);
// Writes the money into the money window, aligned.
void item_shop_show_money(task_object* shop);
void item_shop_load();
int32_t item_shop_loading();

// The shop's stock list, its count into item_shop_stock_count; null (count 0) for an index
// outside 0-30.
const uint16_t* item_shop_stock(int32_t shop);
// The greeting's entry of the greetings file; 0 outside the table.
int32_t item_shop_greeting(int32_t shop);
// The type-name entry of the shop texts for an item category, 0 for none.
int32_t item_shop_type_name(int32_t category);
// The text files, each loaded.
const uint8_t* item_shop_texts();
const uint8_t* item_shop_names();
const uint8_t* item_shop_about();

// Steps both window animations through the overlay's slot, the second whether or not the first
// has ended: whether both have.
bool item_shop_anims_done(window_anim* first, window_anim* second);
// The largest quantity that can be bought: money / price (a price of 0 counts as 1), lowered so
// that the owned count stays at most 99.
int32_t item_shop_most(int32_t money, int32_t price, int32_t owned);
// A quantity after an action: up +1 and right +10 up to most, down -1 and left -10 down to 1
// (a result of 9 or less becomes 1); other actions leave it.
int32_t item_shop_quantity_step(int32_t quantity, int32_t most, int32_t action);
// The purchase of n: the owned count rises to at most 99, the money falls by n x the buy price.
void item_shop_buy_items(int32_t item, int32_t n);
// The sale of n: the money rises by n x the sell price to at most 9,999,999, the owned count
// falls to at least 0.
void item_shop_sell_items(int32_t item, int32_t n);
// The ids of the owned-item list whose sell price is not 0, into out (the first SHOP_LIST_MOST);
// their count.
int32_t item_shop_sellable(int32_t list, uint16_t* out);
// The owned-item list that sell list 0-3 offers: lists 1 to 4.
int32_t item_shop_sell_list(int32_t choice);
