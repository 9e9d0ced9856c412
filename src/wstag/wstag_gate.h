// The gates of map 0x2DD: each a pair of map pieces that a task shows closed or opening. A gate
// whose story flag is clear is registered as a script object that code 859 opens; one whose flag
// is set is a plain task that plays its opening once after each map entry and stays open.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG810_GATE_BYTES = 176,
    WSTAG810_GATE_OPEN_CODE = 859,
    WSTAG810_GATE_CLOSED_FRAME = 85,
    WSTAG810_GATE_OPEN_FRAME = 84,
    WSTAG810_GATE_SECOND_FRAME = 70,
};

struct wstag810_gate {
    task_object task;
    uint8_t opening;
    uint8_t starts_open;
    int16_t type; // piece A's type; piece B's is the next
    wstag_channel a, b;
};
static_assert(sizeof(wstag810_gate) <= WSTAG810_GATE_BYTES);

extern const frame_list_entry wstag810_gate_closed_list[];
extern const frame_list_entry wstag810_gate_opening_list[];
extern const frame_list_entry wstag810_gate_second_list[];

void wstag810_gate_task(task_object* task, void* work);
// The gate of pieces type and type + 1: registered as script object `object` while its flag is
// clear, else a plain task that starts open.
task_object* wstag810_gate_new(int32_t type, int32_t flag, int32_t object);
// Command handler of objects 842 to 844: code 859 opens the gate; other codes and a null task do
// nothing.
void wstag810_gate_command(task_object* task, int32_t a, int32_t b);
