// The other frame-list forms: each says what an entry shows, how long it lasts and which entry
// follows it; the family's walk (wstag_frame_list.cpp) steps them all.
#include "src/wstag/wstag_list_forms.h"

namespace {

const frame_list_loop_entry* loop_entries(const frame_list_form& f) { return (const frame_list_loop_entry*)f.list; }
int32_t loop_to_frame(const frame_list_form& f, int32_t i) { return loop_entries(f)[i].frame; }
int32_t loop_to_duration(const frame_list_form& f, int32_t i) { return loop_entries(f)[i].duration; }
// The loop index must lie before the end entry: any other would walk past the list's end.
frame_list_landing loop_to_next(const frame_list_form& f, int32_t i) {
    i++;
    if (loop_entries(f)[i].frame == FRAME_LIST_END) {
        int32_t to = loop_entries(f)[i].loop_to;
        if (to >= i) return {to, 0, false, false, true};
        i = to;
    }
    return {i, loop_to_duration(f, i), false, false, false};
}

const frame_list_motion_entry* motion_entries(const frame_list_form& f) {
    return (const frame_list_motion_entry*)f.list;
}
int32_t motion_frame(const frame_list_form& f, int32_t i) { return motion_entries(f)[i].frame; }
int32_t motion_duration(const frame_list_form& f, int32_t i) { return motion_entries(f)[i].duration; }
frame_list_landing motion_next(const frame_list_form& f, int32_t i) {
    if (motion_entries(f)[i + 1].frame != FRAME_LIST_END)
        return {i + 1, motion_duration(f, i + 1), false, false, false};
    if (!f.looping) return {i, motion_duration(f, i), false, false, false};
    return {0, motion_duration(f, i + 1) + motion_duration(f, 0), false, false, false};
}

const frame_list_entry* held_entries(const frame_list_form& f) { return (const frame_list_entry*)f.list; }
int32_t held_frame(const frame_list_form& f, int32_t i) { return held_entries(f)[i].frame; }
int32_t held_duration(const frame_list_form& f, int32_t i) { return held_entries(f)[i].duration; }
frame_list_landing held_next(const frame_list_form& f, int32_t i) {
    if (held_entries(f)[i + 1].frame != FRAME_LIST_END) return {i + 1, held_duration(f, i + 1), false, false, false};
    return {i, held_duration(f, i), false, false, false};
}

const frame_list_pair* pairs(const frame_list_form& f) { return (const frame_list_pair*)f.list; }
int32_t pair_frame(const frame_list_form& f, int32_t i) { return pairs(f)[i].frame; }
int32_t pair_duration(const frame_list_form& f, int32_t i) { return pairs(f)[i].duration; }
// A jump's target and the entry after the last one are checked against the list's entries.
frame_list_landing pair_next(const frame_list_form& f, int32_t i) {
    int32_t to = pairs(f)[i].duration == 0 ? pairs(f)[i].frame : i + 1;
    if (to >= f.count) return {to, 0, false, false, true};
    return {to, pair_duration(f, to), false, pairs(f)[to].duration == 0, false};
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
    return frame_list_walk(state, {list, 0, true, false, loop_to_frame, loop_to_duration, nullptr, loop_to_next});
}

void frame_list_reset_motion(frame_list_state* state, const frame_list_motion_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_motion(frame_list_state* state, const frame_list_motion_entry* list, bool hold) {
    return frame_list_walk(state, {list, 0, !hold, false, motion_frame, motion_duration, nullptr, motion_next});
}

int32_t frame_list_step_hold(frame_list_state* state, const frame_list_entry* list) {
    return frame_list_walk(state, {list, 0, false, false, held_frame, held_duration, nullptr, held_next});
}

void frame_list_reset_pairs(frame_list_state* state, const frame_list_pair* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_pairs(frame_list_state* state, const frame_list_pair* list, int32_t count) {
    return frame_list_walk(state, {list, count, true, true, pair_frame, pair_duration, nullptr, pair_next});
}
