// The battle formulas and their table. Changed from the console, whose 32-bit products
// overflowed for large enemy stats, steals and gauge gains: every product is taken in 64 bits
// and capped before it is narrowed, and a zero divisor counts as 1; results are the console's
// wherever its values did not overflow.
#include "src/fightstg/fightstg_8009F644.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

// Turns the stats of the two current fighters and a technique's record into damage, chances and
// costs. Most formulas read the technique, have battle_fighter_build fill the shared acting_stats
// and target_stats, then compute in 64 bits and narrow the result; tests end in a draw from the
// shared random sequence. Because those two records are global, a nested test that builds again
// overwrites what its caller had set there, so the order of builds, reads and draws is part of the
// result. Physical damage runs through damage_core, while technique damage has its own path.
GAME_DATA(fightstg) battle_formulas_record battle_formulas = {
    battle_fighter_build,
    battle_attack_damage,
    battle_technique_damage,
    battle_status9_damage,
    battle_scaled_damage,
    battle_heal_amount,
    battle_regen_amount,
    battle_hit_test,
    battle_technique_hit_test,
    battle_status9_test,
    battle_status10_test,
    battle_status11_test,
    battle_status12_test,
    battle_knockout_test,
    battle_steal_test,
    battle_type8_test,
    battle_species_chance_test,
    battle_enemy_chance_test,
    battle_chance_test,
    battle_chance_test_b,
    battle_gauge_test,
    battle_escape_test,
    battle_status12_break_test,
    battle_status11_turn_test,
    battle_status10_turn_test,
    battle_stat_change,
    battle_gauge_gain,
    battle_technique_cost,
};

// Indexed by the technique's element; the value is the field that weakens it. The entries form two
// cycles: 2 is weakened by 4, 4 by 5, 5 by 3 and 3 by 2; 6 by 7, 7 by 8 and 8 by 6.
GAME_DATA(fightstg) int32_t battle_element_opposed[BATTLE_ELEMENTS] = {0, 0, 4, 2, 5, 3, 7, 8, 6};

// Technique numbers start at 1, so technique 1 sits at offset 0. The number isn't checked here;
// battle_technique does that first.
uint8_t* battle_technique_record(int32_t technique) {
    return records_techniques + (technique - 1) * BATTLE_TECHNIQUE_BYTES;
}

technique_view battle_technique(int32_t technique) {
    if (technique < 1 || technique > BATTLE_TECHNIQUES) {
        port_log("battle: no technique %d: read as a zero record", technique);
        return {};
    }
    const uint8_t* r = battle_technique_record(technique);
    // The values are positional: bytes 16 and 17 come before 13 to 15, so reordering either this
    // list or the view's fields would silently mix them up.
    technique_view v = {le16(r), le16(r + 2), r[4], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[16], r[17], r[13], r[14], r[15]};
    // The element table and the resistances end at element 8; a larger one would read past both.
    if (v.element >= BATTLE_ELEMENTS) v.element = 0;
    return v;
}

namespace {

enum : int32_t {
    DAMAGE_CAP = 9999,
    HEAL_CAP = 9999,
    GAUGE_CAP = 1000,
    // A roll compares 0 to 127 against the chance, so even 127 still fails on one value of the
    // 128.
    CHANCE_MAX = 127,
    SURE_HIT_FLOOR = 42,
    SIGNATURE_TECHNIQUE = 28, // u16 of a species record
    ACCESSORY_GAUGE_SQUARE = 329,
    ACCESSORY_GAUGE_TENTHS = 330,
    ACCESSORY_COST_A = 323,
    ACCESSORY_COST_B = 324,
    ITEM_VALUE = 6, // i16 of an item's equipment data
    SPECIES_FIRST_EIGHT = 8,
};

// Swaps the sides by subtraction, which relies on the party's side being 0.
int32_t other(int32_t s) { return BATTLE_SIDE_ENEMY - s; }
bool party(int32_t s) { return s == BATTLE_SIDE_PARTY; }

// The side's current fighter as A and the other side's as T.
void build_by_side(int32_t s) {
    battle_fighter_build(s, 1, battle_current(s));
    battle_fighter_build(other(s), 0, battle_current(other(s)));
}

// Stat k of a built record. An index past the 18 stats reads the record's following bytes as
// the console did, and one past the record's end reads 0.
int32_t stat(const fighter_stats& f, int32_t k) {
    // Elemental callers pass element + 4, so elements 2 to 8 land on stats 6 to 12.
    if (k >= 0 && k < 18) return f.stats[k];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&f);
    if (k < 0 || 2 * k + 2 > (int32_t)offsetof(fighter_stats, item_value_b) + 1) return 0;
    return (int16_t)le16(bytes + 2 * k);
}

