// Stand-in of the pad module: no controller is read, so nothing is ever pressed. The random
// numbers step as the game's do, over the table that the disc import will fill.
#include "runtime/core/game_sections.h"
#include "src/main/pad.h"
#include "src/main/standin_calls.h"

// Reports idle buttons through the slots of pad_state and keeps a random number stream in
// pad_random. The stream has one shared index: pad_random_seed places it, and pad_random_next
// moves it on and reads pad_random_table there, so equal seeds give equal sequences over the same
// table. Until the table is filled, its zeroed entries make each draw 0.
GAME_DATA(main) pad_state_record pad_state = {
    0, {}, {}, {}, 0, 0, nullptr, 0,
    pad_init, pad_shutdown, pad_read, pad_set_actuator, pad_analog_mode, pad_pressed, pad_held, pad_repeat,
    pad_reset_map, pad_swap_map, pad_action_bit, pad_zero, pad_nop, pad_replay_query, pad_replay_start,
    pad_replay_stop, pad_replay_is,
};
GAME_DATA(main) pad_random_record pad_random = {0, pad_random_seed, pad_random_next};
// Both random functions mask the index to 0 to 0xFFF, so the table needs at least 4096 entries.
GAME_BSS(main) uint16_t pad_random_table[PAD_RANDOM_VALUES];

void pad_init(int32_t multitap, int32_t repeat) { standin_call("pad_init", "%d, %d", multitap, repeat); }
void pad_shutdown() { standin_call("pad_shutdown"); }
void pad_read() { standin_call("pad_read"); }

int32_t pad_set_actuator(int32_t pad, int32_t motor, int32_t duration, int32_t level) {
    standin_call("pad_set_actuator", "%d, %d, %d, %d", pad, motor, duration, level);
    return 0;
}

int32_t pad_analog_mode(int32_t pad) {
    standin_call("pad_analog_mode", "%d", pad);
    return 0;
}

uint16_t pad_pressed(int32_t port) {
    standin_call("pad_pressed", "%d", port);
    return 0;
}

uint16_t pad_held(int32_t port) {
    standin_call("pad_held", "%d", port);
    return 0;
}

uint16_t pad_repeat(int32_t port) {
    standin_call("pad_repeat", "%d", port);
    return 0;
}

void pad_reset_map(int32_t pad) { standin_call("pad_reset_map", "%d", pad); }
void pad_swap_map(int32_t pad, int32_t a, int32_t b) { standin_call("pad_swap_map", "%d, %d, %d", pad, a, b); }

// The action's own number serves as its bit, so pad_swap_map has no effect on it. The mask keeps
// the result among the 16 bits of a button word: 13 stays 13 and 17 becomes 1.
int32_t pad_action_bit(int32_t port, int32_t action) {
    standin_call("pad_action_bit", "%d, %d", port, action);
    return action & 15;
}

int32_t pad_zero() { return 0; }
void pad_nop() {}

int32_t pad_replay_query() {
    standin_call("pad_replay_query");
    return 0;
}

void pad_replay_start(int32_t controller, uint8_t*) { standin_call("pad_replay_start", "%d", controller); }
void pad_replay_stop() { standin_call("pad_replay_stop"); }

int32_t pad_replay_is(int32_t mode) {
    standin_call("pad_replay_is", "%d", mode);
    return 0;
}

void pad_random_seed(int32_t n) {
    standin_call("pad_random_seed", "%d", n);
    // The mask brings negative and large seeds into range too: -1 becomes 0xFFF and 0x1000 becomes
    // 0.
    pad_random.index = n & 0xFFF;
}

uint16_t pad_random_next() {
    standin_call("pad_random_next");
    // The index moves before the read, so after a seed of 5 the first value is entry 6. From 0xFFF
    // it wraps to 0.
    pad_random.index = (pad_random.index + 1) & 0xFFF;
    return pad_random_table[pad_random.index];
}
