// The enemy flows of the scripted battle kinds: kind 5's fixed attack, which leaves the party's
// fighter at 1 hit point and turns the battle into kind 6, and kind 6's enemy attack, as a full
// turn on the enemy's turn event or as the short turn that answers the party at once.
#include "src/fightstg/fightstg_80090C8C.h"

#include <cstdint>

#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8008F5D4.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

namespace {

// These names are local to this file and do not match those of the technique turn: kind 2 is
// KIND_TEXT here but KIND_NAMED there, and kind 7 is KIND_NAMED here but KIND_NAMED_FIGHTER there.
// Compare numbers, not names, when moving a caption call.
enum : int32_t {
    KIND_TEXT = 2,
    KIND_TECHNIQUE = 3,
    KIND_DAMAGE = 4,
    KIND_ANSWER = 6,
    KIND_NAMED = 7,
    TEXT_MISS = 29,
    TEXT_CHARGE = 8,
    TEXT_STATUS12_BROKEN = 43,
    AT_ONCE_EVENT = 24,
    KNOCKOUT = 6, // effect entry of a knock-out
};

// Sub-states of the full turn.
enum : int32_t { FULL_START = 0, FULL_ATTACK = 1, FULL_RESULT = 2, FULL_DOWN = 3, FULL_STATUS12 = 4, FULL_GAUGE = 5 };

// A caption in the child place from the first two words of args (a third one stays as set).
void caption(task_object*& where, int32_t* args, int32_t kind, int32_t a, int32_t b) {
    args[0] = a;
    args[1] = b;
    battle_caption_show(&where, kind, args);
}

// Looked up by species at each call, so the record follows a change of the enemy's current
// fighter.
const uint8_t* enemy_record() {
    return battle_table_funcs.battle_table_lookup(battle_current_slot(BATTLE_SIDE_ENEMY)->species);
}

// Reads two bytes, low one first, and keeps the sign: 0xFFFF comes out as -1.
int32_t record_word(int32_t offset) { return (int16_t)le16(enemy_record() + offset); }

// The slot is fetched anew at each use; it is the fighter current at that moment, not the one the
// turn began with.
fighter_slot& party() { return *battle_current_slot(BATTLE_SIDE_PARTY); }

// The cast relies on task being the first member of battle_flow3_record.
battle_flow3_record* flow3_of(task_object* task) { return (battle_flow3_record*)task; }

// Chooses between the charged attack and the plain one. With code24_flag set, an AT_ONCE_EVENT
// that can still be selected ends the turn without an attack; otherwise technique B is used and
// both flags are cleared, so that a later turn does not repeat it.
void full_turn_start(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    battle_queue_push3(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_ENEMY, 0));
    if (battle.code24_flag) {
        if (battle_queue_funcs.battle_queue_select_code(AT_ONCE_EVENT) >= 0) {
            task->set_state(task, TASK_STATE_END);
            return;
        }
        caption(battle_action_child(task), f->caption_args, KIND_TEXT, TEXT_CHARGE, BATTLE_SIDE_ENEMY);
        f->move = record_word(BATTLE_ENEMY_TECHNIQUE_B);
        battle.kind_flag = 0;
        battle.code24_flag = 0;
        f->gauge_reset = 1;
    } else {
        int32_t plain = record_word(BATTLE_ENEMY_TECHNIQUE);
        // A non-zero kind_word changes only the technique named in the caption; the one carried
        // out is still the record's plain technique.
        caption(battle_action_child(task), f->caption_args, KIND_TECHNIQUE, BATTLE_SIDE_ENEMY,
                battle.kind_word ? (int32_t)battle.kind_word : plain);
        f->move = plain;
    }
    // Noted before the attack, so that full_turn_status12 does not break a status the attack
    // itself has caused.
    if (party().status & BATTLE_STATUS_12) f->status12_flag = 1;
    task->next_substate(task);
}

