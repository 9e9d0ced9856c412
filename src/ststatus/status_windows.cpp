// The status pages' message windows, cursors and window animations.
#include "src/ststatus/status_windows.h"

#include "src/ststatus/ststatus_80085000.h"

// Drives a status page's message windows and cursors by place number. Opening creates the object
// hidden and stores it in the task's child places, and later calls fetch it back with an unchecked
// cast, so a number must name a place that already holds the right kind of object. Showing sets
// the text, number or palette row first and the visibility last. Hiding changes only the
// visibility, so the object stays in its place for the next show.
message_window* status_window(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }

message_window* status_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x,
                                   int32_t y) {
    message_window* w = message_open(layer_key, set, x, y);
    w->message_set_visible(w, 0);
    // The place holds the address of the task member; status_window's cast back needs that member
    // to be at the start of the record.
    task_places(task)[n] = &w->task;
    return w;
}

void status_window_show(message_window* window, const uint8_t* table, int32_t entry, int32_t number) {
    window->message_set_entry(window, table, entry);
    // Zero is a real number to show; only a negative one, the default, skips this call.
    if (number >= 0) window->message_set_number(window, 1, number);
    window->message_set_visible(window, 1);
}

void status_label_show(task_object* task, int32_t n, int32_t entry, int32_t number) {
    status_window_show(status_window(task, n), status_labels(), entry, number);
}

void status_text_show(message_window* window, const uint8_t* table, int32_t entry, int32_t palette_row) {
    window->message_set_palette_row(window, palette_row);
    status_window_show(window, table, entry);
}

void status_number_show(message_window* window, int32_t value, int32_t palette_row) {
    window->message_set_palette_row(window, palette_row);
    window->message_set_number(window, 0, value);
    window->message_set_visible(window, 1);
}

void status_number_show_aligned(message_window* window, int32_t value, int32_t palette_row) {
    status_number_show(window, value, palette_row);
    window->message_set_align(window, 1);
}

void status_window_hide(task_object* task, int32_t n) {
    message_window* w = status_window(task, n);
    w->message_set_visible(w, 0);
}

void status_windows_hide(task_object* task, int32_t first, int32_t end) {
    // The end is exclusive: 3 and 6 hide places 3, 4 and 5, and equal bounds hide nothing.
    for (int32_t n = first; n < end; n++) status_window_hide(task, n);
}

message_cursor* status_cursor(task_object* task, int32_t n) { return (message_cursor*)task_places(task)[n]; }

message_cursor* status_cursor_open(task_object* task, int32_t n, int32_t layer_key, int32_t depth, int32_t x,
                                   int32_t y) {
    message_cursor* c = message_cursor_new(layer_key, depth, x, y);
    c->cursor_set_visible(c, 0);
    task_places(task)[n] = &c->task;
    return c;
}

void status_cursor_place(task_object* task, int32_t n, int32_t x, int32_t y, int32_t visible) {
    message_cursor* c = status_cursor(task, n);
    // The position is set even when the cursor is to be hidden.
    c->cursor_set_position(c, x, y);
    c->cursor_set_visible(c, visible);
}

void status_cursor_hide(task_object* task, int32_t n) {
    message_cursor* c = status_cursor(task, n);
    c->cursor_set_visible(c, 0);
}

bool status_anims_running(const window_anim* anims, int32_t count) {
    for (int32_t n = 0; n < count; n++)
        if (anims[n].running) return true;
    return false;
}
