// The battle report's rules of growth on a synthetic game state, species table and skill rules,
// with the random numbers from a stub: levels and their thresholds, the stat gains in their
// drawing order, skill experience and skill levels, techniques and marks, new skills and the
// experience share.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/overlay_functions.h"
#include "port/game/patches.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/screens/slide.h"
#include "src/stfgtrep/stfgtrep_80082F6C.h"
#include "src/stfgtrep/stfgtrep_80088000.h"
#include "support/fight_report_tables.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// The random numbers the stub hands out in order (0 past the end), and how many were drawn.
std::vector<uint16_t> random_values;
size_t random_drawn;
uint16_t stub_random() {
    uint16_t r = random_drawn < random_values.size() ? random_values[random_drawn] : 0;
    // The count rises even past the end of the list, so a test that supplies no numbers can still
    // check how many draws a level-up made, with each of those draws being 0.
    random_drawn++;
    return r;
}

enum : int32_t {
    SPECIES = 20, // species at table position p has id 10 + p
    SKILL = 30,   // a skill species (position 20) with techniques
    STEP = 10,    // its skill level step T
};

// The position here counts from 0, while the skill rules further down name species by a position
// counted from 1.
uint8_t* species(int32_t position) { return records_species[position]; }

// The growth bytes of creature 0 (position 0): factor 10, max HP growth 20, max MP growth 12,
// classes 0 to 5 of stats 6..11 and 0 to 6 of stats 12..18.
void species_table() {
    // Clearing the whole table first leaves the bytes that are not set below at 0, so the expected
    // values rest on this function alone.
    memset(records_species, 0, sizeof records_species);
    records_species_count = SPECIES + 1;
    for (int32_t p = 0; p < SPECIES; p++) {
        species(p)[0] = (uint8_t)(10 + p);
        species(p)[60] = STEP;
        species(p)[62] = 10;
        species(p)[65] = 20;
        species(p)[66] = 12;
        for (int32_t i = 0; i < 6; i++) species(p)[67 + i] = (uint8_t)i;
        for (int32_t i = 0; i < 7; i++) species(p)[73 + i] = (uint8_t)i;
    }
    // The skill species follows the creatures, at position 20 with id 30, in line with the 10 +
    // position of the others.
    uint8_t* s = species(SPECIES);
    s[0] = SKILL;
    s[60] = STEP;
    // The 0 in the third place is an empty technique slot. Its level of 1 is reached by every
    // skill level tested, so the technique test shows that the slot is passed over because it is
    // empty.
    const uint16_t techniques[6] = {101, 102, 0, 104, 105, 106};
    const uint8_t levels[6] = {1, 5, 1, 10, 10, 20};
    const uint8_t marks[5] = {3, 8, 0, 12, 12};
    for (int32_t i = 0; i < 6; i++) {
        // Each technique id is stored as two bytes, low byte first, from byte 30 on. The six
        // levels follow from byte 49 and the marks from byte 55.
        s[30 + 2 * i] = (uint8_t)techniques[i];
        s[31 + 2 * i] = (uint8_t)(techniques[i] >> 8);
        s[49 + i] = levels[i];
    }
    // There are five mark levels for six techniques, so the sixth technique has no level at which
    // it could be marked.
    memcpy(s + 55, marks, sizeof marks);
}

// In the record's stats, place 0 is the level, 2 and 3 are HP and max HP, and 4 and 5 are MP and
// max MP. Places 6 to 11 and 12 to 18 are the two groups that grow from separate tables.
vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

fight_report_skill_entry skill_of(int32_t n, int32_t id) {
    fight_report_skill_entry e = {};
    // A failed lookup is reported but does not stop the test, and the caller then gets whatever
    // the zeroed entry holds.
    EXPECT_GE(gamestate_get_skill(n, id, (uint8_t*)&e), 0) << "skill " << id;
    return e;
}

