// The cost of one headless vsync step with the port's tick and nothing enabled (no window,
// no watchdog, no tools): the floor under every frame the game runs.
#include <benchmark/benchmark.h>

#include "runtime/core/tick.h"
#include "runtime/psyq/vsync.h"

static void headless_vsync_tick(benchmark::State& state) {
    port_max_frames = 0;
    port_watchdog_seconds = 0;
    vsync_set_post_hook(port_vsync_tick);
    for (auto _ : state) vsync_tick();
    benchmark::DoNotOptimize(port_frames);
}
BENCHMARK(headless_vsync_tick);
