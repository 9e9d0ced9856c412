// Pads and random numbers: one decoded record per controller (pressed, held, auto-repeat,
// sticks, action map, vibration timers) from the pad library's receive buffers, and the random
// table's index, stepped once per frame and whenever the game wants a number.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t { PAD_CONTROLLERS = 8, PAD_RANDOM_VALUES = 4096, PAD_RECEIVE_BYTES = 34, PAD_ACTUATOR_BYTES = 6 };

// Button bits of the pad word after inversion (bit set = held).
enum : uint16_t {
    PAD_SELECT = 1u << 0,
    PAD_START = 1u << 3,
    PAD_UP = 1u << 4,
    PAD_RIGHT = 1u << 5,
    PAD_DOWN = 1u << 6,
    PAD_LEFT = 1u << 7,
    PAD_L2 = 1u << 8,
    PAD_R2 = 1u << 9,
    PAD_L1 = 1u << 10,
    PAD_R1 = 1u << 11,
    PAD_TRIANGLE = 1u << 12,
    PAD_CIRCLE = 1u << 13,
    PAD_CROSS = 1u << 14,
    PAD_SQUARE = 1u << 15,
};

// Bits of pad_state.flags; bits 0-7 are the controllers' analog flags (port x 4 + controller).
enum : uint32_t {
    PAD_FLAG_INIT_HIGH = 1u << 31,
    PAD_FLAG_INIT = 1u << 30,
    PAD_FLAG_STARTED = 1u << 29,
    PAD_FLAG_VIBRATION_READY = 1u << 27,
    PAD_FLAG_ALIGNMENT_SENT = 1u << 26,
    PAD_FLAG_REPLAY_QUERY = 1u << 23,
    PAD_FLAG_REPLAY = 1u << 22,
};

struct pad_controller {
    uint16_t pressed;
    uint16_t repeat;
    uint16_t previous;
    uint16_t held;
    uint8_t analog[4];
    int32_t last_change[16];
    uint8_t repeat_credit[16];
    uint8_t action_map[16];
    int16_t motor_timers[2];
};

struct pad_state_record {
    uint32_t flags;
    uint8_t receive[2][PAD_RECEIVE_BYTES];
    pad_controller controllers[PAD_CONTROLLERS];
    uint8_t actuator[2][PAD_ACTUATOR_BYTES]; // per port
    int16_t repeat_delay;
    int16_t replay_controller;
    const uint8_t* replay_buffer; // PAD_RECEIVE_BYTES per frame
    int16_t replay_frame;
    void (*pad_init)(int32_t multitap, int32_t repeat);
    void (*pad_shutdown)();
    void (*pad_read)();
    int32_t (*pad_set_actuator)(int32_t pad, int32_t motor, int32_t duration, int32_t level);
    int32_t (*pad_analog_mode)(int32_t pad, int32_t on);
    uint16_t (*pad_pressed)(int32_t port);
    uint16_t (*pad_held)(int32_t port);
    uint16_t (*pad_repeat)(int32_t port);
    void (*pad_reset_map)(int32_t pad);
    void (*pad_swap_map)(int32_t pad, int32_t a, int32_t b);
    int32_t (*pad_action_bit)(int32_t port, int32_t action);
    int32_t (*pad_zero)();
    void (*pad_nop)();
    int32_t (*pad_replay_query)(int32_t pad);
    int32_t (*pad_replay_start)(int32_t pad, const uint8_t* buffer);
    void (*pad_replay_stop)();
    int32_t (*pad_replay_is)(int32_t pad);
};

struct pad_random_record {
    int32_t index; // into pad_random_table, 0 to 4095
    void (*pad_random_seed)(int32_t n);
    uint16_t (*pad_random_next)();
};
static_assert(offsetof(pad_random_record, index) == 0); // the game view reads it

extern pad_state_record pad_state;
extern pad_random_record pad_random;
extern uint16_t pad_random_table[PAD_RANDOM_VALUES];

void pad_init(int32_t multitap, int32_t repeat);
void pad_shutdown();
void pad_read();
int32_t pad_set_actuator(int32_t pad, int32_t motor, int32_t duration, int32_t level);
int32_t pad_analog_mode(int32_t pad, int32_t on);
uint16_t pad_pressed(int32_t port);
uint16_t pad_held(int32_t port);
uint16_t pad_repeat(int32_t port);
void pad_reset_map(int32_t pad);
void pad_swap_map(int32_t pad, int32_t a, int32_t b);
int32_t pad_action_bit(int32_t port, int32_t action);
// Whether the button word holds the button that port 0's action map gives the action.
bool pad_action(uint16_t buttons, int32_t action);
// Whether port 0 pressed the action this frame; holds it; pressed it or has it repeating.
bool pad_action_pressed(int32_t action);
bool pad_action_held(int32_t action);
bool pad_action_moved(int32_t action);
int32_t pad_zero();
void pad_nop();
int32_t pad_replay_query(int32_t pad);
int32_t pad_replay_start(int32_t pad, const uint8_t* buffer);
void pad_replay_stop();
int32_t pad_replay_is(int32_t pad);
void pad_random_seed(int32_t n);
uint16_t pad_random_next();
