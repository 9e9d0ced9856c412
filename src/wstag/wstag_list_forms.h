// The frame-list forms that some stage scripts keep besides the family's (frame, duration)
// lists: lists whose durations are bytes, lists that loop back to a named entry, motion lists
// whose entries carry a velocity step (looping, or holding their last entry), and byte pairs
// that jump. All but the byte pairs step a frame_list_state with the family's walk; a walk that
// gains no time stops after one pass.
#pragma once
#include <cstdint>

#include "src/wstag/wstag_frame_list.h"

// Loop-to entry: the end entry's loop byte names the entry the list goes on from.
struct frame_list_loop_entry {
    int16_t frame;
    uint8_t duration;
    uint8_t loop_to;
};
static_assert(sizeof(frame_list_loop_entry) == 4);

// Motion entry: the duration in 1/60 s and the velocity step its caller applies meanwhile.
struct frame_list_motion_entry {
    int16_t frame;
    int16_t duration;
    int32_t velocity;
};
static_assert(sizeof(frame_list_motion_entry) == 8);

// Byte pair: duration 0 jumps to the entry whose index is in the frame byte.
struct frame_list_pair {
    uint8_t frame;
    uint8_t duration;
};
static_assert(sizeof(frame_list_pair) == 2);

// Family lists whose durations count only their low byte, in the looping or one-shot form.
void frame_list_reset_bytes(frame_list_state* state, const frame_list_entry* list);
int32_t frame_list_step_bytes(frame_list_state* state, const frame_list_entry* list, bool looping);
// Loop-to lists: at the end entry the list goes on at its loop index, whose duration is added; a
// loop index that is not before the end entry is logged once and the walk stops.
void frame_list_reset_loop_to(frame_list_state* state, const frame_list_loop_entry* list);
int32_t frame_list_step_loop_to(frame_list_state* state, const frame_list_loop_entry* list);
// Motion lists: looping, or holding (at the end entry the last real entry stays and its
// duration is added again).
void frame_list_reset_motion(frame_list_state* state, const frame_list_motion_entry* list);
int32_t frame_list_step_motion(frame_list_state* state, const frame_list_motion_entry* list, bool hold);
// Family lists held on their last step: at the end entry the last real entry stays and its
// duration is added again, so the list goes on showing its last frame.
int32_t frame_list_step_hold(frame_list_state* state, const frame_list_entry* list);
// Byte pairs: time is not capped, and a call takes one step at most: once the entry's time is
// up the next entry shows (a jump entry leads to the entry its frame byte names, which shows
// whatever it holds) with its whole duration, so time past the step is not carried over. count is
// the list's entries: a step or a jump past them is logged once and the list stays where it was.
void frame_list_reset_pairs(frame_list_state* state, const frame_list_pair* list);
int32_t frame_list_step_pairs(frame_list_state* state, const frame_list_pair* list, int32_t count);
