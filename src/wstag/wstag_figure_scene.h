// The figure scene of map 0x2D7 (script object 800): three posing figures that a script sets
// through their poses, and flyers that the scene keeps sending across the screen while one of its
// two spawn sets is on.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG780_FIGURES_OBJECT = 800,
    WSTAG780_FIGURES_BYTES = 144,
    WSTAG780_FIGURES_PLACES = 4,
    WSTAG780_FIGURES_POSE_CODE = 800,  // the figures change pose, then spawn set 2 starts
    WSTAG780_FIGURES_RESET_CODE = 804, // back to the first poses and spawn set 1
    WSTAG780_FLYER_BYTES = 160,
};

struct wstag780_figures {
    task_object task;
    int32_t pose_a, pose_b; // 0, 1 or 2
    int32_t spawn_1, spawn_2;
};
static_assert(sizeof(wstag780_figures) <= WSTAG780_FIGURES_BYTES);

struct wstag780_flyer {
    task_object task;
    int32_t rising;   // 1 moves up, 0 down
    int32_t mirrored; // 1 moves right
    int32_t held;     // 1 does not move
    int32_t variant;
    int32_t image;
    int32_t timer;
    int32_t x, y; // 1/256 pixel
};
static_assert(sizeof(wstag780_flyer) <= WSTAG780_FLYER_BYTES);

void wstag780_figures_task(task_object* task, void* work);
void wstag780_flyer_task(task_object* task, void* work);
// Constructor of object 800.
task_object* wstag780_figures_new(int32_t id);
// Command handler of object 800: code 800 starts the pose change, code 804 resets the scene;
// other codes and a null task do nothing.
void wstag780_figures_command(task_object* task, int32_t a, int32_t b);
