// Script objects that animate map pieces on the story maps 0x2D8, 0x2D9 and 0x2DB: the
// palette-cycled lights (object 835), the slide (809) and the lever (808) of the mechanism, and
// the one-shot two-piece animation (807 and 839 on map 0x2DB).
#pragma once
#include <cstdint>

#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_LIGHT_BYTES = 176,
    WSTAG_LIGHT_OBJECT = 835,
    WSTAG_LIGHT_TYPES = 4,
    WSTAG_SLIDE_BYTES = 192,
    WSTAG_SLIDE_OBJECT = 809,
    WSTAG_SLIDE_COMMAND = 812,
    WSTAG_SLIDE_TYPES = 8, // piece types 2 to 9
    WSTAG_LEVER_BYTES = 144,
    WSTAG_LEVER_COMMAND = 814,
    WSTAG_LEVER_LAST_COUNT = 19,
    WSTAG_PAIR_BYTES = 168,
    WSTAG_PIECE_ROW_DONE = 15, // the palette row at which the field's animation of a piece is over
    // The two-piece animation's lists in map 0x2DB's data, after the sprite tasks' flame: the
    // images of the type-3 piece and the palette rows of the type-4 piece, both one-shot.
    WSTAG800_LIST_PAIR_IMAGES = 1,
    WSTAG800_LIST_PAIR_ROWS = 2,
    WSTAG800_PAIR_ROWS_IMAGE = 0x33,
};
enum : uint32_t {
    WSTAG_SLIDE_SOUND = 0x8100383C,
    WSTAG_SLIDE_SHOW_SOUND = 0x1000002,
    WSTAG_LEVER_SOUND = 0x8100303C,
};

// The lights' palette rows: types 1 and 2 looping, type 3 looping, type 4 once.
extern const frame_list_entry wstag785_light_rows_1[];
extern const frame_list_entry wstag785_light_rows_3[];
extern const frame_list_entry wstag785_light_rows_4[];

struct wstag785_light {
    task_object task;
    int32_t start_lit;
    map_piece* pieces[WSTAG_LIGHT_TYPES]; // the last of type 4, 3, 2 and 1
    frame_list_state channels[2];
};
static_assert(sizeof(wstag785_light) <= WSTAG_LIGHT_BYTES);

struct wstag790_slide {
    task_object task;
    map_piece* pieces[WSTAG_SLIDE_TYPES]; // the first of types 2 to 9
};
static_assert(sizeof(wstag790_slide) <= WSTAG_SLIDE_BYTES);

struct wstag790_lever {
    task_object task;
    int32_t frame;
    map_piece* piece; // the first of type 1
};
static_assert(sizeof(wstag790_lever) <= WSTAG_LEVER_BYTES);

struct wstag800_pair {
    task_object task;
    wstag_channel channels[2]; // the last pieces of types 3 and 4
    int32_t running[2];        // while the channel's list plays
};
static_assert(sizeof(wstag800_pair) <= WSTAG_PAIR_BYTES);

void wstag785_light_task(task_object* task, void* work);
// A light task registered under class 835.
task_object* wstag785_light_new(bool lit);
// Object 835's constructor: a light that lights up.
task_object* wstag785_light_object_new(int32_t id);

void wstag790_slide_task(task_object* task, void* work);
task_object* wstag790_slide_new(int32_t id); // registered under 809 whatever the id
void wstag790_slide_command(task_object* task, int32_t a, int32_t b);
void wstag790_lever_task(task_object* task, void* work);
task_object* wstag790_lever_new(int32_t id);
void wstag790_lever_command(task_object* task, int32_t a, int32_t b);

void wstag800_pair_task(task_object* task, void* work);
task_object* wstag800_pair_new(int32_t id);
