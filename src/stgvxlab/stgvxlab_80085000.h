// The lab menu: its three choices, the creature picker over the party places with the creature
// panel, the opening of the chosen screen through the lab's main task, and the skill view that
// Triangle opens on a party member. And the creature panel that the exchange screen shares.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/message.h"
#include "src/main/task.h"
#include "src/stgvxlab/stgvxlab_80083040.h"

enum : int32_t {
    LAB_MENU_PLACES = 19,
    LAB_MENU_PLACE_TITLE = 0,
    LAB_MENU_PLACE_CHOICES = 1, // to 3
    LAB_MENU_PLACE_HELP = 4,
    LAB_MENU_PLACE_PANEL = 5, // labels 5-9, numbers 10-14, name 15
    LAB_MENU_PLACE_HINT = 16,
    LAB_MENU_PLACE_CURSOR = 17,
    LAB_MENU_PLACE_VIEW = 18,
    LAB_MENU_PANELS = 9, // A to I
    LAB_MENU_CHOOSING = 3,
    LAB_MENU_PICKING = 15,
    LAB_MENU_WAITING = 19,
    LAB_MENU_VIEWING = 31,
    LAB_PANEL_WINDOWS = 11, // five labels, five numbers, the name
    LAB_IDLE_TIME = 11, // clock units between two idle frames
};

// The lab menu's panel animations.
enum : int32_t { LAB_A, LAB_B, LAB_C, LAB_D, LAB_E, LAB_F, LAB_G, LAB_H, LAB_I };

struct lab_menu_record {
    task_object task;
    lab_task_record* lab;
    int32_t screen_requested;
    int32_t layer_key;
    int32_t ot_base; // 2; the windows use slot 1
    int32_t choice;  // 0 exchange, 1 skill settings, 2 skill chart
    window_anim panels[LAB_MENU_PANELS];
    int32_t idle_mark[LAB_PARTY_PLACES];
    int32_t idle_frame[LAB_PARTY_PLACES];
    int32_t picker_entries;
    void (*lab_menu_reopen)(lab_menu_record* menu);
    void (*lab_menu_close)(lab_menu_record* menu);
};
static_assert(offsetof(lab_menu_record, lab) == sizeof(task_object));
static_assert(offsetof(lab_menu_record, panels) == sizeof(task_object) + 24);

task_object* lab_menu_new(lab_task_record* lab);
void lab_menu_task(task_object* task, void* work);
void lab_menu_step(lab_menu_record* menu);
void lab_menu_reopen(lab_menu_record* menu);
void lab_menu_close(lab_menu_record* menu);
void lab_menu_show_member(lab_menu_record* menu);

// The creature panel in places first to first + 10 of the task: labels, numbers and name of the
// creature (-1: the empty panel), y_offset pixels lower than the table's places.
void lab_panel_open(task_object* task, int32_t first);
void lab_panel_fill(task_object* task, int32_t first, int32_t creature, int32_t y_offset);

// A window of the lab opened hidden on the ordering slot (1 unless given) into the task's place n.
message_window* lab_window_open(task_object* task, int32_t n, int32_t set, int32_t x, int32_t y, int32_t depth = 1);
// Shows the table's entry in the palette row.
void lab_window_show(task_object* task, int32_t n, const uint8_t* table, int32_t entry, int32_t palette_row = 0);
void lab_window_number(task_object* task, int32_t n, int32_t value, int32_t palette_row = 0);
void lab_window_move(task_object* task, int32_t n, int32_t x, int32_t y);
void lab_window_hide(task_object* task, int32_t n);
message_cursor* lab_cursor_open(task_object* task, int32_t n, int32_t x, int32_t y, int32_t depth = 1);
void lab_cursor_place(task_object* task, int32_t n, int32_t x, int32_t y, int32_t visible);
