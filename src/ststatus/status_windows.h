// The message windows the status pages keep in their child places: opening one hidden, showing
// an entry of a text file (the labels or another) with an optional number, hiding one; and
// whether any of a page's window animations still runs.
#pragma once
#include <cstdint>

#include "src/main/fade.h"
#include "src/main/message.h"
#include "src/main/task.h"

// The window in the task's place n.
message_window* status_window(task_object* task, int32_t n);
// Opens a hidden window of the glyph set at (x, y) into the task's place n.
message_window* status_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x,
                                   int32_t y);
// Shows the table's entry, with its first number when number is not negative.
void status_window_show(message_window* window, const uint8_t* table, int32_t entry, int32_t number = -1);
// Shows the label file's entry in the task's place n.
void status_label_show(task_object* task, int32_t n, int32_t entry, int32_t number = -1);
void status_window_hide(task_object* task, int32_t n);
bool status_anims_running(const window_anim* anims, int32_t count);
