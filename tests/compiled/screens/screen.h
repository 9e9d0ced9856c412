/* What the screen overlays' code shares (each overlay links its own copy): the scene's display
   and the pad's actions. */
#ifndef SCREEN_H
#define SCREEN_H
#include "console.h"

/* The pad actions of port 0's map. */
enum {
    ACTION_START = 3,
    ACTION_UP = 4,
    ACTION_RIGHT = 5,
    ACTION_DOWN = 6,
    ACTION_LEFT = 7,
    ACTION_L1 = 10,
    ACTION_R1 = 11,
    ACTION_CIRCLE = 13,
    ACTION_CROSS = 14,
};

/* A scene's display: 320 x 240 in primitive buffers of the size, one layer of 2^n ordering
   entries under the key over the whole screen. */
void screen_display(int32_t buffers, int32_t n, int32_t key);
/* Whether the buttons hold the bit of the action. */
int32_t screen_action(uint16_t buttons, int32_t action);

#endif
