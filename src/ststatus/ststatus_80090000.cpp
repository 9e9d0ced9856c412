// The party order page: the rows open, the player picks two members and their rows slide into
// each other's place before the party slots are exchanged.
#include "src/ststatus/ststatus_80090000.h"

#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/sound.h"
#include "src/ststatus/status_windows.h"
#include "src/ststatus/ststatus_80083654.h"

namespace {

enum : int32_t {
    DEPTH = 2,
    ENTRY_PICK_TWO = 15,
    ENTRY_ALONE = 16,
    ENTRY_HINT_FIRST = 17,
    ENTRY_HINT_SECOND = 18,
    // End value of the slide and also the divisor in draw, so the rows have covered the whole
    // distance exactly when the slide reaches it. The two uses must stay equal.
    SLIDE_FULL = 4096,
};

// The panels' frames are not known: the message-window frame stands round the hint's line and
// round the message's line below it, the two meeting where the lines meet.
const screen_box hint_panel_box = {8, 192, 304, 20};
const screen_box message_panel_box = {8, 212, 304, 20};

// The row helpers take a pointer to the first row's place and index from there, so the hint's
// place in front of the rows is skipped here.
task_object** row_windows(status_order_page* p) { return task_places(&p->task) + STATUS_ORDER_PLACE_ROWS; }

// Runs once, in state 0, and draws nothing. Each animation gets its length before the first ones
// are started, and the places are filled here because the later steps show and hide text in them.
void setup(status_order_page* p) {
    task_object* task = &p->task;
    p->rows.member_count = status_party_count();
    for (auto& a : p->anims) a.frames = STATUS_ANIM_FRAMES;
    // The rows open one after another, the first with the panels (opening starts the next ones).
    if (p->rows.member_count > 0) window_anim_start(&p->anims[0], 1);
    window_anim_start(&p->anims[STATUS_ORDER_ANIM_MESSAGE], 1);
    window_anim_start(&p->anims[STATUS_ORDER_ANIM_HINT], 1);
    status_party_rows_open(task, STATUS_ORDER_PLACE_ROWS, p->layer_key);
    status_window_open(task, STATUS_ORDER_PLACE_HINT, p->layer_key, 1, 20, 198);
    status_window_open(task, STATUS_ORDER_PLACE_MESSAGE, p->layer_key, 1, 20, 212);
    task->next_state(task);
}

// Called each frame until the rows and then both panels have finished. Labels appear only after
// that, so no text stands in a half-open panel. With fewer than two members there is nothing to
// exchange: the cursors stay off and the page goes to the sub-state that accepts only cancel.
void opening(status_order_page* p) {
    task_object* task = &p->task;
    if (!status_party_rows_open_in_turn(task, &p->rows, p->anims, row_windows(p))) return;
    if (p->anims[STATUS_ORDER_ANIM_MESSAGE].running || p->anims[STATUS_ORDER_ANIM_HINT].running) return;
    status_label_show(&p->task, STATUS_ORDER_PLACE_HINT, ENTRY_HINT_FIRST);
    bool alone = p->rows.member_count < 2;
    status_label_show(&p->task, STATUS_ORDER_PLACE_MESSAGE, alone ? ENTRY_ALONE : ENTRY_PICK_TWO);
    p->show_cursors = !alone;
    task->set_substate(task, alone ? STATUS_ORDER_ALONE : STATUS_ORDER_FIRST);
}

// One step of the cursor for this frame: -1 up, 1 down, 0 for neither. Up wins when both are
// reported.
int32_t vertical() {
    if (pad_action_moved(STATUS_ACTION_UP)) return -1;
    if (pad_action_moved(STATUS_ACTION_DOWN)) return 1;
    return 0;
}

// Shared by the first choice and the lone-member state. The second choice does not use it, since
// cancel there only steps back to the first choice.
void cancel_page(status_order_page* p) {
    sound_module.sound_play(STATUS_SOUND_CANCEL);
    p->show_cursors = 0;
    p->task.set_substate(&p->task, STATUS_ORDER_CLOSING);
}

// A move takes precedence over confirm, and confirm over cancel, so one frame does one thing. The
// cursor stays where it is on confirm; first holds the copy that the second choice and the slide
// work with.
void first_choice(status_order_page* p) {
    int32_t dir = vertical();
    if (dir) {
        p->cursor = status_order_move(p->cursor, dir, p->rows.member_count);
        sound_module.sound_play(STATUS_SOUND_LIST_MOVE);
    } else if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        status_label_show(&p->task, STATUS_ORDER_PLACE_HINT, ENTRY_HINT_SECOND);
        p->first = p->cursor;
        // Passing first as the starting cursor gives the place after it: with three members and
        // first 2, the second cursor starts at 0.
        p->second = status_order_move_second(p->first, p->first, 1, p->rows.member_count);
        p->task.set_substate(&p->task, STATUS_ORDER_SECOND);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        cancel_page(p);
    }
}