// Used by the full and the short turn alike; move must be set first. The technique is resolved
// before its animation starts, and the result sub-state reads technique_result once the animation
// has gone.
void attack(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    battle_resolve_funcs.battle_technique_resolve(BATTLE_SIDE_ENEMY, f->move);
    battle_action_child(task) = &wfightmn_800AA1F0(BATTLE_SIDE_ENEMY, f->move)->task;
    if (f->gauge_reset) {
        wfightmn_800AA9F0(BATTLE_SIDE_ENEMY, 0);
        f->gauge_reset = 0;
    }
    task->next_substate(task);
}

void full_turn_result(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    const technique_result_record& r = technique_result;
    if (r.hits[0] == 0) {
        caption(battle_action_child(task), f->caption_args, KIND_TEXT, TEXT_MISS, BATTLE_SIDE_PARTY);
        // A miss jumps over the fall, the after-hit task and the status 12 test, straight to the
        // gauge.
        task->set_substate(task, FULL_GAUGE);
        return;
    }
    if (r.effect[KNOCKOUT]) {
        // A knock-out shows no caption: the one made for it is ended at once.
        battle_caption* c = battle_caption_new();
        battle_action_child(task) = &c->task;
        c->task.set_state(&c->task, TASK_STATE_END);
        party().hp = 0;
    } else {
        caption(battle_action_child(task), f->caption_args, KIND_DAMAGE, BATTLE_SIDE_PARTY, r.damage);
        // Subtracted in 32 bits and then held at 0: 300 hp less 450 damage gives -150, stored as
        // 0.
        int32_t hp = party().hp - r.damage;
        party().hp = (int16_t)(hp < 0 ? 0 : hp);
    }
    task->next_substate(task);
}

void full_turn_down_or_effects(task_object* task) {
    // Checked one sub-state after the damage, so the caption has gone before the fighter-down
    // event is queued. A fall ends the turn without side effects or gauge.
    if (technique_result.effect[KNOCKOUT] || party().hp <= 0) {
        party().hp = 0;
        battle_queue_push20(BATTLE_SIDE_PARTY);
        task->set_state(task, TASK_STATE_END);
        return;
    }
    // The side passed is the actor's; the after-hit task works out the target as the opposite
    // side.
    battle_action_child(task) = fightstg_80091B54(BATTLE_SIDE_ENEMY);
    task->next_substate(task);
}

void full_turn_status12(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    if (!(party().status & BATTLE_STATUS_12)) {
        task->next_substate(task);
        return;
    }
    // The turn ends without the gauge if the status is new or withstands the test. A broken
    // status, like none at all, leads on to FULL_GAUGE.
    if (!f->status12_flag || !battle_formulas.battle_status12_break_test(BATTLE_SIDE_PARTY, technique_result.damage)) {
        task->set_state(task, TASK_STATE_END);
        return;
    }
    int32_t fighter = battle_current(BATTLE_SIDE_PARTY);
    // The caption helper fills only the first two words, so the fighter has to be put in the third
    // one beforehand.
    f->caption_args[2] = fighter;
    caption(battle_action_child(task), f->caption_args, KIND_NAMED, TEXT_STATUS12_BROKEN, BATTLE_SIDE_PARTY);
    battle_status12_break(BATTLE_SIDE_PARTY, fighter);
    task->next_substate(task);
}

void full_turn(task_object* task) {
    switch (task->substate) {
    case FULL_START: full_turn_start(task); break;
    case FULL_ATTACK: attack(task); break;
    case FULL_RESULT: full_turn_result(task); break;
    case FULL_DOWN: full_turn_down_or_effects(task); break;
    case FULL_STATUS12: full_turn_status12(task); break;
    case FULL_GAUGE:
        wfightmn_800AA110(BATTLE_SIDE_ENEMY, technique_result.damage);
        task->set_state(task, TASK_STATE_END);
        break;
    }
}

