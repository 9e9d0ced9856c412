// Save time of a full state of the game with the stage slot's pool full, as entering an overlay
// with full-size imported tables leaves it: the one live pool lies in a section every state
// holds, each overlay's imported copy outside the state (target: 20 ms, the runtime's own).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/arena.h"
#include "runtime/core/fibers.h"
#include "runtime/core/overlay.h"
#include "runtime/core/state_file.h"
#include "runtime/core/tick.h"
#include "src/wstag/wstag_import.h"

namespace {

const std::string state_path =
    std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/quilmo-stage-bench.state";

int saves_failed;

// A task that called VSync: each turn writes a state on the fiber's own stack, as the tick would.
void save_on_fiber(void*) {
    state_vsync();
    char error[512];
    for (;;) {
        saves_failed += !state_save(state_path.c_str(), error, sizeof error);
        port_fiber_switch(port_fiber_main());
    }
}

port_fiber* saver;

void prepare() {
    if (saver) return;
    port_arena_init();
    memset(wstag_live_pool, 0xA5, WSTAG_POOL_BYTES);
    overlay_snapshot();
    port_pause(); // the state step copies the stack while a pause is requested
    saver = port_fiber_create(save_on_fiber, nullptr);
    port_fiber_switch(saver);
    port_resume();
}

struct remove_at_exit {
    ~remove_at_exit() { remove(state_path.c_str()); }
} state_file_cleanup;

void state_save_with_every_stage_imported(benchmark::State& state) {
    prepare();
    for (auto _ : state) port_fiber_switch(saver);
    if (saves_failed) state.SkipWithError("a save failed");
}
BENCHMARK(state_save_with_every_stage_imported)->Unit(benchmark::kMillisecond);

} // namespace
