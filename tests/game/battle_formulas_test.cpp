// The battle formulas: damage of blows and techniques with the field, bane, boosts, elements,
// criticals and caps; hit, status, steal and escape tests with their limits and restriction
// bytes; costs, stat changes, status-9 damage, regeneration and gauge gains, and the cases
// whose 32-bit products overflowed or whose divisor was 0.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace { namespace QLM_UNIT {

// TECH is the technique number that stage fills, so a case hands the same number to the formula it
// tests. The side names the acting fighter in the damage tests, while in the turn, break and
// escape tests it names the fighter concerned.
enum : int32_t { TECH = 1, PARTY = BATTLE_SIDE_PARTY, ENEMY = BATTLE_SIDE_ENEMY };

// With the even duel this gives a base damage of exactly 100, so the expected damages below read
// as percentages. The accuracy 64 is likewise the plain hit chance: a random value of 63 hits and
// 64 misses.
const technique_fixture PLAIN_BLOW = {.power = 100, .attack_kind = 2, .accuracy = 64};
// The same round numbers as PLAIN_BLOW with another effect_type and attack_kind, so 100 is again
// the undisturbed result.
const technique_fixture MAGIC = {.effect_type = 2, .power = 100, .attack_kind = 3, .accuracy = 64};

using arrange_fn = std::function<void(duel_fixture&, technique_fixture&)>;
using after_fn = std::function<void()>;

// A fresh battle with the duel and technique TECH as arranged, then the after step, then the
// random table.
void stage(technique_fixture tech, const arrange_fn& arrange, const after_fn& after,
           const std::vector<uint16_t>& random) {
    // The order matters. The reset comes first so that nothing of the previous case remains;
    // arrange then edits the local duel and technique, which reach the battle through the two put
    // calls. The after step follows them because it writes to the live battle and records, and the
    // random table is set last, right before the formula draws from it.
    battle_power_on();
    duel_fixture d = duel_even();
    // Either step may be null. The technique was passed by value, so a case that changes it leaves
    // PLAIN_BLOW and MAGIC as they were for the next case.
    if (arrange) arrange(d, tech);
    duel_put(d);
    technique_put(TECH, tech);
    if (after) after();
    battle_random_table(random);
}

// The value is the second field of the item record, and the fields after it stay zero. Putting the
// record does not equip it: a case must also write the id into one of the party's item slots. It
// has to run after battle_power_on, so it is called from arrange or after stage.
void accessory(int32_t id, int16_t value) { item_put(id, {0, value}); }

class BattleFormulas : public ::testing::Test {
protected:
    // The battle, records and random table are globals, so they are reset here to keep the last
    // case of a test from reaching the next one.
    void TearDown() override { battle_power_on(); }
};

// For damage, the first entry of random decides whether the strike is critical and the second sets
// the size of the critical. An entry of 127 lies above the critical chances used here, so those
// cases give the plain amount.
struct formula_case {
    const char* shows;
    arrange_fn arrange;
    after_fn after;
    std::vector<uint16_t> random;
    int32_t side;
    int32_t want;
};

