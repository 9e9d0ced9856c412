// The frame-list stepper of the stage scripts' animators, looping and one-shot.
#include "src/wstag/wstag_frame_list.h"

#include "runtime/core/log.h"
#include "src/main/gfx.h"

namespace {

// A looping list whose entries add no time would be walked for ever: the walk stops after one
// whole pass instead, and each such list is named once. The lists named last are remembered in a
// ring, so a few timeless lists stepped in turn do not fill the log.
enum : int32_t { LOGGED_LISTS_MOST = 16 };
const void* logged_lists[LOGGED_LISTS_MOST];
int32_t logged_next;

} // namespace

int32_t frame_list_time() {
    int32_t t = gfx_module.gfx_frame_ticks();
    return t < FRAME_LIST_TICKS_MOST ? t : FRAME_LIST_TICKS_MOST;
}

void frame_list_log_timeless(const void* list) {
    for (const void* logged : logged_lists)
        if (logged == list) return;
    logged_lists[logged_next] = list;
    logged_next = (logged_next + 1) % LOGGED_LISTS_MOST;
    port_log("wstag: frame list at %p has no duration: stepped one pass", list);
}

namespace {

int32_t step(frame_list_state* state, const frame_list_entry* list, bool looping) {
    state->remaining = (int16_t)(state->remaining - frame_list_time());
    if (!looping && list[state->index].frame == FRAME_LIST_END) {
        // A finished one-shot list stays on its end entry.
        if (state->remaining <= 0) state->remaining = (int16_t)(state->remaining + list[state->index].duration);
        return FRAME_LIST_END;
    }
    if (state->remaining > 0) return list[state->index].frame;
    int32_t shown = -1;
    bool wrapped = false;
    int16_t at_last_wrap = 0;
    while (state->remaining <= 0) {
        state->index++;
        state->remaining = (int16_t)(state->remaining + list[state->index].duration);
        if (list[state->index].frame == FRAME_LIST_END) {
            if (!looping) return FRAME_LIST_END;
            state->index = 0;
            state->remaining = (int16_t)(state->remaining + list[0].duration);
            if (wrapped && state->remaining <= at_last_wrap) {
                frame_list_log_timeless(list);
                if (shown < 0) shown = list[0].frame;
                // Nothing is owed to the next call: remaining would otherwise fall by the frame
                // time at every call and wrap.
                state->remaining = 0;
                break;
            }
            wrapped = true;
            at_last_wrap = state->remaining;
        }
        if (shown < 0) shown = list[state->index].frame;
    }
    return shown;
}

} // namespace

void frame_list_reset(frame_list_state* state, const frame_list_entry* list) {
    state->index = 0;
    state->remaining = list[0].duration;
}

int32_t frame_list_step(frame_list_state* state, const frame_list_entry* list) { return step(state, list, true); }

int32_t frame_list_step_once(frame_list_state* state, const frame_list_entry* list) {
    return step(state, list, false);
}
