// The executable's tables come from the user's disc before the game starts: the random table
// found through pad_random_next's code, and gamestate_data's slot addresses, which a saved
// game's image holds.
#include <gtest/gtest.h>

#include <cstring>

#include "port/game_data.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "src/main/pad.h"
#include "support/game_disc.h"

namespace {

// Imports a disc of the recipe into this process and puts back what the import changed.
class ExecutableTablesImport : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(random_before, pad_random_table, sizeof random_before);
        functions_before = game_exe_functions;
        recipe.files = game_disc_overlay_files(1, 1);
    }
    void TearDown() override {
        game_disc_eject();
        memcpy(pad_random_table, random_before, sizeof random_before);
        game_exe_functions = functions_before;
    }
    void import() {
        game_disc disc = game_disc_build_bootable(recipe);
        game_power_on();
        game_disc_insert(disc);
        game_data_import();
    }
    game_disc_recipe recipe;
    uint16_t random_before[PAD_RANDOM_VALUES];
    const host_fn* functions_before;
};

TEST_F(ExecutableTablesImport, TheGameDrawsThePlantedRandomTable) {
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) recipe.random_table[i] = (uint16_t)((i * 2903 + 77) % 4096);
    import();
    const struct {
        int32_t seed;
        uint32_t next_index;
    } cases[] = {
        {0x1005, 6}, // the seed keeps its low 12 bits
        {0, 1},
        {4095, 0}, // the index wraps
    };
    for (const auto& c : cases) {
        pad_random_seed(c.seed);
        EXPECT_EQ(pad_random_next(), recipe.random_table[c.next_index]) << "seed " << c.seed;
    }
}

TEST_F(ExecutableTablesImport, ASavedGameImageHoldsTheConsoleSlotAddresses) {
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) recipe.gamestate_slots.push_back(0x80025000 + 0x40 * (23 - i));
    import();
    uint8_t image[GAMESTATE_SIZE];
    gamestate_snapshot(image);
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) {
        uint32_t word;
        memcpy(&word, image + GAMESTATE_DATA_BYTES + 4 * i, 4);
        EXPECT_EQ(word, recipe.gamestate_slots[i]) << "slot " << i;
        EXPECT_EQ(overlay_exe_address_of(game_gamestate_funcs[i]), recipe.gamestate_slots[i]) << "slot " << i;
    }
    for (uint32_t i = 1; i < game_exe_function_count; i++)
        EXPECT_LT(game_exe_functions[i - 1].ps1_address, game_exe_functions[i].ps1_address) << "sorted at " << i;
    EXPECT_EQ(game_exe_functions[game_exe_function_count].function, nullptr) << "the table still ends with none";
}

} // namespace
