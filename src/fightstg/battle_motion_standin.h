// What the stand-ins of the animation scripts' constructors were last asked.
#pragma once
#include <cstdint>

struct battle_motion_calls {
    struct {
        int16_t target[3];
        int32_t frames;
    } glide;
    struct {
        int32_t effect, frames;
    } sound;
    int32_t sound_effects[8]; // the first eight sounds asked for
    int32_t sound_count;
    struct {
        int32_t kind, value;
    } motion;
};
extern battle_motion_calls battle_motion_last;
