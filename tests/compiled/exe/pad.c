/* The pads: each controller's buttons pressed, held and repeating, its stick, action map and
   motors, from the pad library's receive buffers. */
#include "pad.h"

#include "gfx.h"
#include "library.h"
#include "records.h"

/* Turns the pad library's receive buffers into button states once per pad_read. pad_init hands
   over the buffers and starts communication; pad_read then decodes each port, or four controllers
   on a multitap, and decode updates the motors, repeats and press edges in that controller's
   record. The query functions only read those records, so their answers hold until the next
   pad_read. Everything shares pad_state, whose flags also track motor readiness and replay. */
enum {
    FLAG_STARTED = 1u << 29,
    FLAG_VIBRATION = 1u << 27,
    FLAG_ALIGNED = 1u << 26,
    FLAG_QUERY = 1u << 23,
    FLAG_REPLAY = 1u << 22,
    BUTTON_UP = 1 << 4,
    BUTTON_RIGHT = 1 << 5,
    BUTTON_DOWN = 1 << 6,
    BUTTON_LEFT = 1 << 7,
    BUTTON_TRIANGLE = 1 << 12,
    BUTTON_CIRCLE = 1 << 13,
    BUTTON_CROSS = 1 << 14,
};

/* A pad code has the port in its high digit and the multitap slot in its low bits: 0x12 is
   controller 1 * 4 + 2 = 6. */
static struct pad_controller *controller_of(int32_t pad) { return &pad_state.controllers[(pad >> 4) * 4 + (pad & 3)]; }

static void identity_map(struct pad_controller *c) {
    int32_t k;
    for (k = 0; k < 16; k++) c->map[k] = (uint8_t)k;
}

static void pad_init(int32_t multitap, int32_t repeat) {
    int32_t i;
    /* Clears only the data ahead of the function pointers, which must survive. The button maps are
       filled afterwards, since a zeroed map would send every action to bit 0. */
    memset(&pad_state, 0, offsetof(struct pad_state_record, pad_init));
    memset(pad_state.actuators, 0xFF, sizeof pad_state.actuators);
    for (i = 0; i < PAD_CONTROLLERS; i++) identity_map(&pad_state.controllers[i]);
    if (multitap)
        PadInitMtap(pad_state.receive[0], pad_state.receive[1]);
    else
        PadInitDirect(pad_state.receive[0], pad_state.receive[1]);
    pad_state.flags |= 0xC0000000u;
    /* Only the low 7 bits count, and 0 means 16: 18 stays 18, while 128 becomes 16. */
    pad_state.repeat_delay = (int16_t)(repeat & 0x7F ? repeat & 0x7F : 16);
    PadStartCom();
    pad_state.flags |= FLAG_STARTED;
}

static void pad_shutdown(void) {
    if (pad_state.flags & FLAG_STARTED)
        PadStopCom();
    else
        pad_state.flags = 0;
}

/* Counts each running motor down by the elapsed ticks and clears its actuator byte at the end.
   Countdowns belong to a controller, but actuator bytes belong to a port. */
static void motors_run(int32_t pad, struct pad_controller *c) {
    int32_t m, port = pad >> 4;
    for (m = 0; m < 2; m++) {
        if (!c->motors[m]) continue;
        c->motors[m] = (int16_t)(c->motors[m] - gfx_module.gfx_frame_ticks());
        if (c->motors[m] <= 0) {
            c->motors[m] = 0;
            pad_state.actuators[port][m] = 0;
        }
    }
    PadSetAct(pad, pad_state.actuators[port], 2);
}

/* A released button restarts its timer and loses its credit; a held one repeats when credit plus
   elapsed time reaches the delay. The credit shortens later waits: with a delay of 18 the first
   repeat takes 18 ticks, the next 8 and the rest 6, as credit goes 0, 10, 12. Buttons are reached
   through the map, so it must stay a permutation for each to be visited. */
static void repeat_step(struct pad_controller *c, uint16_t buttons) {
    int32_t k, now = gfx_module.gfx_clock(), delay = pad_state.repeat_delay;
    c->repeat = 0;
    for (k = 0; k < 16; k++) {
        int32_t b = c->map[k];
        if (!(buttons >> b & 1)) {
            c->last_change[b] = now;
            c->credit[b] = 0;
        } else if (delay > 0 && (c->credit[b] + now - c->last_change[b]) / delay >= 1) {
            c->credit[b] = (uint8_t)(c->credit[b] + 10 > 12 ? 12 : c->credit[b] + 10);
            c->last_change[b] = now;
            c->repeat |= (uint16_t)(1 << b);
        }
    }
}

