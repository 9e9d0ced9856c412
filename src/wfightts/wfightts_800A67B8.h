// WFIGHTTS, the battle viewer: a scene change to the battle with a scene parameter puts two
// fighters on the scene and offers five pages on which species, camera views, arenas, motions
// and animation scripts are tried with the pad. The viewer's set-up and main task.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    VIEWER_PLACES = 11,
    VIEWER_PLACE_TRY = 0, // what the global buttons and page 5 start
    VIEWER_PLACE_MENU = 1,
    VIEWER_PLACE_CAMERA = 2,
    VIEWER_PLACE_LIGHTS = 3,
    VIEWER_PLACE_ARENA = 4,
    VIEWER_PLACE_PAGES = 5, // pages 1 to 5 in places 5 to 9
    VIEWER_PLACE_SCENE = 10,
    VIEWER_PAGES = 5,
    VIEWER_PAIRS = 7,
    VIEWER_NO_ANSWER = -1,
    VIEWER_MUSIC = 0x60080000,
    VIEWER_MUSIC_BANK = 2,
};

// The unregistered main task: the page open (sub-states 1 to 5, 0 none) or open last, and what
// a page hands back when it ends.
struct wfightts_main_record {
    task_object task;
    int32_t page;  // 1 to 5
    int32_t kind;  // the page that answered, VIEWER_NO_ANSWER for none
    int32_t side;  // 0 the party, 16 the enemy
    int32_t value; // a species, view, arena, sequence or script
};

// The fighter pairs, party species first, by scene parameter.
extern int16_t wfightts_fighter_pairs[VIEWER_PAIRS][2];
// The display offset that the pad moves while action 9 is held.
extern int32_t wfightts_display_offset[2];

// The pair of a scene parameter. Changed from the console, which read past the table: a
// parameter outside 0 to 6 takes row 0, with a log line.
const int16_t* wfightts_fighter_pair(int32_t param);

// The battle's display and seven layers, with a shorter call list on layer 0x1006.
void wfightts_800A67B8();
// Uploads the battle's images at once.
void wfightts_800A6A28();
void wfightts_main_task(task_object* task, void* work);
// The viewer's entry: its main task, unregistered, with eleven child places.
task_object* wfightts_800A7A60();
