// The battle's incoming-form menu: which form the member chosen in the switch menu comes in as,
// and whether it opens with a joint technique.
#pragma once
#include <cstdint>

#include "src/fightstg/fightstg_80094298.h"
#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_INCOMING_PLACES = 17, // 0 and 1 the cursors, 2 to 14 the windows, 15 and 16 the info panels
};

struct battle_incoming_menu {
    task_object task;
    int32_t* result;
    int32_t slot;
    int32_t creature;
    int16_t forms[BATTLE_FORMS];
    int32_t form_count;
    int32_t info_page;
    int32_t joint_technique;
    int32_t* joint_address; // null in the forced switch
    int32_t form_row;       // of the chosen form, where the first list reopens
    sprite_object sprite;
};

void battle_incoming_menu_draw(battle_incoming_menu* menu);
void battle_incoming_menu_open(battle_incoming_menu* menu);
void battle_incoming_menu_names(battle_incoming_menu* menu, int32_t shown);
void battle_incoming_menu_texts(battle_incoming_menu* menu);
void battle_incoming_menu_task(task_object* task, void* work);
