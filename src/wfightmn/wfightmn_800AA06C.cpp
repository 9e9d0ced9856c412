// The form gauge, the weak pose, the special battle kinds' damage limits and counters, and the
// technique animation: which script, sprites, sound and arena a technique plays, and which
// outcomes its reactions show.
#include "src/wfightmn/wfightmn_800AA06C.h"

#include <algorithm>

#include "runtime/core/game_sections.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_flow.h"

// Turns a resolved technique into an animation task and applies the rules of the special battle
// kinds around it. wfightmn_800AA1F0 drives the animation: it picks the look and the arena,
// derives the outcomes and the amount shown, then passes that amount to the pose and counter
// functions. Nothing here lowers a fighter's hp; the code subtracts the amount itself, so it must
// run while the slots still hold the hp from before the blow. Amounts are signed: damage is
// positive and recovery negative. The functions share technique_result, the stats of both fighters
// and the battle record's kind_word and kind_flag.
GAME_DATA(wfightmn) battle_status_look battle_status_looks[BATTLE_STATUS_LOOKS] = {
    {0, 0}, {0, 0}, {19, 26}, {20, 26}, {21, 27}, {22, 50}, {26, 50}, {0, 0}, {28, 39}, {0, 0}, {46, 30}, {0, 59}, {31, 58},
};

