// The status pages' message windows and window animations.
#include "src/ststatus/status_windows.h"

#include "src/ststatus/ststatus_80085000.h"

message_window* status_window(task_object* task, int32_t n) { return (message_window*)task_places(task)[n]; }

message_window* status_window_open(task_object* task, int32_t n, int32_t layer_key, int32_t set, int32_t x,
                                   int32_t y) {
    message_window* w = message_open(layer_key, set, x, y);
    w->message_set_visible(w, 0);
    task_places(task)[n] = &w->task;
    return w;
}

void status_window_show(message_window* window, const uint8_t* table, int32_t entry, int32_t number) {
    window->message_set_entry(window, table, entry);
    if (number >= 0) window->message_set_number(window, 1, number);
    window->message_set_visible(window, 1);
}

void status_label_show(task_object* task, int32_t n, int32_t entry, int32_t number) {
    status_window_show(status_window(task, n), status_labels(), entry, number);
}

void status_window_hide(task_object* task, int32_t n) {
    message_window* w = status_window(task, n);
    w->message_set_visible(w, 0);
}

bool status_anims_running(const window_anim* anims, int32_t count) {
    for (int32_t n = 0; n < count; n++)
        if (anims[n].running) return true;
    return false;
}
