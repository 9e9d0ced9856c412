// The battle overlay's small helpers: the interpolation of three components, the wave shapes of
// the motions, and the camera sweep with which every battle opens.
#pragma once
#include <cstdint>

#include "src/fightstg/battle_camera.h"
#include "src/main/task.h"

enum : int32_t {
    BATTLE_WAVE_RISE = 0,  // a quarter sine: 0 up to the amplitude
    BATTLE_WAVE_FALL = 1,  // a quarter cosine: the amplitude down to 0
    BATTLE_WAVE_ARC = 2,   // half a sine: 0 up to the amplitude and back
    BATTLE_OPENING_SCRIPTS = 3,
    BATTLE_OPENING_ENTRIES = 3,
};

// The routines the overlay offers the viewer and itself, in the order of its data.
struct battle_utility_funcs_record {
    void (*fightstg_800A1E84)();
    void (*battle_camera_interp)(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out);
    int32_t (*battle_wave)(int32_t kind, int32_t phase, int32_t amplitude);
};
extern battle_utility_funcs_record battle_utility_funcs;

// One entry of an opening script: frames (-1 ends the script) and the camera action.
struct battle_opening_entry {
    int16_t frames;
    int16_t action;
};
extern battle_opening_entry battle_opening_scripts[BATTLE_OPENING_SCRIPTS][BATTLE_OPENING_ENTRIES];

struct battle_opening_camera {
    task_object task;
    task_object* camera;
    battle_view* view; // the view record last obtained from the camera
    task_object* scene;
    int16_t script;
    int16_t entry;
    int16_t saved_ry;
    int16_t saved_rx;
    int32_t timer; // frame ticks left in the entry
    battle_view own_view;
};

void fightstg_800A1E84();
// out = from + (to - from) x progress / 4096 for three components (4096 = to).
void battle_camera_interp(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out);
// amplitude x the shape's sine at phase (0 to 4096 over the shape).
int32_t battle_wave(int32_t kind, int32_t phase, int32_t amplitude);
void battle_opening_camera_task(task_object* task, void* work);
