// The start-up's import of the game's data from a synthetic disc: the executable, the disc file
// table and all 314 overlay files at the size of their slots (target: under 100 ms).
#include <benchmark/benchmark.h>

#include "port/game_data.h"
#include "support/game_disc.h"

static void import_all_overlays_at_slot_size(benchmark::State& state) {
    game_disc_recipe recipe;
    // Each file fills its slot (166,736 or 23,072 bytes); its last sector's tail is padding.
    recipe.files = game_disc_overlay_files(82, 12);
    game_disc disc = game_disc_build_bootable(recipe);
    game_disc_insert(disc);
    for (auto _ : state) game_data_import();
    game_disc_eject();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)disc.image.size() / 2352 * 2048);
}
BENCHMARK(import_all_overlays_at_slot_size)->Unit(benchmark::kMillisecond);
