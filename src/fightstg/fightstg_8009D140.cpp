// Technique resolution: the effect handlers, the multi-hit series, the effect dispatcher and
// the resolution itself, which clears technique_result and fills it from the formulas.
#include "src/fightstg/fightstg_8009D140.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

// Resolves one technique or plain attack at a time into technique_result. battle_technique_resolve
// clears the record, sends effect types 31 and 35, and usually 10, down paths of their own, and
// lets roll_attack make the first roll for the rest. Side effects come after that roll, through
// party_plain_attack for worn gear or battle_technique_effect for a technique. The order matters
// because the handlers build on earlier results: a series counts hits[0] as its first attempt, and
// the drain takes its share of damage. Entries of effect that no handler writes stay zero.
GAME_BSS(fightstg) technique_result_record technique_result;
GAME_DATA(fightstg) battle_resolve_funcs_record battle_resolve_funcs = {battle_technique_resolve};

namespace {

enum : int32_t {
    KIND_NO_STRIKE = 2,
    PLAIN_ATTACK_HITS = 3,
    GROWTH_COUNTERS = 3,
};

// A status strength, doubled when the actor's slot has doubled (the byte wraps as on the console).
uint8_t doubled(int32_t s, int32_t v) { return (uint8_t)(battle_current_slot(s)->doubled ? 2 * v : v); }

// The strength of a status effect: the technique's, or for a plain attack its gear pair's
// second byte (acting_stats holds the actor after the test).
int32_t strength(const technique_view& tech, int32_t pair) {
    return technique_plain(tech) && pair >= 0 ? acting_stats.gear_pair[pair][1] : tech.effect_strength;
}

void status_effect(int32_t s, int32_t t, int32_t e, int32_t pair, int32_t (*test)(int32_t, int32_t)) {
    // A failed test leaves the entry at the zero set by the clearing, so a strength of 0 reads the
    // same as a failure.
    if (test(s, t)) technique_result.effect[e] = doubled(s, strength(battle_technique(t), pair));
}

void lower_stat(int32_t s, int32_t t, int32_t which) {
    if (s == BATTLE_SIDE_PARTY && records_state.restrictions[BATTLE_BLOCK_LOWER_STAT]) return;
    technique_view tech = battle_technique(t);
    int32_t o = BATTLE_SIDE_ENEMY - s;
    int32_t fighter = battle_current(o);
    // The change is applied here, during the resolution and without a test of its own, to the
    // opposite side's current fighter. It goes in as a negative amount, while the result records
    // it as a positive one.
    battle_stat_change(o, fighter, which, -tech.effect_strength);
    battle_queue_push_timed((uint8_t)o, fighter, which, t);
    technique_result.effect[26 + which] = tech.effect_strength;
}

// The three growth counters of the party's current creature, or null.
int16_t* growth_counters() {
    vexling_record* creature = battle_party_creature();
    return creature ? creature->reductions : nullptr;
}

void grow(int16_t* counters, int32_t i, int32_t amount) {
    // Without a party creature nothing grows, yet the callers still write their effect entry.
    if (counters) counters[i] = (int16_t)(counters[i] + amount);
}

// One physical blow: the hit test, the attempt counted and the attack damage.
void roll_blow(int32_t s, int32_t t) {
    technique_result_record& r = technique_result;
    r.hits[0] = (uint8_t)battle_hit_test(s, t);
    r.attempts++;
    // Damage is worked out on a miss too, so a nonzero damage does not prove a hit; hits[0] does.
    r.damage = battle_attack_damage(s, t);
}

} // namespace

void battle_effect_status9(int32_t s, int32_t t) {
    // Here the test's own return value is the strength, so neither the technique's strength nor a
    // gear pair is looked up.
    technique_result.effect[2] = doubled(s, battle_status9_test(s, t));
}

// Pair 1 has to match this handler's position in party_plain_attack's table, or a plain attack
// would take its strength from another item's pair.
void battle_effect_status10(int32_t s, int32_t t) { status_effect(s, t, 3, 1, battle_status10_test); }

void battle_effect_status11(int32_t s, int32_t t) { status_effect(s, t, 4, 2, battle_status11_test); }

// No gear pair gives this status; with -1 the strength is the technique's even for a plain attack.
void battle_effect_status12(int32_t s, int32_t t) { status_effect(s, t, 5, -1, battle_status12_test); }

void battle_effect_knockout(int32_t s, int32_t t) {
    if (battle_knockout_test(s, t)) technique_result.effect[6] = 1;
}

