// The staged scene of map 0x22D (WSTAG415): a two-image backdrop that scrolls diagonally and can
// glide to a stop (object 812), an object that falls, bounces and animates on command (object
// 811), and debris pieces that fly in on ballistic paths (objects 816 to 825).
#pragma once
#include <cstdint>

#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/main/task.h"
#include "src/wstag/wstag_frame_list.h"

enum : int32_t {
    WSTAG415_BACKDROP_BYTES = 144,
    WSTAG415_BACKDROP_OBJECT = 812,
    WSTAG415_BACKDROP_STOP = 822, // the command that starts the glide to rest
    WSTAG415_DROP_BYTES = 176,
    WSTAG415_DROP_OBJECT = 811,
    WSTAG415_DEBRIS_BYTES = 168,
    WSTAG415_DEBRIS_FIRST = 816,
    WSTAG415_DEBRIS_GONE_BELOW = 580, // pixels: a piece below this ends
    WSTAG415_DEBRIS_KINDS = 10,       // objects 816 to 825, kind = object - 816
};

// The drop actor's commands.
enum : int32_t { WSTAG415_DROP_FALL = 817, WSTAG415_DROP_MODE_2 = 818, WSTAG415_DROP_MODE_3 = 819, WSTAG415_DROP_MODE_4 = 820 };

struct wstag415_scroll_task {
    task_object task; // kind 0 scrolls, kind 1 stands still
    int32_t x, y;     // 1/256 pixel
    int32_t speed_x, speed_y;
};
static_assert(sizeof(wstag415_scroll_task) <= WSTAG415_BACKDROP_BYTES);

// Its sub-state counts the sounds played in a mode, its step the frames between them.
struct wstag415_drop_actor {
    task_object task;
    int32_t image;
    int32_t pixel_x, pixel_y;
    map_piece* piece;
    int32_t x, y; // 1/256 pixel
    int32_t speed_x, speed_y; // 1/256 pixel per frame
    frame_list_state stepper;
    int16_t mode; // 0 still, 1 falling, 2 to 4 animating on their lists
};
static_assert(sizeof(wstag415_drop_actor) <= WSTAG415_DROP_BYTES);

struct wstag415_debris_task {
    task_object task; // kind: the debris kind
    int32_t image;
    int32_t pixel_x, pixel_y;
    int32_t x, y; // 1/256 pixel
    int32_t speed_x, speed_y;
    frame_list_state stepper;
    int16_t bounced;
};
static_assert(sizeof(wstag415_debris_task) <= WSTAG415_DEBRIS_BYTES);

void wstag415_scroll_task_main(task_object* task, void* work);
void wstag415_drop_actor_main(task_object* task, void* work);
void wstag415_debris_task_main(task_object* task, void* work);

// The backdrop of that kind, registered as object 812.
task_object* wstag415_backdrop_new(int32_t kind);
// Command 822 starts the glide to rest; other values and a null task do nothing.
void wstag415_backdrop_command(task_object* task, int32_t a, int32_t b);
// The falling object of that kind, registered as object 811 (the constructor makes kind 0).
task_object* wstag415_drop_new(int32_t kind);
task_object* wstag415_drop_construct(int32_t id);
// Commands 817 to 820; other values and a null task do nothing.
void wstag415_drop_command(task_object* task, int32_t a, int32_t b);
// A piece of debris registered under its object id, of kind id - 816.
task_object* wstag415_debris_new(int32_t id);
