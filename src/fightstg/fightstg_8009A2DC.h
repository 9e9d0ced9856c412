// The battle's pick menu of status 11: six of eight shuffled choices, a success test on the
// confirmed row and, on success, a two-window message told as a caption tells its page.
#pragma once
#include <cstdint>

#include "src/main/draw_objects.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_PICK_PLACES = 7, // 0 the cursor, 1 to 6 the rows; then 1 and 2 the message windows
    BATTLE_PICK_CHOICES = 8,
    BATTLE_PICK_ROWS = 6,
};

struct battle_pick {
    task_object task;
    int32_t* result;
    int32_t choice; // the confirmed row
    task_object* portrait_view; // the dispatcher's, ended on success
    task_object* idle_camera;   // the dispatcher's, ended on success
    int32_t window_index; // of the message window being opened
    int32_t open_time;
    int32_t prompt_frame;
    int32_t prompt_time;
    int32_t prompt_shown;
    sprite_object sprite;
};

// The eight choices in the overlay's data: each use shuffles them in place, so a battle keeps
// the order from one use to the next.
extern int16_t battle_pick_choices[BATTLE_PICK_CHOICES];

void battle_pick_open(battle_pick* pick);
void battle_pick_draw(battle_pick* pick);
// Opens the message's windows one after the other and waits for CIRCLE; → 1 once it is done.
int32_t battle_pick_pages(battle_pick* pick);
void battle_pick_name(battle_pick* pick);
void battle_pick_message(battle_pick* pick);
void battle_pick_task(task_object* task, void* work);