// Settles the hit in one step: unlike the full turn, it starts no after-hit task and does not test
// status 12. The gauge is fed here, and only if the party's fighter is still standing.
void short_turn_result(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    const technique_result_record& r = technique_result;
    if (!r.hits[0]) {
        caption(battle_action_child(task), f->caption_args, KIND_TEXT, TEXT_MISS, BATTLE_SIDE_PARTY);
    } else {
        caption(battle_action_child(task), f->caption_args, KIND_DAMAGE, BATTLE_SIDE_PARTY, r.damage);
        int32_t hp = party().hp - r.damage;
        party().hp = (int16_t)hp;
        if (hp > 0) {
            wfightmn_800AA110(BATTLE_SIDE_ENEMY, r.damage);
        } else {
            party().hp = 0;
            // Set when the technique being answered had a quiet motion: hp still drops to 0, but
            // no event is queued.
            if (!f->no_down_event) battle_queue_push20(BATTLE_SIDE_PARTY);
        }
    }
    task->next_substate(task);
}

void short_turn(task_object* task) {
    battle_flow3_record* f = flow3_of(task);
    switch (task->substate) {
    case 0:
        caption(battle_action_child(task), f->caption_args, KIND_ANSWER, BATTLE_SIDE_ENEMY, 0);
        task->next_substate(task);
        break;
    case 1:
        f->move = record_word(BATTLE_ENEMY_TECHNIQUE_A);
        attack(task);
        break;
    case 2: short_turn_result(task); break;
    case 3: {
        int32_t found = battle_queue_funcs.battle_queue_select_code(AT_ONCE_EVENT);
        // A queued AT_ONCE_EVENT has its time set to 1 as the answer ends; a negative index means
        // there is none to change.
        if (found >= 0) battle_queue.entries[found].time = 1;
        task->set_state(task, TASK_STATE_END);
        break;
    }
    }
}

} // namespace

void battle_flow2_task(task_object* task, void*) {
    auto* f = (battle_flow2_record*)task;
    if (task->state == 0) {
        caption(battle_action_child(task), f->caption_args, KIND_TECHNIQUE, BATTLE_SIDE_ENEMY, record_word(BATTLE_ENEMY_TECHNIQUE_A));
        task->next_state(task);
        return;
    }
    // Each sub-state waits here until the caption or animation of the one before has left the
    // child place.
    if (task->state != 1 || battle_action_child(task)) return;
    switch (task->substate) {
    case 0:
        battle_action_child(task) = &wfightmn_800AA1F0(BATTLE_SIDE_ENEMY, record_word(BATTLE_ENEMY_TECHNIQUE_A))->task;
        task->next_substate(task);
        break;
    case 1:
        // The damage shown is whatever leaves 1 hit point: 850 hp gives 849. It must be worked out
        // before hp is overwritten on the next line.
        caption(battle_action_child(task), f->caption_args, KIND_DAMAGE, BATTLE_SIDE_PARTY, party().hp - 1);
        party().hp = 1;
        task->next_substate(task);
        break;
    case 2:
        battle_queue_push3(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_ENEMY, 0));
        battle_queue_push23();
        task->set_state(task, TASK_STATE_END);
        break;
    }
}

task_object* battle_flow2_new() {
    return task_create(battle_flow2_task, (int32_t)sizeof(battle_flow2_record), BATTLE_FLOW_PLACES * (int32_t)TASK_PLACE_SIZE);
}

void battle_flow3_task(task_object* task, void*) {
    battle_flow3_record* f = flow3_of(task);
    if (task->state == 0) {
        // Entry 0 leads to BATTLE_FLOW3_FULL and entry 1 to BATTLE_FLOW3_SHORT. With any other
        // entry, neither turn would run and the task would never end itself.
        task->set_state(task, f->entry + 1);
        return;
    }
    if (battle_action_child(task)) return;
    if (task->state == BATTLE_FLOW3_FULL)
        full_turn(task);
    else if (task->state == BATTLE_FLOW3_SHORT)
        short_turn(task);
}

task_object* battle_flow3_new(int32_t entry, int32_t no_down_event) {
    auto* f = (battle_flow3_record*)task_create(battle_flow3_task, (int32_t)sizeof(battle_flow3_record),
                                                BATTLE_FLOW_PLACES * (int32_t)TASK_PLACE_SIZE);
    // State 0 turns entry into the state to run, so it must be set before the task's first run.
    f->entry = entry;
    f->no_down_event = no_down_event;
    return &f->task;
}
