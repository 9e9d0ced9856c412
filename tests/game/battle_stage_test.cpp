// The battle stage and the end of a battle: which tier-2 overlay the stage loads and what it
// keeps, the battle kind of the special encounters, the map a battle ends on, the dropped item,
// the party handed back to the game and the marks of the battle results.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/overlay_functions.h"
#include "port/game/patches.h"
#include "runtime/core/arena.h"
#include "runtime/core/bytes.h"
#include "runtime/core/overlay.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_80087070.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/main/fade.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/stage.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800A7C00.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_800AA06C.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace { namespace QLM_UNIT {

enum : int32_t { PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };

// Each test runs between two calls of battle_power_on, one before and one after, so that battle
// globals written by one test do not reach the next. The patches global gets its own copy besides,
// because the party XP test writes into it.
class BattleStage : public ::testing::Test {
protected:
    void SetUp() override {
        battle_power_on();
        // The copy is taken before the test body can switch a patch on, and TearDown puts it back.
        kept_patches = patches;
    }
    void TearDown() override {
        patches = kept_patches;
        battle_power_on();
    }
    // The copy takes its type from the global itself, so it follows a change of the declaration.
    decltype(patches) kept_patches;
};

// Reads two bytes, low byte first, at a byte offset into the results. A wider value shows up cut
// to its low 16 bits: battle id 0x10123 reads back as 0x0123.
uint16_t result16(int32_t offset) { return le16(records_battle_results + offset); }

// Copies the four mark bytes of party slot m, so that a test can compare them in one go. In the
// tests below byte 0 marks that the member took part, byte 1 that it fought in its first listed
// form and byte 2 in its second.
std::array<uint8_t, 4> member(int32_t m) {
    const uint8_t* b = battle_results_member(m);
    return {b[0], b[1], b[2], b[3]};
}

// The two tier-2 overlays' files, and a fighter file without fighters for the scene's models.
void serve_tier_two_files() {
    battle_file_serve(BATTLE_OVERLAY_FILE_MAIN, {1, 2, 3, 4});
    battle_file_serve(BATTLE_OVERLAY_FILE_VIEWER, {5, 6, 7, 8});
    battle_fighters_serve({});
}

// Pairs each overlay address with the function that must answer for it while WFIGHTMN is current.
// The entries with an address in their name come first and the named ones follow, so the table is
// not sorted by address.
const overlay_function wfightmn_functions[] = {
    {0x800A6920, fn(wfightmn_800A6920)}, {0x800A69B8, fn(wfightmn_800A69B8)}, {0x800A69F0, fn(wfightmn_800A69F0)},
    {0x800A6B18, fn(wfightmn_800A6B18)}, {0x800A7C00, fn(wfightmn_800A7C00)}, {0x800A9FF0, fn(wfightmn_800A9FF0)},
    {0x800AA06C, fn(wfightmn_800AA06C)}, {0x800AA110, fn(wfightmn_800AA110)}, {0x800AA1F0, fn(wfightmn_800AA1F0)},
    {0x800AA9F0, fn(wfightmn_800AA9F0)}, {0x800AAB10, fn(wfightmn_800AAB10)}, {0x800AABA0, fn(wfightmn_800AABA0)},
    {0x800AABF0, fn(wfightmn_800AABF0)}, {0x800A5ECC, fn(wfightmn_load_task)}, {0x800A6414, fn(wfightmn_load_new)},
    {0x800A6440, fn(wfightmn_screen_build)}, {0x800A66B0, fn(wfightmn_fill_slots)},
    {0x800A684C, fn(wfightmn_surprise_test)}, {0x800A6C44, fn(wfightmn_main_task)},
    {0x800A7418, fn(wfightmn_command_turn)}, {0x800A7FE4, fn(wfightmn_flee_step)},
    {0x800A89F0, fn(wfightmn_pick_turn)}, {0x800A97BC, fn(wfightmn_victory_wait)},
    {0x800A9CB4, fn(wfightmn_event_step)},
};

