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
