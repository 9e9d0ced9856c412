// The stage scripts' frame-list stepper: which frame of a list of (frame, duration) entries
// shows now, in its looping and one-shot forms. Not the other list forms of the sprite tasks.
#pragma once
#include <cstdint>

enum : int16_t {
    FRAME_LIST_END = 255,      // the frame of a list's end entry
    FRAME_LIST_TICKS_MOST = 4, // the frame time a step counts at most
};

struct frame_list_entry {
    int16_t frame;
    int16_t duration; // 1/60 s
};
static_assert(sizeof(frame_list_entry) == 4);

struct frame_list_state {
    int16_t index;
    int16_t remaining;
};
static_assert(sizeof(frame_list_state) == 4);

// Index 0 with entry 0's whole duration.
void frame_list_reset(frame_list_state* state, const frame_list_entry* list);
// The frame to show after min(gfx_frame_ticks, 4) more units; a looping list starts again after
// its end entry.
int32_t frame_list_step(frame_list_state* state, const frame_list_entry* list);
// As frame_list_step, but the list stays on its end entry and the step answers 255 there.
int32_t frame_list_step_once(frame_list_state* state, const frame_list_entry* list);
// The frame time a step counts: min(gfx_frame_ticks, 4).
int32_t frame_list_time();
// Names a list whose walk gained no time once (a ring of the lists named last), for every form.
void frame_list_log_timeless(const void* list);