// Creature n learns the skill at the level with the experience and technique slots.
void learn(int32_t n, int32_t id, int32_t level, int32_t experience = 0, std::vector<int16_t> slots = {}) {
    // The skill must not be known yet, since learning has to return 1. A failed ASSERT leaves this
    // helper only, so the calling test carries on.
    ASSERT_EQ(gamestate_learn_skill(n, id), 1) << id;
    // The entry is a copy: it is read, changed and put back, and without the put the level and
    // slots set here would never reach the creature.
    fight_report_skill_entry e = skill_of(n, id);
    e.level = (int8_t)level;
    e.experience = experience;
    for (size_t i = 0; i < slots.size(); i++) e.slots[i] = slots[i];
    ASSERT_GE(gamestate_put_skill(n, id, (const uint8_t*)&e), 0);
}

class FightReportRules : public ::testing::Test {
protected:
    // The table-driven tests call this again for each case, so it has to reset everything a case
    // may change. It also empties the random numbers, so a case must supply its own after the
    // call.
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        for (int32_t n = 0; n < 8; n++) {
            creature(n).stats[0] = 1;
            // An empty set slot is -1, not 0, so the clearing above is not enough to make the
            // slots free.
            for (int16_t& s : creature(n).set_skills) s = -1;
        }
        species_table();
        fight_report_tables_fill();
        random_values.clear();
        random_drawn = 0;
        pad_random.pad_random_next = stub_random;
        patches.xp_boost_active = 0;
    }
    void TearDown() override {
        memset(records_species, 0, sizeof records_species);
        records_species_count = 0;
        game_power_on();
    }
};

// The report's functions that are reached by console address: the entry and its copy of the
// slide.
enum : uint32_t { STFGTREP_FILE = 465 };
const overlay_function report_functions[] = {
    {0x80082F6C, fn(stfgtrep_entry)},
    {0x80085D90, fn(slide_start)},
    {0x80085DD0, fn(slide_step)},
};

