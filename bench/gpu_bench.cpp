// Software GPU throughput in megapixels per second on one core: flat, gouraud, textured
// (4, 8, 15-bit) and textured gouraud triangles, semi-transparent variants, sprites, large
// rectangles, fills and lines, each fed as a GP0 list through the intake as the game feeds it.
// Each rate is also given as a fraction of what memset writes over video memory's 512 lines
// (1 MB) on the same machine in the same run ("of_memset"): the limit a fill can reach.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"

namespace {

constexpr size_t vram_bytes = (size_t)GPU_VRAM_WIDTH * 512 * 2;
alignas(64) uint8_t block[vram_bytes]; // as large as the video memory a frame draws in

// This thread's processor time: what the benchmark library's own rates count.
double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// memset over video memory's size, bytes per second: the best of a few timed rounds, or of
// BM_memset_vram's own loop when that ran and did better.
double memset_best;

double memset_bytes_per_second() {
    static const bool measured = [] {
        for (int round = 0; round < 20; round++) {
            const double start = cpu_seconds();
            for (int i = 0; i < 64; i++) {
                std::memset(block, i, vram_bytes);
                benchmark::ClobberMemory();
            }
            memset_best = std::max(memset_best, 64.0 * (double)vram_bytes / (cpu_seconds() - start));
        }
        return true;
    }();
    return measured ? memset_best : 0;
}

// Megapixels per second over the timed loop, and the bytes written per second as a fraction
// of memset's.
void fill_rate(benchmark::State& state, double pixels, double seconds) {
    const double per_second = pixels * (double)state.iterations() / seconds;
    state.counters["Mpx/s"] = per_second * 1e-6;
    state.counters["of_memset"] = per_second * 2 / memset_bytes_per_second();
}

void BM_memset_vram(benchmark::State& state) {
    memset_bytes_per_second();
    int value = 0;
    const double start = cpu_seconds();
    for (auto _ : state) {
        std::memset(block, value++, vram_bytes);
        benchmark::ClobberMemory();
    }
    const double seconds = cpu_seconds() - start;
    memset_best = std::max(memset_best, (double)vram_bytes * (double)state.iterations() / seconds);
    fill_rate(state, (double)vram_bytes / 2, seconds);
}

BENCHMARK(BM_memset_vram);

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | (uint32_t)(x & 0x7FF); }
uint32_t uv(int u, int v, uint32_t attr) { return attr << 16 | (uint32_t)v << 8 | (uint32_t)u; }

// Area open, textures with no transparent texel at x 512-1023 of lines 0-255, CLUTs on line 480.
void prepare() {
    gpu_reset();
    const uint32_t env[] = {0xE3000000, 0xE407FFFF, 0xE5000000, 0xE6000000, 0xE1000000};
    gpu_write_gp0_block(env, 5);
    uint32_t seed = 12345;
    for (int y = 0; y < 256; y++)
        for (int x = 512; x < 1024; x++) {
            seed = seed * 1103515245u + 12345u;
            gpu_vram[y * 1024 + x] = (uint16_t)((seed >> 16) | 0x1111);
        }
    for (int x = 0; x < 256; x++) gpu_vram[480 * 1024 + x] = (uint16_t)(x * 0x0421 + 1) | (x & 1) << 15;
}

constexpr uint32_t clut_attr = 480 << 6;
uint32_t page_attr(int depth, int semi_mode) { return 8 | (uint32_t)semi_mode << 5 | (uint32_t)depth << 7; }

// 64 x 64 quads tiling 512 x 256 pixels: 32 quads, 131,072 pixels.
std::vector<uint32_t> quads(uint32_t code, int depth, int semi_mode) {
    std::vector<uint32_t> w;
    const bool gouraud = code & 0x10, textured = code & 0x04;
    const uint32_t colours[4] = {0x806040, 0x40A080, 0x6080C0, 0xC08060};
    for (int qy = 0; qy < 4; qy++)
        for (int qx = 0; qx < 8; qx++) {
            const int x = qx * 64, y = qy * 64;
            const int corner[4][2] = {{x, y}, {x + 64, y}, {x, y + 64}, {x + 64, y + 64}};
            const int tex[4][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}};
            w.push_back(code << 24 | colours[0]);
            for (int i = 0; i < 4; i++) {
                if (gouraud && i > 0) w.push_back(colours[i]);
                w.push_back(xy(corner[i][0], corner[i][1]));
                if (textured)
                    w.push_back(uv(tex[i][0] + qx * 16, tex[i][1] + qy * 32,
                                   i == 0 ? clut_attr : i == 1 ? page_attr(depth, semi_mode) : 0));
            }
        }
    return w;
}

void run(benchmark::State& state, const std::vector<uint32_t>& setup, const std::vector<uint32_t>& words,
         double pixels) {
    prepare();
    gpu_write_gp0_block(setup.data(), setup.size());
    memset_bytes_per_second();
    const double start = cpu_seconds();
    for (auto _ : state) {
        gpu_write_gp0_block(words.data(), words.size());
        benchmark::ClobberMemory();
    }
    fill_rate(state, pixels, cpu_seconds() - start);
}

