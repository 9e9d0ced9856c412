// The other frame-list forms: one walk for all of them, each form saying what an entry shows,
// how long it lasts and which entry follows it.
#include "src/wstag/wstag_list_forms.h"

#include "src/main/gfx.h"

namespace {

enum : int32_t { BYTE_MASK = 0xFF };

// Where a step lands: the next entry, whether it ends a one-shot list, and whether it is a jump
// that shows nothing of its own.
struct landing {
    int32_t index;
    int32_t added; // the time the step adds
    bool finished;
    bool jump;
};

// A walk that comes back to an entry without having gained time since it was there would go on
// for ever. The entry it is compared with moves on after 1, 2, 4, ... steps, so a cycle that
// starts anywhere in the list is found within a few passes of it.
template <class Form> int32_t walk(frame_list_state* state, const Form& form, int32_t time) {
    state->remaining = (int16_t)(state->remaining - time);
    if (form.finished(state->index)) {
        if (state->remaining <= 0) state->remaining = (int16_t)(state->remaining + form.duration(state->index));
        return FRAME_LIST_END;
    }
    if (state->remaining > 0) return form.frame(state->index);
    int32_t shown = -1;
    int32_t mark_index = state->index, mark_remaining = state->remaining;
    int32_t steps = 0, span = 1;
    while (state->remaining <= 0) {
        landing at = form.next(state->index);
        state->index = (int16_t)at.index;
        state->remaining = (int16_t)(state->remaining + at.added);
        if (at.finished) return FRAME_LIST_END;
        if (shown < 0 && !at.jump) shown = form.frame(state->index);
        if (state->index == mark_index && state->remaining <= mark_remaining) {
            frame_list_log_timeless(form.list);
            // Nothing is owed to the next call, or remaining would fall at every call and wrap.
            state->remaining = 0;
            break;
        }
        if (++steps == span) {
            span *= 2;
            steps = 0;
            mark_index = state->index;
            mark_remaining = state->remaining;
        }
    }
    return shown < 0 ? form.frame(state->index) : shown;
}

struct bytes_form {
    const frame_list_entry* list;
    bool looping;
    int32_t frame(int32_t i) const { return list[i].frame; }
    int32_t duration(int32_t i) const { return list[i].duration & BYTE_MASK; }
    bool finished(int32_t i) const { return !looping && list[i].frame == FRAME_LIST_END; }
    landing next(int32_t i) const {
        i++;
        int32_t added = duration(i);
        if (list[i].frame != FRAME_LIST_END) return {i, added, false, false};
        if (!looping) return {i, added, true, false};
        return {0, added + duration(0), false, false};
    }
};

struct loop_to_form {
    const frame_list_loop_entry* list;
    int32_t frame(int32_t i) const { return list[i].frame; }
    int32_t duration(int32_t i) const { return list[i].duration; }
    bool finished(int32_t) const { return false; }
    landing next(int32_t i) const {
        i++;
        if (list[i].frame == FRAME_LIST_END) i = list[i].loop_to;
        return {i, duration(i), false, false};
    }
};

struct motion_form {
    const frame_list_motion_entry* list;
    bool hold;
    int32_t frame(int32_t i) const { return list[i].frame; }
    int32_t duration(int32_t i) const { return list[i].duration; }
    bool finished(int32_t) const { return false; }
    landing next(int32_t i) const {
        if (list[i + 1].frame != FRAME_LIST_END) return {i + 1, duration(i + 1), false, false};
        if (hold) return {i, duration(i), false, false};
        return {0, duration(i + 1) + duration(0), false, false};
    }
};

struct pairs_form {
    const frame_list_pair* list;
    int32_t frame(int32_t i) const { return list[i].frame; }
    int32_t duration(int32_t i) const { return list[i].duration; }
    bool finished(int32_t) const { return false; }
    landing next(int32_t i) const {
        int32_t to = list[i].duration == 0 ? list[i].frame : i + 1;
        return {to, duration(to), false, list[to].duration == 0};
    }
};

} // namespace

void frame_list_reset_bytes(frame_list_state* state, const frame_list_entry* list) {
    state->index = 0;
    state->remaining = (int16_t)(list[0].duration & BYTE_MASK);
}

int32_t frame_list_step_bytes(frame_list_state* state, const frame_list_entry* list, bool looping) {
    return walk(state, bytes_form{list, looping}, frame_list_time());
}

void frame_list_reset_loop_to(frame_list_state* state, const frame_list_loop_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_loop_to(frame_list_state* state, const frame_list_loop_entry* list) {
    return walk(state, loop_to_form{list}, frame_list_time());
}

void frame_list_reset_motion(frame_list_state* state, const frame_list_motion_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_motion(frame_list_state* state, const frame_list_motion_entry* list, bool hold) {
    return walk(state, motion_form{list, hold}, frame_list_time());
}

void frame_list_reset_pairs(frame_list_state* state, const frame_list_pair* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step_pairs(frame_list_state* state, const frame_list_pair* list) {
    return walk(state, pairs_form{list}, gfx_module.gfx_frame_ticks());
}