// A divisor of the formulas: 0 counts as 1.
int64_t divisor(int64_t v) { return v ? v : 1; }

// Saturates at the 32-bit limits instead of wrapping, so a huge result keeps its sign.
int32_t narrow(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// Each call takes the next value of a shared sequence; adding, dropping or moving a draw changes
// the outcomes that follow it.
int32_t draw() { return pad_random.pad_random_next(); }
// A chance test: one random value, r & 127 below the chance.
int32_t roll(int64_t chance) { return (draw() & 127) < chance; }
// Battle kind 6 lets the party hit on r7 above 42 whatever the stats.
int32_t sure_hit_roll() { return (draw() & 127) > SURE_HIT_FLOOR; }

// Restrictions bind the party alone; an enemy is never blocked by them.
bool blocked(int32_t s, int32_t byte) { return party(s) && records_state.restrictions[byte] != 0; }
int64_t doubled(int32_t s, int64_t v) { return battle_current_slot(s)->doubled ? 2 * v : v; }

// A matching field adds power/128 of b and the opposed one takes power/256. With b 100 and power
// 64, that gives 150 or 75. Fields 0 and 1 change nothing.
int64_t field_adjust(int32_t element, int64_t b) {
    int32_t f = battle.field_element;
    if (f <= 1) return b;
    if (element == f) return b + b * battle.field_power / 128;
    if (f == battle_element_opposed[element]) return b - b * battle.field_power / 256;
    return b;
}

// Gear counts only when the technique has no bane of its own, even one that misses this target.
// Effects 0 and 1 never match.
bool bane_of_gear(const technique_view& tech) {
    if (tech.bane > 1) return false;
    for (int32_t i = 0; i < 3; i++)
        if (acting_stats.item_effects[i] > 1 && acting_stats.item_effects[i] == target_stats.species_byte) return true;
    return false;
}

bool bane_of_technique(const technique_view& tech) { return tech.bane > 1 && tech.bane == target_stats.species_byte; }

// The target's status raises the critical chance by its strengths.
int32_t status_critical_bonus(int32_t s) {
    // Reads target_stats, so the caller must have built the other side already. Several statuses
    // add up: strength 40 of status 10 gives 5, and strength 20 of status 11 gives 10 more.
    const fighter_slot* slot = battle_current_slot(other(s));
    int32_t c = 0;
    if (target_stats.status & BATTLE_STATUS_10) c += slot->status10_strength / 8;
    if (target_stats.status & BATTLE_STATUS_12) c += slot->status12_strength / 8;
    if (target_stats.status & BATTLE_STATUS_11) c += slot->status11_strength / 2;
    return c;
}

// The power of slots 1 and 2: an enemy's scaled by its encounter entry.
int64_t attack_power(int32_t s, const technique_view& tech) {
    if (party(s)) return tech.power;
    // The scale counts in sixteenths: 16 leaves the power as it is, and 24 turns a power of 40
    // into 60.
    return (int64_t)records_state.enemies[battle_current(BATTLE_SIDE_ENEMY)].scale * tech.power / 16;
}

// A flat loss taken after the multipliers, so it weighs most on small hits; it can't push the
// damage below 0.
int64_t lose_item_value_a(int64_t g) {
    if (!target_stats.item_value_a) return g;
    return std::max<int64_t>(g - target_stats.item_value_a, 0);
}

// Needs both stats records built by the caller. b is the base damage, g the running total. For
// example b 100 with a bane is 150, an attack boost of 16 adds 150 * 16 / 64 = 37, and the sum can
// never leave here above 500, five times b.
int64_t damage_core(int32_t s, int32_t t, int64_t b) {
    technique_view tech = battle_technique(t);
    int64_t g = field_adjust(tech.element, b);
    if (bane_of_technique(tech) || bane_of_gear(tech)) g += g / 2;
    if (acting_stats.attack_boost) g += g * acting_stats.attack_boost / 64;
    if (tech.element > 1) {
        // Element 3 divides by the target's stat 7. With element power 20, a resistance of 100 and
        // g at 187, this adds 2 * 20 * 187 / 100 = 74.
        g += 2 * tech.element_power * g / divisor(stat(target_stats, tech.element + 4));
    } else if (gear_applies(tech) && acting_stats.accessory_group) {
        // The accessory's element acts only when the technique has none above 1, so the two
        // bonuses never stack.
        g += 2 * acting_stats.accessory_value * g / divisor(stat(target_stats, acting_stats.accessory_group + 4));
    }
    // Must stay ahead of the critical test, which builds acting_stats again and would undo a flag
    // cleared by battle_scaled_damage.
    if (technique_plain(tech) && acting_stats.gear_flag_316 && gear_applies(tech)) g = 4 * g / 10;
    // A critical hit adds 32/64 to 95/64 of the damage. The second draw happens only when the test
    // succeeds.
    if (battle_critical_test(s, t)) g += g * ((draw() & 63) + 32) / 64;
    g = lose_item_value_a(g);
    return narrow(std::min(g, std::min<int64_t>(5 * b, DAMAGE_CAP)));
}

// Slots 9 to 13: blocked for the party by a restriction byte; else the chance
// A#4 / 8 + k - (T#x + T#y + T#4 / 2) / 8 limited to 1 to 127. k is the technique's chance, or
// for a plain attack the first byte of the actor's gear pair (pair -1: always the technique's).
int32_t status_test(int32_t s, int32_t t, int32_t block, int32_t pair, int32_t resist_a, int32_t resist_b) {
    // A blocked test leaves before any build or draw, so the stats records and the random sequence
    // stay untouched.
    if (blocked(s, block)) return 0;
    technique_view tech = battle_technique(t);
    build_by_side(s);
    int64_t k = technique_plain(tech) && pair >= 0 ? acting_stats.gear_pair[pair][0] : tech.effect_chance;
    // With A#4 80, k 50, resistances 60 and 40 and T#4 80, the chance is 10 + 50 - (100 + 40) / 8
    // = 43 of 128.
    int64_t c = acting_stats.stats[4] / 8 + k -
                (stat(target_stats, resist_a) + stat(target_stats, resist_b) + target_stats.stats[4] / 2) / 8;
    if (c > CHANCE_MAX) c = CHANCE_MAX;
    if (c <= 0) c = 1;
    return roll(c);
}

// The party's current creature's item in item slot 4 or 5, 0 for none.
int32_t party_item(int32_t item_slot) {
    const vexling_record* creature = battle_party_creature();
    return creature ? creature->equipped[item_slot] : 0;
}

// An unknown item, or one without equipment data, is worth 0.
int32_t item_value(int32_t id) {
    const records_item_record* item = records_funcs.records_item(id);
    return item && item->equipment ? (int16_t)le16(item->equipment + ITEM_VALUE) : 0;
}

int64_t party_max_hp() { return battle_current_slot(BATTLE_SIDE_PARTY)->max_hp; }

} // namespace

