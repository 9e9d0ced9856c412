// Technique resolution: whether a technique or plain attack hits and how often, its damage and
// which side effects take hold, all written into technique_result for the turn tasks to apply.
// Nothing here changes a fighter except the stat lowering of effect types 26 and 27 and the
// growth counters of types 32 to 34.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    TECHNIQUE_EFFECTS = 36,
    TECHNIQUE_HITS = 4, // results kept of a series; further hits are only counted
    TECHNIQUE_STRIKE_A = 441, // the two hits of effect type 31
    TECHNIQUE_STRIKE_B = 442,
    BATTLE_TEXT_FILE = 106, // + records_language: the texts a steal's caption names the item from
};

// The outcome of the last resolution; the turn tasks read it in the same frame. The field
// order is kept: the after-hit scan reads the byte after effect.
struct technique_result_record {
    uint8_t side;
    int32_t technique;
    int32_t damage; // of one hit
    int32_t amount; // drained hit points (type 8, gear pair 4) or gauge (type 29)
    uint8_t hits[TECHNIQUE_HITS]; // 1 hit, 0 miss, by attempt
    int16_t landed;
    int16_t attempts;
    uint8_t effect[TECHNIQUE_EFFECTS]; // by effect type: its outcome
    int32_t second_damage[2];          // the two hits of effect type 31
};
static_assert(offsetof(technique_result_record, hits) == 16);
static_assert(offsetof(technique_result_record, effect) == 24);
static_assert(offsetof(technique_result_record, second_damage) == 60);

struct battle_resolve_funcs_record {
    void (*battle_technique_resolve)(int32_t s, int32_t t);
};

extern technique_result_record technique_result;
extern battle_resolve_funcs_record battle_resolve_funcs;

void battle_effect_status9(int32_t s, int32_t t);
void battle_effect_status10(int32_t s, int32_t t);
void battle_effect_status11(int32_t s, int32_t t);
void battle_effect_status12(int32_t s, int32_t t);
void battle_effect_knockout(int32_t s, int32_t t);
void battle_multi_hit(int32_t s, int32_t t);
void battle_drain_effect(int32_t s, int32_t t);
void battle_effect_mark(int32_t e);
void fightstg_8009D768(int32_t e); // a second copy of battle_effect_mark
void battle_effect_steal(int32_t s, int32_t t);
void battle_effect_lower_stat1(int32_t s, int32_t t);
void battle_effect_lower_stat2(int32_t s, int32_t t);
void battle_effect_drain_gauge(int32_t s, int32_t t);
void battle_effect_growth_one(int32_t s, int32_t t);
void battle_effect_growth_each(int32_t s, int32_t t);
void battle_effect_growth_all(int32_t s, int32_t t);
void battle_effect_type13(int32_t s, int32_t t);
void battle_effect_double_strike(int32_t s, int32_t t);
void battle_effect_plain_strike(int32_t s, int32_t t);
void battle_technique_effect(int32_t s, int32_t t);
void battle_technique_resolve(int32_t s, int32_t t);
