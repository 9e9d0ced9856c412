// Pads and random numbers: the decoded controller records and the random table's index.
// A recorded stand-in until the pad module is built: the pads read as nothing pressed; the
// random index steps as the game's does, over a table that the disc import will fill.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t { PAD_CONTROLLERS = 8, PAD_RANDOM_VALUES = 4096 };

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
    uint8_t receive[2][34];
    pad_controller controllers[PAD_CONTROLLERS];
    uint8_t actuator[12];
    int16_t repeat_delay;
    int16_t replay_controller;
    uint8_t* replay_buffer;
    int16_t replay_frame;
    void (*pad_init)(int32_t multitap, int32_t repeat);
    void (*pad_shutdown)();
    void (*pad_read)();
    int32_t (*pad_set_actuator)(int32_t pad, int32_t motor, int32_t duration, int32_t level);
    int32_t (*pad_analog_mode)(int32_t pad);
    uint16_t (*pad_pressed)(int32_t port);
    uint16_t (*pad_held)(int32_t port);
    uint16_t (*pad_repeat)(int32_t port);
    void (*pad_reset_map)(int32_t pad);
    void (*pad_swap_map)(int32_t pad, int32_t a, int32_t b);
    int32_t (*pad_action_bit)(int32_t port, int32_t action);
    int32_t (*pad_zero)();
    void (*pad_nop)();
    int32_t (*pad_replay_query)();
    void (*pad_replay_start)(int32_t controller, uint8_t* buffer);
    void (*pad_replay_stop)();
    int32_t (*pad_replay_is)(int32_t mode);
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
int32_t pad_analog_mode(int32_t pad);
uint16_t pad_pressed(int32_t port);
uint16_t pad_held(int32_t port);
uint16_t pad_repeat(int32_t port);
void pad_reset_map(int32_t pad);
void pad_swap_map(int32_t pad, int32_t a, int32_t b);
int32_t pad_action_bit(int32_t port, int32_t action);
int32_t pad_zero();
void pad_nop();
int32_t pad_replay_query();
void pad_replay_start(int32_t controller, uint8_t* buffer);
void pad_replay_stop();
int32_t pad_replay_is(int32_t mode);
void pad_random_seed(int32_t n);
uint16_t pad_random_next();
