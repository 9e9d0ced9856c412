// The script objects of map 0x2DF: the sprite task that event 1070 sets off (object 845) and the
// one-shot animation of the map's type-1 piece (object 853).
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG820_SPRITE_OBJECT = 845,
    WSTAG820_SPRITE_CODE = 821,
    WSTAG820_BURST_OBJECT = 853,
    WSTAG820_BURST_BYTES = 144,
};

struct wstag820_piece_burst {
    task_object task;
    wstag_channel channel;
};
static_assert(sizeof(wstag820_piece_burst) <= WSTAG820_BURST_BYTES);

extern const frame_list_entry wstag820_burst_list[];

void wstag820_piece_burst_task(task_object* task, void* work);
// Constructor of object 853: the burst, with sound 0x4001D.
task_object* wstag820_burst_new(int32_t id);
// Command handler of object 845: code 821 plays the sprite's flame once.
void wstag820_sprite_command(task_object* task, int32_t a, int32_t b);