namespace {

enum : int32_t {
    GAUGE_TRIGGER = 999,
    SCRIPT_STATUS = 5, // a party technique of script 5 shows the status that took hold
    SCRIPT_STATUS_SHOWN = 6,
    SCRIPT_GEAR = 8, // with gear 316
    SCRIPT_KIND_12 = 12,
    SCRIPT_GEAR_STRIKE = 6, // a plain physical attack of this script becomes SCRIPT_GEAR with gear 316
    TARGET_OTHER_A = 2,     // target kinds that hit the other side
    TARGET_OTHER_B = 3,
    TYPE_DOUBLE_STRIKE = 31,
    TYPE_SURE_END = 35,
    EFFECT_DRAIN = 8,
    EFFECT_SERIES = 9,
    EFFECT_KNOCKOUT = 6,
    TECHNIQUE_FELL = 437,
    OUTCOME_HIT = 1,
    OUTCOME_DOWN = 2,
    OUTCOME_MISS = 3,
    ARENA_NONE = -1,
    ARENA_ACCESSORY = 33, // + 3k, +1 for a strong accessory
    ARENA_BANE_2 = 53,
    ARENA_BANE_10 = 54,
    ACCESSORY_STRONG = 63,
};

bool hits_other_side(const technique_view& tech) {
    return tech.attack_kind == TARGET_OTHER_A || tech.attack_kind == TARGET_OTHER_B;
}

// The resolution keeps four hits; a later one reads the last kept, one below 0 the first.
int32_t hit_at(int32_t k) { return technique_result.hits[std::clamp(k, 0, (int32_t)TECHNIQUE_HITS - 1)]; }

// A landed blow gives 0 here, not OUTCOME_HIT, which is written only to the fourth outcome.
int32_t hit_or_miss(int32_t k) { return hit_at(k) ? 0 : OUTCOME_MISS; }

// One of the actor's first three gear effects above 1 that names the target's species class.
bool gear_bane(int32_t species_byte) {
    // Values 0 and 1 name no class, so a target whose species_byte is 0 or 1 matches no gear.
    for (int32_t i = 0; i < 3; i++)
        if (acting_stats.item_effects[i] > 1 && acting_stats.item_effects[i] == species_byte) return true;
    return false;
}

void set_look(battle_anim_task* anim, int32_t a, const technique_view& tech) {
    anim->sub_kind = tech.sprite_key;
    anim->sound_effect = tech.sound;
    // The enemy's techniques keep their own script; gear and status looks are for the party alone.
    if (a != BATTLE_SIDE_PARTY) {
        anim->script = tech.motion_kind;
    } else if (tech.motion_kind == SCRIPT_STATUS) {
        // Gear 316 comes before any status, and the technique's own sprite and sound stay.
        if (acting_stats.gear_flag_316) {
            anim->script = SCRIPT_GEAR;
            return;
        }
        // The lowest status wins: with effects 4 and 6 both set, entry 4 gives sprite key 21 and
        // sound 27.
        for (int32_t e = 2; e <= 12; e++) {
            if (!technique_result.effect[e]) continue;
            anim->script = SCRIPT_STATUS_SHOWN;
            anim->sub_kind = battle_status_looks[e].sub_kind;
            anim->sound_effect = battle_status_looks[e].sound_effect;
            return;
        }
        // No status took hold, so only the script can change; sprite and sound stay the
        // technique's own.
        anim->script = gear_bane(target_stats.species_byte) ? SCRIPT_STATUS_SHOWN : SCRIPT_STATUS;
    } else if (technique_plain(tech)) {
        bool gear_strike = tech.attack_kind == TARGET_OTHER_A && tech.motion_kind == SCRIPT_GEAR_STRIKE && acting_stats.gear_flag_316;
        anim->script = gear_strike ? (int32_t)SCRIPT_GEAR : tech.motion_kind;
    } else {
        anim->script = tech.motion_kind;
    }
}

int32_t anim_arena(int32_t a, const technique_view& tech) {
    int32_t arena = ARENA_NONE;
    // A bane counts only against its own species class, while an element above 1 is enough by
    // itself.
    if (tech.element > 1 || (tech.bane > 1 && tech.bane == target_stats.species_byte)) arena = tech.anim_arena;
    // For the party, a technique arena of 0 or -1 falls through to the accessory and gear; the
    // enemy's is final.
    if (a != BATTLE_SIDE_PARTY || arena > 0) return arena;
    if (acting_stats.accessory_group > 1) {
        // The technique's element takes precedence over the accessory's group. Element 4 with
        // accessory value 70 gives 3 * 2 + 33 + 1 = 40; a value of exactly 63 is not strong and
        // gives 39.
        int32_t k = tech.element > 1 ? tech.element - 2 : acting_stats.accessory_group - 2;
        return 3 * k + ARENA_ACCESSORY + (acting_stats.accessory_value > ACCESSORY_STRONG ? 1 : 0);
    }
    // A technique with a bane of its own, matched or not, keeps the gear's bane arenas out.
    if (tech.bane > 1) return arena;
    for (int32_t i = 0; i < 3; i++) {
        uint8_t effect = acting_stats.item_effects[i];
        if (effect == 2 && target_stats.species_byte == 2) return ARENA_BANE_2;
        if (effect == 10 && target_stats.species_byte == 10) return ARENA_BANE_10;
    }
    return arena;
}

// The battle scene, child place 5 of the battle main task; null before the battle has one.
task_object* battle_scene() {
    task_object* main = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_MAIN, -1, -1);
    return main ? ((task_object**)main->work)[BATTLE_MAIN_SCENE] : nullptr;
}

// Changed from the console, which called the scene's method without a scene: no scene, no pose.
void pose(int32_t key, int32_t weak) {
    task_object* scene = battle_scene();
    if (scene) battle_scene_pose(scene, key, weak);
}

} // namespace

void wfightmn_800AA06C(int32_t t) {
    if (battle.battle_kind != BATTLE_KIND_LEARNS) return;
    technique_view tech = battle_technique(t);
    if (tech.motion_kind == SCRIPT_STATUS || tech.motion_kind == SCRIPT_KIND_12) return;
    // An element above 1 lets in even a type that is otherwise left out. A later technique
    // overwrites the earlier one, so kind_word holds the last that qualified.
    if (!technique_type_left_out(tech.effect_type) || tech.element > 1) battle.kind_word = (int16_t)t;
}

