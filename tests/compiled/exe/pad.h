/* The pads (one record per controller, decoded once a frame) and the random numbers (a table
   of 4,096 values stepped by an index). */
#ifndef PAD_H
#define PAD_H
#include "console.h"

/* Declares the state and entry points of the pads and of the random number table. pad_state keeps
   its data first and its function pointers last, so that pad_init can clear the one without losing
   the other. The controllers are stored four to a port, and a button's number is its index in the
   timing arrays. */
enum { PAD_CONTROLLERS = 8, PAD_RANDOM_VALUES = 4096 };

struct pad_controller {
    uint16_t pressed, repeat, previous, held;
    uint8_t analog[4];
    int32_t last_change[16];
    /* Head start in ticks, at most 12, that shortens the wait for the next repeat. */
    uint8_t credit[16];
    /* Action number to button bit number. */
    uint8_t map[16];
    int16_t motors[2];
};

struct pad_state_record {
    uint32_t flags;
    uint8_t receive[2][34];
    struct pad_controller controllers[PAD_CONTROLLERS];
    uint8_t actuators[2][6];
    int16_t repeat_delay;
    int16_t replay_controller;
    const uint8_t *replay_buffer;
    int16_t replay_frame;
    void (*pad_init)(int32_t multitap, int32_t repeat);
    void (*pad_shutdown)(void);
    void (*pad_read)(void);
    int32_t (*pad_set_actuator)(int32_t pad, int32_t motor, int32_t duration, int32_t level);
    void (*pad_analog_mode)(int32_t pad, int32_t on);
    uint16_t (*pad_pressed)(int32_t port);
    uint16_t (*pad_held)(int32_t port);
    uint16_t (*pad_repeat)(int32_t port);
    void (*pad_reset_map)(int32_t pad);
    void (*pad_swap_map)(int32_t pad, int32_t a, int32_t b);
    int32_t (*pad_action_bit)(int32_t port, int32_t action);
    int32_t (*pad_zero)(void);
    void (*pad_nop)(void);
    int32_t (*pad_replay_query)(int32_t pad);
    int32_t (*pad_replay_start)(int32_t pad, const uint8_t *buffer);
    void (*pad_replay_stop)(void);
    int32_t (*pad_replay_is)(int32_t pad);
};
/* The data ends at 990 and is padded to 992 for the 4-byte pointers, so a new data field needs
   this number checked. */
_Static_assert(offsetof(struct pad_state_record, pad_init) == 992, "pad slots");

struct pad_random_record {
    /* Kept within 0 to 4095 by a mask and advanced before the table is read, so after entry 4095
       comes entry 0. */
    int32_t index;
    void (*pad_random_seed)(int32_t n);
    uint16_t (*pad_random_next)(void);
};

extern struct pad_state_record pad_state PINNED(pad_state);
extern struct pad_random_record pad_random PINNED(pad_random);
extern const uint16_t pad_random_table[PAD_RANDOM_VALUES];

#endif
