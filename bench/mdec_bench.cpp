// Movie decoding: one 320 x 240 frame (300 macroblocks) from run-level words to 15-bit and
// 24-bit pixels, and the bitstream decode before it (target: a frame in at most 3 ms).
#include "runtime/mdec/mdec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int macroblocks = 320 / 16 * (240 / 16);

// A plausible frame: every block has its DC and a dozen AC levels at varied runs.
std::vector<uint32_t> frame_words(uint32_t depth_bits) {
    std::vector<uint16_t> h;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int mb = 0; mb < macroblocks; mb++)
        for (int block = 0; block < 6; block++) {
            h.push_back((uint16_t)(4 << 10 | (next() % 200)));
            for (int k = 0, i = 0; i < 12; i++) {
                int run = (int)(next() % 4);
                if ((k += run + 1) > 63) break;
                h.push_back((uint16_t)(run << 10 | (((next() % 41) - 20) & 0x3FF)));
            }
            h.push_back(0xFE00);
        }
    if (h.size() % 2) h.push_back(0xFE00);
    std::vector<uint32_t> w(1 + h.size() / 2);
    w[0] = depth_bits | (uint32_t)(h.size() / 2);
    for (size_t i = 0; i < h.size(); i += 2) w[1 + i / 2] = h[i] | (uint32_t)h[i + 1] << 16;
    return w;
}

void decode_frame(benchmark::State& state, uint32_t depth_bits, uint32_t words_per_mb) {
    mdec_reset();
    std::vector<uint32_t> in = frame_words(depth_bits);
    std::vector<uint32_t> out((size_t)macroblocks * words_per_mb);
    for (auto _ : state) {
        mdec_set_input(in.data());
        uint32_t n = mdec_read_output(out.data(), (uint32_t)out.size());
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_mdec_frame_320x240_15bit(benchmark::State& state) { decode_frame(state, 3u << 27, 128); }
BENCHMARK(BM_mdec_frame_320x240_15bit)->Unit(benchmark::kMillisecond);

void BM_mdec_frame_320x240_24bit(benchmark::State& state) { decode_frame(state, 2u << 27, 192); }
BENCHMARK(BM_mdec_frame_320x240_24bit)->Unit(benchmark::kMillisecond);

} // namespace
