// The SPU's fixed tables (Gaussian interpolation, reverb resampling filter, ADPCM filters).
#pragma once
#include <cstdint>

extern const int16_t spu_gauss[512];
extern const int16_t spu_reverb_filter[39];
extern const int32_t spu_adpcm_filter[8][2]; // positive, negative weight in 1/64