TEST_F(BattleFormulas, BlowDamage) {
    // Gear of pair 5 in item slot 0: gear_value_317 = 10.
    auto wears_317_10 = [](duel_fixture& d, technique_fixture&) {
        // The second number of the inner pair is the one read as gear_value_317. The chance
        // without it is 4, so 10 makes 14: 13 is critical and 14 is not. Doubled, it becomes 4 + 2
        // x 10 = 24, which 23 and 24 test in the same way.
        d.party_items[0] = 150;
        item_put(150, {0, 0, 0, 0, {0, 10}});
    };
    // Starting from 100, each case changes as little as possible so that one factor shows. A
    // critical with 63 adds 100 x 95 / 64 = 148. A field of power 64 gives 100 + 100 x 64 / 128 =
    // 150 for its own element and 100 - 100 x 64 / 256 = 75 for the opposed one, here 2 against 3.
    formula_case cases[] = {
        {"base c x A#1 / T#2 without a critical", nullptr, nullptr, {127}, PARTY, 100},
        {"a critical with r & 63 = 63 adds 95/64", nullptr, nullptr, {0, 63}, PARTY, 248},
        {"attack_boost 64 doubles", nullptr, [] { battle.fighters[0].attack_boost = 64; }, {127}, PARTY, 200},
        {"accessory 316: four tenths", [](duel_fixture& d, technique_fixture&) {
             d.party_items[4] = 316;
             accessory(316, 0);
         }, nullptr, {127}, PARTY, 40},
        {"accessory 316 leaves motion kind 11 alone", [](duel_fixture& d, technique_fixture& t) {
             // This is the outfit of the case before, with the motion kind as the one difference,
             // so 100 instead of 40 is due to the motion kind alone.
             d.party_items[4] = 316;
             accessory(316, 0);
             t.motion_kind = 11;
         }, nullptr, {127}, PARTY, 100},
        {"field of the technique's element: + P/128", [](duel_fixture&, technique_fixture& t) { t.element = 3; },
         [] { battle.field_element = 3, battle.field_power = 64; }, {127}, PARTY, 150},
        {"opposed field: - P/256", [](duel_fixture&, technique_fixture& t) { t.element = 3; },
         [] { battle.field_element = 2, battle.field_power = 64; }, {127}, PARTY, 75},
        {"unrelated field: unchanged", [](duel_fixture&, technique_fixture& t) { t.element = 3; },
         [] { battle.field_element = 4, battle.field_power = 64; }, {127}, PARTY, 100},
        {"the technique's bane: one and a half times", [](duel_fixture& d, technique_fixture& t) {
             // The bane is compared with the target's species_byte. The two must match and be set
             // on both sides of the duel: 100 x 3 / 2 = 150.
             t.bane = 5;
             d.enemy_record.species_byte = 5;
         }, nullptr, {127}, PARTY, 150},
        {"worn gear's bane: one and a half times", [](duel_fixture& d, technique_fixture&) {
             d.party_items[1] = 200;
             // Here the technique has no bane. The sixth field of the item in slot 1 carries it,
             // and a blow takes it into account; the same gear gives nothing in the
             // TechniqueDamage test.
             item_put(200, {2, 0, 0, 0, {}, 5});
             d.enemy_record.species_byte = 5;
         }, nullptr, {127}, PARTY, 150},
        {"element power against the element's resistance", [](duel_fixture& d, technique_fixture& t) {
             // The resistance to element e is stat e + 4, so element 3 is weighed against stat 7.
             // Power 10 against resistance 40 adds 50, half the base, so a higher resistance means
             // a smaller addition.
             t.element = 3;
             t.element_power = 10;
             d.enemy[7] = 40;
         }, nullptr, {127}, PARTY, 150},
        {"accessory group against its resistance", [](duel_fixture& d, technique_fixture&) {
             // The technique has no element here, so the addition comes from the accessory alone.
             // Its value 20 against stat 6 of 40 adds 100, twice what power 10 added against 40 in
             // the case above.
             d.party_items[4] = 339;
             accessory(339, 20);
             d.enemy[6] = 40;
         }, nullptr, {127}, PARTY, 200},
        {"no accessory group bonus for motion kind 12", [](duel_fixture& d, technique_fixture& t) {
             d.party_items[4] = 339;
             accessory(339, 20);
             d.enemy[6] = 40;
             // Equipment and resistance are those of the case before; the motion kind alone takes
             // the bonus away.
             t.motion_kind = 12;
         }, nullptr, {127}, PARTY, 100},
        {"capped at five times the base", [](duel_fixture&, technique_fixture& t) {
             // The power 255 would add far more than the cap lets through. The limit follows the
             // base, 5 x 100 = 500, and is separate from the fixed limit of 9999 that the next
             // case reaches with 5000 x 2 = 10000.
             t.element = 3;
             t.element_power = 255;
         }, nullptr, {127}, PARTY, 500},
        {"capped at 9999", [](duel_fixture&, technique_fixture& t) { t.power = 5000; },
         [] { battle.fighters[0].attack_boost = 64; }, {127}, PARTY, 9999},
        {"an element of 9 is none: no bonus, no field", [](duel_fixture&, technique_fixture& t) {
             // battle_technique answers element 0 for a stored element above 8, so neither the
             // large element_power nor the field has an element to work with.
             t.element = 9;
             t.element_power = 200;
         }, [] { battle.field_element = 8, battle.field_power = 64; }, {127}, PARTY, 100},
        {"an enemy's power and attack scaled by its encounter", nullptr,
         [] { records_state.enemies[0].scale = 32; }, {127}, ENEMY, 400},
        {"T's item_value_a is taken off", [](duel_fixture& d, technique_fixture&) {
             // The value is subtracted from the finished damage, 100 - 30 = 70. It is the target's
             // equipment that counts, so the enemy has to be the one striking.
             d.party_items[4] = 325;
             accessory(325, 30);
         }, nullptr, {127}, ENEMY, 70},
        {"item_value_a takes it no lower than 0", [](duel_fixture& d, technique_fixture&) {
             // 100 - 200 would be negative, and a negative damage would heal the target; the
             // result stops at 0.
             d.party_items[4] = 325;
             accessory(325, 200);
         }, nullptr, {127}, ENEMY, 0},
        {"an enemy target with T#2 = 0 counts as 1", [](duel_fixture& d, technique_fixture& t) {
             // Integer division by 0 is undefined in C++, so the divisor is raised to 1. The power
             // is lowered to 10 to keep the result well below the 9999 limit, where the divisor
             // could no longer be seen.
             d.enemy[2] = 0;
             t.power = 10;
         }, nullptr, {127}, PARTY, 100},
        {"scale x power x attack beyond 32 bits caps at 9999", [](duel_fixture& d, technique_fixture& t) {
             // A scale of 16 leaves an enemy unchanged, and it applies to power and attack alike,
             // which is why scale 32 gives 2 x 2 x 100 = 400 in the earlier case. Here the power
             // becomes 60000 x 1000 / 16 = 3750000, and multiplied by the attack 31250 it needs
             // 64-bit arithmetic before the cap is applied.
             t.power = 60000;
             d.enemy_record.stats[0] = 500; // x 1000 / 16: attack 31250
         }, [] { records_state.enemies[0].scale = 1000; }, {127}, ENEMY, 9999},
        {"gear_value_317 10 widens the critical chance to 14", wears_317_10, nullptr, {13, 63}, PARTY, 248},
        {"gear_value_317 10: no critical at 14", wears_317_10, nullptr, {14, 63}, PARTY, 100},
        {"doubled, gear_value_317 10 counts twice", wears_317_10, [] { battle.fighters[0].doubled = 1; }, {23, 63},
         PARTY, 248},
        {"doubled, gear_value_317 10: no critical at 24", wears_317_10, [] { battle.fighters[0].doubled = 1; },
         {24, 63}, PARTY, 100},
    };
    for (const formula_case& c : cases) {
        // The whole battle is staged anew for each row, so rows can be added, removed or reordered
        // without affecting one another.
        stage(PLAIN_BLOW, c.arrange, c.after, c.random);
        EXPECT_EQ(battle_attack_damage(c.side, TECH), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, TechniqueDamage) {
    // Sets stat 3 of the party and of the enemy. With the party acting the first is A#3 and the
    // second T#3. The ratio moves the damage between half and twice the power: 80 against 20 would
    // be four times, but gives 200.
    auto stats3 = [](int16_t a, int16_t t) {
        return [a, t](duel_fixture& d, technique_fixture&) { d.party[3] = a, d.enemy[3] = t; };
    };
    // Resistance to element 2 is stat 6. The percentage falls in stretches of different steepness:
    // 200 gives 125 - 200 / 4 = 75, 400 gives 65 - 400 / 20 = 45, and 999 gives 65 - 49 = 16, the
    // division dropping its fraction. Below 100 the resistance turns into a weakness, up to 400 %
    // at 0.
    auto element2 = [](int16_t r) {
        return [r](duel_fixture& d, technique_fixture& t) { t.element = 2, d.enemy[6] = r; };
    };
    // The critical is sized differently from that of a blow: 64 mod 65 stays 64, so (64 + 32) / 64
    // adds 150 to 100. Masked with 63 as for a blow, the same value would count as 0 and add only
    // 50.
    formula_case cases[] = {
        {"A#3 = T#3: h = c", stats3(20, 20), nullptr, {127}, PARTY, 100},
        {"A#3 = 4 T#3: limited to 2c", stats3(80, 20), nullptr, {127}, PARTY, 200},
        {"a negative A#3: at least c / 2", [](duel_fixture& d, technique_fixture&) { d.enemy[3] = -100; }, nullptr,
         {127}, ENEMY, 50},
        {"resistance 100 leaves it", element2(100), nullptr, {127}, PARTY, 100},
        {"resistance 0 quadruples it", element2(0), nullptr, {127}, PARTY, 400},
        {"resistance 200: 125 - 50", element2(200), nullptr, {127}, PARTY, 75},
        {"resistance 400: 65 - 20", element2(400), nullptr, {127}, PARTY, 45},
        {"resistance 999 leaves 16 %", element2(999), nullptr, {127}, PARTY, 16},
        {"the technique's bane", [](duel_fixture& d, technique_fixture& t) {
             t.bane = 5;
             d.enemy_record.species_byte = 5;
         }, nullptr, {127}, PARTY, 150},
        {"worn gear's bane does not count", [](duel_fixture& d, technique_fixture&) {
             // The same gear and species as in the BlowDamage case that gave 150. Only the bane of
             // the technique itself raises this kind of damage.
             d.party_items[1] = 200;
             item_put(200, {2, 0, 0, 0, {}, 5});
             d.enemy_record.species_byte = 5;
         }, nullptr, {127}, PARTY, 100},
        {"a critical adds (r mod 65 + 32) / 64", nullptr, nullptr, {0, 64}, PARTY, 250},
        {"the field doubles h before the resistance", [](duel_fixture& d, technique_fixture& t) {
             // The field of power 128 adds 100 x 128 / 128, giving 200, and the resistance of 100
             // then leaves that amount as it is.
             t.element = 3;
             d.enemy[7] = 100;
         }, [] { battle.field_element = 3, battle.field_power = 128; }, {127}, PARTY, 200},
        {"capped at 9999", [](duel_fixture& d, technique_fixture& t) {
             // Resistance 0 would make 4 x 5000 = 20000, so the limit must hold after the
             // resistance has been applied.
             t.power = 5000, t.element = 2, d.enemy[6] = 0;
         }, nullptr, {127}, PARTY, 9999},
        {"T's item_value_a is taken off", [](duel_fixture& d, technique_fixture&) {
             d.party_items[4] = 325;
             accessory(325, 30);
         }, nullptr, {127}, ENEMY, 70},
    };
    for (const formula_case& c : cases) {
        stage(MAGIC, c.arrange, c.after, c.random);
        EXPECT_EQ(battle_technique_damage(c.side, TECH), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, ScaledDamageSparesTheSignatureTechnique) {
    // A strength of 64 makes the scaling x 64 / 64, that is no change, so the difference between
    // 100 and 40 comes from accessory 316 alone.
    auto with_316 = [](duel_fixture& d, technique_fixture& t) {
        d.party_items[4] = 316;
        accessory(316, 0);
        t.effect_strength = 64;
    };
    // Entry 28 of a species record holds its signature technique. Writing TECH there makes the
    // tested technique the signature one for the party's fighter.
    auto signature = [] { records_species[0][28] = TECH; };
    // The amount given is 100. Doubled halves the divisor: 100 x 64 / 32 = 200, and four tenths of
    // that are 80. The enemy wears no accessory, so its 100 x 32 / 64 = 50 stands as it is.
    formula_case cases[] = {
        {"the signature technique strikes in full", with_316, signature, {127}, PARTY, 100},
        {"another technique: amount x 64 / 64, four tenths", with_316, nullptr, {127}, PARTY, 40},
        {"doubled: amount x 64 / 32", with_316, [] { battle.fighters[0].doubled = 1; }, {127}, PARTY, 80},
        {"an enemy: amount x 32 / 64", [](duel_fixture&, technique_fixture& t) { t.effect_strength = 32; }, nullptr,
         {127}, ENEMY, 50},
    };
    for (const formula_case& c : cases) {
        stage(PLAIN_BLOW, c.arrange, c.after, c.random);
        EXPECT_EQ(battle_scaled_damage(c.side, TECH, 100), c.want) << c.shows;
    }
}

// The test is a plain function pointer taking side and technique. Functions with other parameters
// are wrapped in lambdas, which must capture nothing or they would not convert to it. The expected
// value is the full answer and not just 0 or 1, since the slot 9 test answers a strength.
struct test_case {
    const char* shows;
    int32_t (*test)(int32_t, int32_t);
    arrange_fn arrange;
    after_fn after;
    uint16_t r;
    int32_t side;
    int32_t want;
};

// Each case gets a single random value. Most chances are pinned by two neighbouring cases: a
// chance of n passes with n - 1 and fails with n, so an error of one in either direction shows.
void run_tests(const technique_fixture& tech, const std::vector<test_case>& cases) {
    for (const test_case& c : cases) {
        stage(tech, c.arrange, c.after, {c.r});
        EXPECT_EQ(c.test(c.side, TECH), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, HitTests) {
    // Accuracy 0 and level 1 against 100 leave the ordinary formula nothing to hit with, so a hit
    // must come from the kind 6 rule or from the enemy's minimum.
    auto hopeless = [](duel_fixture& d, technique_fixture& t) {
        t.accuracy = 0;
        d.party[0] = 1, d.enemy[0] = 100;
    };
    // In battle kind 6 the party's hit ignores accuracy and level, and the comparison runs the
    // other way: values of 43 and above hit. The enemy keeps the ordinary formula, which is why
    // its cases end at the minimum of 32.
    auto kind6 = [] { battle.battle_kind = 6; };
    auto wears_317 = [](duel_fixture& d, technique_fixture&) {
        d.party_items[0] = 150;
        // The value 128 exceeds the accuracy 64, so even the random value 0 misses. The party has
        // no minimum chance as the enemy has.
        item_put(150, {0, 0, 0, 0, {0, 128}});
    };
    run_tests(PLAIN_BLOW, {
        {"kind 6: the party hits on r7 = 43", battle_hit_test, hopeless, kind6, 43, PARTY, 1},
        {"kind 6: the party misses on r7 = 42", battle_hit_test, hopeless, kind6, 42, PARTY, 0},
        {"kind 6: r & 127 is tested", battle_hit_test, hopeless, kind6, 43 + 128, PARTY, 1},
        {"kind 6: a technique hits on r7 = 43", battle_technique_hit_test, hopeless, kind6, 43, PARTY, 1},
        {"kind 6: a technique misses on r7 = 42", battle_technique_hit_test, hopeless, kind6, 42, PARTY, 0},
        {"even stats: the accuracy, below", battle_hit_test, nullptr, nullptr, 63, PARTY, 1},
        {"even stats: the accuracy, at", battle_hit_test, nullptr, nullptr, 64, PARTY, 0},
        {"a plain attack loses gear_value_317", battle_hit_test, wears_317, nullptr, 0, PARTY, 0},
        {"the enemy's chance is at least 32, below", battle_hit_test, hopeless, kind6, 31, ENEMY, 1},
        {"the enemy's chance is at least 32, at", battle_hit_test, hopeless, kind6, 32, ENEMY, 0},
        {"a technique: speed and level bracket", battle_technique_hit_test,
         [](duel_fixture& d, technique_fixture&) { d.party[4] = 90, d.party[0] = 12; }, nullptr, 69, PARTY, 1},
        {"a technique: speed and level bracket, at", battle_technique_hit_test,
         [](duel_fixture& d, technique_fixture&) { d.party[4] = 90, d.party[0] = 12; }, nullptr, 70, PARTY, 0},
    });
}

TEST_F(BattleFormulas, StatusTests) {
    // Chance A#4 / 8 + 40 - (T#x + T#y + T#4 / 2) / 8 with A#4 = 8 and the target's stats 0: 41.
    auto base = [](duel_fixture& d, technique_fixture& t) {
        // Zeroing the target's stats 4 to 17 removes every deduction, which leaves 8 / 8 + 40 =
        // 41. With stats 10 and 14 at 40 the deduction is (40 + 40) / 8 = 10, and 31 remains.
        t.effect_type = 3;
        t.effect_chance = 40;
        // The strength plays no part in the chance. It is what the slot 9 test returns on success,
        // and 21 cannot be mistaken for a plain 1.
        t.effect_strength = 21;
        d.party[4] = 8;
        for (int k = 4; k < 18; k++) d.enemy[k] = 0;
    };
    // Runs base first and the extra changes after it, so that the latter win. Both are captured by
    // value because the returned lambda is called after this one has ended. A T#4 of 2000 takes
    // off 1000 / 8 = 125 and drives the chance below 0; an A#4 of 2000 adds 250 and drives it past
    // 127.
    auto with = [base](std::function<void(duel_fixture&, technique_fixture&)> more) {
        return [base, more](duel_fixture& d, technique_fixture& t) { base(d, t), more(d, t); };
    };
    // The restriction bytes bind the party alone; the enemy's slot 10 keeps its chance of 41 with
    // byte 1 set. The blocked cases use random value 0, which would otherwise pass.
    auto restrict = [](int byte) { return [byte] { records_state.restrictions[byte] = 1; }; };
    auto gear_151 = with([](duel_fixture& d, technique_fixture& t) {
        // Effect type 0 makes it a plain attack, so chance and strength come from the gear's pair
        // instead of the technique: 8 / 8 + 60 = 61 for the chance, and 37 as the answer.
        t.effect_type = 0;
        d.party_items[0] = 151;
        item_put(151, {0, 0, 0, 0, {60, 37}});
    });
    // The enemy acts with A#4 = 8 on the party (T#4 = 1, T#10 = 1, resistances 0): 41.
    auto enemy_acts = [](duel_fixture& d, technique_fixture& t) {
        t.effect_type = 3, t.effect_chance = 40, d.enemy[4] = 8;
        // Small stats vanish in the integer divisions: 1 / 2 is 0, and (1 + 0 + 0) / 8 is 0 too,
        // so nothing is taken off the chance.
        d.party[4] = d.party[10] = 1;
    };
    // Slot 15 uses the technique's chance as it is. With the same base it ends at 40, where the
    // other slots gain 1 from A#4 and end at 41.
    run_tests(MAGIC, {
        {"slot 10: the chance, below", battle_status10_test, base, nullptr, 40, PARTY, 1},
        {"slot 10: the chance, at", battle_status10_test, base, nullptr, 41, PARTY, 0},
        {"slot 10: the target's stats lower it", battle_status10_test,
         with([](duel_fixture& d, technique_fixture&) { d.enemy[10] = 40, d.enemy[14] = 40; }), nullptr, 31, PARTY, 0},
        {"a chance of 0 or less counts as 1, r7 0", battle_status10_test,
         with([](duel_fixture& d, technique_fixture&) { d.enemy[4] = 2000; }), nullptr, 0, PARTY, 1},
        {"a chance of 0 or less counts as 1, r7 1", battle_status10_test,
         with([](duel_fixture& d, technique_fixture&) { d.enemy[4] = 2000; }), nullptr, 1, PARTY, 0},
        {"a chance above 127 counts as 127, r7 126", battle_status11_test,
         with([](duel_fixture& d, technique_fixture&) { d.party[4] = 2000; }), nullptr, 126, PARTY, 1},
        {"a chance above 127 counts as 127, r7 127", battle_status11_test,
         with([](duel_fixture& d, technique_fixture&) { d.party[4] = 2000; }), nullptr, 127, PARTY, 0},
        {"slot 9 answers the technique's strength", battle_status9_test, base, nullptr, 0, PARTY, 21},
        {"slot 9 answers the gear's strength for a plain attack", battle_status9_test, gear_151, nullptr, 60,
         PARTY, 37},
        {"slot 9 with the gear's chance, at", battle_status9_test, gear_151, nullptr, 61, PARTY, 0},
        {"restriction byte 0 blocks the party's slot 9", battle_status9_test, base, restrict(0), 0, PARTY, 0},
        {"restriction byte 1 blocks the party's slot 10", battle_status10_test, base, restrict(1), 0, PARTY, 0},
        {"restriction byte 3 blocks the party's slot 12", battle_status12_test, base, restrict(3), 0, PARTY, 0},
        {"restriction byte 4 blocks the party's knock-out", battle_knockout_test, base, restrict(4), 0, PARTY, 0},
        {"restriction byte 5 blocks the party's slot 15", battle_type8_test, base, restrict(5), 0, PARTY, 0},
        {"restriction byte 1 leaves the enemy's slot 10", battle_status10_test, enemy_acts, restrict(1), 40, ENEMY, 1},
        {"the enemy's slot 10, at", battle_status10_test, enemy_acts, restrict(1), 41, ENEMY, 0},
        {"slot 15: the technique's chance", battle_type8_test, base, nullptr, 39, PARTY, 1},
        {"slot 15: the technique's chance, at", battle_type8_test, base, nullptr, 40, PARTY, 0},
    });
}

TEST_F(BattleFormulas, StealTest) {
    // v = min(200 x 100 / 100, 200) = 200, k = (255 + 255) x 100 / 64 = 796, w = 16000: the
    // product 2 547 200 000 does not fit 32 bits.
    auto thief = [](duel_fixture& d, technique_fixture& t) {
        // The values are chosen to push the product past 2147483647, the largest signed 32-bit
        // number. Wrapped, it would be negative and the theft would fail; computed in full it
        // succeeds even with the high random value 1023.
        t.effect_chance = 255;
        d.party[5] = 200;
        d.enemy[5] = 100;
        d.party_items[4] = 327;
        accessory(327, 255);
        d.enemy_record.drop_chance = 16000;
    };
    // Fighter 3 is the enemy's current fighter. A held_item of -1 means that it holds nothing.
    auto holds = [] { battle.fighters[3].held_item = 1; };
    auto holds_blocked = [] { battle.fighters[3].held_item = 1, records_state.restrictions[7] = 1; };
    // The weight is cleared after thief has set it. A product of 0 must fail even with the random
    // value 0, so the comparison has to be strict.
    auto no_weight = [thief](duel_fixture& d, technique_fixture& t) { thief(d, t), d.enemy_record.drop_chance = 0; };
    auto stolen = [] { battle.fighters[3].held_item = -1; };
    run_tests(MAGIC, {
        {"v x k x w beyond 32 bits succeeds", battle_steal_test, thief, holds, 1023, PARTY, 1},
        {"a weight of 0 never succeeds", battle_steal_test, no_weight, holds, 0, PARTY, 0},
    });
    // These cases are kept out of run_tests because they also check that the test answers before
    // it draws. An extra draw would shift the random values that later formulas receive.
    for (const test_case& c : std::vector<test_case>{
             {"the enemy holds nothing", battle_steal_test, thief, stolen, 0, PARTY, 0},
             {"restriction byte 7", battle_steal_test, thief, holds_blocked, 0, PARTY, 0},
             {"the enemy does not steal", battle_steal_test, thief, holds, 0, ENEMY, 0},
         }) {
        stage(MAGIC, c.arrange, c.after, {c.r});
        EXPECT_EQ(battle_steal_test(c.side, TECH), 0) << c.shows;
        // Staging leaves the index on the last entry, so finding it there afterwards shows that no
        // value was taken.
        EXPECT_EQ(pad_random.index, PAD_RANDOM_VALUES - 1) << c.shows << ": no random value";
    }
}

TEST_F(BattleFormulas, EscapeTest) {
    // The escape test takes a side alone; the wrapper drops the technique to fit the pointer type
    // of test_case.
    auto escape = [](int32_t s, int32_t) { return battle_escape_test(s); };
    // The count of attempts and the status belong to the live battle, so they are written in the
    // after step. Each attempt adds 8 to a base of 8: two attempts make 24, and status bit 1
    // halves that to 12.
    auto fled = [](int16_t count, uint8_t status) {
        return [count, status] { battle.escape_count = count, battle.fighters[0].status = status; };
    };
    auto enemy_status = [](uint8_t status) { return [status] { battle.fighters[3].status = status; }; };
    // The enemy's base of 64 is halved by this accessory and halved again by the enemy's own
    // status bit 1: 64, 32, 16.
    auto wears_319 = [](duel_fixture& d, technique_fixture&) {
        d.party_items[5] = 319;
        accessory(319, 0);
    };
    // For the holding bits the random value is 0, which passes any chance above 0, so the failure
    // must come from the status. The item_value_c case adds 10 to the base 8, and 17 lies just
    // below 18.
    run_tests(MAGIC, {
        {"8 x 2 + 8, below", escape, nullptr, fled(2, 0), 23, PARTY, 1},
        {"8 x 2 + 8, at", escape, nullptr, fled(2, 0), 24, PARTY, 0},
        {"halved with status bit 1", escape, nullptr, fled(2, BATTLE_STATUS_10), 11, PARTY, 1},
        {"halved with status bit 1, at", escape, nullptr, fled(2, BATTLE_STATUS_10), 12, PARTY, 0},
        {"status bit 3 holds the party", escape, nullptr, fled(2, BATTLE_STATUS_12), 0, PARTY, 0},
        {"status bit 4 holds the party", escape, nullptr, fled(2, BATTLE_STATUS_16), 0, PARTY, 0},
        {"a higher level and speed add", escape,
         [](duel_fixture& d, technique_fixture&) { d.party[0] = 15, d.party[5] = 30; }, fled(0, 0), 14, PARTY, 1},
        {"a higher level and speed add, at", escape,
         [](duel_fixture& d, technique_fixture&) { d.party[0] = 15, d.party[5] = 30; }, fled(0, 0), 15, PARTY, 0},
        {"item_value_c adds", escape, [](duel_fixture& d, technique_fixture&) {
             d.party_items[4] = 335;
             accessory(335, 10);
         }, fled(0, 0), 17, PARTY, 1},
        {"the enemy's base 64", escape, nullptr, nullptr, 63, ENEMY, 1},
        {"the enemy's base 64, at", escape, nullptr, nullptr, 64, ENEMY, 0},
        {"32 against gear_flag_319", escape, wears_319, nullptr, 31, ENEMY, 1},
        {"32 against gear_flag_319, at", escape, wears_319, nullptr, 32, ENEMY, 0},
        {"32 with the enemy's status bit 1", escape, nullptr, enemy_status(BATTLE_STATUS_10), 31, ENEMY, 1},
        {"16 with status bit 1 and gear_flag_319", escape, wears_319, enemy_status(BATTLE_STATUS_10), 16, ENEMY, 0},
        {"16 with status bit 1 and gear_flag_319, below", escape, wears_319, enemy_status(BATTLE_STATUS_10), 15,
         ENEMY, 1},
        {"status bit 3 holds the enemy", escape, nullptr, enemy_status(BATTLE_STATUS_12), 0, ENEMY, 0},
    });
    // Random value 0 would let the party escape on its base chance, so a failure here is the
    // restriction's doing.
    stage(MAGIC, nullptr, [] { records_state.restrictions[11] = 1; }, {0});
    EXPECT_EQ(battle_escape_test(PARTY), 0) << "restriction byte 11 blocks the party";
}

TEST_F(BattleFormulas, OtherChanceTests) {
    auto chance_40 = [](duel_fixture&, technique_fixture& t) { t.effect_chance = 40; };
    // Slot 16 refuses the party's current fighter when its species is one of the first eight, so a
    // species outside them is needed to see the chance at all.
    auto other_species = [] { battle.fighters[0].species = 999; };
    // Status 11 starts from 40 and loses (8 + T#15) / 8 = 1 through resist_9, which leaves 39.
    // Status 10 has a strength of only 10, so its test falls back on the minimum of 32.
    auto strengths = [] {
        battle.fighters[0].status11_strength = 40;
        battle.fighters[0].status10_strength = 10;
    };
    auto resist_9 = [](duel_fixture& d, technique_fixture&) { d.party[9] = 8; };
    auto turn11 = [](int32_t s, int32_t) { return battle_status11_turn_test(s); };
    auto turn10 = [](int32_t s, int32_t) { return battle_status10_turn_test(s); };
    // The second argument is the damage, 50. On 100 hit points it makes 64; with max_hp 0 read as
    // 1 the chance is far above 127, so the highest value 127 passes as well.
    auto gauge = [](int32_t s, int32_t) { return battle_gauge_test(s, 50); };
    // In the slot 17 cases the side given is the target: it is the enemy's stat 4 of 82 that lifts
    // the chance from 30 to 39.
    run_tests(MAGIC, {
        {"slot 16: the chance", battle_species_chance_test, chance_40, other_species, 39, PARTY, 1},
        {"slot 16: the chance, at", battle_species_chance_test, chance_40, other_species, 40, PARTY, 0},
        {"slot 17: (A#4 - T#4) / 8 + chance", battle_enemy_chance_test,
         [](duel_fixture& d, technique_fixture& t) { t.effect_chance = 30, d.enemy[4] = 82; }, nullptr, 38, PARTY, 1},
        {"slot 17, at", battle_enemy_chance_test,
         [](duel_fixture& d, technique_fixture& t) { t.effect_chance = 30, d.enemy[4] = 82; }, nullptr, 39, PARTY, 0},
        {"slot 18", battle_chance_test, chance_40, nullptr, 39, PARTY, 1},
        {"slot 19, at", battle_chance_test_b, chance_40, nullptr, 40, PARTY, 0},
        {"slot 20: 50 x 64 / 100 + 32", gauge, nullptr, nullptr, 63, PARTY, 1},
        {"slot 20, at", gauge, nullptr, nullptr, 64, PARTY, 0},
        {"slot 20 with max_hp 0 counting as 1", gauge, nullptr, [] { battle.fighters[0].max_hp = 0; }, 127, PARTY, 1},
        {"slot 23: strength - (T#9 + T#15) / 8", turn11, resist_9, strengths, 38, PARTY, 1},
        {"slot 23, at", turn11, resist_9, strengths, 39, PARTY, 0},
        {"slot 24: at least 32", turn10, nullptr, strengths, 31, PARTY, 1},
        {"slot 24: at least 32, at", turn10, nullptr, strengths, 32, PARTY, 0},
    });
    // The party's current fighter of one of the first eight species never passes slot 16.
    stage(MAGIC, [](duel_fixture&, technique_fixture& t) { t.effect_chance = 127; }, nullptr, {0});
    // The chance 127 and the random value 0 would pass for another species, so the species alone
    // is what refuses.
    EXPECT_EQ(battle_species_chance_test(PARTY, TECH), 0) << "species of the first eight records";
}

TEST_F(BattleFormulas, Status12BreakTestCountsTheEventTime) {
    // 128 x damage / T#2 + 64 - 20 / 2 - 500 / 100, with T#2 = 64.
    struct {
        const char* shows;
        int32_t damage;
        uint16_t r;
        int32_t want;
    } cases[] = {
        {"no damage: 49, below", 0, 48, 1},
        {"no damage: 49, at", 0, 49, 0},
        {"damage 32 adds 64", 32, 112, 1},
        {"damage 32 adds 64, at", 32, 113, 0},
    };
    for (const auto& c : cases) {
        // A T#2 of 64 makes each point of damage count exactly 2. Without damage the chance is 64
        // - 10 - 5 = 49, and 32 damage raises it to 113.
        stage(MAGIC, [](duel_fixture& d, technique_fixture&) { d.party[2] = 64; }, [] {
            battle.fighters[0].status12_strength = 20;
            // The time 500 of this queued status 12 event is what takes 5 off the chance; the
            // queue must hold it before the test runs.
            battle_action_staging_record e = {12, 500, PARTY, 0, 0, 0, nullptr};
            battle_queue_add(&e);
        }, {c.r});
        EXPECT_EQ(battle_status12_break_test(PARTY, c.damage), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, TechniqueCost) {
    struct {
        const char* shows;
        int32_t side;
        // The number may carry flag bits above the technique itself. Bit 14 raises the cost by a
        // quarter, rounded down: 10 becomes 12 and 4 becomes 5.
        int32_t t;
        int16_t item4, item5;
        int32_t want;
    } cases[] = {
        {"the record's cost", PARTY, TECH, 0, 0, 10},
        {"bit 14: 10 becomes 12", PARTY, TECH | 0x4000, 0, 0, 12},
        {"bit 14: 4 becomes 5", PARTY, 2 | 0x4000, 0, 0, 5},
        {"bits 13 and 15 are not the technique's", PARTY, TECH | 0x2000 | 0x8000, 0, 0, 10},
        {"accessory 323 in item slot 4 lowers it", PARTY, TECH, 323, 0, 7},
        {"accessory 324 in item slot 5 lowers it to no less than 1", PARTY, TECH, 0, 324, 1},
        {"item slot 5's value when both lower it", PARTY, TECH, 324, 323, 7},
        {"lowered, then raised by bit 14", PARTY, TECH | 0x4000, 323, 0, 8},
        {"an enemy pays the record's cost", ENEMY, TECH, 323, 324, 10},
    };
    for (const auto& c : cases) {
        stage(MAGIC, [&c](duel_fixture& d, technique_fixture& t) {
            t.mp_cost = 10;
            d.party_items[4] = c.item4;
            d.party_items[5] = c.item5;
        }, nullptr, {0});
        // These records are put after stage, which resets the battle first. The formula is called
        // later still, so it finds them in place. The value 20 exceeds the cost of 10 to reach the
        // minimum of 1.
        accessory(323, 3);
        accessory(324, 20);
        // A second technique with cost 4 shows the raise on a number that divides evenly.
        technique_put(2, {.mp_cost = 4});
        EXPECT_EQ(battle_technique_cost(c.side, c.t), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, StatChangeStaysWithinTheStat) {
    struct {
        const char* shows;
        int32_t side;
        int32_t which;
        int32_t amount;
        int16_t bonus; // before
        int16_t species, hp;
        // The bonus after the change, which the function also returns. A change adds to the bonus
        // already there: 32 x 100 / 128 = 25 on top of 20 makes 45. Had the stat been taken with
        // its bonus, 120 would give 30 and a total of 50.
        int32_t want;
    } cases[] = {
        {"a large negative amount stops at minus half", PARTY, 0, -1000, 0, DUEL_PARTY_SPECIES, 100, -50},
        {"a large positive amount stops at the stat", PARTY, 0, 1000, 0, DUEL_PARTY_SPECIES, 100, 100},
        {"amount x stat / 128", PARTY, 1, 32, 0, DUEL_PARTY_SPECIES, 100, 25},
        {"which 2 is stat 5", ENEMY, 2, -64, 0, DUEL_ENEMY_KEY, 100, -50},
        {"the stat without its bonus", PARTY, 0, 32, 20, DUEL_PARTY_SPECIES, 100, 45},
        {"no species: nothing", PARTY, 0, 1000, 7, 0, 100, 7},
        {"no hit points: nothing", ENEMY, 0, 1000, 7, DUEL_ENEMY_KEY, 0, 7},
    };
    for (const auto& c : cases) {
        stage(MAGIC, [](duel_fixture& d, technique_fixture&) {
            // The three stats the cases touch are all 100, so the limits are -50 and 100 whichever
            // is chosen.
            d.party[1] = d.party[2] = d.enemy[5] = 100;
        }, nullptr, {0});
        // The slot is fetched after stage, because the bonus, species and hit points must be
        // written over what staging put there.
        fighter_slot* slot = battle_slot(c.side, 0);
        // The which argument 0, 1 or 2 stands for stat 1, 2 or 5.
        int16_t* bonus = c.which == 0 ? &slot->bonus_stat1 : c.which == 1 ? &slot->bonus_stat2 : &slot->bonus_stat5;
        *bonus = c.bonus;
        slot->species = c.species;
        slot->hp = c.hp;
        EXPECT_EQ(battle_stat_change(c.side, 0, c.which, c.amount), c.want) << c.shows;
        // The answer and the stored bonus must agree, also when nothing changes and the old bonus
        // of 7 is returned.
        EXPECT_EQ(*bonus, c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, Amounts) {
    struct {
        const char* shows;
        std::function<int32_t()> formula;
        arrange_fn arrange;
        after_fn after;
        uint16_t r;
        int32_t want;
    } cases[] = {
        {"status 9: (20 / 2) x max_hp / 100", [] {
             // The fifth field is the strength: 20 / 2 = 10 per cent of 1000 hit points. The
             // enemy's stats 7 and 13 are zeroed because they would lower it. Strength 0 still
             // costs 1 point, and 255 on 10 hit points would be 12 but stops at 5.
             battle_action e = {9, 0, ENEMY, 0, 20, 0, nullptr};
             return battle_status9_damage(&e);
         }, [](duel_fixture& d, technique_fixture&) { d.enemy[7] = d.enemy[13] = 0; },
         [] { battle.fighters[3].max_hp = 1000; }, 0, 100},
        {"status 9: at least 1", [] {
             battle_action e = {9, 0, ENEMY, 0, 0, 0, nullptr};
             return battle_status9_damage(&e);
         }, [](duel_fixture& d, technique_fixture&) { d.enemy[7] = d.enemy[13] = 0; },
         [] { battle.fighters[3].max_hp = 1000; }, 0, 1},
        {"status 9: at most max_hp / 2", [] {
             battle_action e = {9, 0, ENEMY, 0, 255, 0, nullptr};
             return battle_status9_damage(&e);
         }, [](duel_fixture& d, technique_fixture&) { d.enemy[7] = d.enemy[13] = 0; },
         [] { battle.fighters[3].max_hp = 10; }, 0, 5},
        {"status 9: none for a fighter not current", [] {
             // The event names the second fighter of the side. The after step copies the current
             // fighter into that slot, so it is a valid fighter and the answer 0 can only mean
             // that it is not the current one.
             battle_action e = {9, 0, ENEMY, 1, 20, 0, nullptr};
             return battle_status9_damage(&e);
         }, nullptr, [] { battle.fighters[4] = battle.fighters[3]; }, 0, 0},
        {"regeneration: (4095 mod 5 + 4) / 128", [] { return battle_regen_amount(PARTY, 0, 0); }, nullptr,
         [] { battle.fighters[0].max_hp = 1280; }, 4095, 40},
        {"regeneration: (4095 mod 9 + 8) / 128", [] { return battle_regen_amount(PARTY, 0, 1); }, nullptr,
         [] { battle.fighters[0].max_hp = 1280; }, 4095, 80},
        {"regeneration: (13 mod 5 + 4) / 128", [] { return battle_regen_amount(PARTY, 0, 0); }, nullptr,
         [] { battle.fighters[0].max_hp = 1280; }, 13, 70},
        {"regeneration: (13 mod 9 + 8) / 128", [] { return battle_regen_amount(PARTY, 0, 1); }, nullptr,
         [] { battle.fighters[0].max_hp = 1280; }, 13, 120},
        {"healing: power x 64 + power x A#4 / 8", [] { return battle_heal_amount(PARTY, TECH); },
         [](duel_fixture& d, technique_fixture& t) { t.power = 10, d.party[4] = 16; }, nullptr, 0, 660},
        {"healing: at most 9999", [] { return battle_heal_amount(PARTY, TECH); },
         [](duel_fixture& d, technique_fixture& t) { t.power = 1000, d.party[4] = 16; }, nullptr, 0, 9999},
    };
    for (const auto& c : cases) {
        // With max_hp 1280 each 1/128 is 10 points, so the regeneration cases show their numerator
        // directly: 13 mod 5 + 4 = 7 gives 70, and 13 mod 9 + 8 = 12 gives 120.
        stage(MAGIC, c.arrange, c.after, {c.r});
        EXPECT_EQ(c.formula(), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, GaugeGain) {
    struct {
        const char* shows;
        int32_t damage;
        int16_t max_hp;
        int16_t item4, item5;
        int32_t want;
    } cases[] = {
        {"u x u / 20", 10, 100, 0, 0, 5},
        {"accessory 329 in item slot 4 adds u x u / 100", 10, 100, 329, 0, 6},
        {"accessory 330 in item slot 4 adds four tenths", 10, 100, 330, 0, 7},
        {"accessory 329 in item slot 5 adds a fifth", 40, 100, 0, 329, 96},
        {"accessory 330 in item slot 5 adds four tenths", 40, 100, 0, 330, 112},
        {"9999 damage on max_hp 1: 1000", 9999, 1, 0, 0, 1000},
        {"max_hp 0 counts as 1", 5, 0, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        // Capturing the case by reference is fine here, since stage calls both lambdas before the
        // loop moves on.
        stage(MAGIC, [&c](duel_fixture& d, technique_fixture&) {
            d.party_items[4] = c.item4;
            d.party_items[5] = c.item5;
        }, [&c] { battle.fighters[0].max_hp = c.max_hp; }, {0});
        // The value 0 is enough: the gain depends on which accessory is worn and in which slot,
        // not on its value.
        accessory(329, 0);
        accessory(330, 0);
        EXPECT_EQ(battle_gauge_gain(c.damage), c.want) << c.shows;
    }
}

TEST_F(BattleFormulas, TechniqueRecords) {
    battle_power_on();
    // Three different fields are checked on the last record, so a wrong record size or offset
    // would show there. Element 8 is the highest that is kept, and 9 below is the first that reads
    // as 0.
    technique_put(443, {.power = 777, .element = 8, .hit_count = 5});
    technique_put(2, {.element = 9});
    technique_view last = battle_technique(443);
    EXPECT_EQ(last.power, 777) << "the last of 443 records";
    EXPECT_EQ(last.element, 8);
    EXPECT_EQ(last.hit_count, 5);
    EXPECT_EQ(battle_technique(2).element, 0) << "an element above 8 is none";
    // Technique numbers run from 1 to 443. For a number outside that range the lookup answers
    // power 0 and must not read beyond the table. 0x4001 is technique 1 with the flag of bit 14,
    // which the cost function accepts.
    for (int32_t t : {0, 444, -1, 0x4001}) EXPECT_EQ(battle_technique(t).power, 0) << "technique " << t;
}

}} // namespace
