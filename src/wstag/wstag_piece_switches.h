// The stage scripts' work on whole sets of map pieces: the switch object that shows one of two
// sets (script objects 833 and 834 of maps 0x21C and 0x28B), the hiding of the type-10 pieces
// late in the story (map 0x21B) and the copy of a story flag into the type-1 pieces (map 0x29C).
#pragma once
#include <cstdint>

#include "src/main/task.h"

enum : int32_t {
    WSTAG325_SWITCH_BYTES = 128,
    WSTAG_SWITCH_A = 833,
    WSTAG_SWITCH_B = 834,
    WSTAG_SWITCH_TO_SECOND = 858, // the command that shows the second set
    WSTAG_SWITCH_FIRST = 1,       // state 1 shows types 1 and 2
    WSTAG_SWITCH_SECOND = 2,      // state 2 shows types 3 and 4
};

void wstag325_switch_task(task_object* task, void* work);
// The constructor of objects 833 and 834: registered under the id, showing the first set.
task_object* wstag325_switch_new(int32_t id);
// Command 858 shows the second set from the next run on; other commands and a null task do
// nothing.
void wstag325_switch_command(task_object* task, int32_t a, int32_t b);

// Above game mode 21 every piece of type 10 is hidden.
void wstag320_hide_late_pieces();
// Byte 5 of every type-1 piece becomes 1 while story flag 0x1A0A is set, 0 while it is clear.
void wstag421_copy_flag();
