// The rules of the status screen's party, equipment and skill pages on a synthetic game state
// and stub item records: the stat palettes, the preview totals, the wearable ordering, the list's
// paging and moves, and the skill page's choices.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/ststatus/ststatus_80083654.h"
#include "src/ststatus/ststatus_80095000.h"
#include "src/ststatus/ststatus_80097000.h"
#include "src/ststatus/ststatus_80098000.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

// The bytes behind the stub records: records_items holds pointers into this array, so it has to
// outlive each test. It is indexed by item id, which counts from 1, hence the extra entry.
std::array<std::array<uint8_t, 16>, RECORDS_ITEMS + 1> item_data;

// An item of the category that adds to stat 6 (type 2, i16 at +10) or stat 7 (type 15, at +12).
void item(int32_t id, uint8_t category, int32_t stat, int16_t amount, uint8_t sub_kind = 0, uint8_t users = 0xFF) {
    item_data[id] = {};
    item_data[id][ITEM_DATA_CATEGORY] = category;
    item_data[id][ITEM_DATA_SUB_KIND] = sub_kind;
    item_data[id][ITEM_DATA_USERS] = users;
    int32_t at = stat == 6 ? 10 : 12;
    item_data[id][at] = (uint8_t)amount;
    item_data[id][at + 1] = (uint8_t)(amount >> 8);
    records_items[id - 1] = {item_data[id].data(), 0, 0, 3, (uint8_t)(stat == 6 ? 2 : 15)};
}

vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

// The rules work on global tables, so the fixture sets these up for each test and clears them
// after it. Creature 1 is alone in the party; -1 marks the other two places as empty.
class StatusPartyRules : public ::testing::Test {
protected:
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        records_item_count = RECORDS_ITEMS;
        memset(records_items, 0, sizeof records_items);
        gamestate_data.party[0] = 1;
        gamestate_data.party[1] = gamestate_data.party[2] = -1;
    }
    void TearDown() override {
        memset(records_items, 0, sizeof records_items);
        records_item_count = 0;
        game_power_on();
    }
};

// The palette follows from comparing value with the creature's current total: 1 above, 5 below, 0
// equal. Equality becomes 6 when the flags are set, and just for stats 6, 7 and 10; a rise or fall
// outranks the flag.
TEST_F(StatusPartyRules, AStatNumbersPaletteAgainstTheCurrentTotals) {
    const struct {
        int32_t stat, value, current, flag;
        int32_t palette;
        const char* shows;
    } cases[] = {
        {8, 51, 50, 0, 1, "a rising value"},
        {8, 49, 50, 0, 5, "a falling value"},
        {8, 50, 50, 0, 0, "an equal value"},
        {6, 50, 50, 1, 6, "stat 6 equal under its flag"},
        {7, 50, 50, 1, 6, "stat 7 equal under its flag"},
        {10, 50, 50, 1, 6, "stat 10 equal under its flag"},
        {8, 50, 50, 1, 0, "another stat keeps the plain row under the flags"},
        {6, 50, 50, 0, 0, "stat 6 equal without its flag"},
        {6, 60, 50, 1, 1, "a rising stat 6 under its flag"},
        {10, 40, 50, 1, 5, "a falling stat 10 under its flag"},
    };
    for (const auto& c : cases) {
        int16_t current[VEXLING_TOTALS] = {};
        current[c.stat] = (int16_t)c.current;
        // The flags lie in the three totals after the stats. They are set together, so the table
        // checks which stats look at a flag, not which flag each one reads.
        if (c.flag) current[VEXLING_STATS] = current[VEXLING_STATS + 1] = current[VEXLING_STATS + 2] = 1;
        EXPECT_EQ(status_stat_palette(c.stat, c.value, current), c.palette) << c.shows;
    }
}