// Goes from the current party fighter's index to the party member, then to its creature record.
vexling_record* battle_party_creature() {
    int32_t c = gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY));
    return gamestate_data.funcs.gamestate_creature(c);
}

// Returns b with the field's change already included, not the change alone.
int32_t battle_field_bonus(int32_t t, int32_t b) { return narrow(field_adjust(battle_technique(t).element, b)); }

// Builds no stats before the core reads them; acting_stats and target_stats must already hold the
// two fighters.
int32_t battle_damage_core(int32_t s, int32_t t, int32_t b) { return damage_core(s, t, b); }

int32_t battle_attack_damage(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    build_by_side(s);
    // Power 40 with A#1 120 against T#2 60 gives a base of 80, which is also what the fivefold cap
    // is measured from.
    int64_t base = attack_power(s, tech) * acting_stats.stats[1] / divisor(target_stats.stats[2]);
    return damage_core(s, t, base);
}

int32_t battle_technique_damage(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    build_by_side(s);
    int64_t c = attack_power(s, tech);
    // Equal stats give 100 percent of the power; A#3 120 against T#3 80 gives 75 + 50 = 125. The
    // limits below keep it from half to double, and double is reached at three times the target's
    // stat.
    int64_t h = c * (acting_stats.stats[3] * 50 / divisor(target_stats.stats[3]) + 50) / 100;
    if (h < c / 2) h = c / 2;
    if (h > 2 * c) h = 2 * c;
    int64_t l = field_adjust(tech.element, h);
    if (tech.element > 1) {
        int64_t r = stat(target_stats, tech.element + 4);
        // The percentage falls in three pieces, steeply at first: resistance 0 gives 400, 99 gives
        // 103, 100 gives 100, 299 gives 51 and 300 gives 50.
        int64_t f = r <= 99 ? 400 - 3 * r : r <= 299 ? 125 - (r >> 2) : 65 - r / 20;
        l = l * f / 100;
    }
    // Only the technique's own bane counts here; gear banes belong to the physical path.
    if (bane_of_technique(tech)) l += l / 2;
    if (battle_technique_critical_test(s, t)) l += l * (draw() % 65 + 32) / 64;
    l = lose_item_value_a(l);
    // The fivefold cap uses h, the power before field, resistance and bane, so those can't raise
    // the cap itself.
    return narrow(std::min(l, std::min<int64_t>(5 * h, DAMAGE_CAP)));
}