TEST_F(BattleStage, EveryWfightmnAddressResolvesWhileItIsCurrent) {
    overlay_load(2, BATTLE_OVERLAY_FILE_MAIN, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    expect_overlay_functions(2, "WFIGHTMN", wfightmn_functions);
}

// Writes a mark into the overlay's data and watches whether it survives. A second load of the
// current overlay must keep the 99, while a load after the viewer has taken tier 2 must bring back
// the 20 from the data.
TEST_F(BattleStage, WfightmnStartsFromItsDataUnlessItIsCurrentAlready) {
    serve_tier_two_files();
    overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_MAIN);
    // 99 differs from the loaded value 20, so the later checks can tell kept data from restored
    // data.
    battle_status_looks[3].sub_kind = 99;
    overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_MAIN);
    EXPECT_EQ(battle_status_looks[3].sub_kind, 99) << "a current overlay is not loaded again";
    // Makes the other tier-2 overlay current, without which the next load would be skipped like
    // the one before it.
    overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_VIEWER);
    overlay_module.overlay_load_file(BATTLE_OVERLAY_FILE_MAIN);
    EXPECT_EQ(battle_status_looks[3].sub_kind, 20) << "a load restores its data";
}

TEST_F(BattleStage, ParameterZeroRunsTheBattleBesideTheStage) {
    serve_tier_two_files();
    gamestate_data.scene_param = 0;
    // The record, the results and the clock are all filled with leftovers here, so the zeros
    // checked further down must come from the stage's set-up.
    battle.escape_count = 5;
    records_battle_results[0] = 0x44;
    battle_clock_mode = BATTLE_CLOCK_SLOW;
    battle_clock_remainder = 3;
    // -1 stands for a step that was not written.
    battle_frame_step = -1;
    // The set-up frame's time reads 2 at first and 7 at every later asking: a tick of the clock
    // besides the one that sets the mode would leave the step at 7.
    static int32_t asked;
    // The counter is static because the replacement below must convert to a plain function pointer
    // and so cannot capture a local. It keeps its value between runs of the test, hence the reset.
    asked = 0;
    int32_t (*kept_frame_ticks)() = gfx_module.gfx_frame_ticks;
    // Answers 2 the first time and 7 from then on, so the step seen after the frame tells how
    // often the clock asked.
    gfx_module.gfx_frame_ticks = [] { return asked++ == 0 ? 2 : 7; };
    task_object* stage = battle_run_frames(fightstg_entry(), 1);
    // Put back before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // keep the replacement installed for later tests.
    gfx_module.gfx_frame_ticks = kept_frame_ticks;
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(overlay_current(2), nullptr);
    EXPECT_STREQ(overlay_current(2)->name, "WFIGHTMN");
    task_object* main = place(stage, 0);
    ASSERT_NE(main, nullptr) << "the entry's task is the stage's child";
    EXPECT_EQ(main, heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MAIN, -1, -1));
    EXPECT_EQ(main->main_fn, &wfightmn_main_task);
    EXPECT_EQ(main->places, (int32_t)BATTLE_MAIN_PLACES);
    EXPECT_EQ(stage->state, 1);
    EXPECT_EQ(battle_clock_mode, 0);
    EXPECT_EQ(battle_clock_remainder, 0);
    EXPECT_EQ(battle_frame_step, 2) << "the mode's step is set at once, by the set-up frame's one tick";
    // Sets the slow mode by hand with 3 ticks left over. The 2 ticks of the next frame make 5,
    // which give one step and leave 1, so four ticks are spent on a slow step.
    battle_clock_mode = BATTLE_CLOCK_SLOW;
    battle_clock_remainder = 3;
    gfx_module.frame_ticks = 2;
    stage = battle_run_frames(stage, 1);
    EXPECT_EQ(battle_frame_step, 1) << "the clock ticks once on the next frame: 3 + 2 ticks make a slow step";
    EXPECT_EQ(battle_clock_remainder, 1);
    EXPECT_EQ(battle.escape_count, 0) << "a battle starts with an empty record";
    EXPECT_EQ(records_battle_results[0], 0) << "and empty results";
    battle_clock_mode = BATTLE_CLOCK_DOUBLE; // a mode the stage sets no more
    for (int frame = 0; frame < 3; frame++) {
        // Clears the step before each frame, so that a frame without a clock tick would show -1
        // and not the 6 of the frame before. In the double mode 3 ticks give 6.
        battle_frame_step = -1;
        gfx_module.frame_ticks = 3;
        stage = battle_run_frames(stage, 1);
        EXPECT_EQ(battle_frame_step, 6) << "the clock ticks every frame";
    }
    EXPECT_EQ(battle_clock_mode, BATTLE_CLOCK_DOUBLE);
    EXPECT_EQ(place(stage, 0), main);
    heap_objects.task_kill(stage);
}

