// Software GPU throughput in megapixels per second on one core: flat, gouraud, textured
// (4, 8, 15-bit) and textured gouraud triangles, semi-transparent variants, sprites and lines,
// each fed as a GP0 list through the intake as the game feeds it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"

namespace {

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
    for (auto _ : state) {
        gpu_write_gp0_block(words.data(), words.size());
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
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
