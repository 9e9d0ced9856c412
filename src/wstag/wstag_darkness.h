// The darkness of maps 0x26C and 0x2D4: a registered task that covers the screen with a
// subtractive white rectangle while the map is dark, the three script-less events that light it,
// darken it or light it for five frames, and the init's clearing of the darkness on a fresh entry.
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG_DARKNESS_BYTES = 136,
    WSTAG745_DARKNESS_CLASS = 24,
    WSTAG746_DARKNESS_CLASS = 25,
    WSTAG_DARKNESS_LIT = 1, // states
    WSTAG_DARKNESS_DARK = 2,
    WSTAG_DARKNESS_FLASH = 5, // frames a flash stays lit
    WSTAG_DARKNESS_OT_ENTRY = 6,
};
enum : uint32_t { WSTAG_DARKNESS_SOUND = 0x800410BD };

void wstag745_darkness_task(task_object* task, void* work);
// The class of the darkness task on the current overlay's map: 24 on WSTAG745, 25 on WSTAG746, 0
// on any other map.
int32_t wstag745_darkness_class();
// A darkness task registered under the class.
task_object* wstag745_darkness_new(int32_t cls);
// The constructors of events 8000 (light), 8001 (dark) and 8002 (light for five frames): they act
// on the current map's darkness task at once and return no task.
task_object* wstag745_light_event_new(task_object* event);
task_object* wstag745_dark_event_new(task_object* event);
task_object* wstag745_flash_event_new(task_object* event);
// After stage_init's field_map_is_new: a fresh entry starts lit.
void wstag745_init_darkness();
