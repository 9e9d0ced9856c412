// Technique resolution: the record a party's or an enemy's plain attack or technique leaves
// (hits, series, damage, amounts and effects), the side effects that the resolution applies
// itself (stat lowering with its queued end, growth counters) and when the battle kind's
// damage limit is asked.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// TECH is the one id under which each case stores its technique and then resolves it; only the two
// strikes of type 31 go in under ids of their own. The side values are typed int32_t to match the
// side field of the cases.
enum : int32_t { TECH = 1, PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };

// A plain blow of power 100 and accuracy 64.
const technique_fixture BLOW = {.power = 100, .attack_kind = 2, .accuracy = 64};

// A technique of power 100 that any even duel's roll of r7 below 127 hits.
technique_fixture sure_technique(uint8_t effect_type, uint8_t strength = 0) {
    // Leaves effect_chance at the fixture's default, so a test whose effect depends on a chance
    // sets that field itself on the returned copy.
    technique_fixture t;
    t.attack_kind = 3;
    t.power = 100;
    t.accuracy = 127;
    t.effect_type = effect_type;
    t.effect_strength = strength;
    return t;
}

using arrange_fn = std::function<void(duel_fixture&)>;
using after_fn = std::function<void()>;

// What a resolution should leave; effects lists the non-zero effect bytes.
struct outcome {
    std::vector<uint8_t> hits; // the first results, the rest 0
    // Counts hits of a series only: a single blow that hits has hits {1} but landed 0, while a
    // series whose hit count of 0 is taken as 1 has landed 1.
    int16_t landed;
    int16_t attempts;
    // The damage of one hit, not the total, and it is there even after a miss: a plain blow that
    // misses still records 100. It is 0 when nothing is rolled, and for type 31, which uses
    // second_damage.
    int32_t damage;
    int32_t amount;
    // Each pair is an index into the effect bytes and its value. The index is the effect type, not
    // the status number in the case titles: status 9 is {2, 9}, status 12 of strength 30 is {5,
    // 30}.
    std::vector<std::pair<int, int>> effects;
    int32_t second_damage[2];
};

// One row of a table test. The rows are written as positional initialisers, so the order of these
// fields must not change without changing every table below.
struct resolve_case {
    const char* shows;
    technique_fixture tech;
    // Changes the duel before it is put in place; null leaves the even duel as it is.
    arrange_fn arrange;
    // Changes the global state once duel and technique are in place, for what is set directly in
    // battle or records_state; null for nothing.
    after_fn after;
    // The random values in the order in which the resolution draws them: for a single blow the hit
    // roll, the critical roll, then one for each effect test. 0 passes such a test and 127 fails
    // it, even at a chance of 127.
    std::vector<uint16_t> random;
    int32_t side;
    outcome want;
};

// Builds the state for one case from scratch, so that no case depends on the one before. The order
// matters: arrange edits the local duel and would have no effect after duel_put, and after comes
// later so that its writes to the battle are the last word before the resolution.
void stage(const resolve_case& c) {
    battle_power_on();
    duel_fixture d = duel_even();
    if (c.arrange) c.arrange(d);
    duel_put(d);
    technique_put(TECH, c.tech);
    if (c.after) c.after();
    battle_random_table(c.random);
}

// Compares the whole record, not just the listed parts: hits and effects that a case leaves out
// must be 0, so a stray effect byte fails the case too. The checks are EXPECT, so one mismatch
// doesn't hide the others.
void expect_outcome(const resolve_case& c) {
    const technique_result_record& r = technique_result;
    const outcome& w = c.want;
    EXPECT_EQ(r.side, c.side) << c.shows;
    EXPECT_EQ(r.technique, TECH) << c.shows;
    std::vector<uint8_t> hits(w.hits);
    // Pads with zeros up to the record's size, and would silently cut a longer list.
    hits.resize(TECHNIQUE_HITS);
    EXPECT_EQ(std::vector<uint8_t>(r.hits, r.hits + TECHNIQUE_HITS), hits) << c.shows;
    EXPECT_EQ(r.landed, w.landed) << c.shows;
    EXPECT_EQ(r.attempts, w.attempts) << c.shows;
    EXPECT_EQ(r.damage, w.damage) << c.shows;
    EXPECT_EQ(r.amount, w.amount) << c.shows;
    std::vector<int> effects(TECHNIQUE_EFFECTS), got(r.effect, r.effect + TECHNIQUE_EFFECTS);
    // The index isn't checked, so the pairs of a case must stay below TECHNIQUE_EFFECTS.
    for (auto [e, v] : w.effects) effects[e] = v;
    EXPECT_EQ(got, effects) << c.shows;
    EXPECT_EQ(r.second_damage[0], w.second_damage[0]) << c.shows;
    EXPECT_EQ(r.second_damage[1], w.second_damage[1]) << c.shows;
}