static void decode(int32_t pad, const uint8_t *data) {
    struct pad_controller *c = controller_of(pad);
    int32_t state = PadGetState(pad), mode;
    uint16_t buttons;
    /* A failed receive or an unready pad reads as nothing held, so a button still down afterwards
       counts as newly pressed. Below state 2 motor readiness is dropped too, and alignment has to
       be done again. */
    if (data[0] || (state != 2 && state != 6)) {
        c->pressed = c->repeat = c->held = 0;
        if (state < 2) pad_state.flags &= ~(FLAG_VIBRATION | FLAG_ALIGNED);
        return;
    }
    /* Readiness takes two passes: one gets the alignment accepted, and a later one sets
       FLAG_VIBRATION, without which pad_set_actuator refuses. */
    if (state == 6 && !(pad_state.flags & FLAG_VIBRATION)) {
        if (pad_state.flags & FLAG_ALIGNED)
            pad_state.flags |= FLAG_VIBRATION;
        else if (PadSetActAlign(pad, pad_state.actuators[pad >> 4]))
            pad_state.flags |= FLAG_ALIGNED;
    }
    mode = PadInfoMode(pad, 2, 0);
    if (mode == 4 || mode == 7) motors_run(pad, c);
    /* The pad sends 0 for a pressed button, hence the inversion: bytes 0xFF and 0xBF become
       0x0040. */
    buttons = (uint16_t)~(data[2] << 8 | data[3]);
    if (records_language) {
        uint16_t face = buttons & (BUTTON_TRIANGLE | BUTTON_CIRCLE | BUTTON_CROSS);
        /* The three bits are removed before being put back rotated, so none moves twice: bit 14
           goes to 13, 12 to 14 and 13 to 12. */
        buttons &= (uint16_t)~face;
        if (face & BUTTON_CROSS) buttons |= BUTTON_CIRCLE;
        if (face & BUTTON_TRIANGLE) buttons |= BUTTON_CROSS;
        if (face & BUTTON_CIRCLE) buttons |= BUTTON_TRIANGLE;
    }
    if (mode == 7) {
        memcpy(c->analog, data + 4, 4);
        /* Stick positions from 0x41 to 0xBF add nothing. Merging the rest here, before
           repeat_step, gives the stick repeats and press edges like a button's. */
        if (c->analog[2] <= 0x40) buttons |= BUTTON_LEFT;
        if (c->analog[2] >= 0xC0) buttons |= BUTTON_RIGHT;
        if (c->analog[3] <= 0x40) buttons |= BUTTON_UP;
        if (c->analog[3] >= 0xC0) buttons |= BUTTON_DOWN;
    }
    repeat_step(c, buttons);
    /* The old state must be saved before held is replaced: going from 0x0010 to 0x0030 leaves only
       0x0020 in pressed. */
    c->previous = c->held;
    c->held = buttons;
    c->pressed = buttons & (uint16_t)~c->previous;
}

static void pad_read(void) {
    int32_t port, k;
    for (port = 0; port < 2; port++) {
        const uint8_t *buffer = pad_state.receive[port];
        /* A multitap's reply holds four 8-byte records after two leading bytes, filling the
           34-byte buffer. */
        if (buffer[1] == 0x80)
            for (k = 0; k < 4; k++) decode(port << 4 | k, buffer + 2 + 8 * k);
        else
            decode(port << 4, buffer);
    }
}

static int32_t pad_set_actuator(int32_t pad, int32_t motor, int32_t duration, int32_t level) {
    struct pad_controller *c = controller_of(pad);
    int32_t state = PadGetState(pad), mode, port = pad >> 4;
    if (!(pad_state.flags & FLAG_VIBRATION) || (state != 2 && state != 6)) return 0;
    mode = PadInfoMode(pad, 2, 0);
    if (mode == 4 || mode == 7) {
        pad_state.actuators[port][motor & 1] = (uint8_t)level;
    } else {
        pad_state.actuators[port][0] = 0x40;
        pad_state.actuators[port][1] = 0x01;
    }
    /* A running motor keeps its remaining time, so 60 requested with 30 left stays 30, though the
       level changes at once. Duration 0 ends the countdown, which then no longer clears the
       actuator byte; pass level 0 with it to stop the motor. */
    if (c->motors[motor & 1] <= 0)
        c->motors[motor & 1] = (int16_t)duration;
    else if (duration == 0)
        c->motors[motor & 1] = 0;
    PadSetAct(pad, pad_state.actuators[port], 2);
    return 1;
}