int32_t battle_status9_damage(const battle_action* entry) {
    // An entry for a fighter who is no longer the current one does nothing.
    if (entry->fighter != battle_current(entry->side)) return 0;
    battle_fighter_build(entry->side, 0, entry->fighter);
    int64_t max_hp = battle_slot(entry->side, entry->fighter)->max_hp;
    // f is a percentage times max HP. With param_a 40 and resistances 60 and 40, 20 - 10 = 10
    // percent, so 500 max HP lose 50. The result is at least 1 but never above half of max HP.
    int64_t f = (entry->param_a / 2 - (target_stats.stats[7] + target_stats.stats[13]) / 10) * max_hp;
    int64_t d = f >= 100 ? f / 100 : 1;
    return narrow(std::min(d, max_hp / 2));
}

int32_t battle_scaled_damage(int32_t s, int32_t t, int32_t amount) {
    build_by_side(s);
    if (party(s)) {
        const uint8_t* species = records_get_vexling_func(battle_current_slot(s)->species);
        if (species && le16(species + SIGNATURE_TECHNIQUE) == t) {
            // The signature technique strikes in full even with accessory 316.
            acting_stats.gear_flag_316 = 0;
            // The cleared flag survives because damage_core reads it before its critical test
            // builds the stats again.
            return damage_core(BATTLE_SIDE_PARTY, t, amount);
        }
    }
    // The strength counts in 64ths, or 32nds when the slot is doubled: amount 100 at strength 48
    // becomes 75 or 150.
    int64_t v = (int64_t)amount * battle_technique(t).effect_strength / (battle_current_slot(s)->doubled ? 32 : 64);
    return damage_core(s, t, v);
}

int32_t battle_heal_amount(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    battle_fighter_build(s, 1, battle_current(s));
    // Power 10 with A#4 80 heals 640 + 100 = 740. The target's missing HP plays no part here.
    int64_t heal = (int64_t)tech.power * 64 + (int64_t)tech.power * acting_stats.stats[4] / 8;
    return narrow(std::min<int64_t>(heal, HEAL_CAP));
}

int32_t battle_regen_amount(int32_t side, int32_t fighter, int32_t large) {
    int32_t r = draw();
    int64_t max_hp = battle_slot(side, fighter)->max_hp;
    // Large restores 8 to 16 parts of 128 and small 4 to 8: for 320 max HP, 20 to 40 or 10 to 20.
    return narrow((large ? r % 9 + 8 : r % 5 + 4) * max_hp / 128);
}