void battle_multi_hit(int32_t s, int32_t t) {
    technique_view tech = battle_technique(t);
    // A technique's count is disc data: 0 counts as 1, and only the first four results are kept.
    int32_t n = technique_plain(tech) ? PLAIN_ATTACK_HITS : std::max<int32_t>(tech.hit_count, 1);
    technique_result_record& r = technique_result;
    r.landed = r.hits[0];
    // Counts the roll already in hits[0], so the loop makes n - 1 more. With a hit_count of 6 it
    // makes five tests, and the fifth and sixth results only add to landed.
    r.attempts = 1;
    // In this battle kind a party series whose first blow missed is not rolled any further: all n
    // attempts are entered and landed stays 0.
    if (battle.battle_kind == BATTLE_KIND_SURE_HIT && s == BATTLE_SIDE_PARTY && r.hits[0] == 0) {
        r.attempts = (int16_t)n;
    } else {
        while (r.attempts < n) {
            int32_t hit = battle_hit_test(s, t);
            if (r.attempts < TECHNIQUE_HITS) r.hits[r.attempts] = (uint8_t)hit;
            r.landed = (int16_t)(r.landed + hit);
            r.attempts++;
        }
    }
    // Makes battle_technique_resolve pass landed on when it adjusts the damage.
    r.effect[9] = 1;
}

void battle_drain_effect(int32_t s, int32_t t) {
    if (!battle_type8_test(s, t)) return;
    technique_view tech = battle_technique(t);
    technique_result.effect[8] = 1;
    // Any other effect type means the call came from a plain attack with gear pair 4, whose second
    // byte is then the strength.
    int32_t v = tech.effect_type == 8 ? tech.effect_strength : acting_stats.gear_pair[4][1];
    if (battle_current_slot(s)->doubled) v *= 2;
    // The strength counts in 128ths of the damage: 64 with a damage of 100 drains 50, or 100 when
    // doubled. The damage used is the one before battle_technique_resolve's final adjustment.
    int64_t amount = (int64_t)v * technique_result.damage / 128;
    technique_result.amount = (int32_t)std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX);
}

void battle_effect_mark(int32_t e) { technique_result.effect[e] = (uint8_t)e; }

void fightstg_8009D768(int32_t e) { battle_effect_mark(e); }

void battle_effect_steal(int32_t, int32_t t) {
    // The party steals from the enemy whatever side is passed in. With nothing held, the steal
    // test is not even made.
    if (battle_current_slot(BATTLE_SIDE_ENEMY)->held_item <= 0) return;
    if (!battle_steal_test(BATTLE_SIDE_PARTY, t)) return;
    technique_result.effect[12] = 1;
    cdload_module.cdload_request(BATTLE_TEXT_FILE + records_language);
}

void battle_effect_lower_stat1(int32_t s, int32_t t) { lower_stat(s, t, 0); }

void battle_effect_lower_stat2(int32_t s, int32_t t) { lower_stat(s, t, 1); }

void battle_effect_drain_gauge(int32_t, int32_t t) {
    const fighter_slot* party = battle_current_slot(BATTLE_SIDE_PARTY);
    if (party->mp == 0) return;
    int32_t v = party->max_mp * battle_technique(t).effect_strength / 128;
    // Capped by what is left: a max_mp of 80 and a strength of 32 give 20, but only 12 if mp is
    // 12. The gauge itself is not lowered here, and the effect entry keeps just the low byte of
    // the amount.
    technique_result.amount = std::min<int32_t>(v, party->mp);
    technique_result.effect[29] = (uint8_t)technique_result.amount;
}

void battle_effect_growth_one(int32_t s, int32_t t) {
    // Drawn before the test, so a random number is used up even when the effect fails. Its low bit
    // picks counter 0 or 1; the third counter is not a candidate.
    int32_t r = pad_random.pad_random_next();
    if (!battle_enemy_chance_test(s, t)) return;
    grow(growth_counters(), r % 2, battle_technique(t).effect_strength);
    technique_result.effect[32] = (uint8_t)(1 << (r & 1));
}

void battle_effect_growth_each(int32_t s, int32_t t) {
    for (int32_t i = 0; i < GROWTH_COUNTERS; i++) {
        // Each counter has its own test, so from none to three of them may rise. The entry
        // collects one bit per success: counters 0 and 2 give 5.
        if (!battle_enemy_chance_test(s, t)) continue;
        grow(growth_counters(), i, battle_technique(t).effect_strength);
        technique_result.effect[33] |= (uint8_t)(1 << i);
    }
}

void battle_effect_growth_all(int32_t s, int32_t t) {
    if (!battle_enemy_chance_test(s, t)) return;
    int16_t* counters = growth_counters();
    for (int32_t i = 0; i < GROWTH_COUNTERS; i++) grow(counters, i, battle_technique(t).effect_strength);
    // One test decides for all three counters, hence bits 0 to 2 together.
    technique_result.effect[34] = 7;
}

void battle_effect_type13(int32_t s, int32_t t) {
    if (battle_chance_test(s, t)) technique_result.effect[13] = 1;
}

void battle_effect_double_strike(int32_t s, int32_t t) {
    technique_result_record& r = technique_result;
    r.landed = 0;
    r.attempts = 2;
    static const int32_t strikes[2] = {TECHNIQUE_STRIKE_A, TECHNIQUE_STRIKE_B};
    for (int32_t i = 0; i < 2; i++) {
        // The hit test uses the technique itself, but the damage comes from the two strike ids. A
        // miss leaves that strike's hits and second_damage at 0, so a miss followed by a hit gives
        // landed 1 with only second_damage[1] filled.
        if (!battle_technique_hit_test(s, t)) continue;
        r.hits[i] = 1;
        r.second_damage[i] = battle_technique_damage(s, strikes[i]);
        r.landed++;
    }
    r.effect[9] = 1;
}

