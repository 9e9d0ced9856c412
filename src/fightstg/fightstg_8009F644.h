// The battle formulas: hit, critical and status tests, damage, healing, regeneration, steals,
// escapes, stat changes, the gauge gain and the technique cost, each from the stats of the
// fighters it builds, the technique's record and the random table. Only the stat change
// changes a fighter; applying the results is the resolution's and the turn tasks' business.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

struct vexling_record;

// The formulas' table, in the order the other overlays and tasks call them.
struct battle_formulas_record {
    fighter_stats* (*battle_fighter_build)(int32_t side, int32_t acting, int32_t index);
    int32_t (*battle_attack_damage)(int32_t s, int32_t t);
    int32_t (*battle_technique_damage)(int32_t s, int32_t t);
    int32_t (*battle_status9_damage)(const battle_action* entry);
    int32_t (*battle_scaled_damage)(int32_t s, int32_t t, int32_t amount);
    int32_t (*battle_heal_amount)(int32_t s, int32_t t);
    int32_t (*battle_regen_amount)(int32_t side, int32_t fighter, int32_t large);
    int32_t (*battle_hit_test)(int32_t s, int32_t t);
    int32_t (*battle_technique_hit_test)(int32_t s, int32_t t);
    int32_t (*battle_status9_test)(int32_t s, int32_t t);
    int32_t (*battle_status10_test)(int32_t s, int32_t t);
    int32_t (*battle_status11_test)(int32_t s, int32_t t);
    int32_t (*battle_status12_test)(int32_t s, int32_t t);
    int32_t (*battle_knockout_test)(int32_t s, int32_t t);
    int32_t (*battle_steal_test)(int32_t s, int32_t t);
    int32_t (*battle_type8_test)(int32_t s, int32_t t);
    int32_t (*battle_species_chance_test)(int32_t unused, int32_t t);
    int32_t (*battle_enemy_chance_test)(int32_t unused, int32_t t);
    int32_t (*battle_chance_test)(int32_t unused, int32_t t);
    int32_t (*battle_chance_test_b)(int32_t unused, int32_t t);
    int32_t (*battle_gauge_test)(int32_t unused, int32_t amount);
    int32_t (*battle_escape_test)(int32_t s);
    int32_t (*battle_status12_break_test)(int32_t s, int32_t damage);
    int32_t (*battle_status11_turn_test)(int32_t s);
    int32_t (*battle_status10_turn_test)(int32_t s);
    int32_t (*battle_stat_change)(int32_t side, int32_t fighter, int32_t which, int32_t amount);
    int32_t (*battle_gauge_gain)(int32_t damage);
    int32_t (*battle_technique_cost)(int32_t s, int32_t t);
};

enum : int32_t {
    BATTLE_COST_RAISED = 0x4000,    // bit 14 of a technique cost's t
    BATTLE_COST_TECHNIQUE = 0x1FFF, // the technique of a cost's t
    // Encounter restriction bytes that block a test for the party.
    BATTLE_BLOCK_STATUS9 = 0,
    BATTLE_BLOCK_STATUS10 = 1,
    BATTLE_BLOCK_STATUS11 = 2,
    BATTLE_BLOCK_STATUS12 = 3,
    BATTLE_BLOCK_KNOCKOUT = 4,
    BATTLE_BLOCK_TYPE8 = 5,
    BATTLE_BLOCK_STEAL = 7,
    BATTLE_BLOCK_LOWER_STAT = 8,
    BATTLE_BLOCK_ESCAPE = 11,
};

extern battle_formulas_record battle_formulas;
// Which field element weakens an element (0: none).
extern int32_t battle_element_opposed[BATTLE_ELEMENTS];

// The creature of the party's current fighter, or null.
vexling_record* battle_party_creature();
int32_t battle_field_bonus(int32_t t, int32_t b);
int32_t battle_damage_core(int32_t s, int32_t t, int32_t b);
int32_t battle_attack_damage(int32_t s, int32_t t);
int32_t battle_technique_damage(int32_t s, int32_t t);
int32_t battle_status9_damage(const battle_action* entry);
int32_t battle_scaled_damage(int32_t s, int32_t t, int32_t amount);
int32_t battle_heal_amount(int32_t s, int32_t t);
int32_t battle_regen_amount(int32_t side, int32_t fighter, int32_t large);
int32_t battle_critical_test(int32_t s, int32_t t);
int32_t battle_technique_critical_test(int32_t s, int32_t t);
int32_t battle_hit_test(int32_t s, int32_t t);
int32_t battle_technique_hit_test(int32_t s, int32_t t);
int32_t battle_status9_test(int32_t s, int32_t t);
int32_t battle_status10_test(int32_t s, int32_t t);
int32_t battle_status11_test(int32_t s, int32_t t);
int32_t battle_status12_test(int32_t s, int32_t t);
int32_t battle_knockout_test(int32_t s, int32_t t);
int32_t battle_steal_test(int32_t s, int32_t t);
int32_t battle_type8_test(int32_t s, int32_t t);
int32_t battle_species_chance_test(int32_t unused, int32_t t);
int32_t battle_enemy_chance_test(int32_t unused, int32_t t);
int32_t battle_chance_test(int32_t unused, int32_t t);
int32_t battle_chance_test_b(int32_t unused, int32_t t);
int32_t battle_gauge_test(int32_t unused, int32_t amount);
int32_t battle_escape_test(int32_t s);
int32_t battle_status12_break_test(int32_t s, int32_t damage);
int32_t battle_status11_turn_test(int32_t s);
int32_t battle_status10_turn_test(int32_t s);
int32_t battle_stat_change(int32_t side, int32_t fighter, int32_t which, int32_t amount);
int32_t battle_gauge_gain(int32_t damage);
int32_t battle_technique_cost(int32_t s, int32_t t);
