// The battle's technique menu: the current fighter's techniques in its current form, six to a
// page, greyed where the fighter cannot pay them.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_TECHNIQUE_MENU_PLACES = 16, // 0 the cursor, 1 to 6 the rows, 7 the description,
                                       // 8 the cost label, 9 the cost, 10 and 11 the points
    BATTLE_TECHNIQUE_PAGE_ROWS = 6,
    BATTLE_TECHNIQUE_LIST = 18,
    BATTLE_TECHNIQUE_NUMBER = 0x1FFF,
    BATTLE_TECHNIQUE_RAISED = 0x4000, // bit 14: drawn in colour 4, its cost raised
    BATTLE_TECHNIQUE_MARKED = 0x8000, // bit 15: drawn in colour 3
};

struct battle_technique_menu {
    task_object task;
    int32_t* result;
    int32_t last_row;
    int16_t skills[3];
    uint16_t techniques[BATTLE_TECHNIQUE_LIST];
    int32_t technique_count;
    int32_t page;
    int32_t page_count;
    sprite_object sprite;
};

// The technique words the current fighter can use in its current form.
void battle_technique_list(battle_technique_menu* menu);
void battle_technique_menu_draw(battle_technique_menu* menu);
void battle_technique_menu_open(battle_technique_menu* menu);
void battle_technique_menu_texts(battle_technique_menu* menu);
void battle_technique_menu_task(task_object* task, void* work);
