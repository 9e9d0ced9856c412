// Throughput of the SHA-1 and SHA-256 block paths over 1 MiB buffers (disc images and
// save states are hashed in large reads like these).
#include "runtime/core/sha.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> mib_buffer() {
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    return data;
}

void BM_sha1_1mib(benchmark::State& state) {
    const std::vector<uint8_t> data = mib_buffer();
    uint8_t digest[20];
    for (auto _ : state) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, data.data(), data.size());
        sha1_final(&ctx, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_sha1_1mib);

void BM_sha256_1mib(benchmark::State& state) {
    const std::vector<uint8_t> data = mib_buffer();
    uint8_t digest[32];
    for (auto _ : state) {
        sha256_buffer(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_sha256_1mib);

}  // namespace
