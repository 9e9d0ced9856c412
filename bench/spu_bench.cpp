// The SPU mixer: one 50 Hz vsync (882 frames) of 24 looping voices with reverb on.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/spu/spu_core.h"

namespace {

// Points all 24 voices at one shared sample block and keys them on with reverb, outside the timed
// loop. Because the block loops, no voice runs out of samples between iterations.
void set_up_voices() {
    spu_reset();
    // One looping block of noise-like ADPCM at 0x1000, filter 2 so the predictor works.
    uint8_t* b = &spu_core.ram[0x1000];
    b[0] = 0x24;
    // 4 marks the loop start and 3 the end with repeat, so the block jumps back to itself.
    b[1] = 4 | 3;
    for (int i = 2; i < 16; i++) b[i] = (uint8_t)(i * 37 + 11);
    for (uint32_t n = 0; n < SPU_VOICES; n++) {
        spu_write_register(n * 16 + SPU_VOICE_VOL_L, 0x1000);
        spu_write_register(n * 16 + SPU_VOICE_VOL_R, 0x1000);
        // 0x1000 is 44100 Hz, so pitches climb from half speed to 0x1F00 for voice 23, nearly
        // double.
        spu_write_register(n * 16 + SPU_VOICE_PITCH, (uint16_t)(0x0800 + n * 0x100));
        spu_write_register(n * 16 + SPU_VOICE_ADDR, 0x1000 / 8);
        spu_write_register(n * 16 + SPU_VOICE_ADSR_LO, 0x00FF);
        spu_write_register(n * 16 + SPU_VOICE_ADSR_HI, 0x5FC0);
    }
    // A reverb work area of 0x4840 bytes with echoing taps.
    const uint16_t reverb[32] = {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0, 0x0904,
                                 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616, 0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305,
                                 0x0462, 0x02B7, 0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000};
    for (uint32_t i = 0; i < 32; i++) spu_write_register(SPU_REVERB_SET + 2 * i, reverb[i]);
    // Counted in 8-byte units: 0xF6F8 * 8 = 0x7B7C0, which leaves 0x4840 bytes to the end of the
    // 512 KiB RAM.
    spu_write_register(SPU_REV_BASE, 0xF6F8);
    spu_write_register(SPU_RVOL_L, 0x3000);
    spu_write_register(SPU_RVOL_R, 0x3000);
    spu_write_register(SPU_EON_LO, 0xFFFF);
    spu_write_register(SPU_EON_HI, 0x00FF);
    spu_write_register(SPU_MVOL_L, 0x3FFF);
    spu_write_register(SPU_MVOL_R, 0x3FFF);
    spu_write_register(SPU_SPUCNT, 0xC080);
    // Key-on comes last because it starts the voices from the registers written above; 16 bits
    // here and 8 in the high half make 24.
    spu_write_register(SPU_KON_LO, 0xFFFF);
    spu_write_register(SPU_KON_HI, 0x00FF);
}

void BM_SpuMixOneVsync24VoicesReverb(benchmark::State& state) {
    set_up_voices();
    static int16_t out[2 * 882];
    for (auto _ : state) {
        spu_mix(out, 882);
        benchmark::DoNotOptimize(out);
    }
    // An item is one stereo frame, so 44100 items per second is real time.
    state.SetItemsProcessed(state.iterations() * 882);
}
BENCHMARK(BM_SpuMixOneVsync24VoicesReverb)->Unit(benchmark::kMicrosecond);

} // namespace
