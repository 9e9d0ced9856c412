// One battle frame of the models: two fighters and an arena of about 2,000 textured faces in
// all, each stepped, evaluated and drawn into its layer's ordering table (target: at most 3 ms
// a frame on one core).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/battle_fixtures.h"
#include "runtime/psyq/gte_lib.h"
#include "runtime/psyq/libgs.h"
#include "src/fightstg/battle_model.h"
#include "src/fightstg/battle_scripts.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"

namespace {

// Builds a model file with a lengthened face stream, serves it under three file numbers and makes
// one model task from each. A timed pass rewinds the packet pointer, clears the ordering table,
// runs the tasks, then runs the layer's list. Model creation and each task's first turn stay
// outside the timing.
enum : int32_t { LAYER = 0x1004, MODELS = 3, REPEATS = 111 }; // 6 x 111 faces a model

std::vector<uint8_t> busy_stream() {
    std::vector<uint8_t> cube = battle_cube_stream();
    std::vector<uint8_t> head(cube.begin(), cube.begin() + 15); // the modes, texture and colour
    // Leaves out the cube's last byte, so that the repeats run on unbroken and a single 0xFF ends
    // the stream.
    std::vector<uint8_t> faces(cube.begin() + 15, cube.end() - 1);
    std::vector<uint8_t> stream = head;
    for (int32_t n = 0; n < REPEATS; n++) stream.insert(stream.end(), faces.begin(), faces.end());
    stream.push_back(0xFF);
    return stream;
}

void battle_frame_of_two_fighters_and_an_arena(benchmark::State& state) {
    battle_power_on();
    vram_rect screen = {0, 0, 320, 240};
    gfx_module.gfx_create_buffers(0x20000); // the frame's primitives
    gfx_layer* layer = gfx_module.gfx_add_layer(&screen, 12, LAYER);
    layer->list_create(layer, 16);
    layer->env.ofs[0] = 160, layer->env.ofs[1] = 120;
    cube_fixture cube;
    cube.stream = busy_stream();
    cube.rotation = {{0, 0, 0, 0}, {300, 4000, 100, 9}};
    // Sized once and never grown, so the control addresses handed to the models stay valid.
    std::vector<battle_model_control> controls(MODELS);
    std::vector<battle_model*> models;
    for (int32_t n = 0; n < MODELS; n++) {
        battle_file_serve(1700 + n, battle_cube_model_file(cube));
        battle_model_control& c = controls[(size_t)n];
        c = {};
        c.requested = 1;
        c.pass_a = {1, LAYER, 0};
        // x is -250, 0 and 250 for the three models, all at depth 1200.
        c.position[0] = (int16_t)(n * 250 - 250), c.position[2] = 1200;
        // The file number goes in the upper half: 1700 gives 0x06A40000, and 0x06A40003 with the
        // 3.
        uint32_t file = (uint32_t)(1700 + n) << 16;
        models.push_back(n == 2 ? battle_model_new(file, file | 3, 0, &c) : battle_model_new_fighter(file, file | 3, 0, &c));
    }
    battle_frame_step = 1;
    for (battle_model* m : models) heap_objects.task_run(&m->task);
    GsWSMATRIX = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
    // No offset here, as the layer's own 160, 120 already centres the drawing.
    SetGeomOffset(0, 0);
    SetGeomScreen(300);
    uint8_t* start = gfx_module.gfx_packet_ptr();
    for (auto _ : state) {
        // Without this rewind, packets would pile up over the passes and overrun the buffer.
        gfx_module.gfx_set_packet_ptr(start);
        layer->clear_ot(layer);
        for (battle_model* m : models) heap_objects.task_run(&m->task);
        layer->list_run(layer);
        benchmark::DoNotOptimize(gfx_module.gfx_packet_ptr());
    }
    state.counters["faces"] = MODELS * 6 * REPEATS;
    // One frame's bytes, since the last pass also began at start.
    state.counters["packet_bytes"] = (double)(gfx_module.gfx_packet_ptr() - start);
    for (battle_model* m : models) heap_objects.task_kill(&m->task);
    battle_power_on();
}

} // namespace

BENCHMARK(battle_frame_of_two_fighters_and_an_arena)->Unit(benchmark::kMicrosecond);
