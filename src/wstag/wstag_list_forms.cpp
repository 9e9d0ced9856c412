// The other frame-list forms: each says what an entry shows, how long it lasts and which entry
// follows it; the family's walk (wstag_frame_list.cpp) steps them all but the byte pairs, which
// take one step a call.
#include "src/wstag/wstag_list_forms.h"

#include "src/main/gfx.h"

namespace {

const frame_list_loop_entry* loop_entries(const frame_list_form& f) { return (const frame_list_loop_entry*)f.list; }
int32_t loop_to_frame(const frame_list_form& f, int32_t i) { return loop_entries(f)[i].frame; }
int32_t loop_to_duration(const frame_list_form& f, int32_t i) { return loop_entries(f)[i].duration; }
// The loop index must lie before the end entry: any other would walk past the list's end.
frame_list_landing loop_to_next(const frame_list_form& f, int32_t i) {
    i++;
    if (loop_entries(f)[i].frame == FRAME_LIST_END) {
        int32_t to = loop_entries(f)[i].loop_to;
        if (to >= i) return {to, 0, false, true};
        i = to;
    }
    return {i, loop_to_duration(f, i), false, false};
}

const frame_list_motion_entry* motion_entries(const frame_list_form& f) {
    return (const frame_list_motion_entry*)f.list;
}
int32_t motion_frame(const frame_list_form& f, int32_t i) { return motion_entries(f)[i].frame; }
int32_t motion_duration(const frame_list_form& f, int32_t i) { return motion_entries(f)[i].duration; }
frame_list_landing motion_next(const frame_list_form& f, int32_t i) {
    if (motion_entries(f)[i + 1].frame != FRAME_LIST_END)
        return {i + 1, motion_duration(f, i + 1), false, false};
    if (!f.looping) return {i, motion_duration(f, i), false, false};
    return {0, motion_duration(f, i + 1) + motion_duration(f, 0), false, false};
}

const frame_list_entry* held_entries(const frame_list_form& f) { return (const frame_list_entry*)f.list; }
int32_t held_frame(const frame_list_form& f, int32_t i) { return held_entries(f)[i].frame; }
int32_t held_duration(const frame_list_form& f, int32_t i) { return held_entries(f)[i].duration; }
frame_list_landing held_next(const frame_list_form& f, int32_t i) {
    if (held_entries(f)[i + 1].frame != FRAME_LIST_END) return {i + 1, held_duration(f, i + 1), false, false};
    return {i, held_duration(f, i), false, false};
}

} // namespace

void frame_list_reset_bytes(frame_list_state* state, const frame_list_entry* list) {
    const frame_list_form form = frame_list_family_form(list, true, true);
    state->index = 0;
    state->remaining = (int16_t)form.duration(form, 0);
}

int32_t frame_list_step_bytes(frame_list_state* state, const frame_list_entry* list, bool looping) {
    return frame_list_walk(state, frame_list_family_form(list, looping, true));
}

void frame_list_reset_loop_to(frame_list_state* state, const frame_list_loop_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_loop_to(frame_list_state* state, const frame_list_loop_entry* list) {
    return frame_list_walk(state, {list, true, loop_to_frame, loop_to_duration, nullptr, loop_to_next});
}

void frame_list_reset_motion(frame_list_state* state, const frame_list_motion_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_motion(frame_list_state* state, const frame_list_motion_entry* list, bool hold) {
    return frame_list_walk(state, {list, !hold, motion_frame, motion_duration, nullptr, motion_next});
}

int32_t frame_list_step_hold(frame_list_state* state, const frame_list_entry* list) {
    return frame_list_walk(state, {list, false, held_frame, held_duration, nullptr, held_next});
}

void frame_list_reset_pairs(frame_list_state* state, const frame_list_pair* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_pairs(frame_list_state* state, const frame_list_pair* list, int32_t count) {
    // One step at most a call, its duration taken whole: time beyond the step's end is not owed.
    state->remaining = (int16_t)(state->remaining - gfx_module.gfx_frame_ticks());
    if (state->remaining > 0) return list[state->index].frame;
    int32_t at = state->index + 1;
    if (at < count && list[at].duration == 0) at = list[at].frame;
    // A step or a jump past the list's entries stays on the entry it stood on.
    if (at >= count) {
        frame_list_log_outside(list, at);
        state->remaining = 0;
        return list[state->index].frame;
    }
    state->index = (int16_t)at;
    state->remaining = list[at].duration;
    return list[at].frame;
}
