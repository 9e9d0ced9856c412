// The mechanism of map 0x2DC (script object 840): four map pieces shown closed until code 859
// opens them.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_list_forms.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG805_MECHANISM_OBJECT = 840,
    WSTAG805_MECHANISM_BYTES = 192,
    WSTAG805_MECHANISM_PIECES = 4, // the last pieces of types 1 to 4
    WSTAG805_MECHANISM_OPEN_CODE = 859,
    WSTAG805_MECHANISM_OPEN = 2, // the state code 859 sets
    // The overlay's own list: the third piece's palette rows while open, in the loop-to form.
    WSTAG805_LIST_MECHANISM_ROWS = 1,
};

struct wstag805_mechanism {
    task_object task;
    wstag_channel channels[WSTAG805_MECHANISM_PIECES];
};
static_assert(sizeof(wstag805_mechanism) <= WSTAG805_MECHANISM_BYTES);

extern const frame_list_loop_entry wstag805_opening_images[], wstag805_second_rows_open[], wstag805_fourth_rows[];

void wstag805_mechanism_task(task_object* task, void* work);
task_object* wstag805_mechanism_new();
// Command handler of object 840: code 859 opens the mechanism with a sound; other codes and a
// null task do nothing.
void wstag805_mechanism_command(task_object* task, int32_t a, int32_t b);
