// The message windows and cursors the status pages keep in their child places: opening one
// hidden, showing an entry of a text file (the labels or another) or a number in a palette row,
// hiding one or a run of them, placing a cursor; whether any of a page's window animations
// still runs; and a page's task frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/message.h"
#include "src/main/task.h"
#include "src/ststatus/ststatus_80085000.h"

// What the pages' windows share: text in glyph set 1, lines 14 pixels apart, cursors on ordering
// slot 5; the title box (frame 24 of file 646) and the text box (frame 32 of the sheet).
enum : int32_t {
    STATUS_GLYPHS_TEXT = 1,
    STATUS_LINE_STEP = 14,
    STATUS_CURSOR_DEPTH = 5,
    STATUS_FRAME_TITLE = 24,
    STATUS_FRAME_TEXT_BOX = 32,
};

// The window in the task's place n.
message_window* status_window(task_object* task, int32_t n);
// Opens a hidden window of the glyph set at (x, y) into the task's place n.
message_window* status_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x,
                                   int32_t y);
// Shows the table's entry, with its first number when number is not negative.
void status_window_show(message_window* window, const uint8_t* table, int32_t entry, int32_t number = -1);
// Shows the label file's entry in the task's place n.
void status_label_show(task_object* task, int32_t n, int32_t entry, int32_t number = -1);
// Shows the table's entry in the palette row.
void status_text_show(message_window* window, const uint8_t* table, int32_t entry, int32_t palette_row);
// Shows the value as the window's first number in the palette row.
void status_number_show(message_window* window, int32_t value, int32_t palette_row);
// The same, placed by its width (message_set_align): the numbers the pages centre.
void status_number_show_aligned(message_window* window, int32_t value, int32_t palette_row);
void status_window_hide(task_object* task, int32_t n);
// Hides the windows in the task's places first to end - 1.
void status_windows_hide(task_object* task, int32_t first, int32_t end);
// The cursor in the task's place n.
message_cursor* status_cursor(task_object* task, int32_t n);
// Opens a hidden cursor on the ordering slot at (x, y) into the task's place n.
message_cursor* status_cursor_open(task_object* task, int32_t n, int32_t layer_key, int32_t depth, int32_t x,
                                   int32_t y);
// Moves the cursor in the task's place n to (x, y) and shows (1) or hides (0) it.
void status_cursor_place(task_object* task, int32_t n, int32_t x, int32_t y, int32_t visible);
void status_cursor_hide(task_object* task, int32_t n);
bool status_anims_running(const window_anim* anims, int32_t count);

// A page's task frame: in state 0 its set-up (the next state, the page's window animations of
// 10 frames, its windows opened), in state 1 its step and its drawing.
template <typename Page, size_t N>
void status_page_run(Page* page, window_anim (&anims)[N], void (*windows_open)(Page*), void (*step)(Page*),
                     void (*draw)(Page*)) {
    task_object* task = &page->task;
    if (task->state == 0) {
        task->next_state(task);
        for (window_anim& a : anims) a.frames = STATUS_ANIM_FRAMES;
        windows_open(page);
        return;
    }
    if (task->state != 1) return;
    step(page);
    draw(page);
}