TEST_F(StatusPartyRules, StatsAbove999AreShownAs999) {
    const int32_t cases[][2] = {{0, 0}, {998, 998}, {999, 999}, {1000, 999}, {9999, 999}};
    for (const auto& c : cases) EXPECT_EQ(status_stat_shown(c[0]), c[1]) << c[0];
}

// The preview is judged on two things: the totals it writes to out, and that the creature's slots
// and the bag count are the same afterwards as before.
TEST_F(StatusPartyRules, ThePreviewTotalsWearTheItemForAMomentOnly) {
    enum : int16_t { SWORD = 10, AXE = 11, SHIELD = 12, RING_A = 20, RING_B = 21, AMULET = 22 };
    item(SWORD, 1, 6, 10);
    item(AXE, 7, 6, 30);
    item(SHIELD, 2, 7, 8);
    item(RING_A, 8, 7, 3, 1);
    item(RING_B, 8, 7, 5, 1);
    item(AMULET, 8, 7, 7, 2);
    using slots = std::array<int16_t, 6>;
    // With base values 100 and 50, the sword adds 10 and the shield 8: 110 and 58. The axe lies in
    // slots 2 and 3 at once and counts in both, 100 + 30 + 30 = 160, with sword and shield off.
    // Two rings of one sub-kind do not add up (50 + 5), a ring and the amulet do (50 + 5 + 7 =
    // 62).
    const struct {
        const char* shows;
        slots worn;
        int32_t slot, item;
        int32_t stat6, stat7;
    } cases[] = {
        {"slot -1: the totals as they are", {0, 0, SWORD, SHIELD, 0, 0}, -1, 0, 110, 58},
        {"a two-handed item in slot 2 fills both halves", {0, 0, SWORD, SHIELD, 0, 0}, 2, AXE, 160, 50},
        {"take-off entry of slot 3", {0, 0, SWORD, SHIELD, 0, 0}, 3, -1, 110, 50},
        {"item 0 only takes off", {0, 0, SWORD, SHIELD, 0, 0}, 2, 0, 100, 58},
        {"a two-handed item in slot 3 takes off both halves' items", {0, 0, SWORD, SHIELD, 0, 0}, 3, AXE, 160, 50},
        {"a sword in slot 2 replaces the worn one", {0, 0, SWORD, SHIELD, 0, 0}, 2, SWORD, 110, 58},
        {"taking off a two-handed item clears slots 2 and 3", {0, 0, AXE, AXE, 0, 0}, 3, 0, 100, 50},
        {"a shield over a two-handed item clears its other half", {0, 0, AXE, AXE, 0, 0}, 3, SHIELD, 100, 58},
        {"an accessory replaces a worn one of its sub-kind", {0, 0, 0, 0, 0, RING_A}, 4, RING_B, 100, 55},
        {"an accessory leaves another sub-kind on", {0, 0, 0, 0, 0, AMULET}, 4, RING_B, 100, 62},
    };
    for (const auto& c : cases) {
        vexling_record& v = creature(1);
        memset(&v, 0, sizeof v);
        v.stats[6] = 100;
        v.stats[7] = 50;
        memcpy(v.equipped, c.worn.data(), sizeof v.equipped);
        // Putting equipment on for real moves copies out of the bag; a count of 3 lets the check
        // below see it if the preview did the same.
        gamestate_data.bag[AXE] = 3;
        int16_t out[VEXLING_TOTALS] = {};
        status_preview_totals(1, c.slot, c.item, out);
        EXPECT_EQ(out[6], c.stat6) << c.shows;
        EXPECT_EQ(out[7], c.stat7) << c.shows;
        slots after;
        memcpy(after.data(), v.equipped, sizeof v.equipped);
        EXPECT_EQ(after, c.worn) << c.shows << ": the equipment is put back";
        EXPECT_EQ(gamestate_data.bag[AXE], 3) << c.shows << ": no count moves";
    }
}

