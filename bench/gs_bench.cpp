// A frame of the 3-D library: a model of 4,418 lit flat triangles sorted through GsSortObject4
// into an ordering table, then the table drawn by the software GPU; and the sorting alone of
// 2,209 lit textured gouraud quads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "runtime/core/arena.h"
#include "runtime/gpu/gp0_intake.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gte/gte.h"
#include "runtime/psyq/gs_tmd.h"
#include "runtime/psyq/libgs.h"
#include "runtime/psyq/ordering_table.h"

namespace {

constexpr int grid = 48;                              // vertices per side
constexpr int triangles = 2 * (grid - 1) * (grid - 1); // 4,418
constexpr int quads = (grid - 1) * (grid - 1);         // 2,209
constexpr int ot_entries = 1024;

// Records (triangles, quads), primitives, vertices, one normal, the table and the packets,
// all in the tag window.
struct frame_space {
    tmd_object record;
    tmd_object quad_record;
    uint32_t prims[triangles * 4];
    uint32_t quad_prims[quads * 9];
    int16_t vertices[grid * grid * 4];
    int16_t normal[4];
    ot_tag ot[ot_entries];
    uint32_t packets[triangles * 5];
    uint32_t quad_packets[quads * 13];
};

alignas(64) frame_space space;

void build_model() {
    memset(&space, 0, sizeof space);
    auto offset = [](const void* p) { return (uint32_t)((const uint8_t*)p - (const uint8_t*)&space.record); };
    space.record = {offset(space.vertices), grid * grid, offset(space.normal), 1, offset(space.prims), triangles, 0};
    // Offsets of the second record count from itself, 28 bytes on.
    space.quad_record = {offset(space.vertices) - 28, grid * grid, offset(space.normal) - 28, 1,
                         offset(space.quad_prims) - 28, quads, 0};
    for (int y = 0; y < grid; y++)
        for (int x = 0; x < grid; x++) {
            int16_t* v = &space.vertices[4 * (y * grid + x)];
            v[0] = (int16_t)((x - grid / 2) * 6), v[1] = (int16_t)((y - grid / 2) * 4), v[2] = (int16_t)((x * y) % 64);
        }
    space.normal[2] = -4096;
    uint32_t* p = space.prims;
    for (int y = 0; y + 1 < grid; y++)
        for (int x = 0; x + 1 < grid; x++) {
            const uint32_t a = y * grid + x, b = a + 1, c = a + grid, d = c + 1;
            const uint32_t colour = 0x20000000u | (uint32_t)(x * 5) << 16 | (uint32_t)(y * 5) << 8 | 0x80;
            const uint32_t quad[8] = {0x20000304, colour, a << 16, b | c << 16, 0x20000304, colour, b << 16, d | c << 16};
            memcpy(p, quad, sizeof quad);
            p += 8;
            // GT4 with normals: four texture words, then normal | vertex for each corner.
            uint32_t* g = &space.quad_prims[9 * (y * (grid - 1) + x)];
            const uint32_t textured[9] = {0x3C000000,         0x7A000000 | (uint32_t)x, 0x00450000 | (uint32_t)y,
                                          0x0800,             0x0808,                   a << 16,
                                          b << 16,            c << 16,                  d << 16};
            memcpy(g, textured, sizeof textured);
        }
}

// The software GPU's drawing area, the library's view of the model and a light.
void set_up_scene() {
    psyq_gs_reset();
    gte_reset();
    gpu_reset();
    const uint32_t env[] = {0xE3000000, 0xE4000000 | 239 << 10 | 319, 0xE5000000};
    for (uint32_t w : env) gpu_write_gp0(w);
    GsInitGraph(320, 240, 0, 0, 0);
    GsInit3D();
    GsSetProjection(300);
    build_model();
    gte_matrix ls;
    memset(&ls, 0, sizeof ls);
    ls.m[0][0] = ls.m[1][1] = ls.m[2][2] = 4096;
    ls.t[2] = 600;
    gs_set_ls_matrix(&ls);
    gte_set_light_matrix(&ls);
    SetColorMatrix(&ls);
}

void BM_SortAndDrawFrame(benchmark::State& state) {
    uint8_t* saved = port_tag_window_start();
    const uint32_t saved_size = port_tag_window_size();
    port_tag_window_set(&space, (uint8_t*)&space + sizeof space);
    set_up_scene();
    gs_object object = {0, nullptr, nullptr, 0};
    GsLinkObject4((uint32_t*)&space.record, &object, 0);
    GsFCALL4[0] = gs_tmd_f3_lit;
    gs_ot ot = {10, space.ot, 0, 0, space.ot};
    uint32_t scratch[4];
    for (auto _ : state) {
        ot_clear(space.ot, ot_entries);
        gs_set_work_base(space.packets);
        GsSortObject4(&object, &ot, 2, scratch);
        DrawOTag(space.ot);
        benchmark::DoNotOptimize(gpu_take_prim_hash(nullptr));
    }
    state.SetItemsProcessed((int64_t)state.iterations() * triangles);
    if (saved) port_tag_window_set(saved, saved + saved_size);
}
BENCHMARK(BM_SortAndDrawFrame)->Unit(benchmark::kMillisecond);

void BM_SortTexturedQuads(benchmark::State& state) {
    uint8_t* saved = port_tag_window_start();
    const uint32_t saved_size = port_tag_window_size();
    port_tag_window_set(&space, (uint8_t*)&space + sizeof space);
    set_up_scene();
    gs_object object = {0, nullptr, nullptr, 0};
    GsLinkObject4((uint32_t*)&space.record, &object, 1);
    GsFCALL4[56] = gs_tmd_gt4_lit; // GT4 group, lit
    gs_ot ot = {10, space.ot, 0, 0, space.ot};
    uint32_t scratch[4];
    for (auto _ : state) {
        ot_clear(space.ot, ot_entries);
        gs_set_work_base(space.quad_packets);
        benchmark::DoNotOptimize(GsSortObject4(&object, &ot, 2, scratch));
    }
    state.SetItemsProcessed((int64_t)state.iterations() * quads);
    if (saved) port_tag_window_set(saved, saved + saved_size);
}
BENCHMARK(BM_SortTexturedQuads)->Unit(benchmark::kMicrosecond);

} // namespace
