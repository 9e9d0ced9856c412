// The SPU's hardware reverb: the 22.05 kHz core on the reverb work area in sound RAM and the
// 39-tap half-band resampling around it. Part of the SPU core (spu_core.h).
#pragma once
#include <cstdint>

// One 44.1 kHz frame: takes the reverb input sums, returns the upsampled reverb output
// (before the final >> 14) for each side.
void spu_reverb_resample(int32_t in_left, int32_t in_right, int32_t* up_left, int32_t* up_right);
// The absolute sound-RAM address of a byte offset from the current reverb address.
int32_t spu_reverb_address(int32_t offset);
// The rings and the whole work area hold only zeros: fed silence, the reverb then gives
// silence and writes zeros over zeros.
bool spu_reverb_silent();
// The next frames (at 44.1 kHz, from the frame counter on) of such a reverb fed silence: only
// its ring index and address move.
void spu_reverb_idle(int32_t frames);