// Builds both sides again, so changes a caller made to the stats records are lost. The base chance
// is 4 of 128; a technique's bane adds 60, a gear bane only 16.
int32_t battle_critical_test(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    build_by_side(s);
    int64_t c = 4;
    if (technique_plain(tech) && acting_stats.gear_value_317) c += doubled(s, acting_stats.gear_value_317);
    else if (tech.effect_type == 11) c += tech.effect_strength;
    if (bane_of_technique(tech)) c += 60;
    else if (bane_of_gear(tech)) c += 16;
    return roll(c + status_critical_bonus(s));
}

int32_t battle_technique_critical_test(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    battle_fighter_build(other(s), 0, battle_current(other(s)));
    int64_t resist = divisor(stat(target_stats, tech.element + 4));
    // The limit of 64 comes before the bane bonus. A capped technique with a bane reaches 128,
    // which every roll passes.
    int64_t c = std::min<int64_t>(tech.element_power * 100 / resist, 64);
    c += bane_of_technique(tech) ? 64 : 4;
    return roll(c + status_critical_bonus(s));
}

int32_t battle_hit_test(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    build_by_side(s);
    const fighter_stats& a = acting_stats;
    const fighter_stats& b = target_stats;
    if (party(s)) {
        if (battle.battle_kind == BATTLE_KIND_SURE_HIT) return sure_hit_roll();
        int64_t x = (a.stats[5] + a.gear_sum_a - b.stats[5]) / 8;
        // For a plain attack, the gear value that raises the critical chance also costs accuracy.
        int64_t bracket = a.stats[0] - b.stats[0] + x - (technique_plain(tech) ? a.gear_value_317 : 0);
        // Accuracy 96 with a bracket of 16 gives 96 + 12 = 108 of 128.
        return roll(tech.accuracy + bracket * tech.accuracy / 128);
    }
    int64_t x = (a.stats[5] - b.stats[5] - b.gear_sum_b) / 8;
    // Enemies keep a chance of at least 32, a quarter; the party's has no such floor.
    return roll(std::max<int64_t>(tech.accuracy + (x + a.stats[0] - b.stats[0]) * tech.accuracy / 128, 32));
}

int32_t battle_technique_hit_test(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    build_by_side(s);
    if (party(s) && battle.battle_kind == BATTLE_KIND_SURE_HIT) return sure_hit_roll();
    const fighter_stats& a = acting_stats;
    const fighter_stats& b = target_stats;
    // Uses stat 4 in place of stat 5, counts no gear, and has no floor for either side.
    int64_t bracket = (a.stats[4] - b.stats[4]) / 8 + a.stats[0] - b.stats[0];
    return roll(tech.accuracy + bracket * tech.accuracy / 128);
}

int32_t battle_status9_test(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    if (!status_test(s, t, BATTLE_BLOCK_STATUS9, 0, 7, 13)) return 0;
    // Success returns the strength rather than 1, so a strength of 0 reads as a failure. The gear
    // pair is valid only because status_test has just built acting_stats.
    return technique_plain(tech) ? acting_stats.gear_pair[0][1] : tech.effect_strength;
}

int32_t battle_status10_test(int32_t s, int32_t t) { return status_test(s, t, BATTLE_BLOCK_STATUS10, 1, 10, 14); }

int32_t battle_status11_test(int32_t s, int32_t t) { return status_test(s, t, BATTLE_BLOCK_STATUS11, 2, 9, 15); }

// Pair -1 makes plain attacks use the technique's chance too.
int32_t battle_status12_test(int32_t s, int32_t t) { return status_test(s, t, BATTLE_BLOCK_STATUS12, -1, 8, 16); }

int32_t battle_knockout_test(int32_t s, int32_t t) { return status_test(s, t, BATTLE_BLOCK_KNOCKOUT, 3, 12, 17); }

