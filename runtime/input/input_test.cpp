// The input self-test: pushes key events and virtual gamepad inputs into SDL, then checks what
// the input layer made of them, part after part (steps, players, pause, quick slot, menu).
#include "runtime/input/input_test.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/durable_file.h"
#include "runtime/core/hooks.h"
#include "runtime/core/log.h"
#include "runtime/core/menu_hooks.h"
#include "runtime/core/state_file.h"
#include "runtime/core/tick.h"
#include "runtime/debug/input_script.h"
#include "runtime/input/input.h"

// Drives the running game through its own input path and checks the result, as a state machine
// kept in one global run record. Per vsync the code pushes synthetic input before the event pump
// and, in the first two parts, compares pad words after they went out. The hotkey parts stop the
// frame loop, so their middle steps run from the pause loop's polls and their verdict falls in the
// before-pump call of the next frame. Control passes from steps to players, pause, quick slot and
// menu, and parts whose preconditions are missing are skipped with a log line. Mismatches in the
// first two parts are counted and end the run at that part's summary; a failed hotkey check ends
// it at once.
input_test_run input_test;

namespace {

// AXIS_MIN and AXIS_MAX are the ends of SDL's signed 16-bit axis range, the raw values a virtual
// joystick takes.
enum : int32_t { WAIT_FRAMES_MAX = 10, COPY_PIECE = 4096, AXIS_MAX = 32767, AXIS_MIN = -32768 };

const char* const script_note = " and nothing sent (a script owns the pad)";

// A reference, so assigning to t writes the global record itself.
input_test_run& t = input_test;

// ---- synthetic input

void attach_pad(int which) {
    static const char* const names[2] = {"quilmo input test", "quilmo input test 2"};
    SDL_VirtualJoystickDesc desc;
    // Clears the descriptor and stamps the interface size SDL checks; without it the uninitialised
    // fields would reach SDL.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = INPUT_PAD_BUTTONS;
    desc.name = names[which];
    SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    if (!id) port_fatal("input test: SDL_AttachVirtualJoystick: %s", SDL_GetError());
    // The virtual button and axis setters take an open joystick, not an id, so the test holds its
    // own handle beside the one the input layer opens.
    SDL_Joystick* joystick = SDL_OpenJoystick(id);
    if (!joystick) port_fatal("input test: SDL_OpenJoystick: %s", SDL_GetError());
    t.pads[which] = {id, joystick};
}

void detach_pad(int which) {
    input_test_virtual_pad& p = t.pads[which];
    // An id of 0 means not attached, so the end of the players' part can detach both gamepads
    // whatever was plugged in before.
    if (!p.id) return;
    SDL_CloseJoystick(p.joystick);
    SDL_DetachVirtualJoystick(p.id);
    p = {};
}

// Gamepad 2 comes first in mode "first": the earlier device is player 2's.
void attach_pads(bool both) {
    // SDL ids grow with each attach and player 2 is picked by ascending id, so the attach order
    // decides the ports. In mode "first" gamepad 2 must get the lower id even when only gamepad 1
    // is wanted; otherwise gamepad 1 would become player 2's and its presses would miss port 0. In
    // the other modes gamepad 1 goes first, which makes gamepad 2 the second.
    if (input_binds.player2 == PLAYER2_FIRST && (both || !t.pads[0].id) && !t.pads[1].id) attach_pad(1);
    if (!t.pads[0].id) attach_pad(0);
    if (both && !t.pads[1].id) attach_pad(1);
}

// Attaching only announces a device; the input layer opens it while handling events. Inputs pushed
// before that would be lost, so callers wait on this. With nothing attached it returns true.
bool attached_pads_open() {
    for (const input_test_virtual_pad& p : t.pads)
        if (p.id && !input_gamepad_open(p.id)) return false;
    return true;
}

// One more frame of waiting for the gamepads; fatal after 10.
void wait_frame(const char* fatal_text) {
    if (++t.wait_frames > WAIT_FRAMES_MAX) port_fatal("%s", fatal_text);
}

// Inputs share one number space: below INPUT_PAD_BASE a scancode, then INPUT_PAD_BUTTONS buttons,
// then axis directions. The joystick is unused for keys, which is why push_inputs may pass
// nullptr.
void push_event(SDL_Joystick* joystick, int32_t input, int down) {
    if (input < INPUT_PAD_BASE) {
        SDL_Event e = {};
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = (SDL_Scancode)input;
        e.key.key = SDL_GetKeyFromScancode((SDL_Scancode)input, SDL_KMOD_NONE, false);
        e.key.down = down != 0;
        if (!SDL_PushEvent(&e)) port_fatal("input test: SDL_PushEvent: %s", SDL_GetError());
        return;
    }
    int32_t n = input - INPUT_PAD_BASE;
    if (n < INPUT_PAD_BUTTONS) {
        SDL_SetJoystickVirtualButton(joystick, n, down != 0);
        return;
    }
    // Index into the axis directions: an input of INPUT_PAD_BASE + INPUT_PAD_BUTTONS + 2 gives k =
    // 2, the first one that is not a trigger.
    int32_t k = n - INPUT_PAD_BUTTONS;
    // A trigger rests at the bottom of its raw range and a stick in the middle. Releasing a
    // trigger to 0 would leave it half pulled.
    bool trigger = k < 2;
    int16_t value;
    if (down)
        value = input_pad_axis_sign[k] > 0 ? AXIS_MAX : AXIS_MIN;
    else
        value = trigger ? AXIS_MIN : 0;
    SDL_SetJoystickVirtualAxis(joystick, input_pad_axis[k], value);
}

// Keys as events; gamepad inputs on the virtual gamepads of pads (bit 0 gamepad 1).
void push_inputs(const int32_t* inputs, int32_t count, int32_t pads, int down) {
    for (int32_t i = 0; i < count; i++) {
        if (inputs[i] < INPUT_PAD_BASE) {
            push_event(nullptr, inputs[i], down);
            continue;
        }
        for (int which = 0; which < 2; which++)
            if ((pads & (1 << which)) && t.pads[which].id) push_event(t.pads[which].joystick, inputs[i], down);
    }
}

// Every input of the action's first trigger.
void push_key(int32_t action, int down) {
    // Reads triggers[0] without a check, so the action must be bound; callers test that with
    // bound() before their part begins. Gamepad inputs go to gamepad 1 only.
    const input_trigger& tr = input_binds.actions[action].triggers[0];
    push_inputs(tr.inputs, tr.count, 1, down);
}

bool has_pad_input(const int32_t* inputs, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (inputs[i] >= INPUT_PAD_BASE) return true;
    return false;
}

// An action index can be negative when there is no such action, so the sign is tested before the
// array is indexed.
bool bound(int32_t action) { return action >= 0 && input_binds.actions[action].trigger_count > 0; }

bool any_fired(const char** name) {
    for (int32_t i = 0; i < input_binds.action_count; i++)
        if (input_binds.actions[i].pressed) {
            *name = input_binds.actions[i].name;
            return true;
        }
    return false;
}

[[noreturn]] void fail_run() { port_exit(PORT_EXIT_INPUT_TEST, "input test failed"); }

// ---- the step list

void add_step(int32_t count, const int32_t* inputs, int32_t action) {
    if (t.step_count >= INPUT_TEST_STEPS_MAX) port_fatal("input test: more than %d steps", (int)INPUT_TEST_STEPS_MAX);
    input_test_step& s = t.steps[t.step_count++];
    s = {count, {}, action};
    for (int32_t i = 0; i < count; i++) s.inputs[i] = inputs[i];
}

// Looks only at single-input pad map steps, so an input mapped to several buttons gets one step.
// Chord and hotkey steps do not count as listed.
bool listed(int32_t input) {
    for (int32_t i = 0; i < t.step_count; i++)
        if (t.steps[i].action < 0 && t.steps[i].count == 1 && t.steps[i].inputs[0] == input) return true;
    return false;
}

int32_t add_map_inputs(bool pads) {
    int32_t added = 0;
    for (int32_t i = 0; i < input_binds.pad_map_count; i++) {
        int32_t input = input_binds.pad_map[i].input;
        if ((input >= INPUT_PAD_BASE) != pads || listed(input)) continue;
        add_step(1, &input, -1);
        added++;
    }
    return added;
}

// The order matters: keys fill steps 0 to key_steps - 1 and gamepad inputs follow directly, which
// the chord relies on. Hotkey triggers come last, one step per trigger, so an action with two
// triggers is tested twice.
void build_steps() {
    t.step_count = 0;
    t.key_steps = add_map_inputs(false);
    t.pad_steps = add_map_inputs(true);
    t.chord_steps = 0;
    if (t.key_steps >= 2 && t.pad_steps >= 1) {
        // The first two keys and the first gamepad input together. With 12 key steps and 10
        // gamepad steps these are steps 0, 1 and 12, and the chord itself becomes step 22.
        int32_t chord[3] = {t.steps[0].inputs[0], t.steps[1].inputs[0], t.steps[t.key_steps].inputs[0]};
        add_step(3, chord, -1);
        t.chord_steps = 1;
    }
    t.action_steps = 0;
    for (int32_t a = 0; a < input_binds.action_count; a++)
        for (int32_t k = 0; k < input_binds.actions[a].trigger_count; k++) {
            const input_trigger& tr = input_binds.actions[a].triggers[k];
            add_step(tr.count, tr.inputs, a);
            t.action_steps++;
        }
}

// A pad map step expects its inputs' buttons, but never those of an input that an action
// takes alone: the trigger holds it back.
uint16_t expected_press(const input_test_step& s) {
    // The inputs of a fired trigger are held back from port 0, so a hotkey step expects an empty
    // word even if its inputs are also in the pad map.
    if (s.action >= 0) return 0;
    uint16_t word = 0;
    for (int32_t i = 0; i < s.count; i++)
        if (!input_is_single_trigger(s.inputs[i])) word |= input_pad_bits(&s.inputs[i], 1);
    return word;
}

// ---- part 1: every input and trigger

void steps_summary();
void players_begin();

// Plays one half of a step per frame, press and then release, so 30 steps give 60 checks. While a
// gamepad is still being opened it returns with check_pending clear, so the frame is not judged
// and the same half is tried again.
void steps_before_pump() {
    if (port_frames < 2) return;
    if (t.step_count == 0) {
        port_log("input test: the steps: skipped (the bindings give no input or trigger to press)");
        players_begin();
        return;
    }
    const input_test_step& s = t.steps[t.step_index];
    if (t.half == 0) {
        if (has_pad_input(s.inputs, s.count)) {
            attach_pads(false);
            if (!attached_pads_open()) {
                wait_frame("input test: the virtual gamepad was not opened after 10 frames");
                return;
            }
        }
        push_inputs(s.inputs, s.count, 1, 1);
        t.expected[0] = expected_press(s);
    } else {
        push_inputs(s.inputs, s.count, 1, 0);
        t.expected[0] = 0;
    }
    t.check_pending = 1;
}

void steps_check() {
    const input_test_step& s = t.steps[t.step_index];
    bool scripted = script_running();
    // While a script owns the pad the sent word says nothing about this input, so the word is
    // rebuilt from the down flags, and the check also demands that the host sent nothing.
    uint16_t computed = input_pad_word(input_st.down[0], input_st.consumed);
    uint16_t sent = input_st.sent_word[0];
    bool ok = scripted ? !input_st.host_sent && computed == t.expected[0] : sent == t.expected[0];
    // An empty word alone would also result from a trigger that did nothing, so the press half
    // additionally requires the action to have fired.
    if (t.half == 0 && s.action >= 0 && !input_binds.actions[s.action].pressed) ok = false;
    t.checks++;
    if (!ok) {
        t.failures++;
        port_log("input test: frame %ld step %d %s: pad 0x%04X (computed 0x%04X), expected 0x%04X%s%s%s",
                 (long)port_frames, t.step_index + 1, t.half ? "release" : "press", sent, computed, t.expected[0],
                 scripted ? script_note : "", s.action >= 0 ? ", the action " : "",
                 s.action >= 0 ? input_binds.actions[s.action].name : "");
    }
    if (t.half == 0) {
        t.half = 1;
        return;
    }
    t.half = 0;
    if (++t.step_index == t.step_count) steps_summary();
}

void steps_summary() {
    const char* chord = t.chord_steps ? "1 chord" : "no chord";
    port_log("input test: %d of %d checks passed (%d keys, %d gamepad inputs, %s, %d hotkey triggers)%s",
             t.checks - t.failures, t.checks, t.key_steps, t.pad_steps, chord, t.action_steps,
             script_running() ? "; the script owned the pad: nothing was sent" : "");
    // Failures are only counted until here, so the log lists each mismatch of the part before the
    // run ends.
    if (t.failures) fail_run();
    players_begin();
}

// ---- part 2: the players

void input_test_finish();

void add_player_step(int32_t pads, const int32_t* inputs, int32_t count) {
    if (t.player_count >= INPUT_TEST_PLAYER_STEPS_MAX)
        port_fatal("input test: more than %d players' steps", (int)INPUT_TEST_PLAYER_STEPS_MAX);
    input_test_players_step& s = t.players[t.player_count++];
    s = {pads, count, {}};
    for (int32_t i = 0; i < count; i++) s.inputs[i] = inputs[i];
}

// Finds a gamepad input whose press alone reaches the pad word and fires no hotkey. Returns 0 if
// there is none, a value no gamepad input has.
int32_t free_pad_input() {
    for (int32_t i = 0; i < input_binds.pad_map_count; i++) {
        int32_t input = input_binds.pad_map[i].input;
        if (input >= INPUT_PAD_BASE && !input_is_single_trigger(input)) return input;
    }
    return 0;
}

void players_begin() {
    t.part = INPUT_TEST_PLAYERS;
    t.checks = t.failures = 0;
    t.player_count = t.player_trigger_steps = 0;
    t.step_index = t.half = 0;
    int32_t g = free_pad_input();
    if (!g) {
        port_log("input test: the players: skipped (no gamepad input in the map that no hotkey takes alone)");
        input_test_finish();
        return;
    }
    // The values 1, 2 and 3 are bit masks: gamepad 1 alone, gamepad 2 alone, then both. They take
    // 3 of the 16 player steps, leaving room for 13 trigger steps before add_player_step ends the
    // run.
    for (int32_t pads = 1; pads <= 3; pads++) add_player_step(pads, &g, 1);
    // Hotkeys must not fire from player 2's gamepad, so each trigger made only of gamepad inputs
    // is pressed there. With player 2 off the second gamepad belongs to port 0, where the same
    // press may fire, so these steps are left out.
    if (input_binds.player2 != PLAYER2_OFF)
        for (int32_t a = 0; a < input_binds.action_count; a++)
            for (int32_t k = 0; k < input_binds.actions[a].trigger_count; k++) {
                const input_trigger& tr = input_binds.actions[a].triggers[k];
                bool all_pad = true;
                for (int32_t i = 0; i < tr.count; i++) all_pad = all_pad && tr.inputs[i] >= INPUT_PAD_BASE;
                if (!all_pad) continue;
                add_player_step(2, tr.inputs, tr.count);
                t.player_trigger_steps++;
            }
    attach_pads(true);
    t.wait_frames = 0;
    t.phase = 2;
}

const char* mode_name() { return input_player2_names[input_binds.player2]; }

// Builds the expectation for both ports; nullptr means nothing is pressed. With player 2 off,
// gamepad 2's bits go to port 0, so pressing the same input on both pads expects the same word as
// pressing it on one. The unplug checks overwrite expected_connected[1] afterwards.
void players_expect(const input_test_players_step* press) {
    bool p2 = input_binds.player2 != PLAYER2_OFF;
    t.expected_connected[0] = 1;
    t.expected_connected[1] = p2;
    t.expected[0] = t.expected[1] = 0;
    if (!press) return;
    uint16_t bits = input_pad_bits(press->inputs, press->count);
    if (press->pads & 1) t.expected[0] |= bits;
    if (press->pads & 2) t.expected[p2 ? 1 : 0] |= bits;
}

// Judges both ports at once: connection, word and that no hotkey fired. Under a script the values
// come from the input layer's state, as nothing was sent; port 1's word is built without held-back
// inputs because those concern port 0 only.
void players_check(const char* situation) {
    bool scripted = script_running();
    int32_t connected[2];
    uint16_t word[2];
    if (scripted) {
        connected[0] = 1;
        connected[1] = input_st.player2_gamepad != 0;
        word[0] = input_pad_word(input_st.down[0], input_st.consumed);
        word[1] = connected[1] ? input_pad_word(input_st.down[1], nullptr) : 0;
    } else {
        for (int port = 0; port < 2; port++) {
            connected[port] = input_st.sent_connected[port];
            word[port] = input_st.sent_word[port];
        }
    }
    const char* fired = "";
    bool ok = !any_fired(&fired) && (!scripted || !input_st.host_sent);
    for (int port = 0; port < 2; port++)
        ok = ok && connected[port] == t.expected_connected[port] && word[port] == t.expected[port];
    t.checks++;
    if (ok) return;
    t.failures++;
    port_log("input test: frame %ld the players (input.player2 \"%s\"), %s: port 0 0x%04X, port 1 0x%04X%s; expected "
             "0x%04X, 0x%04X%s%s%s%s",
             (long)port_frames, mode_name(), situation, word[0], word[1], connected[1] ? "" : " (none)", t.expected[0],
             t.expected[1], t.expected_connected[1] ? "" : " (none)", scripted ? script_note : "",
             *fired ? ", and no hotkey, but this fired: " : "", fired);
}

// Phase 2 waits for both gamepads, 3 plays the steps, 4 and 6 unplug gamepad 2 and then gamepad 1,
// and 5 and 7 wait for the input layer to close them. The even unplug phases act here, while the
// odd ones are judged in players_after_pads.
void players_before_pump() {
    if (t.phase == 2) {
        if (!input_gamepad_open(t.pads[0].id) || !input_gamepad_open(t.pads[1].id)) {
            wait_frame("input test: the second virtual gamepad was not opened after 10 frames");
            return;
        }
        int32_t open = input_gamepad_count();
        // Another open gamepad would take part in the choice by ascending id and could change who
        // player 2 is, so the expectations hold only with exactly the two virtual ones. With 3
        // open, the log reports 1 other.
        if (open != 2) {
            port_log("input test: the players: skipped (%d other gamepads are open)", open - 2);
            input_test_finish();
            return;
        }
        t.phase = 3;
    }
    if (t.phase == 3) {
        const input_test_players_step& s = t.players[t.step_index];
        push_inputs(s.inputs, s.count, s.pads, t.half == 0);
        players_expect(t.half == 0 ? &s : nullptr);
        t.check_pending = 1;
    } else if (t.phase == 4 || t.phase == 6) {
        int which = t.phase == 4 ? 1 : 0;
        // Kept apart because detach_pad clears the pad's own id, and the wait for closing still
        // needs it.
        t.unplugged = t.pads[which].id;
        detach_pad(which);
        t.wait_frames = 0;
        t.phase++;
    }
}

void players_summary() {
    port_log("input test: the players (input.player2 \"%s\"): %d of %d checks passed (%d presses, %d hotkey triggers "
             "on the second gamepad, 2 unplugs)%s",
             mode_name(), t.checks - t.failures, t.checks, t.player_count - t.player_trigger_steps,
             t.player_trigger_steps, script_running() ? "; the script owned the pad: nothing was sent" : "");
    if (t.failures) fail_run();
    input_test_finish();
}

void players_after_pads() {
    if (t.phase == 3 && t.check_pending) {
        players_check(t.half ? "release" : "press");
        if (t.half == 0) {
            t.half = 1;
        } else {
            t.half = 0;
            if (++t.step_index == t.player_count) t.phase = 4;
        }
        return;
    }
    if (t.phase != 5 && t.phase != 7) return;
    if (input_gamepad_open(t.unplugged)) {
        wait_frame("input test: a detached virtual gamepad was still open after 10 frames");
        return;
    }
    players_expect(nullptr);
    if (t.phase == 5) {
        // With gamepad 2 gone one gamepad remains. In mode "first" it moves up to player 2, so
        // port 1 stays connected; mode "second" needs two gamepads and gets none.
        t.expected_connected[1] = input_binds.player2 == PLAYER2_FIRST;
        players_check("the second unplugged");
        t.phase = 6;
    } else {
        t.expected_connected[1] = 0;
        players_check("the first unplugged");
        players_summary();
    }
}

// ---- the hotkey parts

bool hotkey_needs_pad(int32_t action) {
    if (!bound(action)) return false;
    const input_trigger& tr = input_binds.actions[action].triggers[0];
    return has_pad_input(tr.inputs, tr.count);
}

// Ends the players' part and decides how the run goes on. With a script running the test just
// stops and the game continues; with no pause hotkey the run ends as passed, without the quick
// slot and menu parts.
void input_test_finish() {
    detach_pad(0);
    detach_pad(1);
    if (script_running()) {
        t.running = 0;
        input_hold = 0;
        return;
    }
    if (!bound(input_hotkey_pause)) {
        t.running = 0;
        input_hold = 0;
        port_exit(PORT_EXIT_OK, "input test passed");
    }
    // A hotkey bound to a gamepad input is pressed on gamepad 1 from here on.
    if (hotkey_needs_pad(input_hotkey_pause) || hotkey_needs_pad(input_hotkey_save_state) ||
        hotkey_needs_pad(input_hotkey_load_state) || hotkey_needs_pad(input_hotkey_menu))
        attach_pad(0);
    t.part = INPUT_TEST_PAUSE;
    t.phase = 0;
    t.wait_frames = 0;
}

// A skipped menu still counts as passed: the earlier parts have ended the run already if they
// failed.
[[noreturn]] void input_test_menu(const char* why) {
    port_log("input test: the menu: skipped (%s)", why);
    port_exit(PORT_EXIT_OK, "input test passed");
}

bool slot_written() { return access(t.slot_path, F_OK) == 0; }

void menu_before_pump() {
    if (t.phase == 0) {
        if (!menu_available()) input_test_menu("no in-game menu in this build");
        if (!bound(input_hotkey_menu)) input_test_menu("its hotkey is unbound");
        push_key(input_hotkey_menu, 1);
        t.frame_pressed = port_frames;
        t.polls = 0;
        t.phase = 1;
        return;
    }
    push_key(input_hotkey_menu, 0);
    // The third paused poll pressed the hotkey again, so by now the menu must be closed. A press
    // at frame 700 must be followed by frame 701: the game stood still while the menu was up.
    bool closed = !game_menu().is_open();
    bool passed = t.polls == 3 && t.menu_shown && closed && port_frames == t.frame_pressed + 1;
    port_log("input test: the menu: %s (%d polls paused at frame %ld, the menu %s, %s after, frame %ld follows)",
             passed ? "passed" : "FAILED", t.polls, (long)t.frame_pressed, t.menu_shown ? "shown" : "NOT shown",
             closed ? "closed" : "still up", (long)port_frames);
    if (!passed) fail_run();
    port_exit(PORT_EXIT_OK, "input test passed");
}

// Chooses the next part but presses nothing; the caller looks at t.part afterwards and starts that
// part in the same frame.
void quick_begin() {
    t.part = INPUT_TEST_QUICK_SLOT;
    t.phase = 0;
    const char* why = nullptr;
    if (!state_enabled())
        why = "save states are off in this run";
    else if (!state_quick_path() || !bound(input_hotkey_save_state) || !bound(input_hotkey_load_state))
        why = "no slot, or a hotkey unbound";
    if (!why) return;
    port_log("input test: the quick slot: skipped (%s)", why);
    t.part = INPUT_TEST_MENU;
}

// Phases 0 to 3 save and load while the game runs, one per frame; 4 and 5 do the same inside a
// pause. The checks need the frame counter to come back with a loaded state while the test's own
// record keeps its phase.
void quick_before_pump() {
    switch (t.phase) {
    case 0:
        // A path beside the configured slot, so the test does not overwrite the player's saved
        // state.
        snprintf(t.slot_path, sizeof t.slot_path, "%s.input-test", state_quick_path());
        state_set_quick_path(t.slot_path);
        push_key(input_hotkey_save_state, 1);
        t.frame_pressed = port_frames;
        break;
    case 1:
        push_key(input_hotkey_save_state, 0);
        if (!slot_written()) {
            port_log("input test: the quick slot: FAILED (nothing at %s after the save_state hotkey)", t.slot_path);
            fail_run();
        }
        break;
    case 2: push_key(input_hotkey_load_state, 1); break;
    case 3: {
        push_key(input_hotkey_load_state, 0);
        remove(t.slot_path);
        // A save at the end of frame 500 is loaded by the press in frame 502, so this phase must
        // see frame 501. Had the load not happened, it would see 503.
        bool passed = port_frames == t.frame_pressed + 1;
        port_log("input test: the quick slot, running: %s (saved at the end of frame %ld, loaded by the load_state "
                 "hotkey: frame %ld follows)",
                 passed ? "passed" : "FAILED", (long)t.frame_pressed, (long)port_frames);
        if (!passed) fail_run();
        break;
    }
    case 4:
        push_key(input_hotkey_pause, 1);
        t.frame_pressed = port_frames;
        t.polls = 0;
        break;
    default: {
        push_key(input_hotkey_pause, 0);
        // Phase 3 removed the slot file, so its presence now proves that the save made during the
        // pause wrote it.
        bool written = slot_written();
        remove(t.slot_path);
        bool passed = port_frames == t.frame_pressed + 1 && written && t.polls == 6;
        port_log("input test: the quick slot, paused: %s (%d polls paused at frame %ld, the slot %s, frame %ld follows)",
                 passed ? "passed" : "FAILED", t.polls, (long)t.frame_pressed, written ? "written" : "NOT written",
                 (long)port_frames);
        if (!passed) fail_run();
        t.part = INPUT_TEST_MENU;
        t.phase = 0;
        // The menu part starts in this same frame and sets its own phase, so the return keeps the
        // shared increment below from skipping it ahead.
        menu_before_pump();
        return;
    }
    }
    t.phase++;
}

void pause_before_pump() {
    if (t.phase == 0) {
        if (!attached_pads_open()) {
            wait_frame("input test: the virtual gamepad was not opened after 10 frames");
            return;
        }
        input_hold = 0;
        push_key(input_hotkey_pause, 1);
        t.frame_pressed = port_frames;
        // No frame has this number, so a pause that never reaches its third poll cannot pass by a
        // leftover value.
        t.frame_resumed = -1;
        t.polls = 0;
        t.phase = 1;
        return;
    }
    // Three polls must have run, and the resuming press must have come at the frame of the first
    // press, which shows that no frame passed in between.
    bool passed = t.polls == 3 && t.frame_resumed == t.frame_pressed;
    port_log("input test: the pause: %s (%d polls paused at frame %ld, resumed at frame %ld)",
             passed ? "passed" : "FAILED", t.polls, (long)t.frame_pressed, (long)t.frame_resumed);
    if (!passed) fail_run();
    push_key(input_hotkey_pause, 0);
    quick_begin();
    if (t.part == INPUT_TEST_QUICK_SLOT)
        quick_before_pump();
    else
        menu_before_pump();
}

// The paused polls of the hotkey parts: what each poll presses or releases.
void paused_poll() {
    // Phase 0 means the part has not pressed its hotkey yet, so polls before that are neither
    // counted nor acted on.
    if (t.phase == 0) return;
    t.polls++;
    if (t.part == INPUT_TEST_PAUSE) {
        // The key must go up before it can be pressed anew: poll 1 releases, poll 2 leaves it up,
        // poll 3 presses to resume.
        if (t.polls == 1) push_key(input_hotkey_pause, 0);
        if (t.polls == 3) {
            push_key(input_hotkey_pause, 1);
            t.frame_resumed = port_frames;
        }
    } else if (t.part == INPUT_TEST_QUICK_SLOT && t.phase == 5) {
        // One entry per poll: release pause, press and release save, press and release load, press
        // pause. It holds the addresses of the hotkey indices because their values are known only
        // at run time.
        static const struct {
            int32_t* action;
            int down;
        } polls[6] = {{&input_hotkey_pause, 0},      {&input_hotkey_save_state, 1}, {&input_hotkey_save_state, 0},
                      {&input_hotkey_load_state, 1}, {&input_hotkey_load_state, 0}, {&input_hotkey_pause, 1}};
        // Later polls press nothing but still raise the count, so a pause that does not end on the
        // sixth press fails the check for 6.
        if (t.polls <= 6) push_key(*polls[t.polls - 1].action, polls[t.polls - 1].down);
    } else if (t.part == INPUT_TEST_MENU) {
        if (t.polls == 1) {
            push_key(input_hotkey_menu, 0);
            t.menu_shown = game_menu().is_open();
        }
        const runtime_hooks& hooks = runtime_hooks_now();
        // Both hooks are optional, and settings_path may return null when there is no settings
        // file; the live step is then left out without failing.
        if (t.polls == 2 && hooks.settings_path && hooks.settings_path() && hooks.settings_apply_live) {
            input_test_live_file();
            bool applied = hooks.settings_apply_live();
            port_log("input test: the settings re-applied live in the menu: %s",
                     applied ? "passed" : "FAILED (not re-read)");
            if (!applied) fail_run();
        }
        if (t.polls == 3) push_key(input_hotkey_menu, 1);
    }
}

} // namespace

