// The attack flow: a side's plain attack announced, resolved and animated, its damage taken
// from the target with a caption, then the after-hit task, the break of the target's status 12
// or its counter, and the form gauge. Not the technique turn (fightstg_8008F5D4), which uses
// techniques chosen from the menus.
#include "src/fightstg/fightstg_8008CB70.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

namespace {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    SPECIES_ATTACK = 28, // u16 of a species record: its plain attack
    EFFECT_KNOCKOUT = 6,
    EFFECT_SERIES = 9,
    EFFECT_DRAIN_PARTY = 35, // takes 7/10 of the party fighter's hit points
    SERIES_MAX = 9999,
    TECHNIQUE_STATE_DONE = 2, // a counter task's state once it has struck or passed
    // Caption kinds and texts.
    KIND_NAMED = 2,
    KIND_DAMAGE = 4,
    KIND_NAMED_FIGHTER = 7,
    KIND_SERIES = 16,
    TEXT_ATTACKS = 8,
    TEXT_MISSED = 29,
    TEXT_BROKEN = 43,
    TEXT_CANNOT_PAY = 141,
};

// Sub-states of state 1.
enum : int32_t {
    SUB_ANIMATE = 0,
    SUB_APPLY = 1,
    SUB_AFTER = 2,
    SUB_AFTER_WAIT = 3,
    SUB_STATUS12 = 4,
    SUB_GAUGE = 5,
    SUB_SHORT_TURN = 6,
    SUB_SHORT_TURN_WAIT = 7,
    SUB_BROKEN = 8,
};

task_object*& child(battle_attack_flow* f) { return battle_action_child(&f->task); }

int32_t other(const battle_attack_flow* f) { return BATTLE_SIDE_ENEMY - f->side; }

void caption(battle_attack_flow* f, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    battle_caption_show_words(&child(f), kind, f->caption_args, a, b, c);
}

int32_t attack_technique(int32_t s) {
    if (s != PARTY) {
        const uint8_t* record = battle_table_funcs.battle_table_lookup(battle_current_slot(s)->species);
        return (int16_t)le16(record + BATTLE_ENEMY_TECHNIQUE);
    }
    const uint8_t* species = records_get_vexling_func(battle_current_slot(PARTY)->species);
    return species ? (int16_t)le16(species + SPECIES_ATTACK) : 0;
}

void start(battle_attack_flow* f) {
    task_object* task = &f->task;
    int32_t s = f->side;
    f->technique = attack_technique(s);
    if (s != PARTY && battle_current_slot(s)->mp < battle_technique(f->technique).mp_cost) {
        caption(f, KIND_NAMED, TEXT_CANNOT_PAY, s);
        task->set_state(task, 1);
        task->substate = SUB_AFTER;
        return;
    }
    caption(f, KIND_NAMED, TEXT_ATTACKS, s);
    battle_resolve_funcs.battle_technique_resolve(s, f->technique);
    f->resolved = 1;
    f->status12_flag = (battle_current_slot(other(f))->status & BATTLE_STATUS_12) ? 1 : 0;
    task->next_state(task);
}

void apply(battle_attack_flow* f) {
    task_object* task = &f->task;
    const technique_result_record& r = technique_result;
    int32_t o = other(f);
    fighter_slot* target = battle_current_slot(o);
    if (r.effect[EFFECT_SERIES]) {
        caption(f, KIND_SERIES, o, r.damage, r.landed);
        f->amount = (int32_t)std::min<int64_t>((int64_t)r.landed * r.damage, SERIES_MAX);
    } else if (r.effect[EFFECT_KNOCKOUT]) {
        target->hp = 0;
        battle_queue_push20((uint8_t)o);
        // The knock-out shows no caption of its own.
        f->amount = 0;
    } else if (r.effect[EFFECT_DRAIN_PARTY]) {
        f->amount = battle_current_slot(PARTY)->hp * 7 / 10;
        caption(f, KIND_DAMAGE, PARTY, f->amount);
    } else if (r.hits[0]) {
        caption(f, KIND_DAMAGE, o, r.damage);
        f->amount = r.damage;
    } else {
        caption(f, KIND_NAMED, TEXT_MISSED, o);
        f->amount = 0;
    }
    if (f->amount != 0) {
        int32_t hp = target->hp - f->amount;
        if (hp > 0) {
            target->hp = (int16_t)hp;
        } else {
            target->hp = 0;
            battle_queue_push20((uint8_t)o);
            task->step = 1; // downed
        }
    }
    // Set alone: the step word carries the downed flag into the next sub-state.
    task->substate = SUB_AFTER;
}