int32_t battle_steal_test(int32_t s, int32_t t) {
    if (!party(s) || blocked(s, BATTLE_BLOCK_STEAL)) return 0;
    const fighter_slot* enemy = battle_current_slot(BATTLE_SIDE_ENEMY);
    if (enemy->held_item <= 0) return 0;
    technique_view tech = battle_technique(t);
    build_by_side(s);
    int64_t v = std::min<int64_t>((int64_t)acting_stats.stats[5] * 100 / divisor(target_stats.stats[5]), 200);
    int64_t k = ((int64_t)tech.effect_chance + acting_stats.item_value_b) * 100 / 64;
    int64_t w = (int16_t)le16(battle_table_funcs.battle_table_lookup(enemy->species) + BATTLE_ENEMY_DROP_CHANCE);
    // With a stat ratio of 100, a k of 100 and a drop chance of 256, the left side is 256, which
    // beats the draw a quarter of the time.
    return v * k * w / 10000 > draw() % 1024;
}

int32_t battle_type8_test(int32_t s, int32_t t) {
    if (blocked(s, BATTLE_BLOCK_TYPE8)) return 0;
    technique_view tech = battle_technique(t);
    battle_fighter_build(s, 1, battle_current(s));
    return roll(technique_plain(tech) ? acting_stats.gear_pair[4][0] : tech.effect_chance);
}

// The current party fighter is immune, without a draw, if its species is among the first eight
// species records. The side argument is ignored.
int32_t battle_species_chance_test(int32_t, int32_t t) {
    int32_t species = battle_current_slot(BATTLE_SIDE_PARTY)->species;
    for (uint32_t i = 0; i < SPECIES_FIRST_EIGHT; i++)
        if (species == (int16_t)le16(records_species[i] + SPECIES_ID)) return 0;
    return roll(battle_technique(t).effect_chance);
}

int32_t battle_enemy_chance_test(int32_t, int32_t t) {
    technique_view tech = battle_technique(t);
    // The enemy is the actor here whatever the first argument says.
    build_by_side(BATTLE_SIDE_ENEMY);
    return roll((acting_stats.stats[4] - target_stats.stats[4]) / 8 + tech.effect_chance);
}

int32_t battle_chance_test(int32_t, int32_t t) { return roll(battle_technique(t).effect_chance); }

int32_t battle_chance_test_b(int32_t unused, int32_t t) { return battle_chance_test(unused, t); }

// The chance starts at a quarter and grows with the share of max HP: half gives 64 of 128, all of
// it 96.
int32_t battle_gauge_test(int32_t, int32_t amount) { return roll((int64_t)amount * 64 / divisor(party_max_hp()) + 32); }

int32_t battle_escape_test(int32_t s) {
    if (blocked(s, BATTLE_BLOCK_ESCAPE)) return 0;
    build_by_side(s);
    const fighter_stats& a = acting_stats;
    const fighter_stats& b = target_stats;
    if (party(s)) {
        if (a.status & (BATTLE_STATUS_12 | BATTLE_STATUS_16)) return 0;
        // An escape_count of 0 gives 8 of 128 and a count of 2 gives 24. Status 10 halves only
        // this part, since the stat leads and the item's value are added afterwards.
        int64_t c = 8 * battle.escape_count + 8;
        if (a.status & BATTLE_STATUS_10) c /= 2;
        c += std::max<int64_t>(a.stats[0] - b.stats[0], 0);
        c += std::max<int64_t>((a.stats[5] - b.stats[5]) / 10, 0);
        return roll(c + a.item_value_c);
    }
    if (a.status & BATTLE_STATUS_12) return 0;
    // An enemy starts at half, a quarter under status 10, and the party's gear flag halves that
    // again. Unlike the party's, its stat 5 difference can also lower the chance.
    int64_t base = a.status & BATTLE_STATUS_10 ? 32 : 64;
    if (b.gear_flag_319) base /= 2;
    return roll(base + (a.stats[5] - b.stats[5]) / 10);
}

int32_t battle_status12_break_test(int32_t s, int32_t damage) {
    int32_t fighter = battle_current(s);
    battle_fighter_build(s, 0, fighter);
    int32_t found = battle_queue_find(12, (uint8_t)s, fighter);
    // Without a queue entry for this fighter the time counts as 0 and takes nothing off.
    int64_t e = found >= 0 ? battle_queue.entries[found].time : 0;
    // Damage 20 against stat 2 of 80, strength 60 and time 600 give 32 + 64 - 30 - 6 = 60 of 128.
    int64_t c = (int64_t)damage * 128 / divisor(target_stats.stats[2]) + 64 -
                battle_slot(s, fighter)->status12_strength / 2 - e / 100;
    return roll(c);
}

