// The battle's command list: the six rows with which the party's turn begins.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    BATTLE_COMMAND_PLACES = 7, // 0 the cursor, 1 to 6 the row windows
    BATTLE_MENU_GREY = 7,      // the glyph colour of a row that cannot be chosen
};

struct battle_command {
    task_object task;
    int32_t start_row;
    int32_t* result;
};

void battle_command_open(battle_command* list);
void battle_command_task(task_object* task, void* work);