// The take-off entry -1 comes first, then the owned ids in two parts: those the creature can wear
// in this slot, then the rest. Both parts keep the order of owned, not of the ids, as {34, 33} in
// slot 2 shows.
TEST_F(StatusPartyRules, TheListPutsTheTakeOffEntryThenWearableThenOtherItems) {
    // Creature 1 has users bit 0x02; slot 0 (kind 6) takes neither category 1 restriction.
    item(30, 4, 6, 1, 0, 0x01); // not for creature 1
    item(31, 4, 6, 1, 0, 0x02);
    item(32, 4, 6, 1, 0, 0x04); // not for creature 1
    item(33, 4, 6, 1, 0, 0xFF);
    item(34, 1, 6, 1, 0, 0xFF); // category 1: slot 2 yes, slot 3 no
    const struct {
        int32_t slot;
        std::vector<uint16_t> owned;
        std::vector<int16_t> list;
        const char* shows;
    } cases[] = {
        {0, {30, 31, 32, 33}, {-1, 31, 33, 30, 32}, "wearable first, each part in list order"},
        {0, {}, {-1}, "no owned item leaves the take-off entry"},
        {3, {34, 33}, {-1, 33, 34}, "the slot's kind decides: category 1 is not for slot 3"},
        {2, {34, 33}, {-1, 34, 33}, "category 1 is for slot 2"},
    };
    for (const auto& c : cases) {
        int16_t list[STATUS_ITEM_LIST_MOST + 1] = {};
        // For the empty case data() may be null, and the count of 0 goes with it.
        int32_t n = status_equip_candidates(1, c.slot, c.owned.data(), (int32_t)c.owned.size(), list);
        EXPECT_EQ(std::vector<int16_t>(list, list + n), c.list) << c.shows;
    }
    EXPECT_FALSE(status_equip_wearable(1, 0, 30));
    EXPECT_TRUE(status_equip_wearable(1, 0, -1)) << "the take-off entry can always be chosen";
}

// The greatest top is count - 8, which is 12 for a count of 20: from 8, a step to 16 is cut to 12.
// The result tells whether top changed, so a turn at either end gives false.
TEST_F(StatusPartyRules, L1AndR1TurnALongListByEight) {
    const struct {
        int32_t top, count, direction;
        int32_t after;
        bool moved;
        const char* shows;
    } cases[] = {
        {0, 8, 1, 0, false, "eight entries: R1 does nothing"},
        {0, 5, -1, 0, false, "five entries: L1 does nothing"},
        {0, 20, 1, 8, true, "R1 moves down by eight"},
        {8, 20, 1, 12, true, "R1 stops at count - 8"},
        {12, 20, 1, 12, false, "R1 at the end does nothing"},
        {12, 20, -1, 4, true, "L1 moves up by eight"},
        {4, 20, -1, 0, true, "L1 stops at 0"},
        {0, 9, -1, 0, false, "L1 at the top does nothing"},
    };
    for (const auto& c : cases) {
        int32_t top = c.top;
        EXPECT_EQ(status_equip_page_turn(&top, c.count, c.direction), c.moved) << c.shows;
        EXPECT_EQ(top, c.after) << c.shows;
    }
}

// The chosen entry is top + row. The row moves first, and the top follows once the row is at the
// edge, 0 or 7. With 20 entries the end is 7 + 12 = 19; with 5 it is row 4, and the top stays 0.
TEST_F(StatusPartyRules, UpAndDownMoveTheRowThenTheTop) {
    const struct {
        int32_t row, top, count, direction;
        int32_t row_after, top_after;
        const char* shows;
    } cases[] = {
        {0, 0, 5, -1, 0, 0, "up at the top does nothing"},
        {3, 0, 5, -1, 2, 0, "up moves the row"},
        {0, 4, 20, -1, 0, 3, "up at row 0 moves the top"},
        {4, 0, 5, 1, 4, 0, "a short list stops at its last entry"},
        {2, 0, 5, 1, 3, 0, "down moves the row"},
        {7, 0, 20, 1, 7, 1, "down at row 7 of a long list moves the top"},
        {7, 12, 20, 1, 7, 12, "down at the end of a long list does nothing"},
    };
    for (const auto& c : cases) {
        int32_t row = c.row, top = c.top;
        status_equip_list_move(&row, &top, c.count, c.direction);
        EXPECT_EQ(row, c.row_after) << c.shows;
        EXPECT_EQ(top, c.top_after) << c.shows;
    }
}