static void pad_analog_mode(int32_t pad, int32_t on) {
    /* The controller's index picks one of the low 8 flag bits: pad 0x11 uses bit 5. */
    int32_t bit = 1 << ((pad >> 4) * 4 + (pad & 3)), mode = PadInfoMode(pad, 2, 0);
    if (mode != 4 && mode != 7) return;
    if (on)
        pad_state.flags |= (uint32_t)bit;
    else
        pad_state.flags &= ~(uint32_t)bit;
    PadSetMainMode(pad, on != 0, on ? 3 : 2);
}

/* Takes a port, 0 or 1, rather than a pad code, and reads that port's first controller. */
static uint16_t pad_pressed(int32_t port) { return pad_state.controllers[port * 4].pressed; }

static uint16_t pad_held(int32_t port) { return pad_state.controllers[port * 4].held; }

static uint16_t pad_repeat(int32_t port) { return pad_state.controllers[port * 4].repeat; }

static void pad_reset_map(int32_t pad) { identity_map(controller_of(pad)); }

/* Swapping, rather than assigning, keeps the map a permutation, which repeat_step relies on. */
static void pad_swap_map(int32_t pad, int32_t a, int32_t b) {
    struct pad_controller *c = controller_of(pad);
    uint8_t t = c->map[a];
    c->map[a] = c->map[b];
    c->map[b] = t;
}

/* Returns a bit number, not a mask; shift 1 by it before testing a button word. */
static int32_t pad_action_bit(int32_t port, int32_t action) { return pad_state.controllers[port * 4].map[action]; }

static int32_t pad_zero(void) { return 0; }

static void pad_nop(void) {}

/* Answers 0 when the flag is clear, 1 for the replaying controller and -1 for another one. */
static int32_t replay_answer(int32_t pad, uint32_t flag) {
    if (!(pad_state.flags & flag)) return 0;
    return pad == pad_state.replay_controller ? 1 : -1;
}

static int32_t pad_replay_query(int32_t pad) { return replay_answer(pad, FLAG_QUERY); }

static int32_t pad_replay_is(int32_t pad) { return replay_answer(pad, FLAG_REPLAY); }

/* Refuses with 0 while a replay or its buffer is still set, so pad_replay_stop must come between
   two starts. The buffer is borrowed and must outlive the replay. */
static int32_t pad_replay_start(int32_t pad, const uint8_t *buffer) {
    struct pad_controller *c = controller_of(pad);
    if (pad_state.flags & (FLAG_REPLAY | FLAG_QUERY) || pad_state.replay_buffer) return 0;
    pad_state.flags |= FLAG_REPLAY;
    pad_state.replay_controller = (int16_t)pad;
    pad_state.replay_buffer = buffer;
    pad_state.replay_frame = 0;
    c->motors[0] = c->motors[1] = 0;
    return 1;
}

static void pad_replay_stop(void) {
    pad_state.flags &= ~FLAG_REPLAY;
    pad_state.replay_controller = 0;
    pad_state.replay_buffer = 0;
}

struct pad_state_record pad_state PINNED(pad_state) = {
    .pad_init = pad_init,
    .pad_shutdown = pad_shutdown,
    .pad_read = pad_read,
    .pad_set_actuator = pad_set_actuator,
    .pad_analog_mode = pad_analog_mode,
    .pad_pressed = pad_pressed,
    .pad_held = pad_held,
    .pad_repeat = pad_repeat,
    .pad_reset_map = pad_reset_map,
    .pad_swap_map = pad_swap_map,
    .pad_action_bit = pad_action_bit,
    .pad_zero = pad_zero,
    .pad_nop = pad_nop,
    .pad_replay_query = pad_replay_query,
    .pad_replay_start = pad_replay_start,
    .pad_replay_stop = pad_replay_stop,
    .pad_replay_is = pad_replay_is,
};
