// The scroll bar that the list screens of the menu overlays carry: a task that draws a white
// bar whose length and place show which part of a long list is visible. Its creator keeps it
// in a child place, sets its frame, track, counts and position in the frame that creates it,
// and ends it by setting its state to 3.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    SCROLLBAR_LAYER = 4096,
    SCROLLBAR_DEPTH_DECK_EDITOR = 3, // the other overlays' copies draw at depth 0
};

struct scrollbar {
    task_object task;
    int32_t layer_key;
    int32_t depth; // in the layer's ordering table
    int32_t x;
    int32_t y; // the bar's top, worked out every frame
    int32_t width;
    int32_t length; // 8.8
    int32_t counts_set;
    int32_t visible; // list entries shown at once
    int32_t total;   // list entries
    int32_t position; // the first visible entry
    int32_t range_set;
    int32_t top; // the track
    int32_t bottom;
    int32_t spare;
    int32_t unit; // pixels per list entry, 8.8
    void (*scrollbar_set_frame)(scrollbar* bar, int32_t x, int32_t width);
    void (*scrollbar_set_range)(scrollbar* bar, int32_t top, int32_t bottom);
    void (*scrollbar_set_count)(scrollbar* bar, int32_t visible, int32_t total);
    void (*scrollbar_set_pos)(scrollbar* bar, int32_t position);
};
static_assert(offsetof(scrollbar, layer_key) == sizeof(task_object));
static_assert(offsetof(scrollbar, unit) == sizeof(task_object) + 56);

// The one scroll bar; each overlay's copy passes its depth.
task_object* scrollbar_new(int32_t depth);
void scrollbar_task(task_object* task, void* work);
void scrollbar_set_frame(scrollbar* bar, int32_t x, int32_t width);
void scrollbar_set_range(scrollbar* bar, int32_t top, int32_t bottom);
void scrollbar_set_count(scrollbar* bar, int32_t visible, int32_t total);
void scrollbar_set_pos(scrollbar* bar, int32_t position);

// The deck editor's copy.
task_object* stcrddek_scrollbar_new();
// The status screens' and the lab's copies, at depth 0.
task_object* scrollbar_new_at_depth_0();