void BM_quads(benchmark::State& state, uint32_t code, int depth, int semi_mode, uint32_t draw_mode) {
    run(state, {0xE1000000 | draw_mode | (uint32_t)semi_mode << 5}, quads(code, depth, semi_mode), 32 * 64 * 64);
}

BENCHMARK_CAPTURE(BM_quads, flat_opaque, 0x28, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, gouraud, 0x38, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, gouraud_dithered, 0x38, 0, 0, 0x200);
BENCHMARK_CAPTURE(BM_quads, textured_4bit, 0x2C, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_8bit, 0x2C, 1, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_15bit, 0x2C, 2, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_raw_15bit, 0x2D, 2, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_gouraud_4bit, 0x3C, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_gouraud_8bit, 0x3C, 1, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_gouraud_15bit, 0x3C, 2, 0, 0);
BENCHMARK_CAPTURE(BM_quads, textured_gouraud_dithered_4bit, 0x3C, 0, 0, 0x200);
BENCHMARK_CAPTURE(BM_quads, textured_gouraud_dithered_15bit, 0x3C, 2, 0, 0x200);
BENCHMARK_CAPTURE(BM_quads, semi_flat_mode0, 0x2A, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, semi_flat_mode1, 0x2A, 0, 1, 0);
BENCHMARK_CAPTURE(BM_quads, semi_gouraud_mode0, 0x3A, 0, 0, 0);
BENCHMARK_CAPTURE(BM_quads, semi_textured_4bit_mode1, 0x2E, 0, 1, 0);
BENCHMARK_CAPTURE(BM_quads, semi_textured_gouraud_4bit_mode0, 0x3E, 0, 0, 0);

// 16 x 16 4-bit sprites (cached texel runs) and 64 x 64 15-bit rectangles, 512 x 256 pixels.
void BM_sprites(benchmark::State& state, uint32_t code, int size, int depth, bool semi) {
    std::vector<uint32_t> w;
    for (int y = 0; y < 256; y += size)
        for (int x = 0; x < 512; x += size) {
            w.push_back(code << 24 | 0x808080);
            w.push_back(xy(x, y));
            if (code & 0x04) w.push_back(uv((x * 3) & 0xC0, (y * 5) & 0xF0, clut_attr));
            if (((code >> 3) & 3) == 0) w.push_back((uint32_t)size | (uint32_t)size << 16);
        }
    run(state, {0xE1000000 | page_attr(depth, semi ? 1 : 0)}, w, 512 * 256);
}

BENCHMARK_CAPTURE(BM_sprites, sprite16_4bit, 0x7C, 16, 0, false);
BENCHMARK_CAPTURE(BM_sprites, sprite16_8bit, 0x7C, 16, 1, false);
BENCHMARK_CAPTURE(BM_sprites, sprite16_4bit_semi, 0x7E, 16, 0, true);
BENCHMARK_CAPTURE(BM_sprites, rect64_15bit, 0x64, 64, 2, false);
BENCHMARK_CAPTURE(BM_sprites, rect64_untextured, 0x60, 64, 0, false);

// Large untextured rectangles: four of 256 x 256 covering 1024 x 256 pixels, opaque or
// semi-transparent; and fills of video memory (GP0 02) over the same area.
void BM_large_rects(benchmark::State& state, uint32_t code) {
    std::vector<uint32_t> w;
    for (int x = 0; x < 1024; x += 256) {
        w.push_back(code << 24 | 0x4080C0);
        w.push_back(xy(x, 128));
        w.push_back(256u | 256u << 16);
    }
    run(state, {0xE1000000}, w, 1024 * 256);
}

BENCHMARK_CAPTURE(BM_large_rects, rect256_untextured, 0x60);
BENCHMARK_CAPTURE(BM_large_rects, rect256_untextured_semi, 0x62);

void BM_fill(benchmark::State& state, uint32_t colour) {
    std::vector<uint32_t> w;
    for (int x = 0; x < 1024; x += 256) {
        w.push_back(0x02000000 | colour);
        w.push_back(xy(x, 128));
        w.push_back(256u | 256u << 16);
    }
    run(state, {}, w, 1024 * 256);
}

BENCHMARK_CAPTURE(BM_fill, fill_two_byte_colour, 0x4080C0);
BENCHMARK_CAPTURE(BM_fill, fill_black, 0x000000);

// 256 lines of 128 + 1 pixels in eight directions.
void BM_lines(benchmark::State& state, uint32_t code) {
    std::vector<uint32_t> w;
    const int dirs[8][2] = {{128, 0}, {128, 64}, {128, 128}, {64, 128}, {0, 128}, {-64, 128}, {-128, 128}, {-128, 64}};
    for (int i = 0; i < 256; i++) {
        const int x = 200 + (i % 16) * 20, y = 150 + (i / 16) * 10;
        w.push_back(code << 24 | 0x80C040);
        w.push_back(xy(x, y));
        if (code & 0x10) w.push_back(0x40C080);
        w.push_back(xy(x + dirs[i & 7][0], y + dirs[i & 7][1]));
    }
    run(state, {}, w, 256 * 129);
}

BENCHMARK_CAPTURE(BM_lines, flat, 0x40);
BENCHMARK_CAPTURE(BM_lines, gouraud, 0x50);
BENCHMARK_CAPTURE(BM_lines, semi_flat, 0x42);

} // namespace
