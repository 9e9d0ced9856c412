// A side's technique turn (a plain attack included): the technique named, resolved and
// animated, its damage or support effect applied with a caption, then the after-hit task for
// its side effects, the break of the target's status 12, the target's counter and the form
// gauge. Not the item turn (fightstg_8008D3B4) nor the after-hit task (fightstg_80091534).
#include "src/fightstg/fightstg_8008F5D4.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/fightstg_8008D3B4.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

namespace {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    // Attack kinds.
    KIND_PHYSICAL = 2,
    KIND_TECHNIQUE = 3,
    KIND_SUPPORT = 4,
    KIND_STAT = 5,
    KIND_FIELD = 6,
    MOTION_QUIET = 12, // announced without its name; its target gets no fighter-down event
    TYPE_DOUBLE_STRIKE = 31,
    EFFECT_KNOCKOUT = 6,
    EFFECT_SERIES = 9,
    EFFECT_CHARGED = 10,
    SERIES_MAX = 9999,
    // Has to stay equal to BATTLE_COUNTER_NONE, the state in which the counter task does not
    // strike back; battle_turn2_task compares the child's state with this value.
    COUNTER_IDLE = 2, // a counter task's state when it does not strike back
    // Support and stat techniques.
    TECHNIQUE_REVIVE_ALL = 100,
    TECHNIQUE_HEAL_FIRST = 184,
    TECHNIQUE_HEAL_SIDE = 187, // 187 and 188 heal the whole side
    TECHNIQUE_HEAL_LAST = 188,
    TECHNIQUE_REGEN = 189,
    TECHNIQUE_CURE_FIRST = 190, // to 197: odd ids the whole side
    TECHNIQUE_CURE_LAST = 197,
    TECHNIQUE_RESTORE_ALL = 375,
    TECHNIQUE_RAISE_FIRST = 198, // 198, 200, 202 raise; 199, 201, 203 the whole side
    TECHNIQUE_RAISE_LAST = 203,
    TECHNIQUE_LOWER_FIRST = 204, // to 208
    TECHNIQUE_LOWER_LAST = 208,
    TECHNIQUE_BOOST_A = 209,
    TECHNIQUE_BOOST_B = 210,
    TECHNIQUE_STATUS16 = 211,
    TECHNIQUE_STATUS17 = 212,
    TECHNIQUE_BASE_FORM = 391,
    TECHNIQUE_GAUGE_DRAIN = 392,
    TECHNIQUE_ENEMY_HEAL = 400,
    ENEMY_HEAL_BOOST = 32,
    FIELD_POWER_MAX = 127,
    // Caption kinds.
    KIND_TEXT = 1,
    KIND_NAMED = 2,
    KIND_USES = 3,
    KIND_DAMAGE = 4,
    KIND_NAMED_FIGHTER = 7,
    KIND_HEALED = 8,
    KIND_SIDE = 9,
    KIND_SERIES = 16,
    KIND_GAUGE = 18,
    // Texts of the battle message file and kind 9's conditions.
    TEXT_MISSED = 29,
    TEXT_REGEN = 39,
    TEXT_BROKEN = 43,
    TEXT_NO_EFFECT = 47,
    TEXT_RAISED = 48,  // + which
    TEXT_LOWERED = 51, // + which
    TEXT_BOOST = 54,
    TEXT_QUIET = 58,
    TEXT_STATUS16 = 68,
    TEXT_STATUS17 = 69,
    TEXT_ENEMY_HEAL = 70,
    TEXT_FIELD_ELEMENT = 97, // + the element
    CONDITION_HURT = 0,
    CONDITION_DOWN = 5,
    CONDITION_PRESENT = 6,
    CONDITION_RAISED = 7, // + which
};

