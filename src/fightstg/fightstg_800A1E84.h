// The battle overlay's small helpers: the interpolation of three components and the wave shapes
// of the motions.
#pragma once
#include <cstdint>

enum : int32_t {
    BATTLE_WAVE_RISE = 0,  // a quarter sine: 0 up to the amplitude
    BATTLE_WAVE_FALL = 1,  // a quarter cosine: the amplitude down to 0
    BATTLE_WAVE_ARC = 2,   // half a sine: 0 up to the amplitude and back
};

// The routines the overlay offers the viewer and itself, in the order of its data.
struct battle_utility_funcs_record {
    void (*fightstg_800A1E84)();
    void (*battle_camera_interp)(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out);
    int32_t (*battle_wave)(int32_t kind, int32_t phase, int32_t amplitude);
};
extern battle_utility_funcs_record battle_utility_funcs;

void fightstg_800A1E84();
// out = from + (to - from) x progress / 4096 for three components (4096 = to).
void battle_camera_interp(const int16_t* from, const int16_t* to, int32_t progress, int16_t* out);
// amplitude x the shape's sine at phase (0 to 4096 over the shape).
int32_t battle_wave(int32_t kind, int32_t phase, int32_t amplitude);
