// The random table comes from the user's disc: found through pad_random_next's code in the
// executable, checked and copied before the game draws its first number.
#include <gtest/gtest.h>

#include <cstring>

#include "port/game_data.h"
#include "src/main/pad.h"
#include "support/game_disc.h"

namespace {

TEST(RandomTableImport, TheGameDrawsThePlantedTable) {
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) recipe.random_table[i] = (uint16_t)((i * 2903 + 77) % 4096);
    game_disc disc = game_disc_build_bootable(recipe);
    uint16_t before[PAD_RANDOM_VALUES];
    memcpy(before, pad_random_table, sizeof before);
    game_power_on();
    game_disc_insert(disc);
    game_data_import();
    const struct {
        int32_t seed;
        uint32_t next_index;
    } cases[] = {
        {0x1005, 6},   // the seed keeps its low 12 bits
        {0, 1},
        {4095, 0},     // the index wraps
    };
    for (const auto& c : cases) {
        pad_random_seed(c.seed);
        EXPECT_EQ(pad_random_next(), recipe.random_table[c.next_index]) << "seed " << c.seed;
    }
    game_disc_eject();
    memcpy(pad_random_table, before, sizeof before);
}

} // namespace
