// The battle menu dispatcher as the battle main task asks it for menus and reads its answer.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

enum : int32_t {
    BATTLE_MENU_CLOSE = 0,
    BATTLE_MENU_STATUS = 1,
    BATTLE_MENU_COMMAND = 2,
    BATTLE_MENU_PICK = 3,
    BATTLE_MENU_FORCED_SWITCH = 4,
};

// The registered class-14 dispatcher with seven child places.
battle_menu_dispatcher* battle_menu_new();
// Asks the dispatcher, once it runs, for menu n.
void battle_menu_call(int32_t n);
// 1 while the dispatcher's request is open, else 0.
int32_t battle_menu_active();

// What the stand-in dispatcher answers a request with.
struct battle_menu_answer {
    int32_t outcome;
    int32_t value;
    int32_t value2;
};
extern battle_menu_answer battle_menu_standin_answer;

// The menus the dispatcher opens. Each writes -1 into its result word at once, its answer there
// when it ends (BATTLE_MENU_CANCELLED for a cancel) and ends itself.
enum : int32_t {
    BATTLE_MENU_OPEN = -1,
    BATTLE_MENU_CANCELLED = -2,
    BATTLE_COMMAND_ROWS = 6, // the command list's rows 0 to 5
    // The incoming-form menu's answer: the species id sent in above these bits, and in them 1
    // for a joint technique, 0 for a plain switch.
    BATTLE_INCOMING_SPECIES_SHIFT = 4,
    BATTLE_INCOMING_JOINT_MASK = 0xF,
    // The info panel's pages.
    BATTLE_INFO_STATS = 0,
    BATTLE_INFO_TECHNIQUES = 1,
    BATTLE_INFO_PASSED_ON = 2,
};

// The command list, its cursor starting on start_row; answers the accepted row.
task_object* battle_command_new(int32_t start_row, int32_t* result);
// The forms of a creature; answers the chosen form's species id.
task_object* battle_form_menu_new(int32_t creature, int32_t* result);
// The items usable in battle; answers the item number.
task_object* battle_item_menu_new(int32_t* result);
// The current fighter's techniques; answers the technique number, its cost paid.
task_object* battle_technique_menu_new(int32_t* result);
// The other party members; answers the chosen party slot, also written into *switch_state.
// Without cancel_allowed CROSS does nothing (the forced switch).
task_object* battle_switch_menu_new(int32_t* result, int32_t* switch_state, int32_t cancel_allowed);
// The forms of the member in party slot slot (creature creature) to send in; answers
// species << BATTLE_INCOMING_SPECIES_SHIFT, | 1 for a joint technique whose number it writes into
// *joint_address.
task_object* battle_incoming_menu_new(int32_t slot, int32_t creature, int32_t* result, int32_t* joint_address);
// The same without a joint technique's address (the forced switch).
task_object* battle_incoming_menu_new2(int32_t slot, int32_t creature, int32_t* result);
// The six shuffled choices of status 11; answers 0 when the test fails, 1 after the message of a
// success, on which it ends the portrait view and the menu idle camera it was given.
task_object* battle_pick_new(int32_t* result, task_object* portrait_view, task_object* idle_camera);

// The info panel that the form menus show beside their list: a creature's form (row 0 the base
// form, r its r-th set form) on page BATTLE_INFO_*; set to state 2 it draws once more and ends.
task_object* battle_info_panel_new(int32_t creature, int32_t page, int32_t row);
