// The mechanism of map 0x2DC. Its lists are in the loop-to form: at the end entry the list goes
// on at the entry that entry names.
#include "src/wstag/wstag_mechanism.h"

#include "src/main/sound.h"
#include "src/wstag/wstag.h"

namespace {

enum : int32_t {
    STATE_CLOSED = 1,
    FIRST = 0, // the channels: the pieces of types 1 to 4
    SECOND = 1,
    THIRD = 2,
    FOURTH = 3,
    CLOSED_FIRST_FRAME = 36,
    FOURTH_FRAME = 19,
    SECOND_FRAME = 21,
    THIRD_FRAME = 22,
    NO_ROW = 300, // a row entry that shows row 0
};
enum : uint32_t { OPEN_SOUND = 0x340004 };

// The third piece's rows are the overlay's data, a family-sized list whose duration word holds
// the loop-to form's duration and loop bytes.
const frame_list_loop_entry* third_rows() {
    return reinterpret_cast<const frame_list_loop_entry*>(wstag_list_of(WSTAG805_LIST_MECHANISM_ROWS));
}

void show(map_piece* p, int32_t frame, int32_t row) {
    if (!p) return;
    p->visible = 1;
    p->frame = (uint8_t)frame;
    p->palette_row = (uint8_t)row;
}
void hide(map_piece* p) {
    if (p) p->visible = 0;
}

void start(wstag805_mechanism* m) {
    const frame_list_loop_entry* lists[WSTAG805_MECHANISM_PIECES] = {wstag805_opening_images, wstag805_second_rows_open,
                                                                     third_rows(), wstag805_fourth_rows};
    int32_t found = 0;
    for (int32_t c = 0; c < WSTAG805_MECHANISM_PIECES; c++) {
        wstag_channel& ch = m->channels[c];
        ch.piece = wstag_last_piece(c + 1);
        ch.state = {};
        if (lists[c]) frame_list_reset_loop_to(&ch.state, lists[c]);
        if (ch.piece) found++;
    }
    if (found < WSTAG805_MECHANISM_PIECES)
        wstag_log_missing_pieces(&m->task, "the mechanism", found, WSTAG805_MECHANISM_PIECES);
    m->task.next_state(&m->task);
}

void closed(wstag805_mechanism* m) {
    wstag_channel* ch = m->channels;
    show(ch[FIRST].piece, CLOSED_FIRST_FRAME, 0);
    hide(ch[SECOND].piece);
    hide(ch[THIRD].piece);
    show(ch[FOURTH].piece, FOURTH_FRAME, frame_list_step_loop_to(&ch[FOURTH].state, wstag805_fourth_rows));
}

void opened(wstag805_mechanism* m) {
    wstag_channel* ch = m->channels;
    show(ch[FIRST].piece, frame_list_step_loop_to(&ch[FIRST].state, wstag805_opening_images), 0);
    show(ch[SECOND].piece, SECOND_FRAME, frame_list_step_loop_to(&ch[SECOND].state, wstag805_second_rows_open));
    // A list the data lacks is named once and leaves the piece hidden.
    if (const frame_list_loop_entry* rows = third_rows()) {
        const int32_t row = frame_list_step_loop_to(&ch[THIRD].state, rows);
        show(ch[THIRD].piece, THIRD_FRAME, row == NO_ROW ? 0 : row);
    }
    hide(ch[FOURTH].piece);
}

} // namespace

const frame_list_loop_entry wstag805_opening_images[] = {
    {23, 4, 0}, {24, 4, 0}, {25, 4, 0}, {26, 4, 0}, {27, 4, 0}, {28, 4, 0},          {29, 4, 0},
    {30, 4, 0}, {31, 4, 0}, {32, 4, 0}, {33, 4, 0}, {34, 8, 0}, {35, 8, 0}, {FRAME_LIST_END, 0, 11},
};
const frame_list_loop_entry wstag805_second_rows_open[] = {{0, 8, 0}, {1, 8, 0}, {2, 8, 0}, {3, 6, 0},
                                                           {4, 6, 0}, {5, 6, 0}, {FRAME_LIST_END, 0, 0}};
const frame_list_loop_entry wstag805_fourth_rows[] = {{0, 8, 0}, {1, 8, 0}, {2, 8, 0}, {3, 8, 0},
                                                      {4, 8, 0}, {5, 8, 0}, {FRAME_LIST_END, 0, 0}};

void wstag805_mechanism_task(task_object* task, void*) {
    auto* m = (wstag805_mechanism*)task;
    switch (task->state) {
    case TASK_STATE_START: start(m); break;
    case STATE_CLOSED: closed(m); break;
    case WSTAG805_MECHANISM_OPEN: opened(m); break;
    default: break;
    }
}

task_object* wstag805_mechanism_new() {
    return task_create_registered(wstag805_mechanism_task, WSTAG805_MECHANISM_BYTES, 0, WSTAG805_MECHANISM_OBJECT);
}

void wstag805_mechanism_command(task_object* task, int32_t a, int32_t) {
    if (!task || a != WSTAG805_MECHANISM_OPEN_CODE) return;
    sound_module.sound_play(OPEN_SOUND);
    task->set_state(task, WSTAG805_MECHANISM_OPEN);
}
