// The battle's switch menu: the other party members that can be sent in, with their hit and
// technique points and a marker where a joint technique is possible.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_SWITCH_MENU_PLACES = 20, // 0 the cursor, then nine windows per member
    BATTLE_SWITCH_MEMBERS = 2,
    BATTLE_SPECIES_PARTNER = 61, // byte of a species record: its joint partner's name number
    BATTLE_SPECIES_JOINT = 42,   // i16 of a species record: its joint technique
};

struct battle_switch_menu {
    task_object task;
    int32_t* result;
    int32_t* switch_state;
    int32_t cancel_allowed;
    int32_t members[BATTLE_SWITCH_MEMBERS]; // party slots
    int32_t joint[BATTLE_SWITCH_MEMBERS];   // the joint partner number per row, 0 none
    int32_t member_count;
    int32_t prompt_frame;
    int32_t prompt_time;
    int32_t prompt_on;
    sprite_object sprite;
};

// The current fighter's joint partner number when one of the forms of the creature in party
// slot slot is that partner, else 0.
int32_t battle_joint_check(int32_t slot);
void battle_switch_menu_draw(battle_switch_menu* menu);
void battle_switch_menu_open(battle_switch_menu* menu);
void battle_switch_menu_texts(battle_switch_menu* menu);
void battle_switch_menu_task(task_object* task, void* work);
