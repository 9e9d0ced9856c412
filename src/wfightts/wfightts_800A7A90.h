// The battle viewer's five pages: lists in rows of message windows, a party column and an
// enemy column, from which the pad chooses an entry to hand back to the viewer's main task.
#pragma once
#include <cstdint>

#include "src/main/task.h"

struct wfightts_main_record;

enum : int32_t {
    VIEWER_LIST_MAX = 193, // page 1's enemy column: entries 55 to 247 of file 460
    VIEWER_ROWS = 14,      // rows visible at once
    VIEWER_PAGE_LAYER = 0x1005,
};

// A page: its lists (column 0 the party's, 1 the enemy's) and the rows its windows show.
struct wfightts_page_record {
    task_object task;
    wfightts_main_record* main;
    int32_t page;
    int32_t counts[2];
    int32_t windows[2];     // window rows of each column, from child place 0
    int32_t shown_first[2]; // the list row the column's first window shows; -1 before any
    int16_t values[2][VIEWER_LIST_MAX];
};

// Page 1, species: constructor and main.
task_object* wfightts_800A7FCC(wfightts_main_record* main);
void wfightts_800A7A90(task_object* task, void* work);
// Page 2, camera views.
task_object* wfightts_800A8438(wfightts_main_record* main);
void wfightts_800A8018(task_object* task, void* work);
// Page 3, arenas.
task_object* wfightts_800A8760(wfightts_main_record* main);
void wfightts_800A8484(task_object* task, void* work);
// Page 4, model motions.
task_object* wfightts_800A8CE8(wfightts_main_record* main);
void wfightts_800A8798(task_object* task, void* work);
// Page 5, animation scripts.
task_object* wfightts_800A931C(wfightts_main_record* main);
void wfightts_800A8D34(task_object* task, void* work);
