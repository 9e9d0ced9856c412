// The hardware renderer: CPU cost of building the units of one primitive (target: at most 1 us),
// and frames per second of a textured test scene at scale 2 on a software Vulkan device.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu_hw/device.h"
#include "runtime/gpu_hw/units.h"

namespace {

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | (uint32_t)(x & 0x7FF); }
uint32_t uv(int u, int v, uint32_t attr) { return attr << 16 | (uint32_t)v << 8 | (uint32_t)u; }

uint32_t next(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Events as the GPU sends them: 0 flat triangles, 1 textured gouraud triangles (4-bit page with
// a CLUT), 2 semi-transparent textured gouraud triangles, 3 16 x 16 sprites.
std::vector<gpu_prim_event> events(int family) {
    std::vector<gpu_prim_event> out(4096);
    uint32_t seed = 99;
    gpu_raster_ctx ctx = {};
    ctx.tex_depth = family == 0 ? 0 : 1;
    ctx.gouraud = family == 1 || family == 2;
    ctx.semi_transparent = family == 2;
    ctx.tpage_x = 512;
    ctx.clut_y = 480;
    ctx.win_and_u = ctx.win_and_v = 0xFF;
    for (gpu_prim_event& e : out) {
        gpu_prim_event_init(&e, family == 3 ? GPU_PRIM_RECT : GPU_PRIM_TRIANGLE, &ctx);
        e.area_right = 1023;
        e.area_bottom = 511;
        const int x = (int)(next(seed) % 1000), y = (int)(next(seed) % 490);
        for (int i = 0; i < 3; i++) {
            gpu_vertex& v = e.vertex[i];
            v.x = x + (i == 1 ? 24 : 0);
            v.y = y + (i == 2 ? 20 : 0);
            v.r = (int)(next(seed) & 255);
            v.g = (int)(next(seed) & 255);
            v.b = (int)(next(seed) & 255);
            v.u = (i == 1 ? 40 : 8);
            v.v = (i == 2 ? 60 : 30);
        }
        e.rect_x = (uint32_t)x;
        e.rect_y = (uint32_t)y;
        e.rect_w = e.rect_h = 16;
    }
    return out;
}

void BM_units_per_primitive(benchmark::State& state) {
    gpu_set_prim_hook(nullptr);
    gpu_reset();
    gpu_units_begin(1, 1024);
    const std::vector<gpu_prim_event> list = events((int)state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        gpu_on_prim(&list[i]);
        if (++i == list.size()) {
            i = 0;
            gpu_units_clear();
        }
    }
    gpu_units_end();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_units_per_primitive)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// A frame: a fill, 400 textured gouraud triangles (a quarter semi-transparent) and 100 sprites,
// all reading a 4-bit page at x 768 that the frame does not draw over.
std::vector<uint32_t> scene_words() {
    std::vector<uint32_t> w = {0xE3000000, 0xE407FFFF, 0xE5000000, 0xE6000000, 0xE100000C,
                               0x02402010, 0, 0x01E00280};
    uint32_t seed = 7;
    for (int i = 0; i < 400; i++) {
        const int x = (int)(next(seed) % 600), y = (int)(next(seed) % 440);
        const uint32_t semi = i % 4 == 0 ? 0x02000000 : 0;
        w.push_back(0x34000000 | semi | 0x808080);
        w.push_back(xy(x, y));
        w.push_back(uv(0, 0, 480 << 6));
        w.push_back(0x40A080);
        w.push_back(xy(x + 40, y + 5));
        w.push_back(uv(63, 0, semi ? 0x02C : 0x00C));
        w.push_back(0xC08060);
        w.push_back(xy(x + 10, y + 36));
        w.push_back(uv(0, 63, 0));
    }
    for (int i = 0; i < 100; i++) {
        w.push_back(0x7C808080);
        w.push_back(xy((int)(next(seed) % 620), (int)(next(seed) % 460)));
        w.push_back(uv(16, 16, 480 << 6));
    }
    return w;
}

void BM_scene_frames_scale2(benchmark::State& state) {
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    // Textures first: creating the targets stages all of video memory.
    gpu_set_prim_hook(nullptr);
    gpu_reset();
    for (int y = 0; y < 256; y++)
        for (int x = 768; x < 896; x++) gpu_vram[y * 1024 + x] = (uint16_t)((x * 31 + y * 7) | 0x1111);
    for (int x = 0; x < 16; x++) gpu_vram[480 * 1024 + x] = (uint16_t)((x * 0x0842 + 1) | (x & 4) << 13);
    char err[256] = "";
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO) || !gpu_device_open(nullptr, err, sizeof err) ||
        !gpu_targets_create(2, err, sizeof err)) {
        state.SkipWithError(err[0] ? err : SDL_GetError());
        gpu_shutdown();
        return;
    }
    const std::vector<uint32_t> words = scene_words();
    for (auto _ : state) {
        gpu_write_gp0_block(words.data(), words.size());
        gpu_submit();
    }
    SDL_WaitForGPUIdle(gpu_device());
    state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    gpu_shutdown();
    gpu_set_prim_hook(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_scene_frames_scale2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
