// The stage scripts' map-piece props: the two-type piece animator (WSTAG232/233, WSTAG927), the
// three-piece prop that plays at a commanded position (objects 810, 815, 846) and its one-run
// form, the effect of object 855; the piece runner of objects 850/851 and the sinking platform of
// object 854.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_PIECE_PAIR_BYTES = 136,
    WSTAG_PROP_PIECES = 3, // slots 0 to 2, bound to piece types 1 to 3
    WSTAG_PROP_HIDDEN_FRAME = 300,
    WSTAG_EFFECT_BYTES = 184,
    WSTAG_PLATFORM_BYTES = 144,
    WSTAG_RUNNER_CODE = 821,
    WSTAG_OBJECT_PROP_212 = 810,
    WSTAG_OBJECT_PROP_225 = 815,
    WSTAG_OBJECT_PROP_750 = 846,
    WSTAG_OBJECT_RUNNER_305 = 850,
    WSTAG_OBJECT_RUNNER_306 = 851,
    WSTAG_OBJECT_PLATFORM = 854,
    WSTAG_OBJECT_EFFECT = 855,
};

// Two steppers: A for the pieces of type 1, B for those of type 2.
struct wstag232_piece_animator {
    task_object task;
    frame_list_state steppers[2];
};
static_assert(sizeof(wstag232_piece_animator) <= WSTAG_PIECE_PAIR_BYTES);

struct wstag212_prop {
    task_object task;
    int32_t x, y;
    wstag_channel slots[WSTAG_PROP_PIECES];
};
static_assert(sizeof(wstag212_prop) == WSTAG_EFFECT_BYTES);

struct wstag305_runner {
    task_object task;
    int16_t sound; // the handle sound_play gave the looping sound
    map_piece* piece;
    frame_list_state stepper;
};
// Its own fields follow the header in this order.
static_assert(offsetof(wstag305_runner, sound) == sizeof(task_object));
static_assert(offsetof(wstag305_runner, piece) > offsetof(wstag305_runner, sound));
static_assert(offsetof(wstag305_runner, stepper) == offsetof(wstag305_runner, piece) + sizeof(map_piece*));

struct wstag926_platform {
    task_object task;
    map_piece* piece;
    int32_t counter;
};
static_assert(sizeof(wstag926_platform) <= WSTAG_PLATFORM_BYTES);

extern const frame_list_entry wstag305_runner_list[];
extern const frame_list_entry wstag927_lists[2][20];

// WSTAG232/233: lists A and B from the overlay's data; WSTAG927: its own two lists.
void wstag232_piece_animator_task(task_object* task, void* work);
task_object* wstag232_piece_animator_new();
void wstag927_piece_animator_task(task_object* task, void* work);
task_object* wstag927_piece_animator_new();

// Objects 810, 815 and 846: constructor and command handler (a known code places the prop and runs
// it).
void wstag212_prop_task(task_object* task, void* work);
task_object* wstag212_prop_new(int32_t id);
void wstag212_prop_command(task_object* task, int32_t code, int32_t argument);
// Object 855: the prop's run once at (336, 274), then the task ends.
void wstag925_effect_task(task_object* task, void* work);
task_object* wstag925_effect_new(int32_t id);

// Objects 850 and 851: created by the stage task, run on code 821.
void wstag305_piece_runner(task_object* task, void* work);
task_object* wstag305_piece_runner_new(int32_t id);
void wstag305_piece_runner_command(task_object* task, int32_t code, int32_t argument);

// Object 854.
void wstag926_platform_task(task_object* task, void* work);
task_object* wstag926_platform_new(int32_t id);
