// STVXNAME, the creature name entry: the list of the party's creatures, the keyboard that names
// the chosen one, and the fade back to the map the screen was opened from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/task.h"

enum : int32_t {
    NAME_ENTRY_LAYER_KEY = 0x1000,
    NAME_ENTRY_PLACES = 4, // 0 the list, 1 the keyboard, 2 the fade
    NAME_ENTRY_PLACE_LIST = 0,
    NAME_ENTRY_PLACE_KEYBOARD = 1,
    NAME_ENTRY_PLACE_FADE = 2,
    NAME_ENTRY_CANCELLED = -1,
    NAME_ENTRY_MEMBERS = 3,
    NAME_ENTRY_ANIMS = 6, // title, hint, list panel, the three members
    NAME_ENTRY_LIST_PLACES = 10,
};

struct name_entry_record {
    task_object task;
    int32_t layer_key;
    int32_t scroll;      // the background's drift, 0 to 95
    int32_t scroll_flag; // it moves every second frame
    int32_t chosen;      // the party slot chosen on the list, or NAME_ENTRY_CANCELLED
    void (*fade_out)(task_object* task);
};
static_assert(offsetof(name_entry_record, layer_key) == sizeof(task_object));

struct name_entry_screen_record {
    task_object task;
    name_entry_record* owner;
    int32_t layer_key;
    int32_t name_blink; // 0 to 13
    struct {
        int32_t frame, clock;
    } members[NAME_ENTRY_MEMBERS];
    int32_t member_count;
    int32_t cursor_blink; // 0 to 15
    window_anim anims[NAME_ENTRY_ANIMS];
};
static_assert(offsetof(name_entry_screen_record, owner) == sizeof(task_object));

struct stvxname_screen_funcs_record {
    void (*stvxname_load_files)();
    int32_t (*stvxname_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
};
extern stvxname_screen_funcs_record stvxname_screen_funcs;

// The list cursor: a party slot, kept between namings within one visit.
extern int32_t name_entry_cursor;

task_object* stvxname_entry();
void stvxname_scene(task_object* task, void* work);
task_object* name_entry_new();
void name_entry_task(task_object* task, void* work);
void name_entry_step(name_entry_record* e);
void name_entry_fade_out(task_object* task);
task_object* name_entry_screen_new(name_entry_record* owner);
void name_entry_screen_task(task_object* task, void* work);
// 1 once the player has chosen a creature or cancelled.
int32_t name_entry_input(name_entry_screen_record* s);
void stvxname_load_files();
int32_t stvxname_files_pending();