// Stages each row anew, resolves it for its own side and compares the record.
void run(const std::vector<resolve_case>& cases) {
    for (const resolve_case& c : cases) {
        stage(c);
        battle_technique_resolve(c.side, TECH);
        expect_outcome(c);
    }
}

// Puts an item into a party slot and defines its pair of bytes. In the tests below the first byte
// is 127, which a draw of 0 passes and 127 fails, and the second is the strength of the effect.
void wears(duel_fixture& d, int slot, int16_t id, uint8_t first, uint8_t second) {
    d.party_items[slot] = id;
    item_put(id, {0, 0, 0, 0, {first, second}});
}

// Accessory 316 in party item slot 4.
void with_316(duel_fixture& d) {
    // The item is given no bytes, so the three hit tests and the lower damage of 40 come from the
    // id itself.
    d.party_items[4] = 316;
    item_put(316, {});
}

// The cases write to globals such as battle, technique_result and records_state, which other tests
// in the same process share, hence the power-on after each test as well as before each case.
class BattleResolution : public ::testing::Test {
protected:
    void TearDown() override { battle_power_on(); }
};

// Drains are worked out as damage x strength / 128: 100 x 64 / 128 = 50, and with the strength
// doubled to 128 the full 100. A drain shows as 1 in effect 8 with its size in amount; a status
// has its strength in the effect byte itself.
TEST_F(BattleResolution, PartyPlainAttacks) {
    // Gear pair 0 (item 151) gives status 9 of strength 9, pair 4 (item 94) a drain of 64 / 128.
    auto two_gear = [](duel_fixture& d) {
        wears(d, 0, 151, 127, 9);
        wears(d, 2, 94, 127, 64);
    };
    auto double_it = [] { battle.fighters[0].doubled = 1; };
    // One gear item in an item slot, its pair's bytes (127, 9).
    auto gear = [](int32_t slot, int16_t id) { return [slot, id](duel_fixture& d) { wears(d, slot, id, 127, 9); }; };
    // With the draws {0, 127, 0, 127, 0} the blow hits without a critical, item 210 passes and
    // gives {3, 9}, item 180 fails and leaves effect 4 at 0, and item 109 passes and gives {6, 1}.
    // A different order of tests would change which effects appear.
    auto three_gear = [](duel_fixture& d) {
        wears(d, 0, 210, 127, 9);
        wears(d, 2, 180, 127, 9);
        wears(d, 3, 109, 127, 9);
    };
    // Differs from BLOW in the motion kind alone, so the missing gear effects of its case can only
    // come from that.
    technique_fixture motion_11 = BLOW;
    motion_11.motion_kind = 11;
    run({
        {"a miss writes no gear effect", BLOW, two_gear, nullptr, {127}, PARTY, {{0}, 0, 1, 100, 0, {}, {}}},
        {"a hit: status 9 and a drain from two items", BLOW, two_gear, nullptr, {0, 127, 0, 0}, PARTY,
         {{1}, 0, 1, 100, 50, {{2, 9}, {8, 1}}, {}}},
        {"doubled: both strengths twice", BLOW, two_gear, double_it, {0, 127, 0, 0}, PARTY,
         {{1}, 0, 1, 100, 100, {{2, 18}, {8, 1}}, {}}},
        {"a failed drain test leaves the amount", BLOW, two_gear, nullptr, {0, 127, 0, 127}, PARTY,
         {{1}, 0, 1, 100, 0, {{2, 9}}, {}}},
        {"motion kind 11: no gear effect", motion_11, two_gear, nullptr, {0, 127}, PARTY,
         {{1}, 0, 1, 100, 0, {}, {}}},
        {"accessory 316: three physical hit tests", BLOW, with_316, nullptr, {0, 127, 0, 127}, PARTY,
         {{1, 1, 0}, 2, 3, 40, 0, {{9, 1}}, {}}},
        {"the enemy's plain attack: no gear, no series", BLOW, two_gear, nullptr, {0, 127}, ENEMY,
         {{1}, 0, 1, 100, 0, {}, {}}},
        {"item 210: status 10 of its second byte", BLOW, gear(0, 210), nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{3, 9}}, {}}},
        {"item 210 doubled", BLOW, gear(0, 210), double_it, {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{3, 18}}, {}}},
        {"item 180: status 11", BLOW, gear(0, 180), nullptr, {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{4, 9}}, {}}},
        {"item 194 in slot 3: status 11", BLOW, gear(3, 194), nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{4, 9}}, {}}},
        {"item 109: knocked out", BLOW, gear(0, 109), nullptr, {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{6, 1}}, {}}},
        {"item 186 in slot 2: knocked out", BLOW, gear(2, 186), nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{6, 1}}, {}}},
        {"item 210 in slot 1 is not looked at", BLOW, gear(1, 210), nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {}, {}}},
        {"pairs 1, 2 and 3 tested in order", BLOW, three_gear, nullptr, {0, 127, 0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{3, 9}, {6, 1}}, {}}},
    });
}