void wfightmn_800AA110(uint8_t flag, int32_t damage) {
    int32_t m = gamestate_data.funcs.gamestate_party_member(battle_current(BATTLE_SIDE_PARTY));
    const fighter_slot* slot = battle_current_slot(BATTLE_SIDE_PARTY);
    if (!flag || !damage || slot->hp == 0 || slot->slot_flag) return;
    // The gauges are eight, by creature index.
    if (m < 0 || m >= (int32_t)GAMESTATE_CREATURES) return;
    // The sum is made in 32 bits and tested before it is narrowed to the 16-bit gauge. From 950, a
    // gain of 49 stores 999 and queues nothing; a gain of 60 makes 1010, which is stored as 1000
    // and queues the event.
    int32_t g = battle_gauge_gain(damage) + records_state.form_gauges[m];
    if (g > GAUGE_TRIGGER) {
        records_state.form_gauges[m] = FORM_GAUGE_FULL;
        battle_queue_push18();
    } else {
        records_state.form_gauges[m] = (int16_t)g;
    }
}

// Fills the outcomes from the first case that fits, so the order of the tests matters: the special
// techniques and effects come before the plain hit test, which would otherwise take them. The
// fourth outcome is the final blow and the first three are the blows before it; those a case
// doesn't write keep the value they had in the task.
int32_t technique_anim_outcomes(battle_anim_task* anim, int32_t a, int32_t t) {
    const technique_result_record& res = technique_result;
    technique_view tech = battle_technique(t);
    const fighter_slot* target = battle_current_slot(BATTLE_SIDE_ENEMY - a);
    int32_t* out = anim->outcomes;
    int32_t amount = res.damage;
    if (t == TECHNIQUE_FELL) {
        out[3] = OUTCOME_HIT;
        amount = BATTLE_AMOUNT_FULL;
    } else if (tech.effect_type == TYPE_DOUBLE_STRIKE) {
        if (res.landed == 0) {
            out[0] = out[3] = OUTCOME_MISS;
            amount = 0;
        } else if (target->hp - (res.second_damage[0] + res.second_damage[1]) <= 0) {
            out[3] = OUTCOME_DOWN;
            out[0] = res.landed == 1 ? OUTCOME_MISS : 0;
        } else {
            out[0] = hit_or_miss(0);
            out[3] = hit_or_miss(1);
        }
    } else if (res.effect[EFFECT_SERIES]) {
        // At most outcomes 0 to 2 come before the fourth, however many hits the series made.
        if (target->hp - (int64_t)res.damage * res.landed <= 0) {
            for (int32_t k = 0; k < std::min(res.landed - 1, 3); k++) out[k] = hit_or_miss(k);
            out[3] = OUTCOME_DOWN;
        } else {
            // The target stands, so attempts count instead of landed hits and misses show too.
            // Five attempts fill outcomes 0 to 2, and the fourth reads the last hit kept.
            for (int32_t k = 0; k < std::min(res.attempts - 1, 3); k++) out[k] = hit_or_miss(k);
            out[3] = hit_at(res.attempts - 1) ? OUTCOME_HIT : OUTCOME_MISS;
        }
    } else if (res.effect[EFFECT_KNOCKOUT]) {
        out[3] = OUTCOME_DOWN;
        amount = BATTLE_AMOUNT_FULL;
    } else if (tech.effect_type == TYPE_SURE_END && res.effect[TYPE_SURE_END]) {
        // Shows a hit whatever hp is left. Without the effect, a technique of this type goes on to
        // the tests below.
        out[3] = OUTCOME_HIT;
    } else if (hits_other_side(tech)) {
        if (res.hits[0]) {
            out[3] = target->hp - res.damage <= 0 ? OUTCOME_DOWN : OUTCOME_HIT;
        } else {
            out[3] = OUTCOME_MISS;
            amount = 0;
        }
    } else if (t == 100 || t == 375) {
        amount = -BATTLE_AMOUNT_FULL;
    } else if ((t >= 184 && t <= 188) || t == 400) {
        // Recovery is negated so that hp - amount rises in the pose test.
        amount = -battle_heal_amount(a, t);
    } else {
        amount = 0;
    }
    return amount;
}

