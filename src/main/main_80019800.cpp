// The pad module: decodes the pad library's two receive buffers (one controller or a
// multitap's four per port) into the eight controller records once per frame, with
// auto-repeat, the face-button order of the language, the analog stick's directions,
// vibration timers and the input replay. Not the host's input (the runtime's pad library).
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/psyq/pads.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"

// Each fresh read flows from pad_read through decode_port to decode_controller, which turns the
// raw bytes into the held, pressed and repeat masks that the small getters return. The flags in
// pad_state are shared by all controllers and steer vibration and replay as well as decoding.
// pad_init has to run first, since it hands the receive buffers to the library and sets the action
// maps and the repeat delay. Vibration runs the other way: pad_set_actuator writes levels and
// timers, and later reads count the timers down.
GAME_DATA(main) pad_state_record pad_state = {
    0, {}, {}, {}, 0, 0, nullptr, 0,
    pad_init, pad_shutdown, pad_read, pad_set_actuator, pad_analog_mode, pad_pressed, pad_held, pad_repeat,
    pad_reset_map, pad_swap_map, pad_action_bit, pad_zero, pad_nop, pad_replay_query, pad_replay_start,
    pad_replay_stop, pad_replay_is,
};

namespace {

enum : int32_t {
    STATE_NONE = 0,
    STATE_NONE_YET = 1,
    STATE_FINDING = 2,
    STATE_STABLE = 6,
    MODE_DIGITAL = 4,
    MODE_ANALOG = 7,
    MULTITAP_KIND = 0x80,
    CONTROLLER_BYTES = 8, // one controller's data in multitap data
    STICK_LOW = 0x40,
    STICK_HIGH = 0xC0,
    REPEAT_CREDIT_STEP = 10,
    REPEAT_CREDIT_MAX = 12,
    REPEAT_DEFAULT = 16,
    ACTUATOR_LEVEL_LOW = 0x40, // a controller of another mode takes the i16 320
    ACTUATOR_LEVEL_HIGH = 0x01,
    ANALOG_LOCK_ON = 3,
    ANALOG_LOCK_OFF = 2,
};

// A pad byte names a controller: bits 4-7 the port, bits 0-1 the controller.
int32_t port_of(int32_t pad) { return (pad >> 4) & 1; }
// Pad byte 0x12 is port 1, controller 2, so its record is 1 * 4 + 2 = 6.
int32_t index_of(int32_t pad) { return port_of(pad) * 4 + (pad & 3); }
pad_controller& controller_of(int32_t pad) { return pad_state.controllers[index_of(pad)]; }
// The bytes belong to the port: the controllers of one multitap share a pair of levels, while each
// has its own motor_timers.
uint8_t* actuator_of(int32_t pad) { return pad_state.actuator[port_of(pad)]; }

void clear_input(pad_controller& c) { c.pressed = c.repeat = c.held = 0; }

// Asks for the actuators once per connection; vibration is ready from the frame after the
// alignment was sent. The runtime's pads take every alignment.
void align_actuators(int32_t pad) {
    if (pad_state.flags & PAD_FLAG_VIBRATION_READY) return;
    if (pad_state.flags & PAD_FLAG_ALIGNMENT_SENT) {
        pad_state.flags |= PAD_FLAG_VIBRATION_READY;
        return;
    }
    uint8_t* bytes = actuator_of(pad);
    int32_t count = pad_info_zero(pad, 0);
    // Query 0 gives the count, so actuator i is described by query i + 1. A zero answer leaves the
    // byte as it was, which is 0xFF after pad_init.
    for (int32_t i = 0; i < count && i < (int32_t)PAD_ACTUATOR_BYTES; i++) {
        int32_t info = pad_info_zero(pad, i + 1);
        if (info) bytes[i] = (uint8_t)(info & 1);
    }
    PadSetActAlign(pad, bytes);
    pad_state.flags |= PAD_FLAG_ALIGNMENT_SENT;
}

// The state handling of a decode: true when the controller goes on to be read.
bool controller_usable(int32_t pad) {
    int32_t state = pad_get_state(pad);
    // Drops this controller's analog bit, set by pad_analog_mode, and both vibration flags, so the
    // alignment is sent again before pad_set_actuator accepts a call.
    if (state == STATE_NONE || state == STATE_NONE_YET)
        pad_state.flags &= ~((1u << index_of(pad)) | PAD_FLAG_ALIGNMENT_SENT | PAD_FLAG_VIBRATION_READY);
    if (state == STATE_STABLE) align_actuators(pad);
    return state == STATE_FINDING || state == STATE_STABLE;
}

void run_motor_timers(int32_t pad) {
    pad_controller& c = controller_of(pad);
    uint8_t* bytes = actuator_of(pad);
    for (int32_t motor = 0; motor < 2; motor++) {
        if (c.motor_timers[motor] == 0) continue;
        // Counts down in frame ticks: 5 at 2 ticks a frame goes 3, 1, then -1, which becomes 0 and
        // switches the motor off. A timer already at 0 is skipped above, so a level set with
        // duration 0 stays until another call changes it.
        c.motor_timers[motor] = (int16_t)(c.motor_timers[motor] - gfx_module.gfx_frame_ticks());
        if (c.motor_timers[motor] <= 0) {
            c.motor_timers[motor] = 0;
            bytes[motor] = 0;
        }
        PadSetAct(pad, bytes, 2);
    }
}

// Languages other than the first confirm with CIRCLE: CROSS counts as CIRCLE, TRIANGLE as
// CROSS and CIRCLE as TRIANGLE.
uint16_t face_buttons_of_language(uint16_t buttons) {
    if (records_language == 0) return buttons;
    uint16_t face = buttons & (PAD_TRIANGLE | PAD_CIRCLE | PAD_CROSS);
    // Each test reads the original face bits, so a CROSS turned into CIRCLE is not turned again
    // into TRIANGLE.
    uint16_t rotated = (uint16_t)(((face & PAD_CROSS) ? PAD_CIRCLE : 0) | ((face & PAD_TRIANGLE) ? PAD_CROSS : 0) |
                                  ((face & PAD_CIRCLE) ? PAD_TRIANGLE : 0));
    return (uint16_t)((buttons & ~(PAD_TRIANGLE | PAD_CIRCLE | PAD_CROSS)) | rotated);
}

uint16_t stick_directions(const uint8_t* analog) {
    uint16_t d = 0;
    // Values 0x41 to 0xBF are neutral. One axis gives at most one direction, but the two axes
    // together can give a diagonal.
    if (analog[2] <= STICK_LOW) d |= PAD_LEFT;
    if (analog[2] >= STICK_HIGH) d |= PAD_RIGHT;
    if (analog[3] <= STICK_LOW) d |= PAD_UP;
    if (analog[3] >= STICK_HIGH) d |= PAD_DOWN;
    return d;
}

// A held button pulses repeat_delay units after the read that last saw it released, then 8
// units later, then every 6 units.
void auto_repeat(pad_controller& c, uint16_t buttons) {
    const int32_t delay = pad_state.repeat_delay;
    const int32_t now = gfx_module.gfx_clock();
    c.repeat = 0;
    // The loop uses the map's values, which are button bits. Each bit comes up exactly once while
    // the map is a permutation, which pad_reset_map and pad_swap_map preserve.
    for (uint8_t b : c.action_map) {
        b &= 15;
        if (buttons & (1u << b)) {
            // The credit shortens the wait after a pulse to delay - 10, then to delay - 12. With
            // reads at every unit and a release at 0, a delay of 18 pulses at 18, 26, 32 and 38,
            // and the default 16 at 16, 22, 26 and 30. The delay > 0 test also guards the
            // division.
            if (delay > 0 && (c.repeat_credit[b] + now - c.last_change[b]) / delay >= 1) {
                c.repeat_credit[b] = (uint8_t)(c.repeat_credit[b] + REPEAT_CREDIT_STEP > REPEAT_CREDIT_MAX
                                                   ? REPEAT_CREDIT_MAX
                                                   : c.repeat_credit[b] + REPEAT_CREDIT_STEP);
                c.last_change[b] = now;
                c.repeat |= (uint16_t)(1u << b);
            }
        } else {
            c.last_change[b] = now;
            c.repeat_credit[b] = 0;
        }
    }
}

// One controller's data d (status byte, kind, buttons, four stick bytes); replay, when given,
// is a recorded frame whose buttons stand for all but START.
void decode_controller(int32_t pad, const uint8_t* d, const uint8_t* replay, bool with_state) {
    pad_controller& c = controller_of(pad);
    // The status byte is tested first, so a nonzero one skips controller_usable and its flag
    // changes. Clearing held makes a button that is still down when the controller returns count
    // as newly pressed.
    if (with_state && (d[0] != 0 || !controller_usable(pad))) {
        clear_input(c);
        return;
    }
    int32_t mode = pad_info_mode(pad, 2, 0);
    if (mode == MODE_DIGITAL || mode == MODE_ANALOG) run_motor_timers(pad);
    // A pressed button is a 0 bit in the pad data: bytes 0xFF, 0xFE form 0xFEFF, which inverts to
    // 0x0100, one button down.
    uint16_t buttons = (uint16_t)~(d[2] | d[3] << 8);
    if (replay) buttons = (uint16_t)((~(replay[2] | replay[3] << 8) & ~PAD_START) | (buttons & PAD_START));
    // Runs after the replay merge, so recorded frames hold raw buttons and follow the current
    // language too.
    buttons = face_buttons_of_language(buttons);
    if (mode == MODE_ANALOG) {
        memcpy(c.analog, d + 4, sizeof c.analog);
        buttons |= stick_directions(c.analog);
    }
    auto_repeat(c, buttons);
    c.previous = c.held;
    // Must come before held is overwritten: held 0x0001 and buttons 0x0003 give pressed 0x0002.
    c.pressed = (uint16_t)(buttons & ~c.held);
    c.held = buttons;
}

void decode_port(int32_t port, bool with_state) {
    const uint8_t* buffer = pad_state.receive[port];
    const bool replaying = pad_state.flags & PAD_FLAG_REPLAY;
    const uint8_t* frame = replaying && pad_state.replay_buffer
                               ? pad_state.replay_buffer + (size_t)pad_state.replay_frame * PAD_RECEIVE_BYTES
                               : nullptr;
    auto replay_of = [&](int32_t pad) { return frame && pad == pad_state.replay_controller ? frame : nullptr; };
    if (buffer[1] == MULTITAP_KIND) {
        for (int32_t c = 0; c < 4; c++) {
            // Controller data starts after two header bytes, so controller 3 occupies bytes 26 to
            // 33 of the buffer.
            int32_t pad = port * 16 + c;
            decode_controller(pad, buffer + 2 + c * CONTROLLER_BYTES, replay_of(pad), with_state);
        }
    } else {
        // Only the port's first record is updated here; its other three keep their last values.
        decode_controller(port * 16, buffer, replay_of(port * 16), with_state);
    }
}

void stop_motors(int32_t pad) {
    pad_controller& c = controller_of(pad);
    uint8_t* bytes = actuator_of(pad);
    // Zeroing the timers and levels also ends a vibration of duration 0, which run_motor_timers
    // would leave running.
    c.motor_timers[0] = c.motor_timers[1] = 0;
    bytes[0] = bytes[1] = 0;
    PadSetAct(pad, bytes, 2);
}

// Returns 0 when the flag is clear, 1 for the replayed controller and -1 for another one, so
// callers must not treat every nonzero answer as a match.
int32_t replay_answer(uint32_t flag, int32_t pad) {
    if (!(pad_state.flags & flag)) return 0;
    return pad == pad_state.replay_controller ? 1 : -1;
}

} // namespace

