// The lab's rules on a synthetic game state and stub records: the party's compaction, the
// exchange's candidates, the skill view's list and shown stats, the chooser's layout and paging,
// the technique slots' bits, the skill charts' visibility and completeness, the overlay's
// tables and the functions its console addresses reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/overlay_functions.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/screens/scroll_bar.h"
#include "src/screens/slide.h"
#include "src/stgvxlab/stgvxlab_80083040.h"
#include "src/stgvxlab/stgvxlab_80084000.h"
#include "support/game_disc.h"

namespace { namespace QLM_UNIT {

vexling_record& creature(int32_t n) { return gamestate_data.creatures[n].vexling; }

// Creature n joins (its block code n + 3) with the learned skills and set skills given.
void owned(int32_t n, std::vector<int16_t> learned = {}, std::vector<int16_t> set = {}) {
    // The code is what marks a creature as owned: after the state is zeroed, creatures without
    // this call have code 0 and are left out of the exchange's list.
    gamestate_data.creatures[n].code = n + 3;
    for (size_t k = 0; k < learned.size(); k++) creature(n).skills[k].id = learned[k];
    // Unused set places get -1. Skill entries past the learned ones are not touched here, so a
    // caller that reuses a creature has to clear the state first.
    for (int32_t k = 0; k < 3; k++) creature(n).set_skills[k] = k < (int32_t)set.size() ? set[k] : (int16_t)-1;
}

void party(int32_t a, int32_t b, int32_t c) {
    gamestate_data.party[0] = a;
    gamestate_data.party[1] = b;
    gamestate_data.party[2] = c;
}

class LabRules : public ::testing::Test {
protected:
    // Zeroing alone would put creature 0 in all three party places, since a place holds a
    // creature's number; -1 is the empty place, so the party is emptied separately after the
    // memset.
    void SetUp() override {
        game_power_on();
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        party(-1, -1, -1);
    }
    // Powering on again drops the synthetic state, so that later tests do not start from it.
    void TearDown() override { game_power_on(); }
};

enum : uint32_t { STGVXLAB_FILE = 492 };
// Each pair ties a console address to the function that it has to reach while STGVXLAB is loaded.
// An address that moves needs its row changed here too.
const overlay_function lab_functions[] = {
    {0x80083040, fn(stgvxlab_entry)},
    {0x8008F32C, fn(slide_start)},
    {0x8008F36C, fn(slide_step)},
    {0x8008A670, fn(scrollbar_set_frame)},
    {0x8008A67C, fn(scrollbar_set_range)},
    {0x8008A690, fn(scrollbar_set_count)},
    {0x8008A6A4, fn(scrollbar_set_pos)},
    {0x8008A6AC, fn(scrollbar_task)},
    {0x8008A8C4, fn(scrollbar_new_at_depth_0)},
};

TEST_F(LabRules, EveryLabAddressResolvesWhileStgvxlabIsCurrent) {
    overlay_snapshot();
    // The overlay has to be in the tier-1 slot before the look-up, because the addresses are
    // expected to resolve while STGVXLAB is the current overlay.
    overlay_load(1, STGVXLAB_FILE, S32_TO_PTR(ARENA_TIER1_SLOT), nullptr, 0);
    expect_overlay_functions("STGVXLAB", lab_functions);
}

TEST_F(LabRules, ThePartyIsCompactedToTheFront) {
    const struct {
        const char* shows;
        int32_t before[3], after[3], count;
    } cases[] = {
        {"a lone member in the middle moves to the front", {-1, 4, -1}, {4, -1, -1}, 1},
        {"a hole is filled by the next member", {2, -1, 5}, {2, 5, -1}, 2},
        {"an empty party stays empty", {-1, -1, -1}, {-1, -1, -1}, 0},
        {"a full party stays as it is", {0, 1, 2}, {0, 1, 2}, 3},
        {"two holes at the front", {-1, -1, 7}, {7, -1, -1}, 1},
    };
    // The count starts at 9, which no party can have, so a compaction that forgot to write it
    // would fail even for the empty party. Members keep their order: {2, -1, 5} becomes {2, 5,
    // -1}.
    for (const auto& c : cases) {
        party(c.before[0], c.before[1], c.before[2]);
        lab_task_record lab = {};
        lab.party_count = 9;
        lab_party_compact(&lab);
        for (int32_t k = 0; k < 3; k++) EXPECT_EQ(gamestate_data.party[k], c.after[k]) << c.shows << ", place " << k;
        EXPECT_EQ(lab.party_count, c.count) << c.shows;
    }
}

TEST_F(LabRules, TheExchangeListsTheCreaturesAtTheLabAndTheEmptyEntry) {
    // The empty entry, -1, is expected only when the chosen place is filled and the party has more
    // than one member. With party {2, 0, -1} and place 1, creatures 1 and 4 are at the lab and -1
    // follows them; with a party of one it is left out, so the last member stays.
    const struct {
        const char* shows;
        std::vector<int32_t> owned;
        int32_t party[3];
        int32_t place;
        std::vector<int32_t> list;
    } cases[] = {
        {"none at the lab, an occupied place of a party of two: only the empty entry", {0, 1}, {0, 1, -1}, 0, {-1}},
        {"a party of one: the empty entry is not offered", {0}, {0, -1, -1}, 0, {}},
        {"a party of one with two at the lab", {0, 3, 6}, {0, -1, -1}, 0, {3, 6}},
        {"an empty place: the creatures at the lab only", {0, 1, 5}, {0, 1, -1}, 2, {5}},
        {"an occupied place: the creatures at the lab, then the empty entry", {0, 1, 2, 4}, {2, 0, -1}, 1, {1, 4, -1}},
        {"all eight at the lab fill the list", {0, 1, 2, 3, 4, 5, 6, 7}, {-1, -1, -1}, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        // The owned creatures differ from case to case, and owned() only adds, so the state is
        // cleared before each one.
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        for (int32_t n : c.owned) owned(n);
        party(c.party[0], c.party[1], c.party[2]);
        int32_t count = 0;
        // The candidate list takes the party's size as an argument; it is counted here from the
        // filled places, with 0 a valid creature number.
        for (int32_t k : c.party) count += k >= 0;
        int32_t out[LAB_CANDIDATES];
        // Only the first n entries of out are written and compared; out itself is not initialised.
        int32_t n = lab_exchange_candidates(c.place, count, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.list) << c.shows;
    }
}

TEST_F(LabRules, TheSkillViewListsTheSetSkillsThenTheOtherLearnedOnes) {
    // A set skill appears once, at its place in the set order, and is skipped when the learned
    // entries follow: learned 10, 20, 30, 40 with 30 and 10 set gives 30, 10, 20, 40. With
    // list_all at 0 the learned entries are not added at all.
    const struct {
        const char* shows;
        std::vector<int16_t> learned, set;
        int32_t list_all;
        std::vector<int32_t> list;
    } cases[] = {
        {"set skills only", {10, 20, 30, 40}, {30, 10}, 0, {30, 10}},
        {"all skills: the set ones first, then the others in entry order", {10, 20, 30, 40}, {30, 10}, 1, {30, 10, 20, 40}},
        {"no set skills, all skills off: an empty list", {10, 20}, {}, 0, {}},
        {"no set skills, all skills on: every learned skill", {10, 20}, {}, 1, {10, 20}},
        {"ids 0 to 2 are no skills", {10, 2, 0, 20}, {}, 1, {10, 20}},
        {"no skill at all", {}, {}, 1, {}},
    };
    for (const auto& c : cases) {
        memset((void*)&gamestate_data, 0, GAMESTATE_SLOT_BYTES);
        owned(3, c.learned, c.set);
        int32_t out[LAB_VIEW_LIST_MOST] = {};
        int32_t n = lab_skill_view_list(3, c.list_all, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.list) << c.shows;
    }
}

TEST_F(LabRules, AShownStatIsTheTotalAndTheBonusAtMost999) {
    const struct {
        // The limit applies to the sum, not to its parts: 500 and 600 are both below it yet show
        // 999. A negative bonus lowers the total, 12 - 2 = 10.
        int32_t total, bonus, shown;
    } cases[] = {{990, 5, 995}, {990, 9, 999}, {990, 10, 999}, {999, 1, 999}, {0, 0, 0}, {500, 600, 999}, {12, -2, 10}};
    for (const auto& c : cases) EXPECT_EQ(lab_stat_with_bonus(c.total, c.bonus), c.shown) << c.total << " + " << c.bonus;
}

TEST_F(LabRules, AShownStatIsAtMost999) {
    const struct {
        int32_t value, shown;
    } cases[] = {{0, 0}, {998, 998}, {999, 999}, {1000, 999}, {32767, 999}};
    for (const auto& c : cases) EXPECT_EQ(lab_stat_shown(c.value), c.shown) << c.value;
}

TEST_F(LabRules, TheChoosersRowsIndexAndPaging) {
    const struct {
        // Two entries share a row and an odd last entry takes a row of its own, so 11 entries need
        // 6 rows.
        int32_t count, rows;
    } rows[] = {{0, 0}, {1, 1}, {2, 1}, {10, 5}, {11, 6}, {44, 22}};
    for (const auto& r : rows) EXPECT_EQ(lab_chooser_rows(r.count), r.rows) << r.count << " entries";

    // The index is the column plus twice the sum of the other two arguments, the cursor's row and
    // the first visible pair: column 1 with 2 and 3 gives 1 + 2 * 5 = 11.
    EXPECT_EQ(lab_chooser_index(0, 0, 0), 0);
    EXPECT_EQ(lab_chooser_index(1, 0, 0), 1);
    EXPECT_EQ(lab_chooser_index(0, 0, 4), 8);
    EXPECT_EQ(lab_chooser_index(1, 2, 3), 11);

    const struct {
        const char* shows;
        // Five rows are visible, so the first pair can be at most rows - 5. For 30 entries that is
        // 15 - 5 = 10, and R1 from pair 7 would reach 12 but stops at 10. With five rows or fewer
        // paging leaves the pair alone, even the odd start value 3.
        int32_t pair, direction, count, after;
    } pages[] = {
        {"11 entries (6 rows): R1 goes to pair 1, not 5", 0, 1, 11, 1},
        {"10 entries: no paging", 0, 1, 10, 0},
        {"10 entries: no paging up either", 3, -1, 10, 3},
        {"30 entries: R1 by five", 0, 1, 30, 5},
        {"30 entries: R1 stops at rows - 5", 7, 1, 30, 10},
        {"30 entries: R1 at the end stays", 10, 1, 30, 10},
        {"L1 by five", 7, -1, 30, 2},
        {"L1 stops at 0", 3, -1, 30, 0},
    };
    for (const auto& p : pages) EXPECT_EQ(lab_chooser_page(p.pair, p.direction, p.count), p.after) << p.shows;
}

TEST_F(LabRules, TheLearnedListCountsTheSkills) {
    // Id 1 in the third entry is no skill: it is skipped and 30 moves up into its place, giving
    // 10, 20, 30.
    owned(2, {10, 20, 1, 30});
    int16_t out[LAB_LEARNED];
    // Filling the output with 0x7F bytes first shows that the zeros after the last skill are
    // written by the function and were not there before.
    memset(out, 0x7F, sizeof out);
    EXPECT_EQ(lab_learned_list(2, out), 3);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], 0) << "zero-filled after the last";
    EXPECT_EQ(out[LAB_LEARNED - 1], 0);
}

TEST_F(LabRules, CircleOnATechniqueSlot) {
    // The checks are expected in this order: empty, on (bit 14), fixed (bit 15), may be switched
    // on (bit 13). So 0xC000 | 5 asks to switch off although it is fixed, and 0xA000 | 5 is
    // refused as fixed. At most three slots can be on, so with on_count 3 a slot with bit 13 is
    // refused. The entry is the text shown on refusal, and stays 0 otherwise.
    const struct {
        const char* shows;
        int32_t slot, on_count;
        lab_slot_action action;
        int32_t entry;
    } cases[] = {
        {"an empty slot", 0, 0, LAB_SLOT_NOTHING, 0},
        {"a slot that is on: the question to switch it off", 0x4000 | 5, 3, LAB_SLOT_ASK_OFF, 0},
        {"on and fixed: on is asked first", 0xC000 | 5, 3, LAB_SLOT_ASK_OFF, 0},
        {"a fixed slot", 0x8000 | 5, 0, LAB_SLOT_REFUSED, 11},
        {"fixed and may be on: fixed wins", 0xA000 | 5, 0, LAB_SLOT_REFUSED, 11},
        {"may be on with two on: the question to switch it on", 0x2000 | 5, 2, LAB_SLOT_ASK_ON, 0},
        {"may be on with three on: too many", 0x2000 | 5, 3, LAB_SLOT_REFUSED, 9},
        {"neither bit 13 nor 14", 5, 0, LAB_SLOT_REFUSED, 10},
    };
    for (const auto& c : cases) {
        int32_t entry = 0;
        EXPECT_EQ(lab_slot_circle(c.slot, c.on_count, &entry), c.action) << c.shows;
        EXPECT_EQ(entry, c.entry) << c.shows;
    }
}

TEST_F(LabRules, TheSlotsOnAndTheirNamesPalette) {
    const int16_t slots[LAB_SLOTS] = {0x4001, 0x4002, 0, 0x2003, (int16_t)0x8004, 0x4005};
    // Bit 14 alone counts: 0x4001, 0x4002 and 0x4005 are on, while 0x2003 only may be switched on
    // and 0x8004 is fixed.
    EXPECT_EQ(lab_slots_on(slots), 3);
    // The palette follows the same order of bits: on gives 4 even when the slot is also fixed,
    // then fixed 3, then may be switched on 0, and 7 when none of the three bits is set.
    const struct {
        int32_t slot, palette;
    } cases[] = {{0x4005, 4}, {0xC005, 4}, {0x8005, 3}, {0x2005, 0}, {0x0005, 7}};
    for (const auto& c : cases) EXPECT_EQ(lab_slot_palette(c.slot), c.palette) << std::hex << c.slot;
}

TEST_F(LabRules, AChartShowsTheNodesWhoseKeyIsLearnedAndTellsCompleteTiers) {
    // A node holds the number of skills it requires and up to five ids; its key is the first id
    // that is not 0. Nodes left zeroed are empty.
    lab_chart chart = {};
    // Tier 0: a node of three, a node whose key is its second id, an empty node, a node of one.
    chart[0][0] = {3, {10, 11, 12, 0, 0}};
    // The leading 0 makes 20, in the second place, the key. It is learned, so the node shows; the
    // 30 of the node below is not.
    chart[0][1] = {2, {0, 20, 21, 0, 0}};
    chart[0][3] = {1, {30, 0, 0, 0, 0}};
    // Tier 1: no key learned.
    chart[1][0] = {2, {40, 41, 0, 0, 0}};
    // Tier 2: complete.
    chart[2][0] = {2, {50, 51, 52, 0, 0}};
    // This node stands at index 2 behind an empty one, so its index in the view, 1, differs from
    // its index in the chart.
    chart[2][2] = {1, {60, 0, 0, 0, 0}};
    // Tier 3: an unlearned key with no count required does not spoil completeness.
    chart[3][0] = {1, {70, 0, 0, 0, 0}};
    chart[3][1] = {0, {80, 0, 0, 0, 0}};
    // 41 is learned without its key 40, and 52 without 51. Node {50, 51, 52} requires 2 and so is
    // met by 50 and 52.
    const int16_t learned[] = {10, 11, 20, 50, 52, 60, 70, 41};
    lab_chart_view view;
    lab_chart_build(chart, learned, (int32_t)(sizeof learned / sizeof learned[0]), &view);

    EXPECT_EQ(view.visible[0], 2);
    // Learned ids keep their positions and unlearned ones become 0, so 12 disappears from the
    // first node and the second node's 20 stays in position 1.
    EXPECT_EQ(std::vector<int32_t>(view.ids[0][0], view.ids[0][0] + 5), (std::vector<int32_t>{10, 11, 0, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(view.ids[0][1], view.ids[0][1] + 5), (std::vector<int32_t>{0, 20, 0, 0, 0}));
    EXPECT_EQ(view.learned[0][0], 2);
    EXPECT_EQ(view.learned[0][1], 1);
    EXPECT_EQ(view.complete[0], 0) << "shown nodes below their counts";
    EXPECT_FALSE(lab_chart_tier_hidden(view, 0));

    EXPECT_EQ(view.visible[1], 0);
    EXPECT_TRUE(lab_chart_tier_hidden(view, 1)) << "a learned id that is not the key does not show its node";
    // In a hidden tier the first id is -1, unlike the 0 of a position whose skill is not learned.
    EXPECT_EQ(view.ids[1][0][0], -1);
    EXPECT_EQ(view.complete[1], 0);

    EXPECT_EQ(view.visible[2], 2);
    EXPECT_EQ(view.complete[2], 1);
    EXPECT_EQ(std::vector<int32_t>(view.ids[2][1], view.ids[2][1] + 5), (std::vector<int32_t>{60, 0, 0, 0, 0}))
        << "visible nodes take the next visible place";

    // The node with key 80 requires nothing and is not learned: it is neither counted as visible
    // nor held against the tier.
    EXPECT_EQ(view.visible[3], 1);
    EXPECT_EQ(view.complete[3], 1);
}

TEST_F(LabRules, AShownNodeBelowItsCountLeavesTheTierIncomplete) {
    lab_chart chart = {};
    chart[0][0] = {3, {10, 11, 12, 0, 0}};
    const int16_t all[] = {10, 11, 12};
    const int16_t two[] = {10, 11};
    lab_chart_view view;
    lab_chart_build(chart, all, 3, &view);
    EXPECT_EQ(view.complete[0], 1);
    // The same view is built a second time without being cleared, so the complete flag of the
    // first build has to be reset. Two of three skills keep the node visible but leave the tier
    // incomplete.
    lab_chart_build(chart, two, 2, &view);
    EXPECT_EQ(view.visible[0], 1);
    EXPECT_EQ(view.complete[0], 0);
}

TEST_F(LabRules, TheOverlaysTables) {
    const int32_t base[] = {383, 385, 384, 3, 145, 366, 373, 31};
    // Creature k's base species are the first eight ids of the species table, in the same order.
    for (int32_t k = 0; k < LAB_CREATURES; k++) EXPECT_EQ(lab_base_species[k], base[k]) << k;
    EXPECT_EQ(lab_stat_order[0], 0);
    // The creature panel shows stats 0, 2, 3, 4 and 5, so the fifth place of the order is stat 5
    // and not 4.
    EXPECT_EQ(lab_stat_order[4], 5);
    EXPECT_EQ(lab_species_table[LAB_SPECIES].species, 0) << "the table ends with species 0";
    EXPECT_EQ(lab_species_table[51].species, 394);
    // Entry -1 means that the label has no text of its own; its place, (51, 23), is where the
    // creature panel draws the name window.
    EXPECT_EQ(lab_stat_labels[10].entry, -1);
    EXPECT_EQ(lab_stat_labels[10].x, 51);
    EXPECT_EQ(lab_stat_labels[10].y, 23);
    // Some charts' nodes, among them keys in the second place.
    EXPECT_EQ(lab_skill_charts[0][0][0].required, 3);
    EXPECT_EQ(lab_skill_charts[0][0][0].ids[2], 392);
    EXPECT_EQ(lab_skill_charts[0][0][3].required, 0);
    EXPECT_EQ(lab_skill_charts[2][0][2].ids[0], 0);
    EXPECT_EQ(lab_skill_charts[2][0][2].ids[1], 27);
    EXPECT_EQ(lab_skill_charts[4][0][1].ids[2], 0);
    EXPECT_EQ(lab_skill_charts[4][0][1].ids[4], 151);
    EXPECT_EQ(lab_skill_charts[7][3][3].ids[0], 388);
    EXPECT_EQ(lab_skill_charts[7][3][2].required, 5);
}

TEST_F(LabRules, TheSpeciesPictureAndValueComeFromTheTablesColumns) {
    // The look-ups read a global table, so its rows, the end row included, are saved here and put
    // back at the end. The checks between are EXPECT, which carries on after a failure; an ASSERT
    // would return before the restoring memcpy.
    lab_species_row kept[LAB_SPECIES + 1];
    memcpy(kept, lab_species_table, sizeof kept);
    for (int32_t k = 0; k < LAB_SPECIES; k++) {
        // The two columns run in opposite directions, so a look-up that reads the wrong column or
        // row is caught: species 383 in row 0 has 51 and 256, species 394 in row 51 has 0 and 307.
        lab_species_table[k].picture = (int16_t)(51 - k);
        lab_species_table[k].value = (int16_t)(256 + k);
    }
    EXPECT_EQ(lab_species_picture(383), 51);
    EXPECT_EQ(lab_species_value(383), 256);
    EXPECT_EQ(lab_species_picture(394), 0);
    EXPECT_EQ(lab_species_value(394), 307);
    EXPECT_EQ(lab_species_picture(4), 0) << "not in the table";
    EXPECT_EQ(lab_species_value(4), 0);
    memcpy(lab_species_table, kept, sizeof kept);
}

TEST_F(LabRules, TheIdleAnimationsRestartAfterTheirLastFrame) {
    // The number of frames depends on the creature: 0 and 7 go back to 0 after frame 5, but 1 and
    // 5 after frame 3.
    const struct {
        int32_t creature, k, next;
    } cases[] = {{0, 0, 1}, {0, 4, 5}, {0, 5, 0}, {1, 2, 3}, {1, 3, 0}, {5, 3, 0}, {7, 5, 0}};
    for (const auto& c : cases) EXPECT_EQ(lab_idle_next(c.creature, c.k), c.next) << c.creature << ", " << c.k;
    EXPECT_EQ(lab_idle_frame(4, 3), 28);
}

}} // namespace