// Sub-states of state 1.
enum : int32_t {
    SUB_ANIMATE = 0,
    SUB_APPLY = 1,
    SUB_AFTER = 2,
    SUB_AFTER_WAIT = 3,
    SUB_STATUS12 = 4,
    SUB_GAUGE = 5,
    SUB_COUNTER = 6,
    SUB_ENEMY_ANSWER = 7,
    SUB_ENEMY_ANSWER_WAIT = 8,
    SUB_BROKEN = 9,
};

// Both cure tables are indexed by (t - 190) / 2, so each pair of ids shares an entry: 192 and 193
// give 1, 196 and 197 give 3. The last mask, 0x3F, accepts any of the six low status bits.
const uint8_t cure_masks[4] = {BATTLE_STATUS_9, BATTLE_STATUS_10, BATTLE_STATUS_11, 0x3F};
const int16_t cure_texts[4] = {40, 41, 42, 44};
// Indexed by t - 204. Techniques 205 and 206 share a stat, as do 207 and 208; how far the stat
// drops comes from the technique's own effect_strength.
const int8_t lowered_stat[5] = {0, 1, 1, 2, 2}; // techniques 204 to 208

// Returned by reference because the callers both test the place and assign to it. Apart from
// SUB_COUNTER, state 1 stands still until this place is empty, so a handler can start one caption
// or task here and rely on the next sub-state to run after it.
task_object*& child(battle_technique_turn* turn) { return battle_action_child(&turn->task); }

// A caption in the task's child place with the words a, b, c, kept in the task's own words.
void caption(battle_technique_turn* turn, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    battle_caption_show_words(&child(turn), kind, turn->caption_words, a, b, c);
}

// The side passed is the acting one, also when the technique was aimed at the opponent.
void no_effect(battle_technique_turn* turn) { caption(turn, KIND_TEXT, TEXT_NO_EFFECT, turn->side); }

// The subtraction swaps the two sides because PARTY is 0.
int32_t other(battle_technique_turn* turn) { return BATTLE_SIDE_ENEMY - turn->side; }

// start() and after() must agree on this test: it decides both whether technique_result gets
// resolved and whether a turn can have after-hit effects.
bool strikes(const technique_view& tech) {
    return tech.attack_kind == KIND_PHYSICAL || tech.attack_kind == KIND_TECHNIQUE;
}

// The target loses amount; at 0 or below it falls, and the step word 1 says that no side
// effects follow.
void hurt(battle_technique_turn* turn, int32_t amount) {
    fighter_slot* x = battle_current_slot(other(turn));
    // Worked out in 32 bits, so damage above the remaining hp gives a negative number to test
    // instead of a wrapped 16-bit value.
    int32_t hp = x->hp - amount;
    if (hp > 0) {
        x->hp = (int16_t)hp;
        return;
    }
    x->hp = 0;
    battle_queue_push20((uint8_t)other(turn));
    // after() reads this word: non-zero ends the turn there, without the after-hit task, the
    // status 12 test, the counter or the gauge.
    turn->task.step = 1;
}

// The order of the tests matters: a series is taken before a knock-out, and hits[0] is looked at
// only when neither effect is set. A knock-out and a miss leave dealt unwritten, and a knock-out
// shows no caption.
void strike(battle_technique_turn* turn, const technique_view& tech) {
    const technique_result_record& r = technique_result;
    int32_t o = other(turn);
    if (r.effect[EFFECT_SERIES]) {
        int32_t amount;
        if (tech.effect_type == TYPE_DOUBLE_STRIKE) {
            amount = r.second_damage[0] + r.second_damage[1];
            caption(turn, KIND_DAMAGE, o, amount);
        } else {
            // Multiplied in 64 bits so that the product cannot overflow before the cap: 3 hits of
            // 400 give 1200, while 5 hits of 3000 give 15000 and are cut to 9999. The caption gets
            // the damage of one hit and the number landed, not this total.
            amount = (int32_t)std::min<int64_t>((int64_t)r.landed * r.damage, SERIES_MAX);
            caption(turn, KIND_SERIES, o, r.damage, r.landed);
        }
        turn->dealt = amount;
        hurt(turn, amount);
    } else if (r.effect[EFFECT_KNOCKOUT]) {
        battle_current_slot(o)->hp = 0;
        battle_queue_push20((uint8_t)o);
    } else if (r.hits[0] == 1) {
        caption(turn, KIND_DAMAGE, o, r.damage);
        turn->dealt = r.damage;
        hurt(turn, r.damage);
    } else {
        caption(turn, KIND_NAMED, TEXT_MISSED, o);
    }
}