void pad_init(int32_t multitap, int32_t repeat) {
    // Clears only the data fields ahead of the first function pointer; the pointers after them
    // must survive.
    memset(&pad_state, 0, offsetof(pad_state_record, pad_init));
    memset(pad_state.actuator, 0xFF, sizeof pad_state.actuator);
    for (pad_controller& c : pad_state.controllers)
        for (uint8_t i = 0; i < 16; i++) c.action_map[i] = i;
    if (multitap)
        PadInitMtap(pad_state.receive[0], pad_state.receive[1]);
    else
        PadInitDirect(pad_state.receive[0], pad_state.receive[1]);
    pad_state.flags |= PAD_FLAG_INIT_HIGH | PAD_FLAG_INIT;
    // Only the low 7 bits count: 0x92 gives 18, while 0 and 0x80 give the default 16.
    pad_state.repeat_delay = (int16_t)((repeat & 0x7F) ? (repeat & 0x7F) : REPEAT_DEFAULT);
    if (!(pad_state.flags & PAD_FLAG_STARTED)) {
        PadStartCom();
        pad_state.flags |= PAD_FLAG_STARTED;
    }
}

void pad_shutdown() {
    if (pad_state.flags & PAD_FLAG_STARTED)
        PadStopCom();
    else
        pad_state.flags = 0;
}

