// The window's input: SDL's event pump, the down flags of both ports, player 2's gamepad and
// the pad words handed to the pad library once per vsync. Only runs with a window open:
// headless runs never pump SDL and leave the pads to input scripts and the debug channel.
#include "runtime/input/input.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/debug/debug_ops.h"
#include "runtime/debug/framelog.h"
#include "runtime/debug/input_script.h"
#include "runtime/input/input_test.h"
#include "runtime/psyq/pads.h"
#include "runtime/video/window.h"

input_state input_st;

namespace {

void gamepad_added(SDL_JoystickID id) {
    if (input_gamepad_open(id)) return; // SDL may announce a device twice at start
    for (SDL_Gamepad*& slot : input_st.gamepads) {
        if (slot) continue;
        slot = SDL_OpenGamepad(id);
        if (slot) port_log("input: gamepad %s", SDL_GetGamepadName(slot));
        return;
    }
}

void gamepad_removed(SDL_JoystickID id) {
    for (SDL_Gamepad*& slot : input_st.gamepads)
        if (slot && SDL_GetGamepadID(slot) == id) {
            SDL_CloseGamepad(slot);
            slot = nullptr;
        }
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED: port_exit(PORT_EXIT_OK, "window closed");
    case SDL_EVENT_WINDOW_FOCUS_LOST: memset(input_st.keys, 0, sizeof input_st.keys); break;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        if ((int32_t)e.key.scancode < INPUT_KEYS) input_st.keys[e.key.scancode] = e.key.down ? 1 : 0;
        break;
    case SDL_EVENT_GAMEPAD_ADDED: gamepad_added(e.gdevice.which); break;
    case SDL_EVENT_GAMEPAD_REMOVED: gamepad_removed(e.gdevice.which); break;
    default: break;
    }
}

void choose_player2() {
    uint32_t ids[INPUT_GAMEPADS_MAX];
    int32_t count = 0;
    for (SDL_Gamepad* g : input_st.gamepads)
        if (g) ids[count++] = SDL_GetGamepadID(g);
    input_st.player2_gamepad = input_player2_pick(ids, count, input_binds.player2);
}

// Several gamepads on one half add up.
void read_gamepad(SDL_Gamepad* g, uint8_t* down) {
    for (int32_t n = 0; n < INPUT_PAD_BUTTONS; n++)
        if (SDL_GetGamepadButton(g, (SDL_GamepadButton)n)) down[INPUT_PAD_BASE + n] = 1;
    for (int32_t k = 0; k < INPUT_PAD_INPUTS - INPUT_PAD_BUTTONS; k++) {
        int32_t v = SDL_GetGamepadAxis(g, (SDL_GamepadAxis)input_pad_axis[k]);
        bool on = input_pad_axis_sign[k] > 0 ? v > INPUT_AXIS_THRESHOLD : v < -INPUT_AXIS_THRESHOLD;
        if (on) down[INPUT_PAD_BASE + INPUT_PAD_BUTTONS + k] = 1;
    }
}

void gather_down() {
    memset(input_st.down, 0, sizeof input_st.down);
    memcpy(input_st.down[0], input_st.keys, sizeof input_st.keys);
    for (SDL_Gamepad* g : input_st.gamepads)
        if (g) read_gamepad(g, input_st.down[SDL_GetGamepadID(g) == input_st.player2_gamepad ? 1 : 0]);
}

void send(int port, int connected, uint16_t word) {
    pad_set_host_state(port, connected, word);
    framelog_note_input(port, connected, word);
    input_st.sent_connected[port] = connected;
    input_st.sent_word[port] = word;
    input_st.host_sent = 1;
}

} // namespace

void input_init(int test_on) {
    input_hold = test_on;
    if (test_on) input_test_start();
}

void input_pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // What the menu took (a capture's input, typing into its text field) is not the game's;
        // a key let go still clears its key.
        if (game_menu().handle_event(&e) && e.type != SDL_EVENT_KEY_UP) continue;
        handle_event(e);
    }
    choose_player2();
    gather_down();
    input_actions_evaluate(input_st.down[0], input_st.consumed);
    if (input_hotkey_fullscreen >= 0 && input_action_pressed(input_hotkey_fullscreen)) window_toggle_fullscreen();
}

void input_poll() {
    if (input_test_running()) input_test_before_pump();
    input_pump_events();
    if (!script_running()) {
        if (!debug_ops_owns_pad(0)) send(0, 1, input_pad_word(input_st.down[0], input_st.consumed));
        if (!debug_ops_owns_pad(1)) {
            bool player2 = input_st.player2_gamepad != 0;
            send(1, player2, player2 ? input_pad_word(input_st.down[1], nullptr) : 0);
        }
    }
    if (input_test_running()) input_test_after_pads();
}

uint32_t input_player2_pick(uint32_t* ids, int32_t count, int32_t mode) {
    std::sort(ids, ids + count);
    if (mode < PLAYER2_FIRST || mode > PLAYER2_SECOND || count < mode) return 0;
    return ids[mode - 1];
}

int32_t input_gamepad_count() {
    int32_t count = 0;
    for (SDL_Gamepad* g : input_st.gamepads) count += g != nullptr;
    return count;
}

int input_gamepad_open(uint32_t joystick_id) {
    for (SDL_Gamepad* g : input_st.gamepads)
        if (g && SDL_GetGamepadID(g) == joystick_id) return 1;
    return 0;
}