// The arena is the random number modulo 27, plus 1, which gives 1 to 27. 26 gives 27, 27 wraps to
// 1, and 4095 leaves 18 after 151 times 27 and gives 19.
TEST_F(BattleStage, AParameterRunsTheViewerOnARandomArena) {
    struct {
        uint16_t random;
        int32_t arena;
    } cases[] = {{0, 1}, {26, 27}, {27, 1}, {53, 27}, {4095, 19}};
    for (const auto& c : cases) {
        // All cases run in one test, so the state and the served files are set up afresh for each.
        battle_power_on();
        serve_tier_two_files();
        gamestate_data.scene_param = 3;
        battle_random_table({c.random});
        // The same leftovers as in the battle's test, but here they must survive: running the
        // viewer does not start a battle.
        battle.escape_count = 5;
        records_battle_results[0] = 0x44;
        task_object* stage = battle_run_frames(fightstg_entry(), 1);
        ASSERT_NE(stage, nullptr);
        ASSERT_NE(overlay_current(2), nullptr);
        EXPECT_STREQ(overlay_current(2)->name, "WFIGHTTS");
        EXPECT_EQ(records_state.arena_id, c.arena) << c.random;
        task_object* viewer = place(stage, 0);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->cls, 0) << "the viewer is not registered";
        EXPECT_EQ(viewer->places, 11);
        // With class 0 the viewer is not found as the main task either, so a lookup by that class
        // must come back empty.
        EXPECT_EQ(heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MAIN, -1, -1), nullptr);
        EXPECT_EQ(battle.escape_count, 5) << "the battle record is left alone";
        EXPECT_EQ(records_battle_results[0], 0x44) << "so are the results";
        EXPECT_EQ(battle_clock_mode, 0);
        heap_objects.task_kill(stage);
    }
}