void pad_read() {
    // Without fresh data the records stay as they are, pressed bits included, and the replay does
    // not advance.
    if (pad_take_fresh() != 1) return;
    const bool replaying = pad_state.flags & PAD_FLAG_REPLAY;
    // A replay skips the status and state checks, so recorded input is decoded even when the
    // controller does not answer.
    for (int32_t port = 0; port < 2; port++) decode_port(port, !replaying);
    // Advances after both ports, so they are decoded against the same recorded frame.
    if (replaying) pad_state.replay_frame++;
}

int32_t pad_set_actuator(int32_t pad, int32_t motor, int32_t duration, int32_t level) {
    if (!(pad_state.flags & PAD_FLAG_VIBRATION_READY)) return 0;
    int32_t state = pad_get_state(pad);
    if (state != STATE_FINDING && state != STATE_STABLE) return 0;
    uint8_t* bytes = actuator_of(pad);
    int32_t mode = pad_info_mode(pad, 2, 0);
    if (mode == MODE_DIGITAL || mode == MODE_ANALOG) {
        bytes[motor & 1] = (uint8_t)level;
    } else {
        bytes[0] = ACTUATOR_LEVEL_LOW;
        bytes[1] = ACTUATOR_LEVEL_HIGH;
    }
    int16_t& timer = controller_of(pad).motor_timers[motor & 1];
    // A running timer is not extended: a nonzero duration changes only the level, and 0 cancels
    // the timer.
    if (timer <= 0)
        timer = (int16_t)duration;
    else if (duration == 0)
        timer = 0;
    PadSetAct(pad, bytes, 2);
    return 1;
}

