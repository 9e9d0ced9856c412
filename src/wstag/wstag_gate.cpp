// The gates of map 0x2DD. Their lists count only the low byte of each duration.
#include "src/wstag/wstag_gate.h"

#include "src/fieldstg/field.h"
#include "src/main/flags.h"
#include "src/wstag/wstag_list_forms.h"

namespace {

// Runs each gate as a task that looks its two pieces up once and then, at every run, sets their
// image, palette row and visibility for the closed or the open state. Both ways of opening, the
// command and a flag already set at creation, go through open, so the opening images play in
// either case. The channels a and b keep the list positions between runs, and a piece that was not
// found is skipped while its list still steps.
enum : int32_t { STATE_CLOSED = 1, STATE_OPEN = 2 };

void open(wstag810_gate* g) {
    g->opening = 1;
    frame_list_reset_bytes(&g->a.state, wstag810_gate_opening_list);
    g->task.set_state(&g->task, STATE_OPEN);
}

void start(wstag810_gate* g) {
    g->a.piece = wstag_last_piece(g->type);
    g->b.piece = wstag_last_piece(g->type + 1);
    frame_list_reset_bytes(&g->a.state, wstag810_gate_closed_list);
    frame_list_reset_bytes(&g->b.state, wstag810_gate_second_list);
    // Cleared before the branch: open sets it to 1, and clearing it afterwards would skip the
    // opening images.
    g->opening = 0;
    if (g->starts_open)
        open(g);
    else
        g->task.next_state(&g->task);
}

void closed(wstag810_gate* g) {
    int32_t row = frame_list_step_bytes(&g->a.state, wstag810_gate_closed_list, true);
    if (g->a.piece) {
        g->a.piece->visible = 1;
        g->a.piece->frame = WSTAG810_GATE_CLOSED_FRAME;
        g->a.piece->palette_row = (uint8_t)row;
    }
    if (g->b.piece) g->b.piece->visible = 0;
}

void opened(wstag810_gate* g) {
    int32_t frame = WSTAG810_GATE_OPEN_FRAME;
    if (g->opening) {
        int32_t f = frame_list_step_bytes(&g->a.state, wstag810_gate_opening_list, false);
        // The end entry's 255 is no image, so it is caught here and frame keeps 84, the image the
        // list ended on.
        if (f == FRAME_LIST_END)
            g->opening = 0;
        else
            frame = f;
    }
    if (g->a.piece) {
        g->a.piece->visible = 1;
        g->a.piece->frame = (uint8_t)frame;
        g->a.piece->palette_row = 0;
    }
    int32_t row = frame_list_step_bytes(&g->b.state, wstag810_gate_second_list, true);
    if (g->b.piece) {
        g->b.piece->visible = 1;
        g->b.piece->frame = WSTAG810_GATE_SECOND_FRAME;
        g->b.piece->palette_row = (uint8_t)row;
    }
}

} // namespace

const frame_list_entry wstag810_gate_closed_list[] = {{0, 6}, {1, 6}, {2, 6}, {FRAME_LIST_END, 0}};
// 14 images of 4 units each, 56 units in all; the last must equal WSTAG810_GATE_OPEN_FRAME or the
// gate jumps when the list ends.
const frame_list_entry wstag810_gate_opening_list[] = {{71, 4}, {72, 4}, {73, 4}, {74, 4}, {75, 4},
                                                       {76, 4}, {77, 4}, {78, 4}, {79, 4}, {80, 4},
                                                       {81, 4}, {82, 4}, {83, 4}, {84, 4}, {FRAME_LIST_END, 0}};
const frame_list_entry wstag810_gate_second_list[] = {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {FRAME_LIST_END, 0}};

void wstag810_gate_task(task_object* task, void*) {
    auto* g = (wstag810_gate*)task;
    switch (task->state) {
    case TASK_STATE_START: start(g); break;
    case STATE_CLOSED: closed(g); break;
    case STATE_OPEN: opened(g); break;
    default: break;
    }
}

task_object* wstag810_gate_new(int32_t type, int32_t flag, int32_t object) {
    const bool open_already = gamestate_flags.gamestate_flag_test(flag, 1) != 0;
    task_object* task = open_already ? task_create(wstag810_gate_task, WSTAG810_GATE_BYTES, 0)
                                     : task_create_registered(wstag810_gate_task, WSTAG810_GATE_BYTES, 0, object);
    auto* g = (wstag810_gate*)task;
    // start reads type and starts_open, so both must be set before the task first runs.
    g->type = (int16_t)type;
    g->starts_open = open_already ? 1 : 0;
    return task;
}

void wstag810_gate_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG810_GATE_OPEN_CODE) return;
    open((wstag810_gate*)task);
}
