// The icon of map 0x2D8 (objects 807 and 839): it opens, shows a kind of icon over a field
// actor that a command names, and closes.
#pragma once
#include <cstdint>

#include "src/fieldstg/field_actor.h"
#include "src/main/task.h"

enum : int32_t {
    WSTAG_ICON_BYTES = 144,
    WSTAG_ICON_KIND_2 = 808, // commands
    WSTAG_ICON_KIND_3 = 809,
    WSTAG_ICON_CLOSE = 810,
    WSTAG_ICON_CLOSING = 2, // the state command 810 sets
    WSTAG_ICON_ABOVE = 24,  // pixels over the actor's position
    WSTAG_ICON_FRAME_UNITS = 3, // the counter passes it to show the next image
};

struct wstag785_icon {
    task_object task;
    int32_t kind; // 0, or 2 or 3 by command
    field_actor* actor;
};
static_assert(sizeof(wstag785_icon) <= WSTAG_ICON_BYTES);

void wstag785_icon_task(task_object* task, void* work);
// Registered under the object id.
task_object* wstag785_icon_new(int32_t id);
// 808 and 809 follow the class-5 actor with id b and show kind 2 or 3; 810 closes the icon.
void wstag785_icon_command(task_object* task, int32_t a, int32_t b);
