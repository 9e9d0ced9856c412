// The conductor of map 0x2DC (script object 841): a formation of 27 sprite pieces that code 821
// sets off one after another on a fixed timetable; each piece then runs a short animation and
// flies off vertically with a growing speed.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_list_forms.h"

enum : int32_t {
    WSTAG805_CONDUCTOR_OBJECT = 841,
    WSTAG805_CONDUCTOR_BYTES = 136,
    WSTAG805_PIECES = 27,
    WSTAG805_PIECE_BYTES = 184,
    WSTAG805_START_CODE = 821,
    WSTAG805_TIMETABLE_END = 4096,
    WSTAG805_PIECE_FLYING = 2,
};

struct wstag805_conductor {
    task_object task;
    int16_t index;
    int16_t time;
};
static_assert(sizeof(wstag805_conductor) <= WSTAG805_CONDUCTOR_BYTES);

// A drawn sprite and the stepper of the list that drives it.
struct wstag805_piece_group {
    int16_t image;
    int16_t palette_row;
    frame_list_state state;
    int32_t unused;
};
struct wstag805_piece {
    task_object task;
    int32_t x, y;  // pixels
    int32_t fixed_y; // 1/256 pixel
    int32_t kind;  // 0 flies down the screen, 1 up
    int32_t velocity; // 1/256 pixel per frame
    wstag805_piece_group groups[3];
};
static_assert(sizeof(wstag805_piece) <= WSTAG805_PIECE_BYTES);

extern const int16_t wstag805_timetable[WSTAG805_PIECES + 1];
extern const frame_list_motion_entry wstag805_idle_images[], wstag805_idle_rows[], wstag805_second_rows[],
    wstag805_motion[];

void wstag805_conductor_task(task_object* task, void* work);
void wstag805_piece_task(task_object* task, void* work);
task_object* wstag805_conductor_new();
// Command handler of object 841: code 821 starts the sequence from piece 0.
void wstag805_conductor_command(task_object* task, int32_t a, int32_t b);
