// The on-screen countdown and the two-piece switch of maps 0x2DA and 0x2DB. The countdown's
// digits are the game state's, so one countdown runs on across both maps.
#pragma once
#include <cstdint>

#include "src/main/task.h"
#include "src/wstag/wstag_piece_animators.h"

enum : int32_t {
    WSTAG_COUNTDOWN_BYTES = 136,
    WSTAG_COUNTDOWN_PLACES = 1,
    WSTAG_COUNTDOWN_FLAG = 0x4043, // the countdown runs while it is set
    WSTAG_COUNTDOWN_TICKS = 60,    // of one second
    WSTAG800_SWITCH_BYTES = 168,
    WSTAG_SWITCH_OPEN_COMMAND = 859,
    WSTAG795_SWITCH_CLASS = 836,
    WSTAG800_SWITCH_CLASS = 837,
    WSTAG_SWITCH_CLOSED_IMAGE = 70,
    WSTAG_SWITCH_OPEN_IMAGE = 80,
    WSTAG_SWITCH_LIGHT_IMAGE = 81,
};
enum : uint32_t { WSTAG_COUNTDOWN_SOUND = 0x800452C6 };

// The digits' x offsets from the layer's position.
extern const int16_t wstag800_digit_x[3];

struct wstag800_switch {
    task_object task;
    int16_t animating;
    int16_t start_open;
    wstag_channel lever; // the last piece of type 1
    wstag_channel light; // the last piece of type 2
};
static_assert(sizeof(wstag800_switch) <= WSTAG800_SWITCH_BYTES);

// Its lists, in the byte-duration form: idle palette rows, the opening's images, the light's rows.
extern const frame_list_entry wstag800_switch_idle[];
extern const frame_list_entry wstag800_switch_opening[];
extern const frame_list_entry wstag800_switch_light[];

void wstag800_countdown_task(task_object* task, void* work);
// The countdown; at zero it starts event, into its child place.
task_object* wstag800_countdown_new(int32_t event);
void wstag800_switch_task(task_object* task, void* work);
// The switch: registered under cls and closed, or when open is set, unregistered and open.
task_object* wstag800_switch_new(int32_t cls, bool open);
// Command 859 opens the switch; other commands and a null task do nothing.
void wstag800_switch_command(task_object* task, int32_t a, int32_t b);
