// The window's input: SDL's event pump (window close, keys, gamepads coming and going), the
// down flags of both ports, player 2's gamepad and the pad words handed to the pad library
// once per vsync. Not the bindings themselves (bindings.h) nor the input test (input_test.h).
#pragma once
#include <cstdint>

#include "runtime/input/bindings.h"

typedef struct SDL_Gamepad SDL_Gamepad;

enum : int32_t { INPUT_GAMEPADS_MAX = 8 };

struct input_state {
    uint8_t keys[INPUT_KEYS];                 // down state of every scancode, from key events
    SDL_Gamepad* gamepads[INPUT_GAMEPADS_MAX]; // open gamepads, nullptr = free slot
    uint32_t player2_gamepad;                 // SDL joystick id of port 1's gamepad, 0 = none
    uint8_t down[2][INPUT_IDS];               // port 0 (keyboard and every other gamepad), player 2
    uint8_t consumed[INPUT_IDS];              // held back from port 0: fired triggers own them
    int32_t sent_connected[2];                // what the last poll handed to the pad library
    uint16_t sent_word[2];
    int32_t host_sent; // a pad word was handed to the pad library in this run
};
extern input_state input_st;

// Right after the window opened: hold and the input test's flag; with the test, its steps.
void input_init(int test_on);
// Once per vsync with a window: the test's scripted part, the event pump, both pad words,
// the test's checks.
void input_poll();
// Drains SDL's queue and evaluates the actions; sends no pad words.
void input_pump_events();

// Player 2's gamepad: with mode m (1 first, 2 second) and at least m gamepads, the m-th of
// the ids in ascending order, else 0. ids is sorted in place.
uint32_t input_player2_pick(uint32_t* ids, int32_t count, int32_t mode);
// Open gamepads, and whether the one with this joystick id is open.
int32_t input_gamepad_count();
int input_gamepad_open(uint32_t joystick_id);