// Moves the second cursor around first, so the two slots always differ when confirm starts the
// slide. With two members a move lands on the same slot again, though the sound still plays.
void second_choice(status_order_page* p) {
    int32_t dir = vertical();
    if (dir) {
        p->second = status_order_move_second(p->second, p->first, dir, p->rows.member_count);
        sound_module.sound_play(STATUS_SOUND_LIST_MOVE);
    } else if (pad_action_pressed(STATUS_ACTION_CONFIRM)) {
        sound_module.sound_play(STATUS_SOUND_LIST_CONFIRM);
        // The windows of both rows are hidden before the slide, which moves the rows through
        // draw's shifts; sliding fills them again once the members have changed places.
        status_party_row_show(row_windows(p), p->first, 0);
        status_party_row_show(row_windows(p), p->second, 0);
        status_label_show(&p->task, STATUS_ORDER_PLACE_HINT, ENTRY_HINT_FIRST);
        ststatus_screen_funcs.slide_start(&p->slide, 0, SLIDE_FULL, STATUS_ORDER_SLIDE_FRAMES);
        p->task.set_substate(&p->task, STATUS_ORDER_SLIDING);
    } else if (pad_action_pressed(STATUS_ACTION_CANCEL)) {
        sound_module.sound_play(STATUS_SOUND_CANCEL);
        status_label_show(&p->task, STATUS_ORDER_PLACE_HINT, ENTRY_HINT_FIRST);
        p->task.set_substate(&p->task, STATUS_ORDER_FIRST);
    }
}

// The party slots are exchanged only when the slide has ended. Until then each row still shows its
// old member, displaced by draw. On the last frame the exchange, the refill and the change of
// sub-state all happen before draw, so the new members appear unshifted just where the sliding
// rows arrived.
void sliding(status_order_page* p) {
    if (!ststatus_screen_funcs.slide_step(&p->slide)) return;
    p->slide.value = 0;
    status_party_exchange(p->first, p->second);
    // Both rows now hold another member, so their walk index starts again from 0.
    p->rows.walk_index[p->first] = 0;
    p->rows.walk_index[p->second] = 0;
    status_party_row_fill(row_windows(p), p->first);
    status_party_row_fill(row_windows(p), p->second);
    p->task.set_substate(&p->task, STATUS_ORDER_FIRST);
}

// The first call, in the closing sub-state itself, hides the texts and starts the panels' closing;
// stepping to the next sub-state keeps that from being repeated. Later calls close the rows one by
// one through rows_to_close, and the task ends only when the rows are done and no animation runs.
void closing(status_order_page* p) {
    task_object* task = &p->task;
    if (task->substate == STATUS_ORDER_CLOSING) {
        status_window_hide(task, STATUS_ORDER_PLACE_HINT);
        status_window_hide(task, STATUS_ORDER_PLACE_MESSAGE);
        window_anim_start(&p->anims[STATUS_ORDER_ANIM_MESSAGE], 0);
        window_anim_start(&p->anims[STATUS_ORDER_ANIM_HINT], 0);
        p->rows_to_close = p->rows.member_count;
        task->next_substate(task);
        return;
    }
    if (status_party_rows_close_next(&p->rows, p->anims, row_windows(p), &p->rows_to_close) &&
        !status_anims_running(p->anims, STATUS_ORDER_ANIMS))
        task->set_state(task, TASK_STATE_END);
}