// Ids below 187 heal the current fighter, 187 and 188 the side. The captions show what can really
// be regained, not the raw amount.
void heal(battle_technique_turn* turn, int32_t t) {
    int32_t s = turn->side;
    int32_t amount = battle_formulas.battle_heal_amount(s, t);
    turn->heal = amount;
    if (t < TECHNIQUE_HEAL_SIDE) {
        fighter_slot* f = battle_current_slot(s);
        int32_t missing = f->max_hp - f->hp;
        if (missing <= 0) {
            no_effect(turn);
            return;
        }
        // With 800 of 1000 hp and an amount of 500, the caption says 200 and hp stops at 1000. The
        // caption has to come first, since missing is measured on the old hp.
        caption(turn, KIND_HEALED, s, std::min(amount, missing));
        f->hp = (int16_t)std::min(f->hp + amount, (int32_t)f->max_hp);
        return;
    }
    // One caption stands for the whole side, so it is given the largest gain: with an amount of
    // 300, fighters missing 100 and 450 give 300, and fighters missing 100 and 200 give 200.
    int32_t largest = 0;
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
        const fighter_slot* f = battle_slot(s, k);
        // An empty slot has species 0 and a fallen fighter hp 0. Both are passed over here and in
        // the healing loop below, so a side heal does not bring anyone back.
        if (f->species && f->hp) largest = std::max(largest, f->max_hp - f->hp);
    }
    if (largest == 0) {
        no_effect(turn);
        return;
    }
    caption(turn, KIND_SIDE, s, CONDITION_HURT, std::min(amount, largest));
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
        fighter_slot* f = battle_slot(s, k);
        if (f->species && f->hp) f->hp = (int16_t)std::min(f->hp + amount, (int32_t)f->max_hp);
    }
}

// → true once the cure is done: an odd id names the side first and cures in the next step.
bool cure(battle_technique_turn* turn, int32_t t) {
    task_object* task = &turn->task;
    int32_t s = turn->side;
    int32_t group = (t - TECHNIQUE_CURE_FIRST) / 2;
    if (t & 1) {
        // Returning false keeps apply() in SUB_APPLY. Once the caption is gone, battle_turn2_task
        // calls it again, now with the step advanced, and the cure itself is done.
        if (task->step == 0) {
            caption(turn, KIND_SIDE, s, group + 1);
            task->next_step(task);
            return false;
        }
        for (int32_t f = 0; f < BATTLE_SIDE_FIGHTERS; f++) battle_queue_funcs.battle_queue_cure((uint8_t)s, f, t);
        return true;
    }
    int32_t f = battle_current(s);
    // Tested before anything is queued: a current fighter without a status of this group gets the
    // no-effect caption and no cure. For group 0 that means BATTLE_STATUS_9 must be set.
    if (!(battle_slot(s, f)->status & cure_masks[group])) {
        no_effect(turn);
        return true;
    }
    caption(turn, KIND_NAMED, cure_texts[group], s, battle_current(PARTY));
    battle_queue_funcs.battle_queue_cure((uint8_t)s, f, t);
    return true;
}

