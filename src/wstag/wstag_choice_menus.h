// The stage scripts' questions: the two-way choice prompts (the field's prompt bound to each
// prompt event's question and answers) and the eight-entry information menu of WSTAG210,
// WSTAG924 and WSTAG935, both constructors of events.
#pragma once
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"

enum : int32_t {
    WSTAG_INFO_MENU_BYTES = 184,
    WSTAG_INFO_MENU_PLACES = 10, // eight entry windows, the cursor, the description window
    WSTAG_INFO_MENU_ENTRIES = 8,
    WSTAG_INFO_MENU_CURSOR_PLACE = 8,
    WSTAG_INFO_MENU_TEXT_PLACE = 9,
};

struct wstag210_info_menu_task {
    task_object task;
    int32_t count;
    int32_t cursor;
    int32_t arrow;      // 1 while the description waits for a button
    int32_t arrow_row;  // 0 to 4
    int32_t arrow_mark; // gfx_clock when the row last moved
    window_anim list_box;
    window_anim text_box;
    int32_t texts; // which event's texts it shows
};
static_assert(sizeof(wstag210_info_menu_task) <= WSTAG_INFO_MENU_BYTES);

// The constructor of a prompt event: the prompt of its id's question and answers (an id without
// one gets the field's prompt, which logs it and ends at once).
task_object* wstag_choice_prompt_new(task_object* event);

// The constructor of a menu event: the menu over the texts its id names.
task_object* wstag210_info_menu_new(task_object* event);
void wstag210_info_menu(task_object* task, void* work);
