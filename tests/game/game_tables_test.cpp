// The tables built from config/: the 314 overlay descriptors in the runtime's order, the stage
// tables against them, and the executable's function table that save-game images need.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/core/game_view.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/stage.h"

namespace { namespace QLM_UNIT {

// Returns the first descriptor that matches both tier and file, or null if there is none. The
// uniqueness check on file_id in the first test is what makes "first" mean "only". The pointer
// refers to game_overlays itself, not to a copy.
const overlay_desc* by_file(uint32_t tier, uint32_t file) {
    for (uint32_t i = 0; i < game_overlay_count; i++)
        if (game_overlays[i].tier == tier && game_overlays[i].file_id == file) return &game_overlays[i];
    return nullptr;
}

TEST(GameTables, TheOverlayDescriptorsComeInTheRuntimesOrder) {
    // An assert, because the fixed indexes below run up to 313: 19 tier 1 overlays at 0 to 18, two
    // more at 19 and 20, then 293 stage scripts from 21 on.
    ASSERT_EQ(game_overlay_count, 314u);
    const struct {
        const char* name;
        uint32_t file;
    } tier1[] = {{"FIELDSTG", 358}, {"FIGHTSTG", 359}, {"CARDGAME", 353}, {"CNTY_SEL", 357}, {"SHOCKTST", 360},
                 {"SOUNDTST", 361}, {"STAGSLCT", 388}, {"STCRDABM", 389}, {"STCRDDEK", 458}, {"STCRDSHP", 462},
                 {"STVXNAME", 354}, {"STQLTITL", 464}, {"STFGTREP", 465}, {"STGVXLAB", 492}, {"STGMCARD", 494},
                 {"STGTRAIN", 498}, {"STITSHOP", 517}, {"STPLNMET", 518}, {"STSTATUS", 519}};
    for (uint32_t i = 0; i < 19; i++) {
        EXPECT_STREQ(game_overlays[i].name, tier1[i].name);
        EXPECT_EQ(game_overlays[i].file_id, tier1[i].file) << tier1[i].name;
        EXPECT_EQ(game_overlays[i].tier, 1u) << tier1[i].name;
    }
    EXPECT_STREQ(game_overlays[19].name, "WFIGHTMN");
    EXPECT_EQ(game_overlays[19].file_id, 520u);
    EXPECT_STREQ(game_overlays[20].name, "WFIGHTTS");
    EXPECT_EQ(game_overlays[20].file_id, 521u);
    std::set<uint32_t> files;
    // Seed just below WSTAG200, so that the first stage script passes the same strict comparison
    // as the rest, which also rejects a repeated name.
    std::string previous = "WSTAG199";
    for (uint32_t i = 21; i < game_overlay_count; i++) {
        const overlay_desc& d = game_overlays[i];
        EXPECT_EQ(strncmp(d.name, "WSTAG", 5), 0) << d.name;
        EXPECT_GT(std::string(d.name), previous) << "stage scripts in ascending order";
        previous = d.name;
        EXPECT_EQ(d.tier, 2u) << d.name;
        // Only the range is checked, since file ids need not ascend along with the names.
        EXPECT_TRUE(d.file_id >= 466 && d.file_id <= 2271) << d.name << " " << d.file_id;
    }
    EXPECT_STREQ(game_overlays[21].name, "WSTAG200");
    EXPECT_EQ(game_overlays[21].file_id, 466u);
    EXPECT_STREQ(game_overlays[313].name, "WSTAG974");
    EXPECT_EQ(game_overlays[313].file_id, 2271u);
    // insert().second is false when the id is already in the set, so this catches a file shared
    // across tiers as well as within one.
    for (uint32_t i = 0; i < game_overlay_count; i++)
        EXPECT_TRUE(files.insert(game_overlays[i].file_id).second) << game_overlays[i].name << ": one file per overlay";
}

TEST(GameTables, EveryStageWithAnOverlayHasItsEntryThere) {
    for (uint32_t stage = 0; stage < STAGE_COUNT; stage++) {
        // A zero entry marks a stage without an overlay. Its file must then be zero too, and there
        // is no descriptor to look up.
        if (!overlay_stage_entries[stage]) {
            EXPECT_EQ(overlay_stage_files[stage], 0) << "stage " << stage;
            continue;
        }
        const overlay_desc* d = by_file(1, (uint32_t)overlay_stage_files[stage]);
        // Stops the test here, since d is dereferenced just below.
        ASSERT_NE(d, nullptr) << "stage " << stage;
        bool found = false;
        for (uint64_t i = 0; i < d->function_count; i++) found |= d->functions[i].ps1_address == overlay_stage_entries[stage];
        EXPECT_TRUE(found) << "stage " << stage << ": " << d->name << " has no function at 0x" << std::hex
                           << overlay_stage_entries[stage];
    }
    // The loop accepts any stage whose entry and file are both zero, so these four are pinned
    // separately.
    const uint32_t without[] = {0, 1, 17, 23};
    for (uint32_t stage : without) EXPECT_EQ(overlay_stage_entries[stage], 0u) << stage;
}

TEST(GameTables, FunctionTablesAreSortedAndEndWithTheNonePair) {
    auto check = [](const char* name, const host_fn* f, uint64_t count) {
        // Starts at 1 so that f[i - 1] exists; strict order also rules out duplicate addresses.
        for (uint64_t i = 1; i < count; i++) EXPECT_LT(f[i - 1].ps1_address, f[i].ps1_address) << name << " " << i;
        for (uint64_t i = 0; i < count; i++) EXPECT_NE(f[i].function, nullptr) << name << " " << i;
        // Reads one element past count, so each table must hold count + 1 pairs; an empty one
        // still needs its terminator at index 0.
        EXPECT_EQ(f[count].function, nullptr) << name;
    };
    check("EXE", game_exe_functions, game_exe_function_count);
    for (uint32_t i = 0; i < game_overlay_count; i++)
        check(game_overlays[i].name, game_overlays[i].functions, game_overlays[i].function_count);
}

TEST(GameTables, EveryGameStateSlotHasAnAddressForTheSaveImage) {
    for (uint32_t i = 0; i < GAMESTATE_FUNC_SLOTS; i++) {
        ASSERT_NE(game_gamestate_funcs[i], nullptr) << i;
        // Looks the address up from the function pointer; zero counts as not found.
        EXPECT_NE(overlay_exe_address_of(game_gamestate_funcs[i]), 0u) << "gamestate_data.funcs[" << i << "]";
    }
    // The loop would still pass if two slots were swapped, so these two are tied to their
    // functions. The cast gives both sides the same pointer type.
    EXPECT_EQ(game_gamestate_funcs[4], (void (*)())gamestate_set_pending_map);
    EXPECT_EQ(game_gamestate_funcs[7], (void (*)())gamestate_party_member);
}

}} // namespace