battle_anim_task* wfightmn_800AA1F0(uint8_t a, int32_t t) {
    int32_t other = BATTLE_SIDE_ENEMY - a;
    battle_fighter_build(a, 1, battle_current(a));
    battle_fighter_build(other, 0, battle_current(other));
    battle_anim_task* anim = battle_anim_new();
    anim->enemy_flag = a;
    technique_view tech = battle_technique(t);
    set_look(anim, a, tech);
    anim->effect_index = anim_arena(a, tech);
    int32_t amount = technique_anim_outcomes(anim, a, t);
    // An attack poses the target and, with a drain, the acting side as well; any other technique
    // poses only the acting side.
    if (hits_other_side(tech)) {
        if (a == BATTLE_SIDE_PARTY) wfightmn_800AA06C(t);
        wfightmn_800AAB10(a, amount);
        wfightmn_800AA9F0((uint8_t)other, amount);
        // The drained amount is negated because the acting side gains it.
        if (technique_result.effect[EFFECT_DRAIN]) wfightmn_800AA9F0(a, -technique_result.amount);
    } else {
        wfightmn_800AABA0(a);
        wfightmn_800AA9F0(a, amount);
    }
    return anim;
}

int32_t wfightmn_800AA9F0(uint8_t side, int32_t amount) {
    // The enemy's hp is not looked at in this kind: code24_flag alone chooses the pose, and the
    // answer is 1 either way.
    if (side == BATTLE_SIDE_ENEMY && battle.battle_kind == BATTLE_KIND_SURE_HIT) {
        pose(BATTLE_SIDE_ENEMY, battle.code24_flag);
        return 1;
    }
    const fighter_slot* slot = battle_current_slot(side);
    // Exactly a quarter is already weak, and the quarter is rounded down. With max_hp 103 the
    // limit is 25: from hp 60, an amount of 34 leaves 26 and the normal pose, 35 leaves 25 and the
    // weak one.
    if (slot->hp - amount > slot->max_hp / 4) {
        pose(side, 0);
        return 0;
    }
    pose(side, 1);
    return 1;
}

void wfightmn_800AAB10(uint8_t flag, int32_t amount) {
    // Only the party's attacks count, and a miss doesn't, as its amount is 0. Once code24_flag is
    // set the counting stops.
    if (battle.battle_kind != BATTLE_KIND_SURE_HIT || flag || battle.code24_flag || !amount) return;
    battle.kind_flag++;
    if (battle.kind_flag <= 2) return;
    battle_queue_push24();
    wfightmn_800AA9F0(BATTLE_SIDE_ENEMY, amount);
}

void wfightmn_800AABA0(uint8_t flag) {
    // Reached from a party technique that doesn't hit the other side, and only after code24_flag
    // is set.
    if (battle.battle_kind == BATTLE_KIND_SURE_HIT && !flag && battle.code24_flag) battle_queue_mark();
}

// The answer is damage per blow, not the total of a series. Only the party's damage is ever
// limited.
int32_t wfightmn_800AABF0(int32_t side, int32_t damage, int32_t hits) {
    switch (battle.battle_kind) {
    case BATTLE_KIND_UNHURT:
        return side == BATTLE_SIDE_PARTY ? 0 : damage;
    case BATTLE_KIND_FLOOR_A:
    case BATTLE_KIND_FLOOR_B: {
        if (side != BATTLE_SIDE_PARTY) return damage;
        const fighter_slot* enemy = battle_current_slot(BATTLE_SIDE_ENEMY);
        int32_t floor = enemy->max_hp / 11;
        int32_t hp = enemy->hp;
        // At or below the floor nothing more is dealt, which also keeps the division below from
        // going negative.
        if (floor >= hp) return 0;
        // A single blow comes in as 0 hits and must count as 1, or the division would be by zero.
        int32_t blows = std::max(hits, 1);
        // With max_hp 1100 the floor is 100. At hp 400, three blows of 120 would leave 40, so each
        // is cut to (400 - 100) / 3 = 100 and the enemy ends on the floor. Rounding down keeps the
        // series from passing it.
        return hp - (int64_t)damage * blows >= floor ? damage : (hp - floor) / blows;
    }
    default:
        return damage;
    }
}