TEST_F(FightReportRules, EveryReportAddressResolvesWhileStfgtrepIsCurrent) {
    overlay_snapshot();
    overlay_load(1, STFGTREP_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    expect_overlay_functions("STFGTREP", report_functions);
}

TEST_F(FightReportRules, TheLevelClassesAndThresholds) {
    const struct {
        // The pairs 4 and 5, 19 and 20, and 40 and 41 stand on both sides of a change in the
        // growth rules. The last row's large factor gives a threshold far above the 999,999
        // experience a creature can hold.
        int32_t level, factor, threshold;
    } cases[] = {
        {2, 10, 12},       {4, 10, 78},       {5, 10, 194},  {6, 10, 290},
        {19, 10, 6998},    {20, 10, 8894},    {40, 7, 47935}, {41, 3, 23736},
        {99, 255, 24758094},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fight_report_threshold(c.level, c.factor), c.threshold) << c.level << " " << c.factor;
    const struct {
        int32_t level, level_class;
    } classes[] = {{1, 0}, {4, 0}, {5, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {99, 3}};
    for (const auto& c : classes) EXPECT_EQ(fight_report_level_class(c.level), c.level_class) << c.level;
}

TEST_F(FightReportRules, ExperienceMustExceedTheThresholdToRaiseTheLevel) {
    const struct {
        // A level-up takes 15 draws: one for HP, one for MP, six for stats 6..11 and seven for
        // stats 12..18. With 79 experience a creature passes level 4's 78 but not level 5's 194,
        // so it gains three levels and makes 45 draws. Above level 40 the last seven fall away,
        // which leaves 8.
        int32_t level, experience, gain;
        int32_t gained, new_level, new_experience, draws;
    } cases[] = {
        {1, 0, 12, 0, 1, 12, 0},          // equal to level 2's 12
        {1, 0, 13, 1, 2, 13, 15},         // one more
        {1, 0, 79, 1, 4, 79, 45},         // levels 2, 3 and 4
        {18, 0, 9000, 1, 20, 9000, 30},   // levels 19 and 20
        {40, 0, 75000, 1, 41, 75000, 8},  // level 41: no stats 12..18
        {99, 999990, 100, 0, 99, 999999, 0},
        {98, 999000, 5000, 0, 98, 999999, 0}, // level 99 needs more than 999,999 here
    };
    for (const auto& c : cases) {
        // Without the reset, the draw count would add up over the cases and the level and stats of
        // one case would carry into the next.
        SetUp();
        creature(0).stats[0] = (int16_t)c.level;
        creature(0).experience = c.experience;
        // With factor 255 level 99 needs 24,758,094, which the limit of 999,999 keeps out of
        // reach, so the creature stays at 98 with its experience full.
        if (c.level == 98) species(0)[62] = 255;
        // The result is a flag and not a count: a gain of 79 raises three levels and still returns
        // 1.
        EXPECT_EQ(fight_report_add_experience(0, c.gain), c.gained) << c.level << " + " << c.gain;
        EXPECT_EQ(creature(0).stats[0], c.new_level) << c.level << " + " << c.gain;
        EXPECT_EQ(creature(0).experience, c.new_experience) << c.level << " + " << c.gain;
        EXPECT_EQ(random_drawn, (size_t)c.draws) << c.level << " + " << c.gain;
    }
}

TEST_F(FightReportRules, StatOneRisesByFivePerLevelToNinetyNine) {
    const struct {
        int32_t stat1, gain, expected;
    } cases[] = {{10, 13, 15}, {10, 79, 25}, {97, 13, 99}, {99, 79, 99}};
    // From level 1, a gain of 13 is one level and 79 is three, so 10 becomes 15 or 25. 97 + 5
    // would be 102 and stops at 99.
    for (const auto& c : cases) {
        SetUp();
        creature(0).stats[1] = (int16_t)c.stat1;
        fight_report_add_experience(0, c.gain);
        EXPECT_EQ(creature(0).stats[1], c.expected) << c.stat1 << " + " << c.gain;
    }
}

TEST_F(FightReportRules, TheStatGainsDrawTheirNumbersInOrder) {
    // Level 2 (class 0): HP draws 4095 (V[0] = -4), MP 8 (V[8] = 4), stats 6..11 draw 0..4, 5
    // (t = r % 5 + class), stats 12..18 draw 0..3, 0..2 (t = r % 4 + class; 8 is past B).
    random_values = {4095, 8, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6};
    creature(0).stats[3] = 100;
    creature(0).stats[2] = 40;
    creature(0).stats[5] = 50;
    creature(0).stats[4] = 7;
    fight_report_level_gains(0, 2);
    EXPECT_EQ(random_drawn, 15u);
    // Max HP gains its growth of 20 and the drawn -4, so 100 + 16 = 116. Max MP gains 12 + 4, so
    // 50 + 16 = 66.
    EXPECT_EQ(creature(0).stats[3], 116);
    EXPECT_EQ(creature(0).stats[5], 66);
    EXPECT_EQ(creature(0).stats[2], 40) << "HP is not refilled";
    EXPECT_EQ(creature(0).stats[4], 7) << "MP is not refilled";
    // With the classes 0 to 5 added, the draws give t = 0, 2, 4, 6, 8 and 5. The last draw of 5
    // wraps to 0 before class 5 is added, which is why stat 11 gets less than stat 10.
    const int16_t first[6] = {2, 4, 8, 12, 14, 10};
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(creature(0).stats[6 + i], first[i]) << "stat " << 6 + i;
    // Here t is 0, 2, 4, 6, 4, 6 and 8: the draws 4, 5 and 6 of the list wrap to 0, 1 and 2 before
    // the classes are added. An index past the table gives 0.
    const int16_t second[7] = {0, 0, 1, 2, 1, 2, 0};
    for (int32_t i = 0; i < 7; i++) EXPECT_EQ(creature(0).stats[12 + i], second[i]) << "stat " << 12 + i;
}

TEST_F(FightReportRules, TheStatGainsFollowTheLevelClass) {
    // Every draw 4: V[4] = 0, r % 5 = 4, r % 4 = 0.
    const struct {
        // Two divisions of the levels meet here. The offset o moves by 9 at levels 5, 20, 40, 60
        // and 80, while R[c] follows the four level classes, so max HP stays at 5 from level 40 on
        // although stats 6..11 keep shrinking.
        int32_t level;
        int32_t max_hp, stat6, stat7, stat10, stat11, stat15, stat18, draws;
    } cases[] = {
        // max HP 20 - R[c]; stat 6 + i from A[o + 4 + i]; stat 12 + i from B[i] up to level 40.
        {2, 20, 8, 10, 14, 1, 1, 2, 15}, // o 0: A[4], A[5], A[8], A[9]
        {5, 15, 6, 8, 11, 0, 1, 2, 15},  // o 9: A[13], A[14], A[17], A[18]
        {20, 10, 4, 4, 8, 0, 1, 2, 15},  // o 18: A[22], A[23], A[26], A[27]
        {40, 5, 3, 4, 6, 0, 1, 2, 15},   // o 27: A[31], A[32], A[35], A[36]
        {41, 5, 3, 4, 6, 0, 0, 0, 8},
        {60, 5, 2, 2, 4, 0, 0, 0, 8},    // o 36: A[40], A[41], A[44], A[45]
        {80, 5, 1, 1, 2, 0, 0, 0, 8},    // o 45: A[49], A[50], A[53], A[54] past A
    };
    for (const auto& c : cases) {
        SetUp();
        // The numbers must be given after SetUp, which empties the list.
        random_values.assign(15, 4);
        fight_report_level_gains(0, c.level);
        EXPECT_EQ(random_drawn, (size_t)c.draws) << c.level;
        EXPECT_EQ(creature(0).stats[3], c.max_hp) << c.level;
        // The same R[c] comes off both growths, 20 for HP and 12 for MP, so the two results differ
        // by 8. From level 40 on this is 12 - 15, and max MP goes from 0 to -3.
        EXPECT_EQ(creature(0).stats[5], c.max_hp - 8) << c.level;
        EXPECT_EQ(creature(0).stats[6], c.stat6) << c.level;
        EXPECT_EQ(creature(0).stats[7], c.stat7) << c.level;
        EXPECT_EQ(creature(0).stats[10], c.stat10) << c.level;
        EXPECT_EQ(creature(0).stats[11], c.stat11) << c.level;
        EXPECT_EQ(creature(0).stats[15], c.stat15) << c.level;
        EXPECT_EQ(creature(0).stats[18], c.stat18) << c.level;
    }
}

TEST_F(FightReportRules, TheStatGainsStopAtTheirLimits) {
    // With every draw 4 the gains are known from the level 2 row above: 20 for max HP, 12 for max
    // MP, 8 for stat 6 and 2 for stat 18. Each start value is close enough to its limit to be cut:
    // 9990 + 20 stops at 9999 and 998 + 8 at 999.
    random_values.assign(15, 4);
    creature(0).stats[3] = 9990;
    creature(0).stats[5] = 9999;
    creature(0).stats[6] = 998;
    creature(0).stats[18] = 999;
    fight_report_level_gains(0, 2);
    EXPECT_EQ(creature(0).stats[3], 9999);
    EXPECT_EQ(creature(0).stats[5], 9999);
    EXPECT_EQ(creature(0).stats[6], 999);
    EXPECT_EQ(creature(0).stats[18], 999);
}

TEST_F(FightReportRules, ClassesPastTheTablesGiveNothing) {
    random_values.assign(15, 4);
    for (int32_t i = 0; i < 6; i++) species(0)[67 + i] = (uint8_t)(46 + i); // t = 50 + i
    for (int32_t i = 0; i < 7; i++) species(0)[73 + i] = (uint8_t)(4 + i);  // t = 4 + i
    fight_report_level_gains(0, 2);
    // A ends at index 53: t = 50 to 53 still give 1, 1, 2 and 2, while 54 and 55 give nothing.
    const int16_t first[6] = {1, 1, 2, 2, 0, 0};
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(creature(0).stats[6 + i], first[i]) << "stat " << 6 + i;
    // B ends at index 7, so t = 4 to 7 give 1, 1, 2 and 2 and the last three stats stay at 0.
    const int16_t second[7] = {1, 1, 2, 2, 0, 0, 0};
    for (int32_t i = 0; i < 7; i++) EXPECT_EQ(creature(0).stats[12 + i], second[i]) << "stat " << 12 + i;
}

TEST_F(FightReportRules, TheSkillExperienceOfABattle) {
    const struct {
        // The gain starts as 10 x base / level, with the level taken as at least 1 and at most 50.
        // It is then reduced by the number of skills used: two get six tenths each, three or four
        // an equal part, rounded down. The limit is 10 below skill level T and 50 from there on.
        int32_t level, skill_level, base, used, boost_tenths, expected;
    } cases[] = {
        {10, 1, 12, 1, 0, 10},  // 120 / 10 = 12, at most 10 below T
        {10, 10, 12, 1, 0, 12}, // from T on at most 50
        {60, 10, 35, 1, 0, 7},  // above 50: F / 5
        {50, 10, 35, 1, 0, 7},  // 350 / 50
        {5, 10, 35, 2, 0, 42},  // 70 x 6 / 10
        {5, 10, 35, 3, 0, 23},  // 70 / 3
        {5, 10, 35, 4, 0, 17},  // 70 / 4
        {5, 20, 99, 1, 0, 50},
        {60, 10, 4, 3, 0, 1},   // 0 becomes 1
        {10, 10, 0, 1, 0, 1},
        {0, 10, 12, 1, 0, 50},  // a level of 0 counts as 1
        {10, 10, 12, 1, 25, 30}, // the boost after the limit
        {10, 1, 12, 1, 25, 25},
    };
    for (const auto& c : cases) {
        SetUp();
        creature(0).stats[0] = (int16_t)c.level;
        learn(0, SKILL, c.skill_level);
        patches.xp_boost_active = c.boost_tenths != 0;
        // The boost is in tenths, so 25 means 2.5 times: 12 becomes 30, and a gain already cut to
        // 10 becomes 25. Skill experience reads place 1, the experience share place 0.
        patches.xb_tenths[1] = c.boost_tenths;
        EXPECT_EQ(fight_report_skill_gain(0, SKILL, c.base, c.used), c.expected)
            << "level " << c.level << " skill level " << c.skill_level << " base " << c.base << " used " << c.used;
    }
    patches.xp_boost_active = 0;
}

TEST_F(FightReportRules, SkillLevelsRiseWhenTheirExperienceIsReached) {
    const struct {
        // Up to level T each level costs 10 and beyond it 50, counted in total: level 10 needs 90
        // and level 28 needs 990. As level 29 would need 1040, 1000 experience ends at 28.
        // Reaching the number is enough here, whereas a creature's own level needs one more than
        // its threshold.
        int32_t level, experience, gain;
        int32_t rose, new_level, new_experience;
    } cases[] = {
        {1, 0, 9, 0, 1, 9},
        {1, 0, 10, 1, 2, 10},     // level 2 needs 10: equality raises it
        {9, 85, 5, 1, 10, 90},    // level 10 (= T) needs 90
        {10, 90, 49, 0, 10, 139}, // level 11 needs 90 + 50
        {10, 90, 50, 1, 11, 140},
        {1, 0, 1000, 1, 28, 1000}, // level 28 needs 90 + 50 x 18 = 990
        {98, 9999990, 100, 1, 99, 9999999},
        {99, 5000, 10, 0, 99, 5000}, // nothing stored
        {0, 0, 9, 0, 1, 9},       // level 0 as level 1
        {0, 0, 10, 1, 2, 10},
    };
    for (const auto& c : cases) {
        SetUp();
        learn(0, SKILL, c.level, c.experience);
        // As with creature levels, the result tells whether the skill rose, not by how much: 27
        // levels at once still return 1.
        EXPECT_EQ(fight_report_skill_experience(0, SKILL, c.gain), c.rose) << c.level << " + " << c.gain;
        fight_report_skill_entry e = skill_of(0, SKILL);
        EXPECT_EQ(e.level, c.new_level) << c.level << " + " << c.gain;
        EXPECT_EQ(e.experience, c.new_experience) << c.level << " + " << c.gain;
    }
    // The skill species exists only at id 30, so neither id below is known to the creature. The
    // state is that of the last case above.
    EXPECT_EQ(fight_report_skill_experience(0, SKILL + 1, 10), 0) << "a skill not learned";
    EXPECT_EQ(fight_report_skill_experience(0, 2, 10), 0) << "no skill";
}

TEST_F(FightReportRules, OneTechniquePerCallUntilNoneIsLeft) {
    const struct {
        int32_t skill_level;
        std::vector<int32_t> learned; // the calls' results up to the 0
        std::vector<int16_t> slots;   // afterwards
    } cases[] = {
        {1, {101}, {101, 0, 0, 0, 0, 0}},
        {10, {101, 102, 104, 105}, {101, 102, 0, 104, 105, 0}},
        {20, {101, 102, 104, 105, 106}, {101, 102, 0, 104, 105, (int16_t)(0x8000 | 106)}},
    };
    for (const auto& c : cases) {
        SetUp();
        learn(0, SKILL, c.skill_level);
        // A caller has to repeat the call until it returns 0 to collect what a jump over several
        // skill levels brings. The techniques come in slot order, and a technique's level counts
        // as reached when equal.
        for (int32_t t : c.learned) EXPECT_EQ(fight_report_skill_techniques(0, SKILL), t) << c.skill_level;
        EXPECT_EQ(fight_report_skill_techniques(0, SKILL), 0) << c.skill_level;
        fight_report_skill_entry e = skill_of(0, SKILL);
        // The slots are signed, so the sixth technique, stored with bit 0x8000, reads as a
        // negative number and the expected value needs the same cast.
        for (int32_t i = 0; i < 6; i++) EXPECT_EQ(e.slots[i], c.slots[i]) << c.skill_level << " slot " << i;
    }
}

TEST_F(FightReportRules, OneMarkPerCallUntilNoneIsLeft) {
    const int16_t fixed = (int16_t)(0x8000 | 106);
    const struct {
        int32_t skill_level;
        std::vector<int32_t> marked;
        std::vector<int16_t> slots;
    } cases[] = {
        {2, {}, {101, 102, 0, 104, 105, fixed}},
        {8, {101, 102}, {0x2000 | 101, 0x2000 | 102, 0, 104, 105, fixed}},
        {12, {101, 102, 104, 105}, {0x2000 | 101, 0x2000 | 102, 0, 0x2000 | 104, 0x2000 | 105, fixed}},
    };
    for (const auto& c : cases) {
        SetUp();
        // The slots are filled beforehand because this test is about marks alone. A mark adds bit
        // 0x2000 to the stored technique, while the call returns the plain id: slot 0 becomes
        // 0x2000 | 101 and the result is 101.
        learn(0, SKILL, c.skill_level, 0, {101, 102, 0, 104, 105, fixed});
        for (int32_t t : c.marked) EXPECT_EQ(fight_report_skill_marks(0, SKILL), t) << c.skill_level;
        EXPECT_EQ(fight_report_skill_marks(0, SKILL), 0) << c.skill_level;
        fight_report_skill_entry e = skill_of(0, SKILL);
        for (int32_t i = 0; i < 6; i++) EXPECT_EQ(e.slots[i], c.slots[i]) << c.skill_level << " slot " << i;
    }
}

TEST_F(FightReportRules, TheTellingSkillRules) {
    // Position 9 is species id 18, position 14 id 23.
    const struct {
        // Creature 0 learns by its own level, from 5 on. For creature 7 the level does not matter:
        // at level 50 it learns nothing without skill 23 at level 20, and with it level 1 is
        // enough.
        int32_t creature, level, known_level; // known: id 23's skill level, 0 not learned
        int32_t learned;
    } cases[] = {
        {0, 4, 0, 0}, {0, 5, 0, 18}, {7, 50, 0, 0}, {7, 50, 19, 0}, {7, 1, 20, 18},
    };
    for (const auto& c : cases) {
        SetUp();
        creature(c.creature).stats[0] = (int16_t)c.level;
        if (c.known_level) learn(c.creature, 23, c.known_level);
        EXPECT_EQ(fight_report_new_skill(c.creature), c.learned) << c.creature << " level " << c.level;
        // A case that learns nothing has no skill 18 to look up, and the lookup below would report
        // a failure.
        if (!c.learned) continue;
        EXPECT_EQ(skill_of(c.creature, 18).level, 1);
        EXPECT_EQ(fight_report_new_skill(c.creature), 0) << "learned once";
    }
}

TEST_F(FightReportRules, ANewSkillTakesTheFirstFreeSetSlot) {
    const struct {
        std::vector<int16_t> set_before;
        std::vector<int16_t> set_after;
    } cases[] = {
        {{-1, -1, -1}, {18, -1, -1}},
        {{11, -1, -1}, {11, 18, -1}},
        {{11, 12, -1}, {11, 12, 18}},
        {{11, 12, 13}, {11, 12, 13}}, // only learned
    };
    for (const auto& c : cases) {
        SetUp();
        creature(0).stats[0] = 5;
        for (size_t k = 0; k < 3; k++) {
            // The skills already set are learned too, so the creature is in a state where its set
            // slots name skills it knows.
            if (c.set_before[k] > 0) learn(0, c.set_before[k], 1);
            creature(0).set_skills[k] = c.set_before[k];
        }
        EXPECT_EQ(fight_report_new_skill(0), 18);
        EXPECT_EQ(skill_of(0, 18).level, 1);
        // With all three slots taken the skill is learned all the same, and no set skill is pushed
        // out.
        for (size_t k = 0; k < 3; k++) EXPECT_EQ(creature(0).set_skills[k], c.set_after[k]) << k;
    }
}

TEST_F(FightReportRules, RulesAreTriedInOrderWithTheirStatConditions) {
    const struct {
        // The cases take the ends of each range: selectors 1 and 6 are stats 6 and 11, 7 is the
        // level, and 8 and 14 are stats 12 and 18. The least value is inclusive, so 30 passes and
        // 29 does not.
        int16_t selector;
        int32_t stat; // the selected stat's place in the record
        uint16_t least;
        int16_t value;
        int32_t learned; // 16 when rule 1 holds, else rule 2's 17
    } cases[] = {
        {1, 6, 30, 30, 16},   {1, 6, 30, 29, 17},   {6, 11, 30, 30, 16}, {7, 0, 30, 30, 16},
        {8, 12, 30, 30, 16},  {14, 18, 30, 30, 16}, {14, 18, 30, 29, 17},
    };
    for (const auto& c : cases) {
        SetUp();
        memset(skill_rules, 0, sizeof skill_rules);
        // A target of 0 names no species. This entry has no conditions, yet the search must go on
        // past it to the next rule.
        skill_rules[2][0] = {.target = 0, .needs = {}, .stat_selector = 0, .stat_least = 0};
        // Targets count positions from 1, so target 7 is id 16 and target 8 is id 17.
        skill_rules[2][1] = {.target = 7, .needs = {}, .stat_selector = c.selector, .stat_least = c.least};
        // The needs pair a position with a skill level: position 3 is id 12 at level 2, position 4
        // is id 13 at level 1. The two skills learned below just meet them, so this rule is ready
        // to take over whenever the stat condition before it fails.
        skill_rules[2][2] = {.target = 8, .needs = {{3, 2}, {4, 1}}, .stat_selector = 0, .stat_least = 0};
        learn(2, 12, 2);
        learn(2, 13, 1);
        creature(2).stats[c.stat] = c.value;
        EXPECT_EQ(fight_report_new_skill(2), c.learned) << "selector " << c.selector << " value " << c.value;
    }
}

TEST_F(FightReportRules, TheExperienceShare) {
    const struct {
        int32_t base, participants, boost_tenths, expected;
    } cases[] = {
        {120, 0, 0, 120}, {120, 1, 0, 120}, {120, 2, 0, 72}, {120, 3, 0, 40},
        {718, 2, 0, 430}, {718, 3, 0, 239}, {120, 2, 15, 108}, {0, 1, 15, 0},
    };
    for (const auto& c : cases) {
        // No SetUp is needed between cases, since the share depends on its two arguments and the
        // boost fields set here.
        patches.xp_boost_active = c.boost_tenths != 0;
        patches.xb_tenths[0] = c.boost_tenths;
        // Two participants get six tenths each and three get a third, rounded down: 718 gives 430
        // and 239. The boost comes after the split, so 120 for two is 72 and then 72 x 15 / 10 =
        // 108. A count of 0 leaves the base whole, like 1.
        EXPECT_EQ(fight_report_share(c.base, c.participants), c.expected) << c.base << " / " << c.participants;
    }
    patches.xp_boost_active = 0;
}

}} // namespace
