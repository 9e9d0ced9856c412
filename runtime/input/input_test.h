// The input self-test ("--input-test"): synthetic keys and two virtual gamepads drive the
// window's input while the game runs; it checks pad words, hotkey triggers, player 2, the
// pause, the quick slot and the menu, and ends the run with status 0 or 6. Not the input
// layer it checks (input.h, bindings.h).
#pragma once
#include <cstdint>

#include "runtime/input/bindings.h"

typedef struct SDL_Joystick SDL_Joystick;

enum : int32_t { INPUT_TEST_STEPS_MAX = 192, INPUT_TEST_PLAYER_STEPS_MAX = 16, INPUT_TEST_PATH_SIZE = 4096 };

struct input_test_step {
    int32_t count; // 1..4
    int32_t inputs[INPUT_CHORD_MAX];
    int32_t action; // the action whose trigger this is, -1 for a pad map step
};

struct input_test_players_step {
    int32_t pads; // bit 0: virtual gamepad 1, bit 1: virtual gamepad 2
    int32_t count;
    int32_t inputs[INPUT_CHORD_MAX];
};

enum input_test_part : int32_t {
    INPUT_TEST_STEPS,
    INPUT_TEST_PLAYERS,
    INPUT_TEST_PAUSE,
    INPUT_TEST_QUICK_SLOT,
    INPUT_TEST_MENU,
    INPUT_TEST_OVER,
};

struct input_test_virtual_pad {
    uint32_t id; // SDL joystick id, 0 = not attached
    SDL_Joystick* joystick;
};

struct input_test_run {
    int32_t running;
    int32_t part;  // input_test_part
    int32_t phase; // within the part, 0 = not begun
    input_test_step steps[INPUT_TEST_STEPS_MAX];
    int32_t step_count, key_steps, pad_steps, chord_steps, action_steps;
    int32_t step_index;
    int32_t half; // 0 press, 1 release
    int32_t check_pending;
    uint16_t expected[2];
    int32_t expected_connected[2];
    int32_t checks, failures;
    input_test_virtual_pad pads[2];
    uint32_t unplugged; // the joystick id of the gamepad the players' part detached last
    int32_t wait_frames;
    input_test_players_step players[INPUT_TEST_PLAYER_STEPS_MAX];
    int32_t player_count, player_trigger_steps;
    int32_t polls; // paused polls of the pause, quick-slot and menu parts
    int64_t frame_pressed, frame_resumed;
    int32_t menu_shown;
    char slot_path[INPUT_TEST_PATH_SIZE];
};
extern input_test_run input_test;

// From input_init with the test on: builds the step list from the bindings and starts.
void input_test_start();
int input_test_running();
// Inside input_poll: before the event pump, and after the pad words went out.
void input_test_before_pump();
void input_test_after_pads();
// The pause loop's poll: the test's paused steps, then the event pump (only the pump
// without the test).
void input_test_live();
// Copies the file named by QLM_PORT_MENU_LIVE_FILE over the settings file (a temporary file
// renamed into place); without the variable nothing happens.
void input_test_live_file();
