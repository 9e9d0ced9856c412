// The training rules on a powered-on game state with a stubbed random sequence: the menu row of
// a scene parameter and its cells, the course costs, the success chance with items, the mod and
// the bonus mark, the order of the trials, the gains and losses of a successful trial with
// their clamps, and the summary.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "port/game/patches.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/stgtrain/stgtrain_80084000.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// Global because the game's random hook is a plain function pointer, which can carry no state of
// its own.
std::deque<uint16_t> draws;

// The stubbed random sequence; running out of it is a fault of the test's case.
uint16_t next_draw() {
    // front on an empty deque is undefined, so this reports the failure and returns 0, and the
    // test runs on to its other checks.
    if (draws.empty()) {
        ADD_FAILURE() << "more random draws than the case gives";
        return 0;
    }
    uint16_t v = draws.front();
    draws.pop_front();
    return v;
}

// The rules read and write global game state, so the fixture starts each test from a powered-on
// state and undoes its changes afterwards.
class TrainingRules : public ::testing::Test {
protected:
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
        // Saved after the power-on and before the stub goes in, so TearDown puts back the function
        // the powered-on game uses.
        saved_next = pad_random.pad_random_next;
        pad_random.pad_random_next = next_draw;
        draws.clear();
    }
    void TearDown() override {
        pad_random.pad_random_next = saved_next;
        // The patch settings are globals as well: left set, they would raise the chances in tests
        // that run later in the same process.
        patches.training_success_active = 0;
        patches.training_bonus_round = 0;
        game_power_on();
    }
    // A reference into the game state itself, so what a test writes through it is what the rules
    // read.
    static vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }
    uint16_t (*saved_next)() = nullptr;
};

TEST_F(TrainingRules, TheSceneParameterChoosesTheMenuRow) {
    struct row_case {
        // Parameters 1 to 13 are their own row; values outside, below as well as above, fall back
        // to row 0.
        int32_t param, row, trainings;
    } cases[] = {
        {0, 0, 5}, {14, 0, 5}, {-1, 0, 5}, {200, 0, 5}, {1, 1, 10}, {2, 2, 11}, {3, 3, 12}, {13, 13, 12},
    };
    for (const row_case& c : cases) {
        int32_t row = training_row_of_param(c.param);
        EXPECT_EQ(row, c.row) << "parameter " << c.param;
        // No row has -1 trainings, so a count the call failed to write is noticed.
        int32_t count = -1;
        training_menu_row(row, &count);
        EXPECT_EQ(count, c.trainings) << "parameter " << c.param;
    }
}