void battle_effect_plain_strike(int32_t s, int32_t t) {
    // In this battle kind no blow is rolled, and entry 35 is the only sign of the attempt.
    if (battle.battle_kind == KIND_NO_STRIKE) {
        technique_result.effect[35] = 1;
        return;
    }
    roll_blow(s, t);
}

void battle_technique_effect(int32_t s, int32_t t) {
    // Types without a case add nothing; 9, 31 and 35 are dealt with in battle_technique_resolve.
    switch (battle_technique(t).effect_type) {
    case 2: battle_effect_status9(s, t); break;
    case 3: battle_effect_status10(s, t); break;
    case 4: battle_effect_status11(s, t); break;
    case 5: battle_effect_status12(s, t); break;
    case 6: battle_effect_knockout(s, t); break;
    case 8: battle_drain_effect(s, t); break;
    case 11: battle_effect_mark(11); break;
    case 12: battle_effect_steal(s, t); break;
    case 13: battle_effect_type13(s, t); break;
    case 26: battle_effect_lower_stat1(s, t); break;
    case 27: battle_effect_lower_stat2(s, t); break;
    case 29: battle_effect_drain_gauge(s, t); break;
    case 32: battle_effect_growth_one(s, t); break;
    case 33: battle_effect_growth_each(s, t); break;
    case 34: battle_effect_growth_all(s, t); break;
    default: break;
    }
}

namespace {

// The roll of the technique's attack kind and what follows it; false when nothing is rolled.
bool roll_attack(int32_t s, int32_t t, const technique_view& tech) {
    technique_result_record& r = technique_result;
    if (tech.attack_kind == 2) {
        roll_blow(s, t);
    } else if (tech.attack_kind == 3) {
        r.hits[0] = (uint8_t)battle_technique_hit_test(s, t);
        r.attempts++;
        r.damage = battle_technique_damage(s, t);
    } else {
        // With any other attack kind the caller skips the side effects as well, even if the
        // technique has an effect type listed in the dispatcher.
        return false;
    }
    return true;
}

// A party's plain attack: the three strikes of accessory 316, or on a hit the worn gear's
// effects in pair order.
void party_plain_attack(int32_t s, int32_t t, const technique_view& tech) {
    if (!gear_applies(tech)) return;
    // Checked before the first blow's result, so the series goes on even after a miss. It also
    // replaces the gear effects below.
    if (acting_stats.gear_flag_316) {
        battle_multi_hit(s, t);
        return;
    }
    if (technique_result.hits[0] == 0) return;
    static void (*const gear_effects[5])(int32_t, int32_t) = {
        battle_effect_status9, battle_effect_status10, battle_effect_status11, battle_effect_knockout,
        battle_drain_effect,
    };
    // The first byte of a pair switches its effect on. The table follows the pair numbers that
    // gear_pair_of assigns, so the two must change together.
    for (int32_t pair = 0; pair < 5; pair++)
        if (acting_stats.gear_pair[pair][0]) gear_effects[pair](s, t);
}

// Effect type 10 is rolled like any technique only when an enemy uses its own plain attack.
bool enemy_own_technique(int32_t s, int32_t t) {
    if (s != BATTLE_SIDE_ENEMY) return false;
    const uint8_t* enemy = battle_table_funcs.battle_table_lookup(battle_current_slot(BATTLE_SIDE_ENEMY)->species);
    return (int16_t)le16(enemy + BATTLE_ENEMY_TECHNIQUE) == t;
}

} // namespace

void battle_technique_resolve(int32_t s, int32_t t) {
    technique_result_record& r = technique_result;
    // The handlers count up, set bits and skip entries on failure, so each resolution has to start
    // from zero.
    memset(&r, 0, sizeof r);
    r.side = (uint8_t)s;
    r.technique = t;
    technique_view tech = battle_technique(t);
    if (tech.effect_type == 31) {
        battle_effect_double_strike(s, t);
    } else if (tech.effect_type == 35) {
        battle_effect_plain_strike(s, t);
    } else if (tech.effect_type == 10 && !enemy_own_technique(s, t)) {
        // Returns before the damage adjustment, leaving only the side, the technique and the mark
        // in the record.
        battle_effect_mark(10);
        return;
    } else if (roll_attack(s, t, tech)) {
        if (technique_plain(tech)) {
            // An enemy's plain attack ends with its single blow.
            if (s == BATTLE_SIDE_PARTY) party_plain_attack(s, t, tech);
        } else if (tech.effect_type == 9) {
            // A series is rolled on even after a first miss, whereas the other effects need
            // hits[0] to be 1.
            battle_multi_hit(s, t);
        } else if (r.hits[0] == 1) {
            battle_technique_effect(s, t);
        }
    }
    // Battle kind 0 keeps the formula's damage. In the other kinds the landed count goes along
    // only for a series or double strike; a single blow passes 0.
    if (battle.battle_kind != 0) r.damage = wfightmn_800AABF0(s, r.damage, r.effect[9] ? r.landed : 0);
}