// Works as a switch, with 0 for no active skill: choosing the skill that is active clears it and
// returns 61, choosing another sets it and returns 60.
TEST_F(StatusPartyRules, ChoiceZeroSetsOrClearsTheActiveSkill) {
    const struct {
        int32_t active, skill;
        int32_t after, entry;
        const char* shows;
    } cases[] = {
        {0, 12, 12, 60, "no active skill: the skill becomes active"},
        {9, 12, 12, 60, "another active skill is replaced"},
        {12, 12, 0, 61, "the active skill is cleared"},
    };
    for (const auto& c : cases) {
        status_set_active_skill(1, c.active);
        EXPECT_EQ(status_skill_make_active(1, c.skill), c.entry) << c.shows;
        EXPECT_EQ(status_active_skill(1), c.after) << c.shows;
        // Read straight from the game state, so a setter and getter that agreed on some other
        // place would not pass.
        EXPECT_EQ(gamestate_data.creatures[1].active_skill, c.after) << c.shows << ": the creature block's word at +4";
    }
}

TEST_F(StatusPartyRules, ACreatureIndexOutOfTheTableHasNoActiveSkillAndWearsNothing) {
    // The value 3 in each creature lets the last loop see a write of 12 that a bad index sent into
    // a creature's word, and tells a stray read from the expected 0.
    for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++) gamestate_data.creatures[n].active_skill = 3;
    for (int32_t bad : {-1, 8, 40}) {
        status_set_active_skill(bad, 12);
        status_skill_make_active(bad, 12);
        EXPECT_EQ(status_active_skill(bad), 0) << bad;
        // Even the take-off entry, which creature 1 can always choose, is refused for these
        // indexes.
        EXPECT_FALSE(status_equip_wearable(bad, 0, -1)) << bad;
    }
    for (int32_t n = 0; n < (int32_t)GAMESTATE_CREATURES; n++)
        EXPECT_EQ(gamestate_data.creatures[n].active_skill, 3) << n;
}

TEST_F(StatusPartyRules, TheTechniqueCursorSkipsEmptySlots) {
    // A slot is empty when its technique number is 0, flags or not: slot 3 holds the flag 0x2000
    // alone and is skipped like slots 0 and 2. So down from row 1 passes 2 and 3 and stops at 4.
    // With no technique further on, the cursor stays where it is.
    const int16_t slots[6] = {0, 0x0005, 0, (int16_t)0x2000, 0x0007, (int16_t)(0x8000 | 9)};
    const struct {
        int32_t row, direction, after;
        const char* shows;
    } cases[] = {
        {1, 1, 4, "down skips empty slots and a mark without a technique"},
        {4, 1, 5, "down to the fixed slot"},
        {5, 1, 5, "down at the last technique stays"},
        {4, -1, 1, "up skips back"},
        {1, -1, 1, "up at the first technique stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_skill_technique_step(slots, c.row, c.direction), c.after) << c.shows;
    // 0x8000 gives palette 3 and 0x4000 palette 4; 0x2000 looks like a plain technique and gives
    // 0.
    const int32_t palettes[][2] = {{0x0005, 0}, {0x2005, 0}, {0x4005, 4}, {0x8009, 3}};
    for (const auto& p : palettes) EXPECT_EQ(status_skill_technique_palette(p[0]), p[1]) << p[0];
}

}} // namespace
