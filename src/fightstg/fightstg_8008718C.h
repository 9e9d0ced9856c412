// The battle menus' idle camera: its record; fightstg_80087B84 (battle_camera.h) creates it.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_camera.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_IDLE_ROWS = 3,
    BATTLE_IDLE_ROW_ENTRIES = 6, // pairs of a row, its end mark included
    BATTLE_IDLE_OPENING = 10,   // the motion it starts with
    BATTLE_IDLE_OPENING_UNITS = 90,
};

// One step of a row: a duration in time units and a motion (1 to 10); -1 ends the row.
struct battle_idle_step {
    int16_t duration;
    int16_t motion;
};

struct battle_idle_camera {
    task_object task;
    task_object* camera;
    task_object* scene;
    int32_t row;
    int32_t entry; // in the row; -1 during the opening motion
    int32_t remaining; // time units of the current step
    int32_t motion;
    int16_t saved_rx, saved_ry; // of the standard view when the camera started
    int16_t turn_to;            // where a turning motion stops
    battle_view view;           // the view it sets every frame
};

extern const battle_idle_step battle_idle_rows[BATTLE_IDLE_ROWS][BATTLE_IDLE_ROW_ENTRIES];
// The rows that may follow each row, picked by a random number mod 3.
extern const uint8_t battle_idle_next_rows[BATTLE_IDLE_ROWS][3];
