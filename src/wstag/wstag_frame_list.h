// The stage scripts' frame-list stepper: which frame of a list of (frame, duration) entries
// shows now, in its looping and one-shot forms, and the walk that every list form shares (the
// forms themselves are wstag_list_forms.h).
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

// The units a step counts this frame: gfx_frame_ticks, at most FRAME_LIST_TICKS_MOST.
int32_t frame_list_time();
// Index 0 with entry 0's whole duration.
void frame_list_reset(frame_list_state* state, const frame_list_entry* list);
// The frame to show after min(gfx_frame_ticks, 4) more units; a looping list starts again after
// its end entry.
int32_t frame_list_step(frame_list_state* state, const frame_list_entry* list);
// As frame_list_step, but the list stays on its end entry and the step answers 255 there.
int32_t frame_list_step_once(frame_list_state* state, const frame_list_entry* list);

// Where a step of a list form lands: the entry, the time it adds, whether it ends a one-shot
// list, and whether the list names an entry outside itself (the walk then stops where it is).
struct frame_list_landing {
    int32_t index;
    int32_t added;
    bool finished;
    bool outside;
};

// A list form: how its entries read and which entry follows each.
struct frame_list_form {
    const void* list;
    bool looping; // the family's lists: looping or one-shot; motion lists: looping or holding
    int32_t (*frame)(const frame_list_form& form, int32_t i);
    int32_t (*duration)(const frame_list_form& form, int32_t i);
    bool (*finished)(const frame_list_form& form, int32_t i); // null: the form never finishes
    frame_list_landing (*next)(const frame_list_form& form, int32_t i);
};

// The family's form; bytes: only the low byte of each duration counts.
frame_list_form frame_list_family_form(const frame_list_entry* list, bool looping, bool bytes);
// One step of any form: the frame time is taken off the current entry, and while none is left the
// walk lands on the next entries; the frame shown is the first one landed on. A
// walk that comes back to an entry without gaining time since, or that the list sends outside
// itself, stops there and names the list once in the log.
int32_t frame_list_walk(frame_list_state* state, const frame_list_form& form);
// Names, once, a list that goes on at an entry outside itself.
void frame_list_log_outside(const void* list, int32_t index);