// The cursors share the rows' ordering slot and lie over their upper bars: they are entered
// first, since the last picture entered into a slot is drawn first.
void cursors_draw(status_order_page* p) {
    if (!p->show_cursors) return;
    int32_t s = p->task.substate;
    if (s == STATUS_ORDER_FIRST) {
        status_member_cursor_draw(p->cursor, p->layer_key, p->ot_slot);
    } else if (s == STATUS_ORDER_SECOND) {
        status_member_cursor_draw(p->first, p->layer_key, p->ot_slot);
        status_member_cursor_draw(p->second, p->layer_key, p->ot_slot);
    }
}

void draw(status_order_page* p) {
    int32_t shift[STATUS_PARTY_ROWS] = {};
    if (p->task.substate == STATUS_ORDER_SLIDING) {
        // Multiplies before dividing so the fraction is not lost. With first 0, second 2 and value
        // 2048 the distance is one row step: first has gone one row down and second one row up,
        // halfway. If second lies above first the distance is negative and the directions swap.
        int32_t distance = STATUS_ROW_STEP * (p->second - p->first) * p->slide.value / SLIDE_FULL;
        shift[p->first] = distance;
        shift[p->second] = -distance;
    }
    cursors_draw(p);
    status_party_rows_draw(&p->rows, p->anims, p->layer_key, p->ot_slot, shift);
    status_stand_in_draw(hint_panel_box, p->layer_key, p->ot_slot, p->anims[STATUS_ORDER_ANIM_HINT].value);
    status_stand_in_draw(message_panel_box, p->layer_key, p->ot_slot, p->anims[STATUS_ORDER_ANIM_MESSAGE].value);
}

} // namespace

// Adding count after the first remainder brings a negative result back into range: cursor 0, dir
// -1, count 3 gives -1, then 2. The early return avoids a division by zero for an empty party.
int32_t status_order_move(int32_t cursor, int32_t dir, int32_t count) {
    if (count <= 0) return 0;
    return ((cursor + dir) % count + count) % count;
}

// One extra step is enough to pass first: cursor 0, first 1, dir 1, count 3 gives 1, then 2. Below
// two members no other place exists, so the cursor is returned unchanged.
int32_t status_order_move_second(int32_t cursor, int32_t first, int32_t dir, int32_t count) {
    if (count < 2) return cursor;
    int32_t next = status_order_move(cursor, dir, count);
    if (next == first) next = status_order_move(next, dir, count);
    return next;
}

// Changes only the party list, and does nothing if either slot is out of range. The page's rows
// keep their old content until the caller refills them.
void status_party_exchange(int32_t a, int32_t b) {
    if (a < 0 || a >= STATUS_PARTY_ROWS || b < 0 || b >= STATUS_PARTY_ROWS) return;
    int32_t kept = gamestate_data.party[a];
    gamestate_data.party[a] = gamestate_data.party[b];
    gamestate_data.party[b] = kept;
}

// Animations are stepped before the sub-state's handler, so the handler sees this frame's running
// flags. The handler is chosen by the sub-state read beforehand, while draw reads it afresh and so
// already follows a change made in the same frame.
void status_order_page_task(task_object* task, void*) {
    auto* p = (status_order_page*)task;
    if (task->state == 0) {
        setup(p);
        return;
    }
    if (task->state != 1) return;
    for (auto& a : p->anims) ststatus_screen_funcs.window_anim_step(&a);
    int32_t s = task->substate;
    if (s < STATUS_ORDER_FIRST) opening(p);
    else if (s == STATUS_ORDER_FIRST) first_choice(p);
    else if (s == STATUS_ORDER_ALONE) {
        if (pad_action_pressed(STATUS_ACTION_CANCEL)) cancel_page(p);
    } else if (s == STATUS_ORDER_SECOND) second_choice(p);
    else if (s == STATUS_ORDER_SLIDING) sliding(p);
    else if (s >= STATUS_ORDER_CLOSING) closing(p);
    draw(p);
}

task_object* status_order_page_new(int32_t layer_key) {
    auto* p = (status_order_page*)task_create(status_order_page_task, (int32_t)sizeof(status_order_page), STATUS_ORDER_PLACES * (int32_t)TASK_PLACE_SIZE);
    p->layer_key = layer_key;
    p->ot_slot = DEPTH;
    return &p->task;
}