// → true once done; techniques 100 and 375 name the side in step 0 and act in step 1.
bool support(battle_technique_turn* turn, int32_t t) {
    task_object* task = &turn->task;
    int32_t s = turn->side;
    if (t == TECHNIQUE_REVIVE_ALL || t == TECHNIQUE_RESTORE_ALL) {
        if (task->step == 0) {
            // The caption names the party whatever side acts, because battle_revive works on the
            // party's slots.
            caption(turn, KIND_SIDE, PARTY, t == TECHNIQUE_REVIVE_ALL ? CONDITION_DOWN : CONDITION_PRESENT);
            task->next_step(task);
            return false;
        }
        if (t == TECHNIQUE_REVIVE_ALL) {
            battle_revive_all();
        } else {
            // All slots are passed on; battle_revive itself returns early for an empty one.
            for (int32_t f = 0; f < BATTLE_SIDE_FIGHTERS; f++) battle_revive(t, f);
        }
        return true;
    }
    if (t >= TECHNIQUE_HEAL_FIRST && t <= TECHNIQUE_HEAL_LAST) {
        heal(turn, t);
    } else if (t == TECHNIQUE_REGEN) {
        battle_queue_push5((uint8_t)s);
        battle_queue_push6((uint8_t)s, battle_current(s), TECHNIQUE_REGEN);
        caption(turn, KIND_NAMED, TEXT_REGEN, s);
    } else if (t >= TECHNIQUE_CURE_FIRST && t <= TECHNIQUE_CURE_LAST) {
        return cure(turn, t);
    }
    // Heal and regeneration are done in one call. An id that matches no branch also ends up here,
    // with no effect and no caption.
    return true;
}

// One side's fighter raised or lowered in stat 1, 2 or 5, with the event that ends it.
void change_stat(int32_t side, int32_t f, int32_t which, int32_t amount, int32_t t) {
    battle_formulas.battle_stat_change(side, f, which, amount);
    battle_queue_push_timed((uint8_t)side, f, which, t);
}

