// The battle report's rules of growth over the creature records, the species table and the
// report's skill rules; the random numbers of the stat gains come from pad_random_next.
#include "src/stfgtrep/stfgtrep_80088000.h"

#include <algorithm>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

// Turns a battle's results into growth of the creatures' stored records. Creature experience is
// added to the live record, and each level it reaches draws its own random stat gains. Skill
// growth works on a copy of the skill's entry that is read, changed and written back; the earned
// amount is computed separately from storing it. Techniques, marks and new skills are granted one
// per call, so a caller repeats the call until it returns 0 to grant everything that is due.
GAME_DATA(stfgtrep) fight_report_reward fight_report_rewards[FIGHT_REPORT_REWARDS];
GAME_DATA(stfgtrep) fight_report_skill_rule skill_rules[FIGHT_REPORT_CREATURES][FIGHT_REPORT_RULES];

namespace {

enum : int32_t {
    STAT_LEVEL = 0,
    STAT_ONE = 1,
    STAT_MAX_HP = 3,
    STAT_MAX_MP = 5,
    STAT_FIRST_GAIN = 6,  // stats 6..11 from table A
    STAT_SECOND_GAIN = 12, // stats 12..18 from table B
    SECOND_GAIN_LAST_LEVEL = 40,
    SKILL_FIRST = 3, // species ids 2 or less are no skill
    // The species record's bytes.
    SPECIES_TECHNIQUES = 30,
    SPECIES_TECHNIQUE_LEVELS = 49,
    SPECIES_MARK_LEVELS = 55,
    SPECIES_STEP_LEVEL = 60,
    SPECIES_EXPERIENCE_FACTOR = 62,
    SPECIES_HP_GROWTH = 65,
    SPECIES_MP_GROWTH = 66,
    SPECIES_FIRST_CLASSES = 67,
    SPECIES_SECOND_CLASSES = 73,
    TECHNIQUE_SLOTS = 6,
    MARKED_SLOTS = 5,
    XP_BOOST_SKILL = 1,
};

// Six rows of nine, one row per level band. No entry is larger than the one above it, so gains
// shrink as levels rise.
const int8_t first_gains[54] = {
    2, 3, 4, 6, 8, 10, 12, 13, 14, //
    1, 2, 3, 4, 6, 8, 9, 10, 11,   //
    0, 1, 3, 4, 4, 4, 5, 7, 8,     //
    0, 1, 1, 2, 3, 4, 5, 5, 6,     //
    0, 0, 1, 2, 2, 2, 3, 4, 4,     //
    0, 0, 1, 1, 1, 1, 1, 2, 2,     //
};
const int8_t second_gains[8] = {0, 0, 0, 1, 1, 1, 2, 2};
const int8_t hp_variation[9] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
const int8_t hp_reduction[4] = {0, 5, 10, 15};
const int32_t threshold_base[4] = {0, 50, 800, 3000};

// The species record at table position p (0-based), or null.
const uint8_t* species_at(int32_t p) {
    return p >= 0 && p < (int32_t)records_species_count && p < (int32_t)RECORDS_SPECIES ? records_species[p] : nullptr;
}

// The species record of a skill, or null for no skill.
const uint8_t* species_of_skill(int32_t skill) {
    return skill >= SKILL_FIRST ? records_get_vexling_func(skill) : nullptr;
}

uint16_t u16_at(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// The entry is filled only when this returns true, so callers test the result before they use e.
bool read_skill(int32_t creature, int32_t skill, fight_report_skill_entry& e) {
    if (skill < SKILL_FIRST) return false;
    return gamestate_data.funcs.gamestate_get_skill(creature, skill, (uint8_t*)&e) >= 0;
}

// The entry is stored under its own id, so e must come from a successful read_skill. Changes to
// the copy are lost without this call.
void write_skill(int32_t creature, const fight_report_skill_entry& e) {
    gamestate_data.funcs.gamestate_put_skill(creature, e.id, (const uint8_t*)&e);
}

int32_t random_next() { return pad_random.pad_random_next(); }

// The sum is taken in 32 bits and capped before it is narrowed, so it cannot wrap a 16-bit stat.
void raise_stat(int16_t& stat, int32_t by, int32_t most) { stat = (int16_t)std::min<int32_t>(stat + by, most); }

// The offset into table A of the level's class of ten-level bands.
int32_t first_gain_offset(int32_t n) {
    if (n <= 4) return 0;
    if (n <= 19) return 9;
    if (n <= 39) return 18;
    if (n <= 59) return 27;
    if (n <= 79) return 36;
    return 45;
}

// The value a rule's stat selector names, or 0 for none.
int32_t selected_stat(const vexling_record* v, int32_t selector) {
    if (selector >= 1 && selector <= 6) return v->stats[5 + selector];
    if (selector == 7) return v->stats[STAT_LEVEL];
    if (selector >= 8 && selector <= 14) return v->stats[4 + selector];
    return 0;
}

// Position 0 counts as met, so a rule may use fewer than two needs. A position without a species
// record or a skill not yet learned fails the need.
bool need_met(int32_t creature, const fight_report_skill_need& need) {
    if (need.position == 0) return true;
    const uint8_t* sp = species_at(need.position - 1);
    fight_report_skill_entry e;
    return sp && read_skill(creature, u16_at(sp + SPECIES_ID), e) && e.level >= need.level;
}

} // namespace

int32_t fight_report_level_class(int32_t level) {
    if (level <= 4) return 0;
    if (level <= 19) return 1;
    if (level <= 39) return 2;
    return 3;
}

int32_t fight_report_threshold(int32_t n, int32_t g) {
    // For n = 10 and g = 20: 50 + (10 * 105 - 6) * 20 / 10 = 2138. The division comes last so that
    // small factors keep their precision.
    return threshold_base[fight_report_level_class(n)] + (n * (n * n + 5) - 6) * g / 10;
}

int32_t fight_report_add_experience(int32_t creature, int32_t gain) {
    vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    const uint8_t* sp = species_at(creature);
    if (!v || !sp) return 0;
    // Added in 64 bits, so a large gain reaches the cap instead of overflowing.
    const int32_t experience = (int32_t)std::min<int64_t>((int64_t)v->experience + gain, FIGHT_REPORT_EXPERIENCE_MOST);
    v->experience = experience;
    int32_t gained = 0;
    // Levels are taken one at a time, so a jump over several levels still gets the gains of each,
    // from the tables of that level's band.
    for (;;) {
        const int32_t n = v->stats[STAT_LEVEL] + 1;
        if (n > FIGHT_REPORT_LEVEL_MOST) break;
        // Equality is not enough: with a threshold of 2138, the level comes at 2139.
        if (fight_report_threshold(n, sp[SPECIES_EXPERIENCE_FACTOR]) >= experience) break;
        v->stats[STAT_LEVEL] = (int16_t)n;
        fight_report_level_gains(creature, n);
        raise_stat(v->stats[STAT_ONE], 5, FIGHT_REPORT_LEVEL_MOST);
        gained = 1;
    }
    return gained;
}

// Draws 15 random numbers up to level 40 and 8 above it, in the order HP, MP, first gains, second
// gains. Reordering the draws changes the results from the same random sequence.
void fight_report_level_gains(int32_t creature, int32_t n) {
    vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    const uint8_t* sp = species_at(creature);
    if (!v || !sp) return;
    const int32_t reduction = hp_reduction[fight_report_level_class(n)];
    int32_t r = random_next();
    // At level 25 the reduction is 10, so a growth of 30 adds 16 to 24. The remainder is an index,
    // so the draw must not be negative.
    raise_stat(v->stats[STAT_MAX_HP], sp[SPECIES_HP_GROWTH] + hp_variation[r % 9] - reduction, FIGHT_REPORT_HP_MOST);
    r = random_next();
    raise_stat(v->stats[STAT_MAX_MP], sp[SPECIES_MP_GROWTH] + hp_variation[r % 9] - reduction, FIGHT_REPORT_HP_MOST);
    const int32_t offset = first_gain_offset(n);
    for (int32_t i = 0; i < 6; i++) {
        // The species' class shifts a window of five entries along the row. At level 25 with class
        // 3, t is 21 to 25 and the gain is 4, 4, 4, 5 or 7. A class above 4 can reach into the
        // next row.
        const int32_t t = offset + random_next() % 5 + sp[SPECIES_FIRST_CLASSES + i];
        raise_stat(v->stats[STAT_FIRST_GAIN + i], t > 53 ? 0 : first_gains[t], FIGHT_REPORT_STAT_MOST);
    }
    if (n > SECOND_GAIN_LAST_LEVEL) return;
    for (int32_t i = 0; i < 7; i++) {
        // Class 2 gives t from 2 to 5, so a gain of 0 once in four values and 1 otherwise.
        const int32_t t = random_next() % 4 + sp[SPECIES_SECOND_CLASSES + i];
        raise_stat(v->stats[STAT_SECOND_GAIN + i], t > 7 ? 0 : second_gains[t], FIGHT_REPORT_STAT_MOST);
    }
}

// A level of 0 (damaged data) counts as 1 rather than dividing by zero.
int32_t fight_report_skill_gain(int32_t creature, int32_t skill, int32_t base, int32_t used) {
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    const uint8_t* sp = species_of_skill(skill);
    fight_report_skill_entry e;
    if (!v || !sp || !read_skill(creature, skill, e)) return 0;
    const int32_t level = std::max<int32_t>(v->stats[STAT_LEVEL], 1);
    // A base of 100 gives 50 at level 20 and 20 at level 50; above that the divisor stays at 5, so
    // the amount falls no further.
    int32_t w = level > 50 ? base / 5 : base * 10 / level;
    // Two skills get 60 percent each rather than half; three or more divide the amount evenly.
    if (used == 2) w = w * 6 / 10;
    else if (used >= 3) w = w / used;
    // The caps of 10 and 50 equal the cost of one skill level below and from the step level, as
    // fight_report_skill_experience counts it.
    if (w <= 0) w = 1;
    else w = std::min(w, e.level >= sp[SPECIES_STEP_LEVEL] ? 50 : 10);
    // Applied after the cap, so a boosted amount may exceed it.
    if (patches.xp_boost_active) w = patch_xp_boost(XP_BOOST_SKILL, w);
    return w;
}

// A skill level of 0 (damaged data) counts as 1.
int32_t fight_report_skill_experience(int32_t creature, int32_t skill, int32_t experience) {
    const uint8_t* sp = species_of_skill(skill);
    fight_report_skill_entry e;
    if (!sp || !read_skill(creature, skill, e)) return 0;
    if (e.level > 98) return 0;
    e.experience = (int32_t)std::min<int64_t>((int64_t)e.experience + experience, FIGHT_REPORT_SKILL_EXPERIENCE_MOST);
    const int32_t step = sp[SPECIES_STEP_LEVEL];
    const int32_t before = std::max<int32_t>(e.level, 1);
    int32_t level = before;
    while (level < FIGHT_REPORT_LEVEL_MOST) {
        const int32_t next = level + 1;
        // Needs are totals, not costs that are used up. With step 20, level 20 needs 190 and level
        // 21 needs 240.
        const int32_t need = next <= step ? 10 * level : 10 * (step - 1) + 50 * (next - step);
        // Here reaching the need exactly is enough, unlike a creature's level.
        if (e.experience < need) break;
        level = next;
    }
    e.level = (int8_t)level;
    // Written even when no level was gained, because the added experience must be kept.
    write_skill(creature, e);
    return level > before;
}

int32_t fight_report_skill_techniques(int32_t creature, int32_t skill) {
    const uint8_t* sp = species_of_skill(skill);
    fight_report_skill_entry e;
    if (!sp || !read_skill(creature, skill, e)) return 0;
    for (int32_t i = 0; i < TECHNIQUE_SLOTS; i++) {
        if (e.slots[i] != 0) continue;
        const uint16_t technique = u16_at(sp + SPECIES_TECHNIQUES + 2 * i);
        // Later slots are still tried, so the unlock levels need not rise from slot to slot.
        if (technique == 0 || e.level < sp[SPECIES_TECHNIQUE_LEVELS + i]) continue;
        // The flag is the sign bit, so the last slot is stored as a negative number; the returned
        // id leaves it out.
        e.slots[i] = (int16_t)(technique | (i == TECHNIQUE_SLOTS - 1 ? FIGHT_REPORT_FIXED_SLOT : 0));
        write_skill(creature, e);
        return technique;
    }
    return 0;
}

int32_t fight_report_skill_marks(int32_t creature, int32_t skill) {
    const uint8_t* sp = species_of_skill(skill);
    fight_report_skill_entry e;
    if (!sp || !read_skill(creature, skill, e)) return 0;
    for (int32_t h = 0; h < MARKED_SLOTS; h++) {
        const int16_t value = e.slots[h];
        // Skips empty and negative slots, and those already marked, which lets the next call move
        // on to a later slot.
        if (value <= 0 || (value & FIGHT_REPORT_MARK) || e.level < sp[SPECIES_MARK_LEVELS + h]) continue;
        e.slots[h] = (int16_t)(value | FIGHT_REPORT_MARK);
        write_skill(creature, e);
        return value & FIGHT_REPORT_TECHNIQUE_ID;
    }
    return 0;
}

int32_t fight_report_new_skill(int32_t creature) {
    const vexling_record* v = gamestate_data.funcs.gamestate_creature(creature);
    if (!v || creature < 0 || creature >= FIGHT_REPORT_CREATURES) return 0;
    // Table order is priority: the first rule that passes wins.
    for (const fight_report_skill_rule& rule : skill_rules[creature]) {
        const uint8_t* target = rule.target ? species_at(rule.target - 1) : nullptr;
        if (!target) continue;
        const int32_t id = u16_at(target + SPECIES_ID);
        fight_report_skill_entry e;
        // A skill already learned is passed over, so its rule cannot fire again.
        if (id < SKILL_FIRST || read_skill(creature, id, e)) continue;
        if (!need_met(creature, rule.needs[0]) || !need_met(creature, rule.needs[1])) continue;
        if (rule.stat_selector != 0 && selected_stat(v, rule.stat_selector) < rule.stat_least) continue;
        gamestate_data.funcs.gamestate_learn_skill(creature, id);
        int16_t set[3];
        gamestate_data.funcs.gamestate_find_skills(creature, set);
        // The new skill takes the first free place of the three. When all are taken it is still
        // learned, and the set stays as it was.
        for (int16_t& slot : set) {
            if (slot >= SKILL_FIRST) continue;
            slot = (int16_t)id;
            gamestate_data.funcs.gamestate_set_skills(creature, set);
            break;
        }
        return id;
    }
    return 0;
}

// A base of 100 gives each of two participants 60 and each of three 33; any other count leaves it
// whole.
int32_t fight_report_share(int32_t base, int32_t participants) {
    if (participants == 2) base = base * 6 / 10;
    else if (participants == 3) base = base / 3;
    if (patches.xp_boost_active) base = patch_xp_boost(0, base);
    return base;
}