TEST_F(TrainingRules, TheCellsOfARowPlaceEachTrainingInItsCell) {
    struct cells_case {
        const char* what;
        int32_t row;
        // Two pages of two rows of four cells, so cell = page * 8 + row * 4 + column; -1 is an
        // empty cell. An advanced training takes the cell of the basic one 12 below it: 18 stands
        // where 6 does, in cell 8.
        int32_t cells[TRAINING_MENU_CELLS];
    } cases[] = {
        {"row 0: trainings 1-5 on page 0", 0, {1, 2, 3, -1, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"row 1: ten over two pages", 1, {1, 2, 3, -1, 4, 5, -1, -1, 6, 7, 8, 9, -1, 10, -1, -1}},
        {"row 2 leaves 11's cell empty", 2, {1, 2, 3, -1, 4, 5, -1, -1, 6, 7, 8, 9, -1, 10, -1, 12}},
        {"row 11 mixes advanced ones in", 11, {13, 14, 15, -1, 16, 5, -1, -1, 18, 19, 8, 21, -1, 22, 23, 12}},
        {"row 13: every advanced one", 13, {13, 14, 15, -1, 16, 17, -1, -1, 18, 19, 20, 21, -1, 22, 23, 24}},
    };
    for (const cells_case& c : cases) {
        // Left unset on purpose of the comparison: the call has to fill all the cells, the empty
        // ones with -1.
        int32_t cells[TRAINING_MENU_CELLS];
        training_menu_cells(c.row, cells);
        EXPECT_EQ(std::vector<int32_t>(cells, cells + TRAINING_MENU_CELLS),
                  std::vector<int32_t>(c.cells, c.cells + TRAINING_MENU_CELLS))
            << c.what;
    }
}

TEST_F(TrainingRules, MenuEntriesNameTheirTrainingsKinds) {
    struct entry_case {
        int32_t row, id;
        bool found;
        // Kinds stand for stats: 1 to 5 are stats 6 to 10, 8 to 14 are stats 12 to 18, 15 is stat
        // 3 and 16 is stat 5. A secondary of 0 means that the training has no side effect.
        int32_t primary, secondary;
    } cases[] = {
        {0, 1, true, 1, 0},   {0, 6, false, 0, 0},  {1, 6, true, 8, 16},  {7, 19, true, 9, 2},
        {3, 8, true, 10, 5},  {3, 9, true, 11, 1},  {3, 10, true, 12, 4}, {3, 11, true, 13, 15},
        {3, 12, true, 14, 3}, {13, 17, true, 5, 0}, {4, 13, true, 1, 0},  {4, 1, false, 0, 0},
        {13, 0, false, 0, 0},
    };
    for (const entry_case& c : cases) {
        const training_menu_entry_record* e = training_menu_entry(c.row, c.id);
        ASSERT_EQ(e != nullptr, c.found) << "row " << c.row << " training " << c.id;
        // A training the row does not offer gives null, so there are no kinds to compare: training
        // 1 is missing from row 4, where 13 takes its place.
        if (!e) continue;
        EXPECT_EQ(e->primary, c.primary) << "training " << c.id;
        EXPECT_EQ(e->secondary, c.secondary) << "training " << c.id;
    }
}

TEST_F(TrainingRules, CoursesCostOneFiveAndTen) {
    // The indexes on either side of the three courses cost 0 and are not read from past the table.
    const int32_t costs[][2] = {{0, 1}, {1, 5}, {2, 10}, {3, 0}, {-1, 0}};
    for (const auto& c : costs) EXPECT_EQ(training_course_cost(c[0]), c[1]) << "course " << c[0];
}

TEST_F(TrainingRules, TheSuccessChanceOfTheWornItemsAndTheMod) {
    struct chance_case {
        const char* what;
        // Only slots 4 and 5 count. The items set the chance and do not add up: 338 in slot 4 with
        // 337 in slot 5 gives 78, not 75 + 6 + 3 = 84.
        int16_t slot3, slot4, slot5;
        int32_t mod;
        int32_t chance;
    } cases[] = {
        {"nothing worn", 0, 0, 0, 0, 75},
        {"item 337 in slot 4", 0, 337, 0, 0, 78},
        {"item 337 in slot 5", 0, 0, 337, 0, 78},
        {"item 338 in slot 4", 0, 338, 0, 0, 81},
        {"item 338 in slot 5", 0, 0, 338, 0, 81},
        {"both items", 0, 338, 337, 0, 78},
        {"item 337 outside the accessory slots", 337, 0, 0, 0, 75},
        {"with the mod the normal trials always succeed", 0, 338, 0, 1, 100},
    };
    for (const chance_case& c : cases) {
        // All three slots are written for every case, since the same creature keeps what the case
        // before gave it.
        creature(2).equipped[3] = c.slot3;
        creature(2).equipped[4] = c.slot4;
        creature(2).equipped[5] = c.slot5;
        patches.training_success_active = c.mod;
        EXPECT_EQ(training_trial_chance(&creature(2)), c.chance) << c.what;
    }
}

TEST_F(TrainingRules, TheBonusTrialsChance) {
    struct bonus_case {
        const char* what;
        int32_t advanced;
        // The mark holds the number of the training whose bonus trial was won last; 0 is no mark.
        uint8_t mark;
        int32_t mod, bonus_round;
        // A chance of 0 is not a sure failure: a draw whose remainder is 0 still succeeds.
        int32_t chance;
        uint8_t mark_after;
    } cases[] = {
        {"basic, no mod: the item chance", 0, 0, 0, 0, 75, 0},
        {"basic, mod at site 1 left as the game's", 0, 0, 1, 0, 75, 0},
        {"basic, mod at site 1 raised", 0, 0, 1, 1, 100, 0},
        {"advanced, another mark: cleared, 50", 1, 7, 0, 0, 50, 0},
        {"advanced, no mark: 50", 1, 0, 0, 0, 50, 0},
        {"advanced, its own mark: 0", 1, 14, 0, 0, 0, 14},
        {"advanced, its own mark, mod leaves site 2 alone", 1, 14, 1, 1, 0, 14},
        {"advanced, its own mark, site 2 raised", 1, 14, 1, 2, 100, 14},
        {"advanced, another mark, site 1 raised", 1, 7, 1, 1, 100, 0},
    };
    for (const bonus_case& c : cases) {
        ((uint8_t*)&creature(1))[TRAINING_MARK_BYTE] = c.mark;
        patches.training_success_active = c.mod;
        patches.training_bonus_round = c.bonus_round;
        // The advanced chance compares the mark with training 14 and may clear it, so the mark is
        // set before the call and checked after it.
        int32_t chance = c.advanced ? training_advanced_bonus_chance(&creature(1), 14)
                                    : training_basic_bonus_chance(&creature(1));
        EXPECT_EQ(chance, c.chance) << c.what;
        EXPECT_EQ(training_bonus_mark(&creature(1)), c.mark_after) << c.what;
    }
}

TEST_F(TrainingRules, ABonusSuccessMarksTheTrainingAndAFailureClearsIt) {
    training_store_bonus_mark(&creature(0), 20, 1);
    EXPECT_EQ(training_bonus_mark(&creature(0)), 20);
    // The literal offset pins the mark's place in the creature's record, which a check through the
    // accessor alone would let move.
    EXPECT_EQ(((uint8_t*)&creature(0))[972], 20);
    training_store_bonus_mark(&creature(0), 20, 0);
    EXPECT_EQ(training_bonus_mark(&creature(0)), 0);
}

TEST_F(TrainingRules, ADrawSucceedsWhenItsRemainderIsAtMostTheChance) {
    struct draw_case {
        // The draw is taken modulo 100 and may equal the chance, so 75 succeeds for 76 of the 100
        // remainders: 4075 leaves 75 and succeeds, 76 fails.
        int32_t chance;
        uint16_t draw;
        int32_t success;
    } cases[] = {
        {0, 0, 1}, {0, 1, 0}, {0, 100, 1}, {75, 75, 1}, {75, 76, 0}, {75, 4075, 1}, {100, 99, 1}, {100, 4095, 1},
    };
    for (const draw_case& c : cases) {
        draws = {c.draw};
        EXPECT_EQ(training_draw_succeeds(c.chance), c.success) << "chance " << c.chance << " draw " << c.draw;
    }
}

TEST_F(TrainingRules, TheTrialsThatFollowATrial) {
    struct order_case {
        const char* what;
        // counter is the index of the last planned trial: 2 at first, and 4 once an advanced
        // training has been extended. A trial below it is simply followed by the next one.
        int32_t trial, counter;
        // 1 is a success, 0 a failure and -1 a trial not yet held. After trial 2, three successes
        // lead to the bonus; a failure ends a basic training but extends an advanced one.
        int32_t results[TRAINING_TRIALS];
        int32_t advanced;
        training_next next;
    } cases[] = {
        {"trial 0 of 3", 0, 2, {1, -1, -1, -1, -1}, 0, TRAINING_NEXT_TRIAL},
        {"basic, three successes: the bonus trial", 2, 2, {1, 1, 1, -1, -1}, 0, TRAINING_NEXT_BONUS},
        {"basic, two successes: the end", 2, 2, {1, 0, 1, -1, -1}, 0, TRAINING_NEXT_FINISH},
        {"basic, none: the end", 2, 2, {0, 0, 0, -1, -1}, 0, TRAINING_NEXT_FINISH},
        {"advanced, three successes: the question", 2, 2, {1, 1, 1, -1, -1}, 1, TRAINING_NEXT_BONUS},
        {"advanced, a failure: on to trial 4", 2, 2, {1, 1, 0, -1, -1}, 1, TRAINING_NEXT_EXTEND},
        {"advanced, trial 3 of 5", 3, 4, {1, 1, 0, 0, -1}, 1, TRAINING_NEXT_TRIAL},
        {"advanced, the fifth trial ends it", 4, 4, {1, 1, 0, 0, 1}, 1, TRAINING_NEXT_FINISH},
    };
    for (const order_case& c : cases)
        EXPECT_EQ(training_after_trial(c.trial, c.counter, c.results, c.advanced), c.next) << c.what;
}

TEST_F(TrainingRules, TheBTableOfAnAptitudeAndAValue) {
    // Each row is aptitude, value and table, where 0, 1 and 2 are B1, B2 and B3. Aptitudes 1 and 2
    // start on the lowest table and reach B2 at 100, 3 stays on B2, and 4 and 5 start on B3 and
    // drop to B2 at 300.
    const int32_t cases[][3] = {{1, 99, 0}, {1, 100, 1}, {2, 0, 0}, {2, 500, 1}, {3, 0, 1}, {3, 998, 1},
                                {4, 299, 2}, {4, 300, 1}, {5, 10, 2}, {5, 999, 1}};
    for (const auto& c : cases) EXPECT_EQ(training_b_table(c[0], c[1]), c[2]) << "aptitude " << c[0] << " value " << c[1];
}

TEST_F(TrainingRules, TheGainsOfASuccessfulTrial) {
    struct gain_case {
        const char* what;
        int32_t row, id, course, bonus;
        uint8_t aptitude; // of creature 0 for the training's primary kind
        int16_t primary_before;
        std::vector<uint16_t> draws;
        // gain is the amount before the clamp and after the stat once stored: 998 with a gain of
        // 20 reports 20 but stores 999.
        int32_t stat, gain, after;
    } cases[] = {
        {"A basic course 0: 1 + r mod 2", 3, 1, 0, 0, 3, 40, {5}, 6, 2, 42},
        {"A basic course 1: 7 + r mod 2", 3, 2, 1, 0, 3, 40, {4}, 7, 7, 47},
        {"A basic course 2: 14 + r mod 3", 3, 5, 2, 0, 3, 40, {4}, 10, 15, 55},
        {"A basic bonus course 1: 10", 3, 3, 1, 1, 3, 40, {}, 8, 10, 50},
        {"A advanced course 1: 6 + r mod 3", 13, 13, 1, 0, 3, 40, {8}, 6, 8, 48},
        {"A advanced course 2: 11 + r mod 5", 13, 16, 2, 0, 3, 40, {9}, 9, 15, 55},
        {"A advanced bonus course 2: 48", 13, 17, 2, 1, 3, 40, {}, 10, 48, 88},
        {"A clamps at 999", 3, 1, 2, 1, 3, 998, {}, 6, 20, 999},
        {"B1 below 100 at aptitude 1", 3, 12, 1, 0, 1, 50, {3}, 18, 5, 55},
        {"B2 from 100 at aptitude 2", 3, 12, 1, 0, 2, 100, {3}, 18, 6, 106},
        {"B2 at aptitude 3, basic bonus course 2", 3, 12, 2, 1, 3, 500, {}, 18, 30, 530},
        {"B3 up to 299 at aptitude 5", 3, 12, 0, 0, 5, 299, {}, 18, 2, 301},
        {"B2 from 300 at aptitude 4, advanced bonus", 13, 24, 2, 1, 4, 300, {}, 18, 40, 340},
        {"B3 at aptitude 4, advanced bonus", 13, 24, 2, 1, 4, 10, {}, 18, 50, 60},
    };
    records_species_count = 8;
    for (const gain_case& c : cases) {
        const training_menu_entry_record* e = training_menu_entry(c.row, c.id);
        ASSERT_NE(e, nullptr) << c.what;
        memset(records_species[0], 0, RECORDS_SPECIES_BYTES);
        // Only kinds from 8 up use an aptitude, one byte per kind from byte 73 of the species
        // record: kind 14 reads byte 79. The lower kinds use the A amounts, whatever the aptitude.
        if (e->primary >= 8) records_species[0][73 + e->primary - 8] = c.aptitude;
        creature(0).stats[c.stat] = c.primary_before;
        // The case's draws come first because the gain is drawn before any side effect. Trainings
        // without a side effect leave the two added draws unused, so this test does not check for
        // leftovers.
        draws.assign(c.draws.begin(), c.draws.end());
        draws.push_back(1); // an odd draw: no loss for the trainings that have one
        draws.push_back(0);
        training_trial_change change = training_apply_success(0, *e, c.course, c.bonus);
        EXPECT_EQ(change.primary_stat, c.stat) << c.what;
        EXPECT_EQ(change.gain, c.gain) << c.what;
        EXPECT_EQ(creature(0).stats[c.stat], c.after) << c.what;
        EXPECT_EQ(change.entry0, 92) << c.what;
    }
}

TEST_F(TrainingRules, SideEffectsOnTheSecondaryStat) {
    struct side_case {
        const char* what;
        int32_t row, id, course, bonus;
        int16_t before;
        std::vector<uint16_t> draws; // the primary gain's, then the secondary's
        // A loss is drawn in two steps: an even draw lets it happen, the next sets its amount, so
        // 2 and then 5 on course 2 take 4 + 5 mod 3 = 6. amount is again the value before the
        // clamp at 0 or 9999.
        int32_t stat, amount, loss, after;
        // Entry 92 reports a gain and 93 a loss, with the insert naming the stat; both stay 0 when
        // nothing was taken.
        int32_t entry1, insert1;
    } cases[] = {
        {"kind 16 raises stat 5: C course 1, 6 + r mod 4", 1, 6, 1, 0, 200, {0, 7}, 5, 9, 0, 209, 92, 84},
        {"kind 16 clamps at 9999", 1, 6, 2, 1, 9995, {}, 5, 20, 0, 9999, 92, 84},
        {"kind 15 raises stat 3, advanced bonus course 2: 40", 13, 23, 2, 1, 100, {}, 3, 40, 0, 140, 92, 83},
        {"kind 2 lowers stat 7 on an even draw: D course 2, 4 + r mod 3", 3, 7, 2, 0, 50, {0, 2, 5}, 7, 6, 1, 44, 93, 72},
        {"kind 2 lowers no further than 0", 3, 7, 2, 0, 3, {0, 2, 5}, 7, 6, 1, 0, 93, 72},
        {"an odd draw takes nothing", 3, 7, 2, 0, 50, {0, 3}, 7, 0, 0, 50, 0, 0},
        {"kind 1 lowers stat 6: D course 0, 1", 3, 9, 0, 0, 10, {0, 4}, 6, 1, 1, 9, 93, 71},
    };
    records_species_count = 8;
    memset(records_species[0], 3, RECORDS_SPECIES_BYTES); // aptitude 3: table B2
    for (const side_case& c : cases) {
        const training_menu_entry_record* e = training_menu_entry(c.row, c.id);
        ASSERT_NE(e, nullptr) << c.what;
        creature(0).stats[c.stat] = c.before;
        draws.assign(c.draws.begin(), c.draws.end());
        training_trial_change change = training_apply_success(0, *e, c.course, c.bonus);
        // Every draw moves the game's random sequence on, so the number of draws is part of the
        // rule: a bonus takes none, and a raise has no draw to decide whether it happens.
        EXPECT_TRUE(draws.empty()) << c.what << ": draws left";
        EXPECT_EQ(change.secondary, c.amount) << c.what;
        EXPECT_EQ(change.secondary_loss, c.loss) << c.what;
        EXPECT_EQ(creature(0).stats[c.stat], c.after) << c.what;
        EXPECT_EQ(change.entry1, c.entry1) << c.what;
        EXPECT_EQ(change.insert1, c.insert1) << c.what;
    }
}

TEST_F(TrainingRules, TheSummaryIsShownAgainstTheSnapshot) {
    struct summary_case {
        const char* what;
        // primary and secondary are the amounts summed over the run, without the clamps the stored
        // stats went through.
        int32_t row, id, primary, secondary;
        int32_t stat, value; // of the snapshot
        int32_t other, other_value;
        // Entry 113 is no gain. Kinds 1 to 5 use 93 + kind, kinds from 8 up 91 + kind alone and 98
        // + kind with a secondary amount, so kind 9 with a loss is 107. A number of -1 is not
        // shown.
        int32_t entry, number1, number2;
    } cases[] = {
        {"no gain", 3, 1, 0, 0, 6, 100, 0, 0, 113, -1, -1},
        {"kind 1: entry 94", 3, 1, 5, 0, 6, 100, 0, 0, 94, 5, -1},
        {"kind 5 at 998 gaining 20 shows 1", 3, 5, 20, 0, 10, 998, 0, 0, 98, 1, -1},
        {"kind 8 without a secondary amount: entry 99", 1, 6, 7, 0, 12, 10, 5, 10, 99, 7, -1},
        {"kind 8 with a gain to stat 5 shown up to 9999", 1, 6, 7, 12, 12, 10, 5, 9990, 106, 7, 9},
        {"kind 9 with a loss shown up to the stat", 7, 19, 4, 8, 13, 10, 7, 3, 107, 4, 3},
        {"kind 14 with a loss", 3, 12, 999, 2, 18, 990, 8, 50, 112, 9, 2},
    };
    for (const summary_case& c : cases) {
        int16_t snapshot[VEXLING_TOTALS] = {};
        snapshot[c.stat] = (int16_t)c.value;
        snapshot[c.other] = (int16_t)c.other_value;
        const training_menu_entry_record* e = training_menu_entry(c.row, c.id);
        ASSERT_NE(e, nullptr) << c.what;
        // The numbers shown are cut to what the stat could really change from the snapshot: 12 on
        // 9990 shows 9, and a loss of 8 from 3 shows 3. The creature's own stats would not do, as
        // each trial has already changed them.
        training_summary_text s = training_summary(*e, c.primary, c.secondary, snapshot);
        EXPECT_EQ(s.entry, c.entry) << c.what;
        EXPECT_EQ(s.number1, c.number1) << c.what;
        EXPECT_EQ(s.number2, c.number2) << c.what;
    }
}

}} // namespace
