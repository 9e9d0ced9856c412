// The flames of map 0x2D7: a container that, in the game mode of the flames' scene, starts six
// looping flame sprites on the map layer and the animator of the map's two flame pieces.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG780_FLAME_CONTAINER_BYTES = 128,
    WSTAG780_FLAMES = 6,
    WSTAG780_FLAME_BYTES = 144,
    WSTAG780_PIECE_ANIMATOR_BYTES = 160,
    WSTAG780_PIECE_CHANNELS = 2, // the last pieces of types 1 and 2
    WSTAG780_FLAMES_MODE = 27,   // the game mode whose entry starts the flames
    // The overlay's own lists of the piece animator, one per piece type (the flames' lists are
    // their records', wstag_tables.flame_records).
    WSTAG780_LIST_PIECE_TYPE_1 = 3,
    WSTAG780_LIST_PIECE_TYPE_2 = 4,
};

struct wstag780_flame {
    task_object task; // kind: the flame's number, 0 to 5
    int32_t image;
    int32_t x, y; // map pixels
    frame_list_state state;
};
static_assert(sizeof(wstag780_flame) <= WSTAG780_FLAME_BYTES);

struct wstag780_piece_animator {
    task_object task;
    wstag_channel channels[WSTAG780_PIECE_CHANNELS];
};
static_assert(sizeof(wstag780_piece_animator) <= WSTAG780_PIECE_ANIMATOR_BYTES);

void wstag780_flame_container_task(task_object* task, void* work);
void wstag780_flame_task(task_object* task, void* work);
void wstag780_piece_animator_task(task_object* task, void* work);
// The container: six flames in its places 0 to 5, the piece animator in place 6.
task_object* wstag780_flame_container_new();
