// Geometry-engine throughput on one core: perspective transforms (RTPS and RTPT, counted as
// RTPS-equivalents per second; the target is at least 5 million), lighting and averaging.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/gte/gte.h"
#include "runtime/psyq/gte_lib.h"

namespace {

// Each benchmark calls this before its timed loop, because the commands read the geometry
// registers as shared state. Rotation words 0, 2 and 4 hold the matrix diagonal, so 0x1000 (1.0 in
// 4.12 fixed point) in each makes an identity.
void camera() {
    gte_reset();
    InitGeom();
    gte_ctc2(GTE_RT, 0x1000);
    gte_ctc2(GTE_RT + 2, 0x1000);
    gte_ctc2(GTE_RT + 4, 0x1000);
    // Vertex z runs from 0 to 1023, so depths stay within 2000 to 3023, in front of the camera.
    gte_ctc2(GTE_TRZ, 2000);
    gte_ctc2(GTE_OFX, 160 << 16);
    gte_ctc2(GTE_OFY, 120 << 16);
    gte_ctc2(GTE_LLM, 0x1000);
    gte_ctc2(GTE_LCM, 0x1000);
}

// Packs x low and y high, each masked to 0..1023 so neither turns negative: i = 30 gives x = 1110
// & 0x3FF = 86 and y = 2730 & 0x3FF = 682.
uint32_t vertex_word(uint32_t i) { return (i * 37 & 0x3FF) | (i * 91 & 0x3FF) << 16; }

void BM_Rtps(benchmark::State& state) {
    camera();
    uint32_t i = 0;
    for (auto _ : state) {
        gte_mtc2(GTE_VXY0, vertex_word(i));
        gte_mtc2(GTE_VZ0, i & 0x3FF);
        gte_command(0x180001);
        benchmark::DoNotOptimize(gte_mfc2(GTE_SXY2));
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rtps);

void BM_Rtpt(benchmark::State& state) {
    camera();
    uint32_t i = 0;
    for (auto _ : state) {
        for (uint32_t v = 0; v < 3; v++) {
            // Data registers 0 to 5 hold three XY and Z pairs, so v = 2 fills 4 and 5.
            gte_mtc2(2 * v, vertex_word(i + v));
            gte_mtc2(2 * v + 1, (i + v) & 0x3FF);
        }
        gte_command(0x280030);
        benchmark::DoNotOptimize(gte_mfc2(GTE_SXY2));
        i++;
    }
    state.SetItemsProcessed(3 * state.iterations()); // RTPS-equivalents
}
BENCHMARK(BM_Rtpt);

void BM_NccsAndAverage(benchmark::State& state) {
    camera();
    gte_mtc2(GTE_RGBC, 0x20808080);
    uint32_t i = 0;
    for (auto _ : state) {
        gte_mtc2(GTE_VXY0, vertex_word(i++));
        gte_command(0x108041B);
        gte_command(0x158002D);
        benchmark::DoNotOptimize(gte_mfc2(GTE_RGB2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NccsAndAverage);

} // namespace
