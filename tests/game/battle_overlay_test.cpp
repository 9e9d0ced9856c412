// The battle overlays in the game's overlay table: FIGHTSTG resolves every console address of
// the battle's functions while it is current and no other, the tier-2 files load WFIGHTMN and
// WFIGHTTS, and loading FIGHTSTG again restores its queue and tables.
#include <gtest/gtest.h>


#include "game/battle_fixtures.h"
#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/log.h"
#include "runtime/core/overlay.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_portrait_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_80087070.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8008B69C.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009E994.h"

namespace { namespace QLM_UNIT {

// Every console address of the battle's functions; later battle work extends the list.
const overlay_function battle_functions[] = {
    {0x80087070, fn(battle_stage_task)},
    {0x80087160, fn(fightstg_entry)},
    {0x80089214, fn(fightstg_80089214)},
    {0x8008B69C, fn(fightstg_8008B69C)},
    {0x8008B7F4, fn(fightstg_8008B7F4)},
    {0x8008BC80, fn(fightstg_8008BC80)},
    {0x8008BEA8, fn(fightstg_8008BEA8)},
    {0x8008C004, fn(fightstg_8008C004)},
    {0x8008C220, fn(fightstg_8008C220)},
    {0x8008C2CC, fn(fightstg_8008C2CC)},
    {0x8008C454, fn(fightstg_8008C454)},
    {0x8008C514, fn(fightstg_8008C514)},
    {0x80091DAC, fn(battle_portrait_camera_new)},
    {0x80093FEC, fn(battle_portrait_frame)},
    {0x8009426C, fn(battle_portrait_new)},
    {0x8009B864, fn(battle_table_index)},
    {0x8009B8D0, fn(battle_table_lookup)},
    {0x8009B930, fn(battle_queue_add)},
    {0x8009B9D0, fn(battle_queue_advance_time)},
    {0x8009BA4C, fn(battle_queue_earliest)},
    {0x8009BC14, fn(battle_queue_select_code)},
    {0x8009BC54, fn(battle_queue_next_of_code)},
    {0x8009BC94, fn(battle_queue_find)},
    {0x8009BD44, fn(battle_queue_remove)},
    {0x8009BDA4, fn(battle_select_by_kind)},
    {0x8009C330, fn(battle_queue_cure)},
    {0x8009C4BC, fn(battle_queue_push2)},
    {0x8009C4F8, fn(battle_queue_push3)},
    {0x8009C534, fn(battle_queue_push1)},
    {0x8009C578, fn(battle_queue_push4)},
    {0x8009C5E8, fn(battle_queue_push5)},
    {0x8009C6A4, fn(battle_queue_push6)},
    {0x8009C740, fn(battle_queue_push7)},
    {0x8009C7D4, fn(battle_queue_push9)},
    {0x8009C8B0, fn(battle_queue_push10)},
    {0x8009C9C0, fn(battle_queue_push11)},
    {0x8009CB10, fn(battle_queue_push12)},
    {0x8009CC20, fn(battle_queue_push_timed)},
    {0x8009CD1C, fn(battle_queue_push_technique)},
    {0x8009CE84, fn(battle_queue_push8)},
    {0x8009CED0, fn(battle_queue_push18)},
    {0x8009CF00, fn(battle_queue_push19)},
    {0x8009CF54, fn(battle_queue_push20)},
    {0x8009CFB0, fn(battle_queue_push21)},
    {0x8009CFF4, fn(battle_queue_push22)},
    {0x8009D038, fn(battle_queue_push23)},
    {0x8009D06C, fn(battle_queue_push24)},
    {0x8009D0EC, fn(battle_queue_mark)},
    {0x8009E994, fn(battle_fighter_data)},
    {0x8009EADC, fn(battle_setup_load)},
    {0x8009EB94, fn(battle_fighter_block)},
    {0x8009EBE0, fn(battle_fighter_range)},
    {0x8009EC94, fn(battle_fighter_build)},
};

// The tests load other overlays and overwrite the battle's variables, all of which are global.
// Powering on before each test gives it FIGHTSTG as the current tier 1 overlay, and doing so again
// afterwards keeps the changes from the tests that follow.
class BattleOverlay : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }
};

TEST_F(BattleOverlay, EveryBattleAddressResolvesWhileFightstgIsCurrent) {
    expect_overlay_functions("FIGHTSTG", battle_functions);
}

TEST_F(BattleOverlay, AnAddressMissingFromTheListIsFatal) {
    // Each address lies 4 bytes past the start of a listed function, for example 0x8009B934 after
    // battle_queue_add at 0x8009B930. Only an exact start may resolve: an address inside a
    // function is no match for it.
    for (uint32_t address : {0x8009B934u, 0x8009D0F0u, 0x8009EC98u}) {
        // The call runs in a child process, so the fatal exit ends that process and the loop can
        // go on to the next address. Both the exit code and the message naming the overlay must
        // match.
        EXPECT_EXIT(overlay_resolve(1, address), ::testing::ExitedWithCode(PORT_EXIT_FATAL),
                    "is not a host function of FIGHTSTG")
            << std::hex << address;
    }
}

TEST_F(BattleOverlay, TheTierTwoFilesLoadTheBattleAndTheViewer) {
    struct {
        uint32_t file;
        const char* name;
    } cases[] = {{520, "WFIGHTMN"}, {521, "WFIGHTTS"}};
    for (const auto& c : cases) {
        // Both files go into the same slot, the second replacing the first, while the tier 1 slot
        // is not touched.
        overlay_load(2, c.file, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        // An assertion that stops the test, because the lines below read through this pointer.
        ASSERT_NE(overlay_current(2), nullptr) << c.name;
        EXPECT_STREQ(overlay_current(2)->name, c.name);
        EXPECT_EQ(overlay_current(2)->tier, 2u) << c.name;
        EXPECT_STREQ(overlay_current(1)->name, "FIGHTSTG") << "the battle stays beside it";
    }
}

TEST_F(BattleOverlay, LoadingFightstgAgainRestoresItsVariables) {
    // Changes one variable of each sort the overlay holds: a queue entry, the battle's state, a
    // table with starting values, and a pointer in a table of functions.
    battle_queue_push2(40);
    battle.current_fighter[1] = 2;
    battle_time_kinds[0].base = 1;
    battle_queue_funcs.battle_queue_earliest = nullptr;
    // File 359 is 0x167, FIGHTSTG itself. It is already current, so this also shows that loading
    // is not skipped for an overlay that is in place.
    overlay_load(1, 359, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    EXPECT_EQ(battle_queue.entries[0].code, 0) << "the queue starts empty";
    EXPECT_EQ(battle_queue.entries[0].time, 0);
    EXPECT_EQ(battle.current_fighter[1], 0);
    // A starting value other than 0 shows that the table is filled again with its contents, where
    // clearing the memory would have satisfied the checks on the queue and the fighter.
    EXPECT_EQ(battle_time_kinds[0].base, 1000);
    // The function table must point at the host's function again; a null left here would be called
    // by whatever next goes through the table.
    EXPECT_EQ(battle_queue_funcs.battle_queue_earliest, &battle_queue_earliest);
}

}} // namespace