// The critical is drawn once, after the first hit roll, whether that hit or not. In the case of
// seven, {0, 127, 0, 127, 0, 0, 0, 127} is hit, critical roll, hit, miss, hit, hit, hit, miss: 5
// landed of 7, with only the first four results kept. Effect 9 is 1 for any series, even one that
// never lands.
TEST_F(BattleResolution, MultiHitSeries) {
    auto series = [](uint8_t count) {
        technique_fixture t = sure_technique(9);
        // Lowers the accuracy of sure_technique to that of BLOW; outside kind 6 a roll of 0 still
        // hits and 127 still misses.
        t.accuracy = 64;
        t.hit_count = count;
        return t;
    };
    // In this kind the party's roll works the other way round: 43 and 50 hit, 42 misses, and the 0
    // that hits elsewhere is a miss. A miss on the first roll ends the series, yet attempts stays
    // at the full count of 5.
    auto kind6 = [] { battle.battle_kind = 6; };
    run({
        {"seven hits: all counted, four kept", series(7), nullptr, nullptr, {0, 127, 0, 127, 0, 0, 0, 127}, PARTY,
         {{1, 1, 0, 1}, 5, 7, 100, 0, {{9, 1}}, {}}},
        {"a hit count of 0 counts as 1", series(0), nullptr, nullptr, {0, 127}, PARTY,
         {{1}, 1, 1, 100, 0, {{9, 1}}, {}}},
        {"a first miss still makes the series", series(2), nullptr, nullptr, {127, 127, 0}, PARTY,
         {{0, 1}, 1, 2, 100, 0, {{9, 1}}, {}}},
        {"kind 6: the party's first miss ends the series at n", series(5), nullptr, kind6, {0, 127}, PARTY,
         {{0}, 0, 5, 100, 0, {{9, 1}}, {}}},
        {"kind 6: the party's hits on r7 above 42", series(3), nullptr, kind6, {43, 127, 42, 50}, PARTY,
         {{1, 0, 1}, 2, 3, 100, 0, {{9, 1}}, {}}},
    });
}