int32_t pad_analog_mode(int32_t pad, int32_t on) {
    if (!controller_usable(pad)) return 0;
    int32_t mode = pad_info_mode(pad, 2, 0);
    if (mode != MODE_DIGITAL && mode != MODE_ANALOG) return 0;
    const uint32_t bit = 1u << index_of(pad);
    pad_state.flags = on ? pad_state.flags | bit : pad_state.flags & ~bit;
    PadSetMainMode(pad, on ? 1 : 0, on ? ANALOG_LOCK_ON : ANALOG_LOCK_OFF);
    return 1;
}

// Takes a port number, not a pad byte: 0x10 & 1 is 0 and would read port 0. Only the port's first
// controller is reported.
uint16_t pad_pressed(int32_t port) { return pad_state.controllers[(port & 1) * 4].pressed; }
uint16_t pad_held(int32_t port) { return pad_state.controllers[(port & 1) * 4].held; }
uint16_t pad_repeat(int32_t port) { return pad_state.controllers[(port & 1) * 4].repeat; }

void pad_reset_map(int32_t pad) {
    pad_controller& c = controller_of(pad);
    for (uint8_t i = 0; i < 16; i++) c.action_map[i] = i;
}

void pad_swap_map(int32_t pad, int32_t a, int32_t b) {
    uint8_t* map = controller_of(pad).action_map;
    uint8_t kept = map[a & 15];
    map[a & 15] = map[b & 15];
    map[b & 15] = kept;
}

// Returns a bit number from 0 to 15, not a mask.
int32_t pad_action_bit(int32_t port, int32_t action) {
    return pad_state.controllers[(port & 1) * 4].action_map[action & 15];
}

// With the action mapped to bit 14, 0x4000 >> 14 & 1 gives 1. The map is always that of port 0.
bool pad_action(uint16_t buttons, int32_t action) { return (buttons >> pad_state.pad_action_bit(0, action) & 1) != 0; }
bool pad_action_pressed(int32_t action) { return pad_action(pad_state.pad_pressed(0), action); }
bool pad_action_held(int32_t action) { return pad_action(pad_state.pad_held(0), action); }
// Combines the first press with the later auto_repeat pulses, so a held direction steps through a
// menu.
bool pad_action_moved(int32_t action) {
    return pad_action((uint16_t)(pad_state.pad_pressed(0) | pad_state.pad_repeat(0)), action);
}

int32_t pad_zero() { return 0; }
void pad_nop() {}

int32_t pad_replay_query(int32_t pad) { return replay_answer(PAD_FLAG_REPLAY_QUERY, pad); }

int32_t pad_replay_start(int32_t pad, const uint8_t* buffer) {
    if ((pad_state.flags & (PAD_FLAG_REPLAY | PAD_FLAG_REPLAY_QUERY)) || pad_state.replay_buffer) return 0;
    pad_state.flags |= PAD_FLAG_REPLAY;
    pad_state.replay_controller = (int16_t)pad;
    // The pointer is kept, not copied: the buffer must outlive the replay and cover each frame
    // read until pad_replay_stop.
    pad_state.replay_buffer = buffer;
    pad_state.replay_frame = 0;
    stop_motors(pad);
    return 1;
}

void pad_replay_stop() {
    pad_state.flags &= ~PAD_FLAG_REPLAY;
    pad_state.replay_controller = 0;
    // pad_replay_start refuses while this pointer is set, so it must be cleared before another
    // replay can begin.
    pad_state.replay_buffer = nullptr;
}

int32_t pad_replay_is(int32_t pad) { return replay_answer(PAD_FLAG_REPLAY, pad); }