int32_t battle_status11_turn_test(int32_t s) {
    battle_fighter_build(s, 0, battle_current(s));
    // Resistances can bring this to 0 or below, which never passes; the status 10 test instead
    // keeps at least 32.
    return roll(battle_current_slot(s)->status11_strength - (target_stats.stats[9] + target_stats.stats[15]) / 8);
}

int32_t battle_status10_turn_test(int32_t s) {
    battle_fighter_build(s, 0, battle_current(s));
    int32_t c = battle_current_slot(s)->status10_strength - (target_stats.stats[10] + target_stats.stats[14]) / 8;
    return roll(std::max(c, 32));
}

int32_t battle_stat_change(int32_t side, int32_t fighter, int32_t which, int32_t amount) {
    static const int8_t stats_of[3] = {1, 2, 5};
    fighter_slot* slot = battle_slot(side, fighter);
    // Must stay in step with stats_of: position i holds the bonus of stat stats_of[i].
    int16_t* bonuses[3] = {&slot->bonus_stat1, &slot->bonus_stat2, &slot->bonus_stat5};
    if (which < 0 || which > 2) {
        port_log("battle: no stat change %d", which);
        return 0;
    }
    int16_t* bonus = bonuses[which];
    // An empty slot or a fighter at 0 HP keeps its bonus unchanged.
    if (slot->species == 0 || slot->hp == 0) return *bonus;
    battle_fighter_build(side, 0, fighter);
    // Taking the bonus out first makes each change a share of the unmodified stat, so repeated
    // changes don't compound. With d 100, bonus 20 and amount 64 the bonus becomes 70; the limits
    // are -50 and 100.
    int64_t d = target_stats.stats[stats_of[which]] - *bonus;
    int64_t value = *bonus + (int64_t)amount * d / 128;
    if (value < -d / 2) value = -d / 2;
    if (value > d) value = d;
    *bonus = (int16_t)std::clamp<int64_t>(value, INT16_MIN, INT16_MAX);
    return *bonus;
}

int32_t battle_gauge_gain(int32_t damage) {
    int64_t u = (int64_t)damage * 100 / divisor(party_max_hp());
    // The gain grows with the square of the percentage lost: 50 damage of 200 max HP is 25
    // percent, so 625 / 20 = 31.
    int64_t g = u * u / 20;
    int32_t item4 = party_item(4);
    if (item4 == ACCESSORY_GAUGE_SQUARE) g += u * u / 100;
    else if (item4 == ACCESSORY_GAUGE_TENTHS) g += 4 * g / 10;
    int32_t item5 = party_item(5);
    // Slot 5 works on the gain slot 4 has already raised, so two accessories compound.
    if (item5 == ACCESSORY_GAUGE_SQUARE) g += g / 5;
    else if (item5 == ACCESSORY_GAUGE_TENTHS) g += 4 * g / 10;
    return narrow(std::min<int64_t>(g, GAUGE_CAP));
}

int32_t battle_technique_cost(int32_t s, int32_t t) {
    // The mask strips the raised-cost bit, which would otherwise make the technique number out of
    // range.
    int32_t cost = battle_technique(t & BATTLE_COST_TECHNIQUE).mp_cost;
    if (!party(s)) return cost;
    auto lowers = [](int32_t id) { return id == ACCESSORY_COST_A || id == ACCESSORY_COST_B; };
    int32_t item4 = party_item(4), item5 = party_item(5);
    // Only one accessory counts, and slot 5 goes first.
    int32_t id = lowers(item5) ? item5 : lowers(item4) ? item4 : 0;
    if (id) cost = std::max(cost - item_value(id), 1);
    // Raised after the accessory's reduction: 20 becomes 24. Costs up to 4 add a flat 1 because a
    // fifth of them would round to 0.
    if (t & BATTLE_COST_RAISED) cost += cost <= 4 ? 1 : cost / 5;
    return cost;
}