TEST_F(BattleResolution, EffectTypes) {
    // Type 29 takes max_mp x strength / 128 but no more than mp: 200 x 64 / 128 = 100 is cut to
    // the 50 that are left. Both sides' cases set fighter 0, since the gauge drained is the
    // party's either way.
    auto party_gauge = [](int16_t mp, int16_t max_mp) {
        return [mp, max_mp] { battle.fighters[0].mp = mp, battle.fighters[0].max_mp = max_mp; };
    };
    // Has a strength of 30, so the empty record of its case shows that attack kind 4 stops the
    // effect, not a lack of strength.
    technique_fixture no_roll = sure_technique(2, 30);
    no_roll.attack_kind = 4;
    technique_fixture plain_strike = BLOW;
    plain_strike.effect_type = 35;
    technique_fixture status12 = sure_technique(5, 30);
    status12.effect_chance = 127;
    technique_fixture status10 = sure_technique(3, 30);
    status10.effect_chance = 127;
    technique_fixture status11 = sure_technique(4, 30);
    status11.effect_chance = 127;
    // Strength 32 on a damage of 100 gives the expected amount: 100 x 32 / 128 = 25.
    technique_fixture drain = sure_technique(8, 32);
    drain.effect_chance = 127;
    technique_fixture type13 = sure_technique(13);
    type13.effect_chance = 127;
    technique_fixture knockout = sure_technique(6);
    knockout.effect_chance = 127;
    // The third value, where there is one, is the draw against effect_chance; types 11 and 29 have
    // none, as they need only the hit. The effect byte holds 8 bits, so a drain of 300 is kept
    // whole in amount but as 300 - 256 = 44 in effect 29.
    run({
        {"attack kind 4: no roll, no effect", no_roll, nullptr, nullptr, {0}, PARTY, {{0}, 0, 0, 0, 0, {}, {}}},
        {"a technique that misses: no effect", status12, nullptr, nullptr, {127}, PARTY,
         {{0}, 0, 1, 100, 0, {}, {}}},
        {"type 5: status 12 of the strength", status12, nullptr, nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{5, 30}}, {}}},
        {"type 3: status 10 of the strength", status10, nullptr, nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{3, 30}}, {}}},
        {"type 3 doubled: twice the strength", status10, nullptr, [] { battle.fighters[0].doubled = 1; },
         {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{3, 60}}, {}}},
        {"type 3: a failed test leaves no status", status10, nullptr, nullptr, {0, 127, 127}, PARTY,
         {{1}, 0, 1, 100, 0, {}, {}}},
        {"type 4: status 11 of the strength", status11, nullptr, nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 0, {{4, 30}}, {}}},
        {"type 4 by the enemy", status11, nullptr, nullptr, {0, 127, 0}, ENEMY, {{1}, 0, 1, 100, 0, {{4, 30}}, {}}},
        {"type 6: knocked out", knockout, nullptr, nullptr, {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{6, 1}}, {}}},
        {"type 8: a drain of strength x damage / 128", drain, nullptr, nullptr, {0, 127, 0}, PARTY,
         {{1}, 0, 1, 100, 25, {{8, 1}}, {}}},
        {"type 11: marked", sure_technique(11), nullptr, nullptr, {0, 127}, PARTY,
         {{1}, 0, 1, 100, 0, {{11, 11}}, {}}},
        {"type 13: by its chance", type13, nullptr, nullptr, {0, 127, 0}, PARTY, {{1}, 0, 1, 100, 0, {{13, 1}}, {}}},
        {"type 29 by the party drains its own gauge", sure_technique(29, 64), nullptr, party_gauge(50, 200),
         {0, 127}, PARTY, {{1}, 0, 1, 100, 50, {{29, 50}}, {}}},
        {"type 29 by the enemy drains the party", sure_technique(29, 64), nullptr, party_gauge(50, 200), {0, 127},
         ENEMY, {{1}, 0, 1, 100, 50, {{29, 50}}, {}}},
        {"type 29: max_mp x strength / 128, low byte", sure_technique(29, 128), nullptr, party_gauge(300, 1000),
         {0, 127}, ENEMY, {{1}, 0, 1, 100, 300, {{29, 44}}, {}}},
        {"type 29 on an empty gauge", sure_technique(29, 64), nullptr, party_gauge(0, 200), {0, 127}, ENEMY,
         {{1}, 0, 1, 100, 0, {}, {}}},
        {"type 35: a plain strike", plain_strike, nullptr, nullptr, {0, 127}, PARTY, {{1}, 0, 1, 100, 0, {}, {}}},
        {"type 35 in battle kind 2: only marked", plain_strike, nullptr, [] { battle.battle_kind = 2; }, {0},
         PARTY, {{0}, 0, 0, 0, 0, {{35, 1}}, {}}},
    });
}

