// CNTY_SEL, the country (language) select of the boot route: the entry, the scene with its
// display and music, the main task with the five choices, and its pictures (a scrolling
// backdrop, three title pieces that grow and shrink, the blinking highlight of the choice).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    CNTY_SEL_CHOICES = 5,
    CNTY_SEL_PICTURE_FILE = 0x08A3, // entry 0 the sprite description, entry 1 the picture strips
    CNTY_SEL_LAYER_KEY = 0x100,
    CNTY_SEL_SOUND_BANK = 33,
    CNTY_SEL_MUSIC = 0x60840002,
    CNTY_SEL_PLACE_HIGHLIGHT = 0,
    CNTY_SEL_PLACE_BACKDROP = 4, // places 1 to 3 keep the title pieces 1 to 3
    CNTY_SEL_PLACES = 5,
    CNTY_SEL_SCROLL_PERIOD = 192,
    CNTY_SEL_FADE_FRAMES = 30,
};

// One phase of a title piece: grow (phase 0) or shrink (phase 1) over frames.
struct cnty_sel_grow {
    int32_t frames;
    int16_t target;
    int16_t start;
};
static_assert(sizeof(cnty_sel_grow) == 8);

// The highlight's confirm script: (palette row, duration) pairs, row 255 ending it.
struct cnty_sel_script_pair {
    uint16_t row;
    uint16_t duration;
};
static_assert(sizeof(cnty_sel_script_pair) == 4);

struct country_select_record {
    task_object task;
    int16_t cursor;
    int16_t counter; // frames in the current sub-state
};
static_assert(offsetof(country_select_record, cursor) == sizeof(task_object));
static_assert(sizeof(country_select_record) == 136);

struct country_backdrop_record {
    task_object task;
    int16_t scroll;
    int16_t counter; // frames of the fade-out
};
static_assert(offsetof(country_backdrop_record, scroll) == sizeof(task_object));
static_assert(sizeof(country_backdrop_record) == 136);

struct country_piece_record {
    task_object task;
    int16_t phase;
    int16_t counter;
    int16_t scale_x;
    int16_t scale_y;
};
static_assert(offsetof(country_piece_record, phase) == sizeof(task_object));
static_assert(sizeof(country_piece_record) == 136);

struct country_highlight_record {
    task_object task;
    int32_t blink;
    int32_t choice;
    int16_t row;
    int16_t script_index;
    int16_t time_left;
    void (*set_choice)(task_object* task, int32_t n);
};
static_assert(offsetof(country_highlight_record, blink) == sizeof(task_object));
static_assert(offsetof(country_highlight_record, set_choice) == 144);
// The same size on the console, whose 4-byte method pointer is followed by 4 unused bytes.
static_assert(sizeof(country_highlight_record) == 152);

// The records_language of choices 0 to 4 (English, French, German, Italian, Spanish).
extern int32_t cnty_sel_languages[CNTY_SEL_CHOICES];
extern cnty_sel_grow cnty_sel_grow_records[3][2];
extern cnty_sel_script_pair cnty_sel_confirm_script[5];

task_object* cnty_sel_entry();
void cnty_sel_scene(task_object* task, void* work);
task_object* country_select_new();
void country_select_task(task_object* task, void* work);