// The branch is chosen by technique id; the record supplies only the strength. An id outside all
// the ranges changes nothing and shows nothing.
void stat_technique(battle_technique_turn* turn, int32_t t, const technique_view& tech) {
    int32_t s = turn->side;
    int32_t strength = tech.effect_strength;
    if (t >= TECHNIQUE_RAISE_FIRST && t <= TECHNIQUE_RAISE_LAST) {
        // 198 and 199 give 0, 200 and 201 give 1, 202 and 203 give 2. The same number picks the
        // stat, its text and its condition.
        int32_t which = (t - TECHNIQUE_RAISE_FIRST) / 2;
        if (t & 1) {
            for (int32_t f = 0; f < BATTLE_SIDE_FIGHTERS; f++) {
                const fighter_slot* slot = battle_slot(s, f);
                if (slot->species && slot->hp) change_stat(s, f, which, strength, t);
            }
            caption(turn, KIND_SIDE, s, CONDITION_RAISED + which);
        } else {
            int32_t f = battle_current(s);
            change_stat(s, f, which, strength, t);
            caption(turn, KIND_NAMED, TEXT_RAISED + which, s, f);
        }
    } else if (t >= TECHNIQUE_LOWER_FIRST && t <= TECHNIQUE_LOWER_LAST) {
        int32_t which = lowered_stat[t - TECHNIQUE_LOWER_FIRST];
        int32_t o = other(turn);
        // This restriction holds for the party alone; an enemy's lowering technique is never
        // stopped here. It must be tested before change_stat, which also queues the timed event.
        if (s == PARTY && records_state.restrictions[BATTLE_BLOCK_LOWER_STAT + which]) {
            no_effect(turn);
            return;
        }
        int32_t f = battle_current(o);
        change_stat(o, f, which, -strength, t);
        caption(turn, KIND_NAMED, TEXT_LOWERED + which, o, f);
    } else if (t == TECHNIQUE_BOOST_A || t == TECHNIQUE_BOOST_B) {
        // Assigned, not added, so repeated use does not pile up. SUB_ANIMATE of this turn has
        // already cleared the old boost, so the new one lasts until the fighter's next technique
        // turn, where it is cleared only after start() has resolved the technique.
        battle_current_slot(s)->attack_boost = (int16_t)strength;
        caption(turn, KIND_NAMED, TEXT_BOOST, s);
    } else if (t == TECHNIQUE_STATUS16 || t == TECHNIQUE_STATUS17) {
        bool takes = t == TECHNIQUE_STATUS16 ? battle_formulas.battle_chance_test(s, t)
                                             : battle_formulas.battle_chance_test_b(s, t);
        if (!takes) {
            no_effect(turn);
            return;
        }
        battle_queue_push_technique(t);
        caption(turn, KIND_NAMED, t == TECHNIQUE_STATUS16 ? TEXT_STATUS16 : TEXT_STATUS17, PARTY);
    } else if (t == TECHNIQUE_BASE_FORM) {
        // Success shows no caption here; it only queues the event.
        if (battle_formulas.battle_species_chance_test(s, t)) battle_queue_push22();
        else no_effect(turn);
    } else if (t == TECHNIQUE_GAUGE_DRAIN) {
        fighter_slot* p = battle_current_slot(PARTY);
        fighter_slot* e = battle_current_slot(ENEMY);
        if (p->mp == 0) {
            caption(turn, KIND_NAMED, TEXT_NO_EFFECT, ENEMY);
            return;
        }
        // The strength is a fraction of max_mp in 128ths, limited to what the party's fighter has
        // left: max_mp 300 and strength 64 give 150, but only 100 if mp is 100.
        int32_t amount = (int32_t)std::min<int64_t>((int64_t)p->max_mp * strength / 128, p->mp);
        // The enemy's gain stops at its own max_mp, while the party's fighter loses the full
        // amount even if part of it does not fit.
        e->mp = (int16_t)std::min(e->mp + amount, (int32_t)e->max_mp);
        p->mp = (int16_t)std::max(p->mp - amount, 0);
        caption(turn, KIND_GAUGE, ENEMY, amount, 1);
    } else if (t == TECHNIQUE_ENEMY_HEAL) {
        // The enemy's current fighter is healed and boosted whichever side acts; side s only
        // enters the calculation of the amount.
        fighter_slot* e = battle_current_slot(ENEMY);
        int32_t amount = battle_formulas.battle_heal_amount(s, t);
        e->hp = (int16_t)std::min(e->hp + amount, (int32_t)e->max_hp);
        e->attack_boost = ENEMY_HEAL_BOOST;
        caption(turn, KIND_NAMED, TEXT_ENEMY_HEAL, ENEMY);
    }
}

void field_technique(battle_technique_turn* turn, const technique_view& tech) {
    int32_t s = turn->side;
    const fighter_stats* a = battle_formulas.battle_fighter_build(s, 1, battle_current(s));
    int32_t a3 = a->stats[3];
    battle.field_element = tech.element;
    // With a3 at 250 and a strength of 20 the power is 25 + 20 = 45; the cap holds it at 127. The
    // event queued below then gets 12 * 250 + 1000 = 4000. An earlier field's element and power
    // are overwritten.
    battle.field_power = (int16_t)std::min(a3 / 10 + tech.effect_strength, (int32_t)FIELD_POWER_MAX);
    battle_queue_push7(12 * a3 + 1000);
    caption(turn, KIND_TEXT, tech.element + TEXT_FIELD_ELEMENT, s);
}

// Sub-state 1: the technique applied by its attack kind.
void apply(battle_technique_turn* turn) {
    task_object* task = &turn->task;
    int32_t t = turn->technique;
    technique_view tech = battle_technique(t);
    switch (tech.attack_kind) {
    case KIND_PHYSICAL:
    case KIND_TECHNIQUE:
        if (technique_result.effect[EFFECT_CHARGED]) {
            // Used at the party's next turn instead.
            battle_queue_push8(t);
            task->set_state(task, TASK_STATE_END);
            return;
        }
        strike(turn, tech);
        break;
    case KIND_SUPPORT:
        if (!support(turn, t)) return;
        break;
    case KIND_STAT: stat_technique(turn, t, tech); break;
    case KIND_FIELD: field_technique(turn, tech); break;
    default: break;
    }
    // Set alone: the step word carries the target's fall into the next sub-state.
    task->substate = SUB_AFTER;
}