TEST_F(BattleResolution, Type10IsRolledOnlyForTheEnemysOwnAttack) {
    technique_fixture t10 = BLOW;
    t10.effect_type = 10;
    // Sets which technique the enemy's record names. It is rolled only if that is the one being
    // resolved and the enemy is the side that acts; the party's case names TECH too and is still
    // only marked.
    auto names = [](int16_t t) { return [t](duel_fixture& d) { d.enemy_record.technique = t; }; };
    auto kind1 = [] { battle.battle_kind = 1; };
    run({
        {"by the party: marked, no damage", t10, names(TECH), kind1, {0}, PARTY, {{0}, 0, 0, 0, 0, {{10, 10}}, {}}},
        {"by an enemy whose record names another", t10, names(7), kind1, {0}, ENEMY,
         {{0}, 0, 0, 0, 0, {{10, 10}}, {}}},
        {"by an enemy whose record names it: rolled", t10, names(TECH), kind1, {0, 127}, ENEMY,
         {{1}, 0, 1, 100, 0, {}, {}}},
    });
    for (int32_t side : {PARTY, ENEMY}) {
        stage({"", t10, names(7), kind1, {0}, side, {}});
        battle_technique_resolve(side, TECH);
        EXPECT_EQ(technique_result.damage, 0) << "side " << side;
        // The index still stands where staging left it, which shows that no value was drawn. A
        // record without damage alone wouldn't prove that.
        EXPECT_EQ(pad_random.index, PAD_RANDOM_VALUES - 1) << "no roll, side " << side;
    }
}

TEST_F(BattleResolution, Type31StrikesWithTechniques441And442) {
    technique_fixture t31 = sure_technique(31);
    // A power unlike those of the two strikes, so that 100 and 200 in second_damage can't come
    // from the technique itself.
    t31.power = 7;
    auto strikes = [] {
        technique_put(TECHNIQUE_STRIKE_A, {.power = 100, .attack_kind = 3});
        technique_put(TECHNIQUE_STRIKE_B, {.power = 200, .attack_kind = 3});
    };
    // The damage of each strike goes to its own entry while the common damage stays 0. Unlike the
    // common field, the entry of a strike that misses is 0.
    run({
        {"both strikes hit", t31, nullptr, strikes, {0, 127}, PARTY, {{1, 1}, 2, 2, 0, 0, {{9, 1}}, {100, 200}}},
        {"the first misses", t31, nullptr, strikes, {127, 0, 127}, PARTY, {{0, 1}, 1, 2, 0, 0, {{9, 1}}, {0, 200}}},
    });
}

TEST_F(BattleResolution, StatLoweringQueuesItsEnd) {
    struct {
        const char* shows;
        uint8_t type;
        int32_t side;
        bool restricted;
        int16_t want_bonus; // of the other side's current fighter
        int32_t want_code;  // queued for it, 0 for none
    } cases[] = {
        {"type 26 by the party lowers the enemy's stat 1", 26, PARTY, false, -50, 13},
        {"type 27 by the party lowers the enemy's stat 2", 27, PARTY, false, -50, 14},
        {"restriction byte 8 keeps the party's lowering", 26, PARTY, true, 0, 0},
        {"restriction byte 8 leaves the enemy's lowering", 26, ENEMY, true, -50, 13},
        {"type 27 by the enemy lowers the party's stat 2", 27, ENEMY, false, -50, 14},
    };
    for (const auto& c : cases) {
        resolve_case rc = {c.shows, sure_technique(c.type, 64), [](duel_fixture& d) {
                               // The same 100 for both stats on both sides gives one expected
                               // value for all cases: 100 x 64 / 128 = 50, taken off as a bonus of
                               // -50.
                               d.party[1] = d.party[2] = d.enemy[1] = d.enemy[2] = 100;
                           }, [&c] { records_state.restrictions[8] = c.restricted; }, {0, 127}, c.side, {}};
        stage(rc);
        battle_technique_resolve(c.side, TECH);
        // Gives the opposite side only as long as BATTLE_SIDE_PARTY is 0.
        int32_t other = BATTLE_SIDE_ENEMY - c.side;
        const fighter_slot* slot = battle_slot(other, 0);
        EXPECT_EQ(c.type == 26 ? slot->bonus_stat1 : slot->bonus_stat2, c.want_bonus) << c.shows;
        EXPECT_EQ(technique_result.effect[c.type], c.want_code ? 64 : 0) << c.shows;
        // Looks for both codes, so that an end queued for the wrong stat fails as well as a
        // missing one. A want_code of 0 matches neither, which means that nothing may be queued.
        for (int32_t code : {13, 14}) {
            bool queued = battle_queue_find(code, (uint8_t)other, 0) >= 0;
            EXPECT_EQ(queued, code == c.want_code) << c.shows << ": code " << code;
        }
    }
}

