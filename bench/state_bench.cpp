// Save and load time of a full state: every block of the stand-in game's state (arena, SPU,
// game data, stacks) written to a file, and read back from the file into every owner.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/arena.h"
#include "runtime/core/fibers.h"
#include "runtime/core/overlay.h"
#include "runtime/core/state_file.h"
#include "runtime/core/state_stream.h"
#include "runtime/core/tick.h"

namespace {

const std::string state_path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/quilmo-bench.state";

int saves_failed;

// A task that called VSync: its tick's state step leaves the stack copy, and each turn
// writes a state from it, on the fiber's own stack as the tick would.
void tick_on_fiber(void*) {
    state_vsync();
    char error[512];
    for (;;) {
        saves_failed += !state_save(state_path.c_str(), error, sizeof error);
        port_fiber_switch(port_fiber_main());
    }
}

port_fiber* saver;

// The first state is written here, so that the load has a file whatever runs first.
void prepare() {
    if (saver) return;
    port_arena_init();
    overlay_snapshot();
    port_pause(); // the state step copies the stack while a pause is requested
    saver = port_fiber_create(tick_on_fiber, nullptr);
    port_fiber_switch(saver);
    port_resume();
}

struct remove_at_exit {
    ~remove_at_exit() { remove(state_path.c_str()); }
} state_file_cleanup;

void state_save_full(benchmark::State& state) {
    prepare();
    for (auto _ : state) port_fiber_switch(saver);
    if (saves_failed) state.SkipWithError("a save failed");
}
BENCHMARK(state_save_full)->Unit(benchmark::kMillisecond);

void state_load_full(benchmark::State& state) {
    prepare();
    if (saves_failed) return state.SkipWithError("the save failed");
    for (auto _ : state) {
        FILE* f = fopen(state_path.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        state_stream s{};
        s.loading = 1;
        s.path = state_path.c_str();
        s.length = (size_t)ftell(f);
        s.data = (uint8_t*)malloc(s.length);
        fseek(f, 0, SEEK_SET);
        if (fread(s.data, 1, s.length, f) != s.length) state.SkipWithError("short read");
        fclose(f);
        state_header header;
        state_blocks(&s, &header);
        free(s.data);
        // The loaded table names the saving fiber as the running one; this code runs on main.
        port_fiber_leave();
    }
}
BENCHMARK(state_load_full)->Unit(benchmark::kMillisecond);

} // namespace