// The target strikes back after a physical technique; any other goes on to the form gauge.
void strike_back(battle_technique_turn* turn) {
    task_object* task = &turn->task;
    technique_view tech = battle_technique(turn->technique);
    // Only a physical technique can be countered. The counter task receives the damage dealt, and
    // for a quiet motion also the word that keeps a fighter it brings down from getting a
    // fighter-down event.
    if (tech.attack_kind == KIND_PHYSICAL) {
        // The place must be filled before the turn waits in SUB_COUNTER, where an empty place is
        // taken to mean that the counter has finished.
        child(turn) = battle_technique_new(other(turn), turn->dealt, tech.motion_kind == MOTION_QUIET ? 1 : 0);
        task->set_substate(task, SUB_COUNTER);
    } else {
        task->set_substate(task, SUB_GAUGE);
    }
}

void gauge_and_end(battle_technique_turn* turn) {
    wfightmn_800AA110(turn->side, turn->dealt);
    turn->task.set_state(&turn->task, TASK_STATE_END);
}

void start(battle_technique_turn* turn) {
    int32_t s = turn->side;
    int32_t t = turn->technique;
    technique_view tech = battle_technique(t);
    if (strikes(tech)) battle_resolve_funcs.battle_technique_resolve(s, t);
    else memset(&technique_result, 0, sizeof technique_result);
    if (tech.motion_kind == MOTION_QUIET) caption(turn, KIND_NAMED, TEXT_QUIET, s);
    else caption(turn, KIND_USES, s, t);
    // Noted before the hit, because the after-hit task can put status 12 on the target itself.
    // status12() needs to tell a status that was already there from one this technique has just
    // caused.
    turn->target_had_status12 = (battle_current_slot(other(turn))->status & BATTLE_STATUS_12) ? 1 : 0;
    turn->task.next_state(&turn->task);
}

void after(battle_technique_turn* turn) {
    task_object* task = &turn->task;
    technique_view tech = battle_technique(turn->technique);
    // The step is looked at only for strikes, where 1 means that the target fell. Two-step support
    // techniques also leave it advanced, but they end the turn below in any case.
    if (strikes(tech) && task->step == 0) {
        if (turn->dealt != 0) {
            child(turn) = fightstg_80091B54(turn->side);
            task->set_substate(task, SUB_AFTER_WAIT);
            return;
        }
        // In this battle kind the enemy answers at once when the party's strike has dealt nothing.
        if (turn->side == PARTY && battle.battle_kind == BATTLE_KIND_SURE_HIT) {
            task->set_substate(task, SUB_ENEMY_ANSWER);
            return;
        }
    }
    // Reached by support, stat and field techniques and by strikes that leave no follow-up. None
    // of them gets to the form gauge.
    task->set_state(task, TASK_STATE_END);
}

void status12(battle_technique_turn* turn) {
    task_object* task = &turn->task;
    int32_t o = other(turn);
    int32_t x = battle_current(o);
    fighter_slot* target = battle_slot(o, x);
    if (!(target->status & BATTLE_STATUS_12)) {
        strike_back(turn);
        return;
    }
    // A status that came with this very hit is not broken, nor is one that passes the break test.
    // Either way the turn ends here, with no counter and no gauge.
    if (turn->target_had_status12 != 1 || !battle_formulas.battle_status12_break_test(o, turn->dealt)) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    caption(turn, KIND_NAMED_FIGHTER, TEXT_BROKEN, o, x);
    battle_status12_break(o, x);
    // strike_back() waits for SUB_BROKEN, so the counter starts after the caption about the break
    // has gone.
    task->set_substate(task, SUB_BROKEN);
}

} // namespace