TEST_F(BattleResolution, GrowthEffectsRaiseThePartysCounters) {
    struct {
        const char* shows;
        uint8_t type;
        std::vector<uint16_t> random; // hit, critical, then the effect's values
        std::vector<int16_t> want;
        // A bit for each counter raised: counter 1 alone is 2, counters 0 and 2 are 1 + 4 = 5, all
        // three are 7.
        int want_effect;
    } cases[] = {
        {"type 32: counter r mod 2", 32, {0, 127, 5, 0}, {0, 3, 0}, 2},
        {"type 32: a failed test", 32, {0, 127, 4, 127}, {0, 0, 0}, 0},
        {"type 33: each counter by its own test", 33, {0, 127, 0, 127, 0}, {3, 0, 3}, 5},
        {"type 34: all three by one test", 34, {0, 127, 0}, {3, 3, 3}, 7},
    };
    // Type 32 draws the counter first and then the test: 5 mod 2 picks counter 1, and the 0 after
    // it passes, so the counters are {0, 3, 0}. Type 33 draws one test per counter, type 34 one
    // for all.
    for (const auto& c : cases) {
        technique_fixture t = sure_technique(c.type, 3);
        // Between the draws used here: 0 passes and 127 fails.
        t.effect_chance = 100;
        stage({c.shows, t, nullptr, nullptr, c.random, ENEMY, {}});
        battle_technique_resolve(ENEMY, TECH);
        // The counters live in the game state and not in the record. The expected values are
        // totals, so they hold only if each case starts with the counters at 0.
        const int16_t* counters = gamestate_data.creatures[0].vexling.reductions;
        EXPECT_EQ(std::vector<int16_t>(counters, counters + 3), c.want) << c.shows;
        EXPECT_EQ(technique_result.effect[c.type], c.want_effect) << c.shows;
    }
}

TEST_F(BattleResolution, StealRequestsTheTextFile) {
    technique_fixture steal = sure_technique(12);
    steal.effect_chance = 127;
    // The same for both cases, so that the held item alone decides between them.
    auto weighted = [](duel_fixture& d) { d.enemy_record.drop_chance = 1000; };
    struct {
        const char* shows;
        int16_t held;
        int want;
    } cases[] = {
        {"a held item is stolen", 5, 1},
        {"nothing held: nothing stolen", 0, 0},
    };
    for (const auto& c : cases) {
        stage({c.shows, steal, weighted, [&c] { battle.fighters[3].held_item = c.held; }, {0, 127, 0}, PARTY, {}});
        battle_technique_resolve(PARTY, TECH);
        EXPECT_EQ(technique_result.effect[12], c.want) << c.shows;
        // The request may sit in any of the loader's slots, so all are searched for the text file
        // of the current language. It must be there exactly when something was stolen.
        bool requested = false;
        for (const cdload_slot& slot : cdload_module.slots)
            requested |= slot.file == BATTLE_TEXT_FILE + records_language;
        EXPECT_EQ(requested, c.want == 1) << c.shows;
    }
}

// The floor binds only when the blow would go below it: 100 - 9 = 91 is the most that the party's
// blow may do. With accessory 316 the two hits of 40 make 80 and leave 20, so the damage per hit
// stays 40.
TEST_F(BattleResolution, DamageLimitOfTheBattleKind) {
    // The enemy has 100 of 100 hit points: kinds 1 and 2 keep it at 100 / 11 = 9 or more.
    struct {
        const char* shows;
        int16_t kind;
        arrange_fn arrange;
        int32_t side;
        int32_t damage;
    } cases[] = {
        {"kind 0: the party's blow unchanged", 0, nullptr, PARTY, 100},
        {"kind 1: the enemy's blow unchanged", 1, nullptr, ENEMY, 100},
        {"kind 1: the party's blow stops at the floor", 1, nullptr, PARTY, 91},
        {"kind 2: two hits of 40 leave 20, above the floor", 2, with_316, PARTY, 40},
        {"kind 3: the party does nothing", 3, with_316, PARTY, 0},
        {"kind 5: unchanged", 5, nullptr, PARTY, 100},
    };
    for (const auto& c : cases) {
        // The same draws serve all cases: a single blow needs the first two, while accessory 316
        // uses all four for hit, critical roll, hit and miss.
        stage({c.shows, BLOW, c.arrange, [&c] { battle.battle_kind = c.kind; }, {0, 127, 0, 127}, c.side, {}});
        battle_technique_resolve(c.side, TECH);
        EXPECT_EQ(technique_result.damage, c.damage) << c.shows;
    }
}

}} // namespace