// Kinds 1 to 3 need both the right previous map and the right battle id: 557 with 323, 570 with
// 11, 626 with 30. Battle 324 gives kind 4 from each map tried, those three included. The other
// pairs give 0, even when one half of a special pair matches.
TEST_F(BattleStage, TheSpecialEncountersSetTheBattleKind) {
    struct {
        int32_t previous_map, battle_id;
        int16_t kind;
    } cases[] = {
        {557, 323, 1}, {570, 11, 2}, {626, 30, 3},       {557, 324, 4}, {570, 324, 4}, {626, 324, 4},
        {100, 324, 4}, {557, 11, 0}, {570, 323, 0},     {626, 31, 0},  {558, 323, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        // 9 is no kind expected here, so a result of 0 proves that the kind was written. The word
        // and the flag get values other than 0 because kind 4 must clear them and the other kinds
        // must leave them as they are.
        battle.battle_kind = 9;
        battle.kind_word = 77;
        battle.kind_flag = 2;
        gamestate_data.previous_map = c.previous_map;
        records_state.battle_id = c.battle_id;
        battle_kind_start();
        EXPECT_EQ(battle.battle_kind, c.kind) << c.previous_map << " " << c.battle_id;
        bool cleared = c.kind == 4;
        EXPECT_EQ(battle.kind_word, cleared ? 0 : 77) << c.previous_map << " " << c.battle_id;
        EXPECT_EQ(battle.kind_flag, cleared ? 0 : 2) << c.previous_map << " " << c.battle_id;
    }
}

// A battle main task as the entry makes it, with the end event of an outcome queued.
task_object* ending_battle(int32_t outcome) {
    task_object* main = wfightmn_800A9FF0();
    battle_queue_push1(outcome);
    return main;
}

// Calls the end handler directly, one call standing for one frame. The task runner is not
// involved, so the fade the handler creates does not advance by itself; run_fade moves it on. This
// lets a test look at the handler with the fade standing still.
void run_end(task_object* main, int32_t calls) {
    for (int32_t n = 0; n < calls; n++) wfightmn_800A7C00(main, main->work);
}

// Runs the end's fade until it is done (at most 20 frames); → the frames it took.
int32_t run_fade(task_object* main) {
    task_object* fade = place(main, BATTLE_MAIN_HANDLER);
    int32_t frames = 0;
    // Without a fade the loop does not start and the result is 0. The limit of 20 keeps a fade
    // that does not finish from hanging the test.
    while (fade && fade->state != FADE_DONE && frames < 20) {
        heap_objects.task_run(fade);
        frames++;
    }
    return frames;
}

// Creatures 0 and 1 in party slots 0 and 1, slot 2 empty; a file 463 for the drop.
void party_of_two() {
    int16_t stats[19] = {};
    party_put(0, 0, stats);
    party_put(1, 1, stats);
    gamestate_data.party[2] = -1;
    battle_file_serve(463, enemy_table_file({{600, 0, 9}}));
}

// Outcome 1 leads to map 0x1400, or to 0x0E0B in battle kind 6. Outcome 2 leads to 0x0E00 and
// outcome 0 to the return map, both whatever the kind. Each case also follows the order of the
// end: fade, effect, then the map request together with the end of the special form.
TEST_F(BattleStage, TheOutcomeNamesTheNextMap) {
    struct {
        int32_t outcome;
        int16_t kind;
        int32_t map;
    } cases[] = {
        {1, 0, 0x1400}, {1, 5, 0x1400}, {1, 6, 0x0E0B}, {2, 0, 0x0E00}, {2, 6, 0x0E00}, {0, 0, 0x0345}, {0, 6, 0x0345},
    };
    for (const auto& c : cases) {
        battle_power_on();
        party_of_two();
        gamestate_data.return_map = 0x0345;
        // A value other than 0, so that the 0 checked at the end must have been written with the
        // map request.
        gamestate_data.scene_param = 9;
        task_object* main = ending_battle(c.outcome);
        battle.battle_kind = c.kind;
        // Party fighter 0 in its special form, with that form's end queued.
        battle_slot(BATTLE_SIDE_PARTY, 0)->slot_flag = 1;
        records_state.form_gauges[0] = 500;
        // Written straight into entry 5 so that the check at the end knows where to look for it.
        battle_queue.entries[5] = {19, 100, BATTLE_SIDE_PARTY, 0, 0, 0, nullptr};
        run_end(main, 1);
        task_object* fade = place(main, BATTLE_MAIN_HANDLER);
        ASSERT_NE(fade, nullptr) << "the fade is the handler's child";
        EXPECT_EQ(fade->main_fn, fightstg_8008AA08) << "the battle overlay's fade";
        const auto* record = (const fade_task_record*)fade;
        EXPECT_EQ(record->layer_key, 0x1006);
        EXPECT_EQ(record->direction, 0) << "a fade to black";
        EXPECT_EQ(record->step, FADE_LEVEL_FULL / 10) << "over ten steps";
        EXPECT_EQ(gamestate_data.pending_map, 0) << "not before the fade";
        // The fade has not been run since it was created, so this call has to wait: neither the
        // map nor the special form may change yet.
        run_end(main, 1);
        EXPECT_EQ(gamestate_data.pending_map, 0);
        EXPECT_EQ(battle_slot(BATTLE_SIDE_PARTY, 0)->slot_flag, 1) << "the special form lasts until the map is asked for";
        EXPECT_EQ(run_fade(main), 11) << "ten steps to full darkness, the next frame is done";
        run_end(main, 1);
        EXPECT_EQ(gamestate_data.pending_map, 0) << "the frame that sees the fade done ends the effect";
        // Two more calls are needed after the one that ends the effect before the map is asked
        // for.
        run_end(main, 2);
        EXPECT_EQ(gamestate_data.pending_map, c.map) << c.outcome << " in kind " << c.kind;
        EXPECT_EQ(gamestate_data.scene_param, 0);
        EXPECT_EQ(battle_slot(BATTLE_SIDE_PARTY, 0)->slot_flag, 0) << "the special form ends";
        EXPECT_EQ(battle_queue.entries[5].code, 0) << "with its queued end";
        EXPECT_EQ(records_state.form_gauges[0], 0) << "and its gauge";
    }
}

// The end has two waits. At step 0 it waits for the effect to reach state 2 before it creates the
// fade; at step 1 it waits for the fade, and only then ends the effect and goes on to step 2.
TEST_F(BattleStage, TheEndWaitsForTheEffectAndEndsIt) {
    party_of_two();
    task_object* main = ending_battle(2);
    // A task that does nothing stands in for the defeat animation, so its state changes only when
    // the test or the end handler sets it.
    task_object* effect = task_create([](task_object*, void*) {}, (int32_t)sizeof(task_object), 0);
    ((task_object**)main->work)[BATTLE_MAIN_EFFECT] = effect;
    run_end(main, 2);
    EXPECT_EQ(main->step, 0) << "the defeat animation still runs";
    EXPECT_EQ(place(main, BATTLE_MAIN_HANDLER), nullptr);
    // State 2 is what the end handler waits for before it starts the fade.
    effect->state = 2;
    run_end(main, 2);
    EXPECT_EQ(main->step, 1) << "the fade runs";
    EXPECT_EQ(effect->state, 2) << "the effect lasts until the fade is done";
    EXPECT_GT(run_fade(main), 1);
    run_end(main, 1);
    EXPECT_EQ(main->step, 2);
    EXPECT_EQ(effect->state, TASK_STATE_END);
}

// Outcome 0 skips the battle id, the drop and the last fighter, yet still writes hit points and
// magic points back to the creatures and clears the marks of fallen members.
TEST_F(BattleStage, AFlightHandsThePartyBackWithoutResults) {
    party_of_two();
    task_object* main = ending_battle(0);
    // The battle id, the forced item and the current fighter all differ from 0, so the zeros
    // expected in the results mean that nothing was stored.
    records_state.battle_id = 77;
    records_state.forced_drop = 1;
    records_state.forced_item = 12;
    battle.current_fighter[0] = 1;
    battle.fighters[0].hp = 37;
    battle.fighters[0].mp = 12;
    battle.fighters[1].hp = 0;
    battle.fighters[1].mp = 5;
    battle.fighters[2].hp = -4;
    // Both members start out as having taken part, slot 0 in its first form and slot 1 in its
    // second. Slot 1 has 0 hit points, so all its marks must go, the form's included.
    memcpy(battle_results_member(0), "\1\1\0\0", 4);
    memcpy(battle_results_member(1), "\1\0\1\0", 4);
    // Remembers the place in the random numbers; it must not move, which shows that no drop was
    // rolled.
    uint32_t random = pad_random.index;
    run_end(main, 1);
    EXPECT_EQ(result16(BATTLE_RESULTS_BATTLE_ID), 0);
    EXPECT_EQ(result16(BATTLE_RESULTS_ITEM_WON), 0) << "no drop, not even a forced one";
    EXPECT_EQ(result16(BATTLE_RESULTS_LAST_FIGHTER), 0);
    EXPECT_EQ(pad_random.index, random) << "no roll";
    EXPECT_EQ(member(0), (std::array<uint8_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(member(1), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "a fallen member did not take part";
    const vexling_record& a = gamestate_data.creatures[0].vexling;
    const vexling_record& b = gamestate_data.creatures[1].vexling;
    EXPECT_EQ(a.stats[2], 37);
    EXPECT_EQ(a.stats[4], 12);
    EXPECT_EQ(b.stats[2], 1) << "a fallen member leaves with 1 hit point";
    EXPECT_EQ(b.stats[4], 5);
}

// With the patch active each party slot gets 1 when its member has fallen and 0 otherwise; with
// the patch off the three entries must stay untouched.
TEST_F(BattleStage, ThePartyXpNoteHearsOfFallenMembers) {
    struct {
        int32_t active;
        std::array<int32_t, 3> want;
    } cases[] = {{1, {0, 1, 0}}, {0, {7, 7, 7}}};
    for (const auto& c : cases) {
        battle_power_on();
        party_of_two();
        task_object* main = ending_battle(1);
        battle.fighters[0].hp = 5;
        battle.fighters[1].hp = 0;
        battle.fighters[2].hp = 0; // no creature: reported as standing
        patches.party_xp_active = c.active;
        // 7 is neither of the two values the note can hold, so an entry that was not written can
        // be told apart.
        for (int32_t& k : patches.px_ko) k = 7;
        run_end(main, 1);
        EXPECT_EQ((std::array<int32_t, 3>{patches.px_ko[0], patches.px_ko[1], patches.px_ko[2]}), c.want) << c.active;
    }
}

// Enemy slots as species and drop item; the enemy table gives key 600 a drop chance of 9.
struct drop_case {
    const char* shows;
    // Each pair is the species key and the held item of one enemy slot.
    std::array<std::array<int16_t, 2>, 3> enemies;
    std::vector<uint16_t> random;
    int32_t forced_drop, forced_item;
    uint16_t want;
    // How many random numbers the end may draw. A skipped or an extra draw would shift each later
    // roll of the game.
    uint32_t rolls;
};

// An enemy is eligible when its species and its item are both other than 0. The first number
// modulo the count of eligible enemies picks one; the second, modulo 1024, must not exceed that
// enemy's chance. With {3, 9} and two eligible, 3 mod 2 picks the second, and 9 against a chance
// of 9 drops item 45. An item of -1 ends after the first number.
TEST_F(BattleStage, AWinDropsTheItemOfARandomEligibleEnemy) {
    const drop_case cases[] = {
        {"no eligible slot: one number, no modulo", {{{600, 0}, {600, 0}, {0, 45}}}, {7, 0}, 0, 0, 0, 1},
        {"one eligible in slot 2: its chance 9, roll 9 drops", {{{0, 77}, {601, 0}, {600, 45}}}, {5, 9}, 0, 0, 45, 2},
        {"one eligible in slot 2: roll 10 does not", {{{0, 77}, {601, 0}, {600, 45}}}, {5, 10}, 0, 0, 0, 2},
        {"roll 1033 is 9 out of 1024", {{{600, 45}, {0, 0}, {0, 0}}}, {0, 1033}, 0, 0, 45, 2},
        {"two eligible: 3 mod 2 picks the second", {{{601, 30}, {0, 0}, {600, 45}}}, {3, 9}, 0, 0, 45, 2},
        {"two eligible: 4 mod 2 picks the first, whose chance is 0", {{{601, 30}, {0, 0}, {600, 45}}}, {4, 0},
         0, 0, 30, 2},
        {"two eligible: the first's chance 0 fails on 1", {{{601, 30}, {0, 0}, {600, 45}}}, {4, 1}, 0, 0, 0, 2},
        {"a drop item of -1 is eligible but drops nothing", {{{600, -1}, {0, 0}, {0, 0}}}, {0, 0}, 0, 0, 0, 1},
        {"the forced drop replaces a drop", {{{600, 45}, {0, 0}, {0, 0}}}, {0, 0}, 1, 99, 99, 2},
        {"the forced drop replaces no drop", {{{600, 45}, {0, 0}, {0, 0}}}, {0, 500}, 1, 98, 98, 2},
        {"a forced-drop flag of 2 forces nothing", {{{600, 45}, {0, 0}, {0, 0}}}, {0, 500}, 2, 98, 0, 2},
    };
    for (const drop_case& c : cases) {
        battle_power_on();
        party_of_two();
        // Serves the table again with key 601 added, whose chance of 0 still lets a roll of 0
        // through but not a roll of 1.
        battle_file_serve(463, enemy_table_file({{600, 0, 9}, {601, 0, 0}}));
        task_object* main = ending_battle(1);
        for (int32_t i = 0; i < 3; i++) {
            // The enemy's three slots follow the party's three in the fighter array, so enemy i is
            // fighter 3 + i.
            battle.fighters[3 + i].species = c.enemies[i][0];
            battle.fighters[3 + i].held_item = c.enemies[i][1];
        }
        battle.fighters[0].hp = battle.fighters[1].hp = 1;
        battle.current_fighter[0] = 1;
        // Wider than 16 bits, to show that the results keep the low half, 0x0123.
        records_state.battle_id = 0x10123;
        records_state.forced_drop = c.forced_drop;
        records_state.forced_item = c.forced_item;
        battle_random_table(c.random);
        run_end(main, 1);
        EXPECT_EQ(result16(BATTLE_RESULTS_ITEM_WON), c.want) << c.shows;
        // The index stands at 0 after the first number drawn, so it is one less than the count of
        // draws.
        EXPECT_EQ(pad_random.index, (int32_t)c.rolls - 1) << c.shows;
        EXPECT_EQ(result16(BATTLE_RESULTS_BATTLE_ID), 0x0123) << c.shows;
        EXPECT_EQ(result16(BATTLE_RESULTS_LAST_FIGHTER), 1) << c.shows;
    }
}

// Marks follow the order of the set forms after the ones not learned are left out. Here 504, 501,
// 502 becomes 501, 502, so 501 sets byte 1 and 502 sets byte 2. A species outside that list still
// sets byte 0.
TEST_F(BattleStage, AFighterIsMarkedWithTheFormItFoughtIn) {
    species_fixture base{383};
    species_put(0, base);
    species_put(1, {384});
    struct {
        const char* shows;
        int16_t species;
        std::array<uint8_t, 4> want;
    } cases[] = {
        {"the base form", 383, {1, 0, 0, 0}},
        {"the first listed form", 501, {1, 1, 0, 0}},
        {"the second listed form", 502, {1, 0, 1, 0}},
        {"a form not listed", 503, {1, 0, 0, 0}},
        {"a set form that is not learned", 504, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int16_t stats[19] = {};
        party_put(0, 2, stats);
        // Creature 0 sits in party slot 1, so the test can tell that marks go by party slot and
        // not by creature number.
        party_put(1, 0, stats);
        vexling_record& v = gamestate_data.creatures[0].vexling;
        v.set_skills[0] = 504; // not learned: find_skills leaves it out
        v.set_skills[1] = 501;
        v.set_skills[2] = 502;
        v.skills[0].id = 501;
        // Learned in entry 5 and not in entry 1, which shows that the place in the skill list does
        // not decide the form's number.
        v.skills[5].id = 502;
        // The loop does not power on again, so marks of the case before would otherwise remain.
        memset(records_battle_results, 0, sizeof records_battle_results);
        battle.current_fighter[0] = 1;
        battle.fighters[1].species = c.species;
        wfightmn_800A69F0();
        EXPECT_EQ(member(1), c.want) << c.shows;
        EXPECT_EQ(member(0), (std::array<uint8_t, 4>{0, 0, 0, 0})) << c.shows;
    }
}

// While a menu task is registered, the mark is taken from its two values, the member and the form,
// and not from the fighter in the field.
TEST_F(BattleStage, TheMenusChoiceMarksItsMember) {
    species_put(0, {383});
    int16_t stats[19] = {};
    party_put(0, 3, stats);
    party_put(1, 0, stats);
    party_put(2, 4, stats);
    vexling_record& v = gamestate_data.creatures[0].vexling;
    v.set_skills[0] = 501;
    v.set_skills[1] = v.set_skills[2] = -1;
    v.skills[0].id = 501;
    // Registered under the menu's class so that it can be found by that class; its function does
    // nothing.
    auto* menu = (battle_menu_dispatcher*)task_create_registered([](task_object*, void*) {},
                                                                   (int32_t)sizeof(battle_menu_dispatcher), 0,
                                                                   BATTLE_TASK_CLASS_MENU);
    menu->value = 1;
    menu->value2 = 501;
    battle.current_fighter[0] = 2;
    // The fighter in slot 1 is in its base form, so the form mark in the result must come from the
    // menu's 501.
    battle.fighters[1].species = 383;
    wfightmn_800A6B18();
    EXPECT_EQ(member(1), (std::array<uint8_t, 4>{1, 1, 0, 0})) << "the menu's member in the menu's form";
    EXPECT_EQ(member(2), (std::array<uint8_t, 4>{0, 0, 0, 0})) << "not the current fighter";
}

// Item 320 counts in the last two of a creature's six item slots. The creature in party slot 1
// carries it in item slot 0 and must get nothing.
TEST_F(BattleStage, ItemThreeTwentyQueuesARegenerationPerSlot) {
    int16_t stats[19] = {};
    party_put(0, 0, stats, {0, 0, 0, 0, 320, 0});
    party_put(1, 1, stats, {320, 0, 0, 0, 0, 0});
    party_put(2, 2, stats, {0, 0, 0, 0, 0, 320});
    wfightmn_800A69B8();
    std::vector<int32_t> fighters;
    for (const battle_action& e : battle_queue.entries) {
        // A code of 0 marks a free queue entry.
        if (e.code == 0) continue;
        EXPECT_EQ(e.code, 6);
        EXPECT_EQ(e.side, PARTY);
        fighters.push_back(e.fighter);
    }
    EXPECT_EQ(fighters, (std::vector<int32_t>{0, 2})) << "item slots 4 and 5 only";
    gamestate_data.party[0] = -1;
    // Asks for slot 0 alone after emptying it. The two entries queued before are still there, so a
    // total of 2 means that nothing was added.
    wfightmn_800A6920(0);
    int32_t queued = 0;
    for (const battle_action& e : battle_queue.entries) queued += e.code != 0;
    EXPECT_EQ(queued, 2) << "a slot without a creature queues nothing";
}

}} // namespace
