// The battle's item menu: the owned items usable in battle, seven to a page.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/records.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_ITEM_MENU_PLACES = 13, // 0 the cursor, 1 to 7 the rows, 8 the description, 9 the count
    BATTLE_ITEM_PAGE_ROWS = 7,
    BATTLE_ITEM_CATEGORY = 1,
};

struct battle_item_menu {
    task_object task;
    int32_t* result;
    int32_t last_row;
    uint16_t items[RECORDS_CATEGORY_LIST_MOST + 1]; // the owned items of the category, 0-ended
    int16_t* usable;                   // heap tag 2, freed when the menu ends
    int32_t usable_count;
    int32_t page;
    int32_t page_count;
    sprite_object sprite;
};

void battle_item_menu_draw(battle_item_menu* menu);
void battle_item_menu_open(battle_item_menu* menu);
void battle_item_menu_texts(battle_item_menu* menu);
void battle_item_menu_task(task_object* task, void* work);