void input_test_start() {
    t = input_test_run{};
    t.running = 1;
    t.part = INPUT_TEST_STEPS;
    build_steps();
}

int input_test_running() { return t.running; }

void input_test_before_pump() {
    switch (t.part) {
    case INPUT_TEST_STEPS: steps_before_pump(); break;
    case INPUT_TEST_PLAYERS: players_before_pump(); break;
    case INPUT_TEST_PAUSE: pause_before_pump(); break;
    case INPUT_TEST_QUICK_SLOT: quick_before_pump(); break;
    case INPUT_TEST_MENU: menu_before_pump(); break;
    default: break;
    }
}

void input_test_after_pads() {
    if (t.part == INPUT_TEST_STEPS && t.check_pending) {
        // Cleared first for the steps, since steps_check works without it, but only afterwards for
        // the players, whose phase 3 reads it to tell a played frame from a waiting one.
        t.check_pending = 0;
        steps_check();
    } else if (t.part == INPUT_TEST_PLAYERS) {
        players_after_pads();
        t.check_pending = 0;
    }
}

void input_test_live() {
    // The test's inputs are pushed before the pump, so the same poll already evaluates them.
    if (t.running) paused_poll();
    input_pump_events();
}

void input_test_live_file() {
    const char* live = getenv("QLM_PORT_MENU_LIVE_FILE");
    const char* settings = runtime_hooks_now().settings_path ? runtime_hooks_now().settings_path() : nullptr;
    if (!live || !*live || !settings) return;
    FILE* in = fopen(live, "rb");
    // Starts zeroed because durable_discard below also runs when the live file could not be opened
    // and out was left untouched.
    durable_file out = {};
    bool ok = in && durable_open(&out, settings, 0666) == DURABLE_OK;
    char piece[COPY_PIECE];
    size_t n;
    while (ok && (n = fread(piece, 1, sizeof piece, in)) > 0) ok = fwrite(piece, 1, n, out.out) == n;
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and without
    // it a partly read file would be committed.
    ok = ok && !ferror(in);
    if (in) fclose(in);
    // The settings file is replaced whole or not at all.
    if (ok)
        ok = durable_commit(&out) == DURABLE_OK;
    else
        durable_discard(&out);
    if (!ok) {
        port_log("input test: live file %s: cannot copy over %s", live, settings);
        fail_run();
    }
    port_log("input test: live file %s in place of the settings", live);
}