void battle_status12_break(int32_t o, int32_t x) {
    fighter_slot* target = battle_slot(o, x);
    target->status = (uint8_t)(target->status & ~BATTLE_STATUS_12);
    int32_t found = battle_queue_funcs.battle_queue_find(12, (uint8_t)o, x);
    // Code 0 takes the entry out of later searches for code 12. A negative index means that
    // nothing was queued and must not be used.
    if (found >= 0) battle_queue.entries[found].code = 0;
}

void battle_revive(int32_t t, int32_t f) {
    static const int16_t codes[] = {9, 10, 11, 12, 16, 17};
    fighter_slot* slot = battle_slot(PARTY, f);
    if (!slot->species) return;
    for (int16_t code : codes)
        for (int32_t i; (i = battle_queue_funcs.battle_queue_find(code, PARTY, f)) >= 0;)
            battle_queue.entries[i].code = 0;
    // Must stay above the line that restores hp, since hp 0 is the only sign here that the fighter
    // had fallen.
    if (slot->hp == 0) wfightmn_800A6920(f);
    slot->status = 0;
    slot->hp = slot->max_hp;
    battle_formulas.battle_stat_change(PARTY, f, 1, battle_technique(t).effect_strength);
    battle_queue_push_timed(PARTY, f, 1, t);
}

// State 0 announces and resolves, and state 1 walks the sub-states. A strike that deals damage and
// leaves its target standing goes through animate, apply, after-hit and status 12, then on to the
// counter or the gauge.
void battle_turn2_task(task_object* task, void*) {
    auto* turn = (battle_technique_turn*)task;
    if (task->state == 0) {
        start(turn);
        return;
    }
    if (task->state != 1) return;
    // The counter task stays in its place in state 2 when it does not strike back.
    if (task->substate == SUB_COUNTER) {
        task_object* counter = child(turn);
        if (!counter) task->set_state(task, TASK_STATE_END);
        else if (counter->state == COUNTER_IDLE) gauge_and_end(turn);
        return;
    }
    if (child(turn)) return;
    int32_t s = turn->side;
    switch (task->substate) {
    case SUB_ANIMATE:
        // A charging turn plays no technique animation and keeps attack_boost. The place stays
        // empty, so apply() follows directly and queues the technique.
        if (technique_result.effect[EFFECT_CHARGED]) {
            wfightmn_800AABA0(s);
        } else {
            child(turn) = &wfightmn_800AA1F0(s, turn->technique)->task;
            // The boost is spent by this turn. start() has already resolved the technique, so
            // clearing it here does not change the result.
            battle_current_slot(s)->attack_boost = 0;
        }
        task->next_substate(task);
        break;
    case SUB_APPLY: apply(turn); break;
    case SUB_AFTER: after(turn); break;
    case SUB_AFTER_WAIT: task->set_substate(task, SUB_STATUS12); break;
    case SUB_STATUS12: status12(turn); break;
    case SUB_BROKEN: strike_back(turn); break;
    case SUB_GAUGE: gauge_and_end(turn); break;
    case SUB_ENEMY_ANSWER:
        // Entry 1 selects the short enemy turn. The second argument carries the quiet motion over,
        // so that a party fighter brought down by the answer gets no fighter-down event.
        child(turn) = battle_flow3_new(1, battle_technique(turn->technique).motion_kind == MOTION_QUIET ? 1 : 0);
        task->set_substate(task, SUB_ENEMY_ANSWER_WAIT);
        break;
    // SUB_ENEMY_ANSWER_WAIT ends up here once the enemy's answer has left the child place.
    default: task->set_state(task, TASK_STATE_END); break;
    }
}

task_object* battle_turn2_new(int32_t side, int32_t technique) {
    auto* turn = (battle_technique_turn*)task_create(battle_turn2_task, (int32_t)sizeof(battle_technique_turn),
                                                     (int32_t)TASK_PLACE_SIZE);
    // start() reads both words in state 0, so they must be set before the task first runs.
    turn->side = (uint8_t)side;
    turn->technique = technique;
    return &turn->task;
}
