// The executable's tables come from the user's disc before the game starts: the random table
// found through pad_random_next's code, and gamestate_data's slot addresses, which a saved
// game's image holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/message.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "support/game_disc.h"
#include "support/mips_assembler.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// Imports a disc of the recipe into this process; the scope puts back what the import changed.
class ExecutableTablesImport : public ::testing::Test {
protected:
    // Runs before each test body, so a test can still change recipe before it calls import.
    void SetUp() override { recipe.files = game_disc_overlay_files(1, 1); }
    // The disc is built from recipe as it stands at this call, then inserted, and game_data_import
    // comes last because it reads the inserted disc. A change made to recipe afterwards would
    // alter a test's expected values but not the imported tables.
    void import() {
        game_disc disc = game_disc_build_bootable(recipe);
        game_power_on();
        game_disc_insert(disc);
        game_data_import();
    }
    // As a member it is constructed before SetUp and destroyed after the test body, so it brackets
    // the import even when a failed ASSERT leaves the test early.
    import_scope scope;
    game_disc_recipe recipe;
};

TEST_F(ExecutableTablesImport, TheGameDrawsThePlantedRandomTable) {
    // The factor 2903 is odd, so two entries less than 4096 apart never hold the same value, and
    // reading a neighbouring entry by mistake shows. Entry 0 is 77, entry 1 is 2980 and entry 6 is
    // 17495 % 4096 = 1111.
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) recipe.random_table[i] = (uint16_t)((i * 2903 + 77) % 4096);
    import();
    const struct {
        int32_t seed;
        // The index moves on before the table is read: seed 0 answers entry 1, not entry 0. Seed
        // 0x1005 is cut to 5 and answers entry 6, and seed 4095 steps past the end to entry 0.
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
    // A species record is 88 bytes and the ids start at 383, so id 434 is record 434 - 383 = 51
    // and this byte lies at 88 * 51 + 63 = 4551. An import that stops a record short would miss
    // it.
    recipe.species[88 * 51 + 0x3F] = 0x5A; // the last species' hit points
    import();
    EXPECT_EQ(records_species_count, RECORDS_SPECIES);
    const struct {
        int32_t id;
        // The ids on both sides of the range, 382 and 435, must answer null rather than a pointer
        // just outside the table.
        int32_t index; // -1: none
    } cases[] = {{383, 0}, {384, 1}, {434, 51}, {382, -1}, {435, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        uint8_t* record = records_get_vexling_func(c.id);
        if (c.index < 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        // The pointer is asserted before the bytes are compared, because memcmp would read 88
        // bytes through a wrong or null record.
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
        // Item ids count from 1 while the array counts from 0: item 402 is records_items[401].
        ASSERT_EQ(item, &records_items[c.id - 1]);
        EXPECT_EQ(item->value0, c.id);
        EXPECT_EQ(item->value1, 1000 + c.id);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->type, c.type);
        // An item without equipment must hold a null pointer, so that it can be told from item 24,
        // which points at equipment record 0.
        if (c.equipment < 0) {
            EXPECT_EQ(item->equipment, nullptr);
            continue;
        }
        // Equipment records are 16 bytes, so item 402 with record 2 points 32 bytes into the
        // native array. The address is checked as well as the content, since a pointer to equal
        // bytes elsewhere would pass the memcmp alone.
        ASSERT_EQ(item->equipment, records_equipment + 16 * c.equipment);
        EXPECT_EQ(memcmp(item->equipment, recipe.equipment.data() + 16 * c.equipment, 16), 0);
    }
}

TEST_F(ExecutableTablesImport, TheIconTableCountsTheTypesTheItemsHave) {
    // An item record in the recipe is 12 bytes with the type in byte 9, and item 100 is record 99:
    // 12 * 99 + 9 = 1197.
    recipe.items[12 * 99 + 9] = 30; // item 100 of type 30, the highest
    recipe.icons[30] = 0x63;
    import();
    // The icon count follows from the items, not from a fixed size: the highest type is 30 and
    // types start at 0, which makes 31 icons. Without the change to item 100 the icon planted at
    // index 30 would have no item asking for it.
    EXPECT_EQ(records_icon_count, 31u);
    const struct {
        int32_t id;
        // The lookup goes from item id to type to icon: item 24 has type 24 and shows 0x62, item
        // 25 has type 0 and shows 0x4A. Id 0 names no item and answers 0.
        int32_t icon;
    } cases[] = {{1, 0x4B}, {24, 0x62}, {25, 0x4A}, {100, 0x63}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(records_funcs.records_char_table(c.id), c.icon) << "item " << c.id;
}

TEST_F(ExecutableTablesImport, ConditionRecordsTestThePlantedGameModeRanges) {
    import();
    // A condition record takes three bytes: the condition's number, the kind of test and its
    // argument. The record that ends the table counts too.
    EXPECT_EQ(gamestate_condition_count, recipe.conditions.size() / 3) << "every record planted, the end with them";
    EXPECT_EQ(gamestate_mode_range_count, 3u) << "the highest range a record names is 2";
    const struct {
        int32_t condition;
        int32_t game_mode;
        int32_t holds;
    } cases[] = {
        {5, 0, 1}, {5, 10, 1}, {5, 11, 0},  // range 0: 0 to 10
        {1, 21, 1}, {1, 30, 1}, {1, 20, 0}, // range 2: 21 to 30
        {9, 5, 0},                          // no record
    };
    // Flag ids from 28672 on ask conditions, so 28672 + 5 asks condition 5. Both ends of a range
    // belong to it: condition 5 holds in mode 10 and fails in 11, condition 1 fails in mode 20 and
    // holds in 21. A condition without a record answers 0.
    for (const auto& c : cases) {
        gamestate_data.game_mode = c.game_mode;
        EXPECT_EQ(gamestate_flag_test(28672 + c.condition, 1), c.holds)
            << "condition " << c.condition << " in game mode " << c.game_mode;
    }
}

// The code also reads a byte of another table by a constant (in the load delay after price A's
// load), whose bytes pass as game-mode ranges: the ranges are the table the code indexes by a
// condition's argument, so that table is no candidate of theirs.
TEST_F(ExecutableTablesImport, TheModeRangesAreTheTableTheArgumentIndexesNotABytePassingAsThem) {
    constexpr uint32_t passing = 0x80039D00; // ranges 1-2, 3-4, 5-6
    recipe.exe_plants.push_back({passing, {1, 2, 3, 4, 5, 6}});
    // The planted load becomes instruction 16 of the flag test, counted from 0. MIPS sign-extends
    // a load's 16-bit offset, so 0x9D00 counts as -0x6300 and the base register has to hold
    // 0x80040000 for the load to reach 0x80039D00.
    recipe.exe_plants.push_back(
        {GAME_DISC_FLAG_TEST_CODE + 4 * 16, mips::bytes({mips::lbu(mips::t9, (int16_t)(passing & 0xFFFF), mips::s2)})});
    import();
    // The count alone can't tell the two tables apart, because the six passing bytes also make
    // three ranges; the bounds below decide. It is asserted first since they index entry 2.
    ASSERT_EQ(gamestate_mode_range_count, 3u);
    // A range is two bytes, low then high, so range 2 is bytes 4 and 5 of the planted table. Had
    // the passing table been taken, they would be 5 and 6.
    EXPECT_EQ(gamestate_mode_ranges[2].low, recipe.mode_ranges[4]);
    EXPECT_EQ(gamestate_mode_ranges[2].high, recipe.mode_ranges[5]);
}

// The code also reads condition records by the same index from another table that passes as
// one: the table that holds the conditions the game names is taken, and answers the story's tests.
TEST_F(ExecutableTablesImport, OfTwoConditionTablesTheOneHoldingTheNamedConditionsIsTaken) {
    constexpr uint32_t decoy = 0x80039E00; // condition 5 tests range 1, then the end
    recipe.exe_plants.push_back({decoy, {5, 0x30, 1, 0xFF, 0, 0}});
    // This load indexes the decoy by t0, a register and not a constant address, so the way the
    // code reads it does not rule the decoy out. What does is its content: it holds condition 5
    // but not the others.
    recipe.exe_plants.push_back(
        {GAME_DISC_FLAG_TEST_CODE + 4 * 22, mips::bytes({mips::lbu(mips::t9, (int16_t)(decoy & 0xFFFF), mips::t0)})});
    import();
    EXPECT_EQ(gamestate_condition_count, recipe.conditions.size() / 3);
    gamestate_data.game_mode = 5;
    EXPECT_EQ(gamestate_flag_test(28672 + 5, 1), 1) << "condition 5 tests range 0 (0 to 10), not the decoy's range 1";
}

TEST_F(ExecutableTablesImport, MoneyConditionsUseTheTablesTheCodeComparesAddsAndSubtracts) {
    // Conditions 0 and 3 test the money against A's values 2 and 0, 1 gives B's value 1, 2 takes
    // C's value 1; the end record's argument is no condition's.
    recipe.conditions = game_disc_conditions({0, 0x20, 2, 1, 0x21, 1, 2, 0x22, 1, 3, 0x20, 0});
    // The last three bytes are the end record, and these two are its test and argument. It now
    // looks like a use of B's value 9; if the import took it for a condition, B's count would come
    // out as 10 instead of 2.
    recipe.conditions.end()[-2] = 0x21;
    recipe.conditions.end()[-1] = 9;
    import();
    // Each price table is as long as the highest argument a condition gives it, plus one. A is
    // asked for values 2 and 0, which makes 3 prices; B and C are asked for value 1, which makes 2
    // each.
    EXPECT_EQ(gamestate_prices_a.count, 3u);
    EXPECT_EQ(std::vector<int32_t>(gamestate_prices_a.prices, gamestate_prices_a.prices + 3),
              (std::vector<int32_t>{500, 1200, 9000}));
    // As a signed halfword 40000 would come out as -25536, and condition 1 would take money away
    // instead of giving it.
    EXPECT_EQ(gamestate_prices_b.count, 2u);
    EXPECT_EQ(std::vector<int32_t>(gamestate_prices_b.prices, gamestate_prices_b.prices + 2),
              (std::vector<int32_t>{100, 40000}))
        << "B's halfwords are read unsigned, as its loads are";
    EXPECT_EQ(gamestate_prices_c.count, 2u);
    EXPECT_EQ(std::vector<int32_t>(gamestate_prices_c.prices, gamestate_prices_c.prices + 2),
              (std::vector<int32_t>{300, 50}));
    const struct {
        int32_t money;
        int32_t condition;
        bool set; // gamestate_flag_set, else gamestate_flag_test(id, 1)
        // Compared only in the rows that test; the rows that set leave it 0.
        int32_t answer;
        // A test leaves the money alone, while a set changes it within limits. Condition 1 adds
        // 40000: 1000 becomes 41000, but 9999990 stops at 9999999. Condition 2 subtracts 50: 1000
        // becomes 950, but 20 stops at 0 instead of going negative.
        int32_t money_after;
    } cases[] = {
        {9000, 0, false, 1, 9000}, {8999, 0, false, 0, 8999}, {500, 3, false, 1, 500}, {499, 3, false, 0, 499},
        {1000, 1, true, 0, 41000},  {9999990, 1, true, 0, 9999999}, {1000, 2, true, 0, 950}, {20, 2, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        // Set anew for each row, because the rows that set a condition leave the money changed.
        gamestate_data.money = c.money;
        if (c.set) gamestate_flag_set(28672 + c.condition, 1);
        else EXPECT_EQ(gamestate_flag_test(28672 + c.condition, 1), c.answer) << "money " << c.money;
        EXPECT_EQ(gamestate_data.money, c.money_after) << "money " << c.money;
    }
}

TEST_F(ExecutableTablesImport, TheStrengthTableTakesItsRoomOfSignedThresholds) {
    import();
    EXPECT_EQ(gamestate_strength_threshold_count, 512u) << "no table the code reads lies above it";
    EXPECT_EQ(std::vector<int32_t>(gamestate_strength_thresholds, gamestate_strength_thresholds + 4),
              (std::vector<int32_t>{10, -5, 300, 0}));
    for (int32_t& slot : gamestate_data.party) slot = -1; // no member: the strength is 0
    const struct {
        // With a strength of 0 a threshold holds when it is 0 or less: 10 and 300 fail, -5 and 0
        // hold. Read as unsigned, -5 would be a large number and threshold 1 would fail. Threshold
        // 511 is the last of the 512.
        int32_t b, holds;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {511, 1}};
    for (const auto& c : cases) EXPECT_EQ(gamestate_flag_test(29184 + c.b, 1), c.holds) << "threshold " << c.b;
}

TEST_F(ExecutableTablesImport, TheCategoryListsAreCopiedWithTheirEnds) {
    // The second list is empty, so its pointer must lead to an end mark and not be null: the loop
    // below reads *id at once. Ids such as 401 need the full 16 bits.
    recipe.categories = {{401, 402}, {}, {7}, {1, 2, 3, 4, 5, 6}, {300}};
    import();
    for (uint32_t list = 0; list < RECORDS_CATEGORIES; list++) {
        SCOPED_TRACE(list);
        std::vector<uint16_t> ids;
        // The copied 0 is what stops this loop; a list copied without it would run on into
        // whatever follows.
        for (const uint16_t* id = records_categories[list]; *id; id++) ids.push_back(*id);
        EXPECT_EQ(ids, recipe.categories[list]);
    }
}

TEST_F(ExecutableTablesImport, TheBankTablePointsAtCopiesOfTheDescriptors) {
    import();
    const struct {
        int32_t bank;
        int32_t body_file, head_file; // 0: no descriptor
        // A word with the file number in its upper 16 bits: 371 << 16 | 2 is 0x01730002. The
        // body's word is built the same way with 0 below, so file 384 gives 0x01800000.
        uint32_t second_sep;
    } cases[] = {{0, 0, 0, 0}, {1, 384, 371, 371u << 16 | 2}, {2, 390, 372, 0}, {3, 0, 0, 0}, {71, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        const sound_bank_descriptor* d = sound_bank_table[c.bank];
        if (!c.body_file) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        // A bank with a descriptor uses the native copy at its own index, and a bank without one
        // has a null in the table. The assert guards the reads through d below.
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
        // The sizes must be exact, as the font tables lie only two bytes apart: font_glyphs_14 has
        // 230 records of 11 bytes and ends at 0x8004E5A4 + 2530 = 0x8004EF86, and the next table
        // starts at 0x8004EF88.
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
        // The low byte of the address sets the first value, and it differs for each table here
        // (0xA4 for font_glyphs_14, 0x88 for its extension), so swapped tables show. Steps of 7
        // repeat only after 256 bytes, so a copy shifted by a few bytes shows too.
        for (uint32_t i = 0; i < c.size; i++) bytes[i] = (uint8_t)(i * 7 + c.address);
        recipe.exe_plants.push_back({c.address, bytes});
        planted.push_back(bytes);
    }
    import();
    for (size_t i = 0; i < planted.size(); i++)
        EXPECT_EQ(memcmp(cases[i].native, planted[i].data(), planted[i].size()), 0) << cases[i].name;
}

TEST_F(ExecutableTablesImport, TheGlyphSetsPointAtTheNativeFontsAndMaps) {
    // A glyph set record is 24 bytes and starts with its blend rate, so byte 48 is set 2's.
    recipe.glyph_sets[2 * 24] = 3; // set 2 blends at rate 3
    // Map entries are 4 bytes with the code first, low byte first: 0x60, 0x82 at byte 400 make
    // entry 100's code 0x8260.
    recipe.glyph_map_main[4 * 100] = 0x60, recipe.glyph_map_main[4 * 100 + 1] = 0x82;
    recipe.glyph_map_ext[4 * 115] = 0xFF, recipe.glyph_map_ext[4 * 115 + 1] = 0xFF;
    import();
    const struct {
        uint32_t set;
        uint8_t blend;
        int8_t line_height;
        const font_glyph *glyphs, *ext_glyphs;
    } cases[] = {
        {0, 255, 0, nullptr, nullptr},
        {1, 255, 14, font_glyphs_14, font_glyphs_14_ext},
        {2, 3, 11, font_glyphs_11, font_glyphs_11_ext},
        {3, 255, 9, font_glyphs_9, font_glyphs_9_ext},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const glyph_set& set = message_glyph_sets[c.set];
        EXPECT_EQ(set.blend, c.blend);
        EXPECT_EQ(set.line_height, c.line_height);
        EXPECT_EQ(set.glyphs, c.glyphs);
        EXPECT_EQ(set.ext_glyphs, c.ext_glyphs);
        // The three real sets share one pair of maps and differ in their fonts; set 0 has neither
        // maps nor fonts.
        EXPECT_EQ(set.map_main, c.set ? glyph_map_main : nullptr);
        EXPECT_EQ(set.map_ext, c.set ? glyph_map_ext : nullptr);
        // The bound is 230 + 4: the font holds 230 glyphs and its first record is glyph 4, so
        // glyph 233 is the last one in it.
        EXPECT_EQ(set.main_bound, c.set ? 234 : 0);
        EXPECT_EQ(set.ext_count, c.set ? 114 : 0);
    }
    EXPECT_EQ(glyph_map_main[100].code, 0x8260);
    EXPECT_EQ(glyph_map_main[100].glyph, 100);
    EXPECT_EQ(glyph_map_ext[1].code, 0x8140);
    EXPECT_EQ(glyph_map_ext[114].code, 0x8140 + 113);
    // Entry 115 lies just past the 114 extension glyphs and must be copied too, with the 0xFFFF
    // planted above.
    EXPECT_EQ(glyph_map_ext[115].code, 0xFFFF);
}

TEST_F(ExecutableTablesImport, ATextInGlyphSetOneDrawsThePlantedGlyphs) {
    // Glyphs 4 and 5 of the 14-pixel font: page, u, v, palette x and row, width, height, x and y
    // offsets, advance.
    std::vector<uint8_t> font(230 * 11);
    const uint8_t four[11] = {0, 16, 32, 16, 1, 7, 12, 1, 2, 8, 0}, five[11] = {1, 40, 48, 0, 0, 5, 10, 0, 1, 6, 0};
    std::copy_n(four, 11, font.begin());
    std::copy_n(five, 11, font.begin() + 11);
    recipe.exe_plants.push_back({0x8004E5A4, font});
    overlay_snapshot(); // the ordering tables' tag window
    import();
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(32768);
    const vram_rect screen = {0, 0, 320, 240};
    gfx_layer* layer = gfx_module.gfx_add_layer(&screen, 3, 0x1000);
    // The pen starts at (10, 20). Glyph 4 has offsets (1, 2) and lands at (11, 22); the pen then
    // moves to 10 + 1 + 8 = 19, where glyph 5 with offsets (0, 1) lands at (19, 21).
    message_window* window = message_open(0x1000, 1, 10, 20);
    const uint8_t text[] = {4, 5, 0};
    window->message_set_entry(window, text, -1);
    task_object* root = &window->task;
    for (int frame = 0; frame < 2; frame++) {
        // Emptied before the task runs, so the packets read after the loop are the second frame's
        // alone.
        layer->clear_ot(layer);
        gfx_module.gfx_set_packet_ptr(gfx_module.buffers[gfx_module.drawing_index]);
        // The run answers the root to go on with, which the next frame and the kill at the end
        // must use.
        root = heap_objects.task_run(root);
    }
    std::vector<std::vector<uint32_t>> rects;
    // The ordering table yields the later glyph first, so inserting at the front restores the
    // order of the text. Packets other than the 0x64 sprites are left out.
    for (const auto& p : linked_packets(layer->ot_entry(layer, 0), layer->ot_current(layer), (uint32_t)layer->length))
        if (p[0] >> 24 == 0x64) rects.insert(rects.begin(), p);
    // Palette word: (320 + palette x) >> 4 | row << 6; the pen moves by x offset + advance.
    const std::vector<std::vector<uint32_t>> want = {
        {0x64808080u, 22u << 16 | 11, (21u | 1u << 6) << 16 | 32u << 8 | 16, 12u << 16 | 7},
        {0x64808080u, 21u << 16 | 19, 20u << 16 | 48u << 8 | 40, 10u << 16 | 5},
    };
    EXPECT_EQ(rects, want);
    heap_objects.task_kill(root);
    game_power_on();
}

TEST_F(ExecutableTablesImport, TheStarterListAndTheEquipmentSetsAreThePlanted) {
    // 316 does not fit in one byte, so an import that reads the ids as bytes would fail here.
    recipe.starter_list[39] = 316;
    // Creature 2's set: four items of type 0, which add nothing of their own.
    recipe.equipment_sets[8] = 25, recipe.equipment_sets[9] = 50, recipe.equipment_sets[10] = 75;
    recipe.equipment_sets[11] = 100;
    import();
    for (uint32_t i = 0; i < GAMESTATE_DECK_CARDS; i++)
        EXPECT_EQ(gamestate_starter_list[i], (int32_t)recipe.starter_list[i]) << "id " << i;
    for (uint32_t n = 0; n < GAMESTATE_CREATURES; n++)
        for (uint32_t k = 0; k < 6; k++)
            EXPECT_EQ(gamestate_set_bonuses[n][k], (int16_t)(n + 1 + k)) << "creature " << n << ", bonus " << k;
    const struct {
        const char* shows;
        // The set counts only when the four slots match it one by one: the same items in another
        // order add nothing, like a set with one slot empty.
        int16_t worn[4];
        int16_t bonus; // added to totals 6 to 11: the set's bonus k is 3 + k for creature 2
    } cases[] = {
        {"the whole set", {25, 50, 75, 100}, 1},
        {"three of it", {25, 50, 75, 0}, 0},
        {"the set in another order", {50, 25, 75, 100}, 0},
    };
    for (const auto& c : cases) {
        vexling_record& v = gamestate_data.creatures[2].vexling;
        // Cleared for each row, so that nothing but the stats and items set below can add to the
        // totals. With the whole set, total 6 is 100 + 3 and total 11 is 100 + 8.
        memset(&v, 0, sizeof v);
        for (int32_t s = 6; s <= 11; s++) v.stats[s] = 100;
        memcpy(v.equipped, c.worn, sizeof c.worn);
        int16_t totals[VEXLING_TOTALS];
        gamestate_creature_totals(2, totals);
        for (int32_t s = 6; s <= 11; s++)
            EXPECT_EQ(totals[s], 100 + (c.bonus ? 3 + (s - 6) : 0)) << c.shows << ": total " << s;
    }
}

// The encounter record starts as the executable's 84 bytes before its slot say: random
// encounters on, no debug stage values, the battle set-up words.
TEST_F(ExecutableTablesImport, TheEncounterRecordStartsWithTheExecutablesValues) {
    // The 84 bytes are put together in the record's order: six words (24), three enemies of 12
    // bytes (36), sixteen single bytes and two words (8).
    std::vector<uint8_t> record = mips::bytes({1, 0xFFFFFFFF, 0xFFFFFFFF, 7, 0x5A, 120});
    std::vector<uint8_t> enemies(36);
    // The halfwords are stored low byte first: 0x2D, 0x01 is species 301 and 0x2C, 0x01 is 300 hit
    // points. It goes in at byte 12, as enemy 1, while enemy 0 stays zero.
    const uint8_t second_enemy[12] = {0x2D, 0x01, 0, 0, 0x0C, 0, 0x2C, 0x01, 0x28, 0, 0x10, 0};
    memcpy(enemies.data() + 12, second_enemy, sizeof second_enemy);
    record.insert(record.end(), enemies.begin(), enemies.end());
    // The two zeros at the end fill the twelve restrictions up to a multiple of 4, so the closing
    // words start at byte 76.
    record.insert(record.end(), {0x03, 0x0D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0});
    std::vector<uint8_t> tail = mips::bytes({1, 0x11});
    record.insert(record.end(), tail.begin(), tail.end());
    ASSERT_EQ(record.size(), 84u);
    recipe.exe_plants.push_back({0x80042B1C, record});
    // Emptied first, so that values left by an earlier test can't pass for imported ones. That
    // also empties the function slot, which is therefore set again on the next line before the
    // import has to leave it alone.
    records_state = {};
    records_state.records_clear_choice = records_clear_choice;
    import();
    EXPECT_EQ(records_state.encounters_on, 1);
    EXPECT_EQ(records_state.debug_values[0], -1);
    EXPECT_EQ(records_state.debug_values[1], -1);
    EXPECT_EQ(records_state.arena_id, 7);
    EXPECT_EQ(records_state.battle_music, 0x5A);
    EXPECT_EQ(records_state.battle_id, 120);
    EXPECT_EQ(records_state.enemies[0].species, 0);
    EXPECT_EQ(records_state.enemies[1].species, 301);
    EXPECT_EQ(records_state.enemies[1].stat0, 12);
    EXPECT_EQ(records_state.enemies[1].hp, 300);
    EXPECT_EQ(records_state.enemies[1].gauge, 40);
    EXPECT_EQ(records_state.enemies[1].scale, 16);
    EXPECT_EQ(records_state.surprise, 3);
    EXPECT_EQ(records_state.encounter_byte, 13);
    EXPECT_EQ(records_state.restrictions[0], 1);
    EXPECT_EQ(records_state.restrictions[11], 12);
    EXPECT_EQ(records_state.forced_drop, 1);
    EXPECT_EQ(records_state.forced_item, 0x11);
    EXPECT_EQ(records_state.records_clear_choice, records_clear_choice) << "the slot stays the native function";
    EXPECT_EQ(records_state.form_gauges[0], 0) << "past the 84 bytes nothing is taken";
}

TEST_F(ExecutableTablesImport, EveryModulesSlotFunctionsTakeTheAddressesItsRecordHolds) {
    recipe.exe_plants.push_back({0x8004DE00 + 8, mips::bytes({0x80021100})}); // message_module's message_init
    import();
    const struct {
        const char* name;
        // One common pointer type lets functions of different signatures share the table; they are
        // only looked up through it, not called.
        void (*function)();
        uint32_t address;
    } cases[] = {
        {"pad_random_next", (void (*)())pad_random.pad_random_next, GAME_DISC_RANDOM_NEXT_CODE},
        {"records_item", (void (*)())records_funcs.records_item, GAME_DISC_RECORDS_ITEM_CODE},
        {"records_char_table", (void (*)())records_funcs.records_char_table, GAME_DISC_CHAR_TABLE_CODE},
        {"sound_load_bank", (void (*)())sound_module.sound_load_bank, GAME_DISC_LOAD_BANK_CODE},
        {"records_get_vexling", (void (*)())records_get_vexling_func, GAME_DISC_GET_VEXLING_CODE},
        {"message_init", (void (*)())message_module.message_init, 0x80021100},
    };
    for (const auto& c : cases) EXPECT_EQ(overlay_exe_address_of(c.function), c.address) << c.name;
    // The comparison is strict, so two entries with the same address fail as well as two out of
    // order.
    for (uint32_t i = 1; i < game_exe_function_count; i++)
        EXPECT_LT(game_exe_functions[i - 1].ps1_address, game_exe_functions[i].ps1_address) << "sorted at " << i;
}

TEST_F(ExecutableTablesImport, ASavedGameImageHoldsTheConsoleSlotAddresses) {
    // The addresses fall as the slots rise: slot 0 gets 0x800255C0 and slot 1 gets 0x80025580. The
    // function table must be sorted by address, so a slot's place in the record can't stand in for
    // its place there.
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) recipe.gamestate_slots.push_back(0x80025000 + 0x40 * (23 - i));
    import();
    uint8_t image[GAMESTATE_SIZE];
    gamestate_snapshot(image);
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) {
        uint32_t word;
        // The slots follow the data bytes as 4-byte words. They are copied out because a byte
        // array need not be aligned for a word read.
        memcpy(&word, image + GAMESTATE_DATA_BYTES + 4 * i, 4);
        EXPECT_EQ(word, recipe.gamestate_slots[i]) << "slot " << i;
        EXPECT_EQ(overlay_exe_address_of(game_gamestate_funcs[i]), recipe.gamestate_slots[i]) << "slot " << i;
    }
    for (uint32_t i = 1; i < game_exe_function_count; i++)
        EXPECT_LT(game_exe_functions[i - 1].ps1_address, game_exe_functions[i].ps1_address) << "sorted at " << i;
    EXPECT_EQ(game_exe_functions[game_exe_function_count].function, nullptr) << "the table still ends with none";
}

}} // namespace
