// The fade task (a full-screen darkening drawn in subtractive mode) and the window animation
// record that screens step to open and close their windows. The fade follows the
// fast-transitions setting, and so do the window animations of the screens that start them
// with window_anim_start_fade_steps. Not the field's transitions (src/fieldstg/field_transitions.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    FADE_LEVEL_FULL = 0xFF00, // the darkness of a black screen, 8.8
    FADE_DARKEN = 0,          // a fade's directions
    FADE_BRIGHTEN = 1,
    FADE_RUNNING = 1,
    FADE_DONE = 2, // a fade task's state once its fade has ended
    WINDOW_ANIM_OPEN = 4096,
    WINDOW_ANIM_OPEN_SOUND = 0x40019,
    WINDOW_ANIM_CLOSE_SOUND = 0x4001A,
};

// direction 0 darkens, 1 brightens.
struct fade_task_record {
    task_object task;
    int32_t layer_key;
    int32_t ot_entry;
    int32_t direction;
    int32_t level; // 0 to FADE_LEVEL_FULL
    int32_t step;  // per frame
    void (*fade_start)(task_object* fade, int32_t direction, int32_t n);
};
static_assert(offsetof(fade_task_record, layer_key) == sizeof(task_object));
static_assert(offsetof(fade_task_record, step) == sizeof(task_object) + 16);

// A window's opening or closing, kept by the screen that owns the window.
struct window_anim {
    int32_t frames; // set by the owner
    int32_t step;
    int32_t value; // 0 closed to WINDOW_ANIM_OPEN
    int32_t running;
};
static_assert(sizeof(window_anim) == 16);

task_object* fade_new(int32_t layer_key);
// Darkens (direction 0) or brightens over n frames.
void fade_start(task_object* fade, int32_t direction, int32_t n);
void fade_task(task_object* task, void* work);
void fade_draw(fade_task_record* fade);

// Opens (open 1) or closes the window over the record's frames; closing takes half of them.
void window_anim_start(void* anim, int32_t open);
// As window_anim_start, over the frames the fast-transitions setting makes of the record's: the
// field menu's, the inn's, the deck editor keyboard's and the memory-card screen's windows.
void window_anim_start_fade_steps(void* anim, int32_t open);
// 1 once the animation has ended (or was not running), 0 while it runs.
int32_t window_anim_step(void* anim);
