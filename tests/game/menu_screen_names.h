// Names the menu screens' tests share: the pad buttons the host holds and the menu sounds
// the screens play.
#pragma once
#include <cstdint>

#include "src/main/pad.h"

enum : uint16_t {
    UP = PAD_UP,
    RIGHT = PAD_RIGHT,
    DOWN = PAD_DOWN,
    LEFT = PAD_LEFT,
    CIRCLE = PAD_CIRCLE,
    CROSS = PAD_CROSS,
    TRIANGLE = PAD_TRIANGLE,
    SQUARE = PAD_SQUARE,
    L1 = PAD_L1,
    R1 = PAD_R1,
};
enum : uint32_t {
    SOUND_CURSOR = 0x8004513E,
    SOUND_CONFIRM = 0x8004503C,
    SOUND_CANCEL = 0x800450BD,
    SOUND_LIST_MOVE = 0x4001B,
    SOUND_LIST_CONFIRM = 0x4001C,
};
