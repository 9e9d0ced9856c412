// The executable's tables come from the user's disc before the game starts: the random table
// found through pad_random_next's code, and gamestate_data's slot addresses, which a saved
// game's image holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/game_data.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/game_disc.h"

namespace {

// Imports a disc of the recipe into this process and puts back what the import changed.
class ExecutableTablesImport : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < game_symbol_count; i++) {
            const game_symbol& g = game_symbols[i];
            const uint8_t* native = (const uint8_t*)g.native;
            symbols_before.emplace_back(native, native + g.readable);
        }
        memcpy(random_before, pad_random_table, sizeof random_before);
        memcpy(species_before, records_species, sizeof species_before);
        species_count_before = records_species_count;
        memcpy(items_before, records_items, sizeof items_before);
        item_count_before = records_item_count;
        memcpy(categories_before, records_categories, sizeof categories_before);
        memcpy(banks_before, sound_bank_table, sizeof banks_before);
        functions_before = game_exe_functions;
        recipe.files = game_disc_overlay_files(1, 1);
    }
    void TearDown() override {
        game_disc_eject();
        for (uint32_t i = 0; i < game_symbol_count; i++)
            if (!symbols_before[i].empty())
                memcpy(game_symbols[i].native, symbols_before[i].data(), symbols_before[i].size());
        memcpy(pad_random_table, random_before, sizeof random_before);
        memcpy(records_species, species_before, sizeof species_before);
        memcpy(records_items, items_before, sizeof items_before);
        records_item_count = item_count_before;
        memcpy(records_categories, categories_before, sizeof categories_before);
        memcpy(sound_bank_table, banks_before, sizeof banks_before);
        records_species_count = species_count_before;
        game_exe_functions = functions_before;
    }
    void import() {
        game_disc disc = game_disc_build_bootable(recipe);
        game_power_on();
        game_disc_insert(disc);
        game_data_import();
    }
    game_disc_recipe recipe;
    std::vector<std::vector<uint8_t>> symbols_before; // the readable bytes of every data symbol
    uint16_t random_before[PAD_RANDOM_VALUES];
    uint8_t species_before[RECORDS_SPECIES][RECORDS_SPECIES_BYTES];
    uint32_t species_count_before;
    records_item_record items_before[RECORDS_ITEMS];
    uint32_t item_count_before;
    const uint16_t* categories_before[RECORDS_CATEGORIES];
    const sound_bank_descriptor* banks_before[SOUND_BANKS];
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

TEST_F(ExecutableTablesImport, TheSpeciesLookupAnswersThePlantedRecords) {
    recipe.species[88 * 51 + 0x3F] = 0x5A; // the last species' hit points
    import();
    EXPECT_EQ(records_species_count, RECORDS_SPECIES);
    const struct {
        int32_t id;
        int32_t index; // -1: none
    } cases[] = {{383, 0}, {384, 1}, {434, 51}, {382, -1}, {435, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t* record = records_get_vexling_func(c.id);
        if (c.index < 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_EQ(record, records_species[c.index]);
        EXPECT_EQ(memcmp(record, recipe.species.data() + 88 * c.index, 88), 0);
    }
    EXPECT_EQ(records_get_vexling_func(434)[0x3F], 0x5A);
}

TEST_F(ExecutableTablesImport, ItemsPointIntoTheConvertedEquipmentData) {
    import();
    EXPECT_EQ(records_item_count, RECORDS_ITEMS);
    const struct {
        int32_t id;
        int32_t equipment; // the equipment record, -1: none
        uint8_t kind, type;
    } cases[] = {{1, -1, 1, 1}, {3, 3, 3, 3}, {6, 6, 1, 6}, {24, 0, 4, 24}, {401, -1, 1, 1}, {402, 2, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const records_item_record* item = records_item(c.id);
        ASSERT_EQ(item, &records_items[c.id - 1]);
        EXPECT_EQ(item->value0, c.id);
        EXPECT_EQ(item->value1, 1000 + c.id);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->type, c.type);
        if (c.equipment < 0) {
            EXPECT_EQ(item->equipment, nullptr);
            continue;
        }
        ASSERT_EQ(item->equipment, records_equipment + 16 * c.equipment);
        EXPECT_EQ(memcmp(item->equipment, recipe.equipment.data() + 16 * c.equipment, 16), 0);
    }
}

TEST_F(ExecutableTablesImport, TheCategoryListsAreCopiedWithTheirEnds) {
    recipe.categories = {{401, 402}, {}, {7}, {1, 2, 3, 4, 5, 6}, {300}};
    import();
    for (uint32_t list = 0; list < RECORDS_CATEGORIES; list++) {
        SCOPED_TRACE(list);
        std::vector<uint16_t> ids;
        for (const uint16_t* id = records_categories[list]; *id; id++) ids.push_back(*id);
        EXPECT_EQ(ids, recipe.categories[list]);
    }
}

TEST_F(ExecutableTablesImport, TheBankTablePointsAtCopiesOfTheDescriptors) {
    import();
    const struct {
        int32_t bank;
        int32_t body_file, head_file; // 0: no descriptor
        uint32_t second_sep;
    } cases[] = {{0, 0, 0, 0}, {1, 384, 371, 371u << 16 | 2}, {2, 390, 372, 0}, {3, 0, 0, 0}, {71, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        const sound_bank_descriptor* d = sound_bank_table[c.bank];
        if (!c.body_file) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_EQ(d, &sound_bank_descriptors[c.bank]);
        EXPECT_EQ(d->body_file, c.body_file);
        EXPECT_EQ(d->head_file, c.head_file);
        EXPECT_EQ(d->body_entry, (uint32_t)c.body_file << 16);
        EXPECT_EQ(d->sep_entries[1], c.second_sep);
    }
}

TEST_F(ExecutableTablesImport, TheTablesAtPinnedAddressesAreCopiedAsTheyAre) {
    const struct {
        const char* name;
        uint32_t address, size;
        const void* native;
    } cases[] = {
        {"records_techniques", 0x80042BDC, 7974, records_techniques},
        {"font_glyphs_14", 0x8004E5A4, 230 * 11, font_glyphs_14},
        {"font_glyphs_14_ext", 0x8004EF88, 114 * 11, font_glyphs_14_ext},
        {"font_glyphs_11", 0x8004F470, 230 * 11, font_glyphs_11},
        {"font_glyphs_11_ext", 0x8004FE54, 114 * 11, font_glyphs_11_ext},
        {"font_glyphs_9", 0x8005033C, 230 * 11, font_glyphs_9},
        {"font_glyphs_9_ext", 0x80050D20, 114 * 11, font_glyphs_9_ext},
        {"message_dialog_layouts", 0x8004DCF4, 128, message_dialog_layouts},
    };
    std::vector<std::vector<uint8_t>> planted;
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        for (uint32_t i = 0; i < c.size; i++) bytes[i] = (uint8_t)(i * 7 + c.address);
        recipe.exe_plants.push_back({c.address, bytes});
        planted.push_back(bytes);
    }
    import();
    for (size_t i = 0; i < planted.size(); i++)
        EXPECT_EQ(memcmp(cases[i].native, planted[i].data(), planted[i].size()), 0) << cases[i].name;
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
