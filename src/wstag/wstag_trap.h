// The traps of maps 0x26B and 0x2D3: an event without a script whose constructor starts the trap
// task, which hits the player and then each partner with a two-part effect and leaves each hit
// creature of the party with 1 HP.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG_TRAP_BYTES = 136,
    WSTAG_TRAP_PLACES = 3,
    WSTAG_TRAP_EFFECT_BYTES = 160,
    WSTAG_TRAP_SLOTS = 3,  // party slots, after the player
    WSTAG_TRAP_PAUSE = 29, // the counter passes it before the next creature
    WSTAG_TRAP_EVENT_FIRST = 9000,
    WSTAG_TRAP_COUNT = 16,
    WSTAG_TRAP_NO_IMAGE = 300,
};
enum : uint32_t { WSTAG_TRAP_START_SOUND = 0x800410BD, WSTAG_TRAP_HIT_SOUND = 0x800446C9 };

struct wstag740_effect {
    task_object task;
    int32_t x, y; // map pixels
    frame_list_state channels[2];
    struct {
        int16_t id; // 0: nothing drawn
        int16_t palette_row;
    } sprites[2];
};
static_assert(sizeof(wstag740_effect) <= WSTAG_TRAP_EFFECT_BYTES);

// The effect's two lists: frames 50 to 55, then nothing for 4 units and frames 56 to 67.
extern const frame_list_entry wstag740_effect_lists[2][14];
// The partner actor ids that stand for party slots 0 to 2.
extern const int32_t wstag740_slot_actors[WSTAG_TRAP_SLOTS];

void wstag740_trap_task(task_object* task, void* work);
void wstag740_effect_task(task_object* task, void* work);
wstag740_effect* wstag740_effect_new(int32_t x, int32_t y);
// The constructor of every trap event.
task_object* wstag740_trap_new(task_object* event);
