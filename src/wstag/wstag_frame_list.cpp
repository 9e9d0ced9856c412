// The frame-list stepper of the stage scripts' animators, looping and one-shot, and the walk
// that the other list forms share with it.
#include "src/wstag/wstag_frame_list.h"

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/gfx.h"

namespace {

enum : int32_t { BYTE_MASK = 0xFF, LOGGED_LISTS_MOST = 16 };

// The lists named last are remembered in a ring, so a few faulty lists stepped in turn do not
// fill the log; kept with the field's variables, so each load of the field names them again.
GAME_BSS(fieldstg) const void* logged_lists[LOGGED_LISTS_MOST];
GAME_BSS(fieldstg) int32_t logged_next;

bool logged_before(const void* list) {
    for (const void* logged : logged_lists)
        if (logged == list) return true;
    logged_lists[logged_next] = list;
    logged_next = (logged_next + 1) % LOGGED_LISTS_MOST;
    return false;
}

void frame_list_log_timeless(const void* list) {
    if (!logged_before(list)) port_log("wstag: frame list at %p has no duration: stepped one pass", list);
}

const frame_list_entry* entries(const frame_list_form& f) { return (const frame_list_entry*)f.list; }

int32_t family_frame(const frame_list_form& f, int32_t i) { return entries(f)[i].frame; }
int32_t family_duration(const frame_list_form& f, int32_t i) { return entries(f)[i].duration; }
int32_t byte_duration(const frame_list_form& f, int32_t i) { return entries(f)[i].duration & BYTE_MASK; }
bool family_finished(const frame_list_form& f, int32_t i) {
    return !f.looping && entries(f)[i].frame == FRAME_LIST_END;
}

frame_list_landing family_next(const frame_list_form& f, int32_t i) {
    i++;
    int32_t added = f.duration(f, i);
    if (entries(f)[i].frame != FRAME_LIST_END) return {i, added, false, false};
    if (!f.looping) return {i, added, true, false};
    return {0, added + f.duration(f, 0), false, false};
}

} // namespace

int32_t frame_list_time() {
    int32_t t = gfx_module.gfx_frame_ticks();
    return t < FRAME_LIST_TICKS_MOST ? t : FRAME_LIST_TICKS_MOST;
}

frame_list_form frame_list_family_form(const frame_list_entry* list, bool looping, bool bytes) {
    int32_t (*duration)(const frame_list_form&, int32_t) = bytes ? byte_duration : family_duration;
    return {list, looping, family_frame, duration, family_finished, family_next};
}

int32_t frame_list_walk(frame_list_state* state, const frame_list_form& form) {
    state->remaining = (int16_t)(state->remaining - frame_list_time());
    if (form.finished && form.finished(form, state->index)) {
        // A finished one-shot list stays on its end entry.
        if (state->remaining <= 0) state->remaining = (int16_t)(state->remaining + form.duration(form, state->index));
        return FRAME_LIST_END;
    }
    if (state->remaining > 0) return form.frame(form, state->index);
    int32_t shown = -1;
    // Every cycle of a walk goes back at least once (a wrap or a loop to an entry not after the
    // one it leaves), so only those landings are compared: each with a mark that moves
    // on after 1, 2, 4, ... of them, which finds a cycle that starts anywhere within a few passes.
    bool marked = false;
    int32_t mark_index = 0, mark_remaining = 0, steps = 0, span = 1;
    while (state->remaining <= 0) {
        int32_t from = state->index;
        frame_list_landing at = form.next(form, from);
        if (at.outside) {
            frame_list_log_outside(form.list, at.index);
            // Nothing is owed to the next call, or remaining would fall at every call and wrap.
            state->remaining = 0;
            break;
        }
        state->index = (int16_t)at.index;
        state->remaining = (int16_t)(state->remaining + at.added);
        if (at.finished) return FRAME_LIST_END;
        if (shown < 0) shown = form.frame(form, state->index);
        if (at.index > from) continue;
        if (marked && state->index == mark_index && state->remaining <= mark_remaining) {
            frame_list_log_timeless(form.list);
            state->remaining = 0;
            break;
        }
        if (++steps == span) {
            span *= 2;
            steps = 0;
            marked = true;
            mark_index = state->index;
            mark_remaining = state->remaining;
        }
    }
    return shown < 0 ? form.frame(form, state->index) : shown;
}

void frame_list_log_outside(const void* list, int32_t index) {
    if (!logged_before(list))
        port_log("wstag: frame list at %p goes on at entry %d, which is not before its end: stopped", list, (int)index);
}

void frame_list_reset(frame_list_state* state, const frame_list_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step(frame_list_state* state, const frame_list_entry* list) {
    return frame_list_walk(state, frame_list_family_form(list, true, false));
}

int32_t frame_list_step_once(frame_list_state* state, const frame_list_entry* list) {
    return frame_list_walk(state, frame_list_family_form(list, false, false));
}