void after(battle_attack_flow* f) {
    task_object* task = &f->task;
    // Changed from the console, whose after step also read the outcome of the last technique
    // resolved when this attack could not be paid for and resolved nothing.
    if (f->resolved && technique_result.effect[EFFECT_DRAIN_PARTY]) {
        child(f) = fightstg_80091B54(f->side);
        task->set_substate(task, SUB_AFTER_WAIT);
    } else if (task->step) {
        task->set_state(task, TASK_STATE_END);
    } else if (f->amount == 0) {
        if (f->side == PARTY && battle.battle_kind == BATTLE_KIND_SURE_HIT) task->set_substate(task, SUB_SHORT_TURN);
        else task->set_state(task, TASK_STATE_END);
    } else {
        child(f) = fightstg_80091B54(f->side);
        task->set_substate(task, SUB_AFTER_WAIT);
    }
}

void status12(battle_attack_flow* f) {
    task_object* task = &f->task;
    int32_t o = other(f);
    int32_t x = battle_current(o);
    fighter_slot* target = battle_slot(o, x);
    if (!(target->status & BATTLE_STATUS_12)) {
        child(f) = battle_technique_new(o, f->amount, 0);
        task->set_substate(task, SUB_GAUGE);
        return;
    }
    if (!f->status12_flag || !battle_formulas.battle_status12_break_test(o, f->amount)) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    caption(f, KIND_NAMED_FIGHTER, TEXT_BROKEN, o, x);
    battle_status12_break(o, x);
    task->set_substate(task, SUB_BROKEN);
}

} // namespace

void fightstg_8008CB70(task_object* task, void*) {
    auto* f = (battle_attack_flow*)task;
    if (task->state == 0) {
        start(f);
        return;
    }
    if (task->state != 1) return;
    // The counter task stays in its place in state 2 once it is done.
    if (task->substate == SUB_GAUGE) {
        task_object* counter = child(f);
        if (counter && counter->state != TECHNIQUE_STATE_DONE) return;
        wfightmn_800AA110(f->side, f->amount);
        task->set_state(task, TASK_STATE_END);
        return;
    }
    if (child(f)) return;
    switch (task->substate) {
    case SUB_ANIMATE:
        child(f) = &wfightmn_800AA1F0(f->side, f->technique)->task;
        battle_current_slot(f->side)->attack_boost = 0;
        task->next_substate(task);
        break;
    case SUB_APPLY: apply(f); break;
    case SUB_AFTER: after(f); break;
    case SUB_AFTER_WAIT: task->set_substate(task, SUB_STATUS12); break;
    case SUB_STATUS12: status12(f); break;
    case SUB_SHORT_TURN:
        child(f) = battle_flow3_new(1, 0);
        task->set_substate(task, SUB_SHORT_TURN_WAIT);
        break;
    case SUB_BROKEN:
        child(f) = battle_technique_new(other(f), f->amount, 0);
        task->set_substate(task, SUB_GAUGE);
        break;
    default: task->set_state(task, TASK_STATE_END); break;
    }
}

task_object* battle_flow_new(int32_t side) {
    auto* f = (battle_attack_flow*)task_create(fightstg_8008CB70, (int32_t)sizeof(battle_attack_flow),
                                               (int32_t)TASK_PLACE_SIZE);
    f->side = (uint8_t)side;
    return &f->task;
}
