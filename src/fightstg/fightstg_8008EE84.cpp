// The counter task: the current fighter of a side that has just been hit strikes back with its
// charged technique, its signature technique (party gear) or its record's counter rule (enemy),
// then the damage, the caption, the fighter-down event and the form gauge follow.
#include "src/fightstg/fightstg_8008EE84.h"

#include <cstdint>

#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_80088394.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

namespace {

enum : int32_t {
    KIND_TEXT = 2,
    KIND_DAMAGE = 4,
    KIND_NAMED_COUNTER = 5, // + 1 without the animation: the fixed text only
    TEXT_MISS = 29,
    CHARGED_EVENT = 8,
    SIGNATURE_TECHNIQUE = 28, // u16 of a species record
    SCRIPT_STATUS = 5,
    SCRIPT_STATUS_PARTY = 6,
    STATUS_SUB_KIND = 46,
    STATUS_SOUND = 30,
    ARENA_FIRST = 33, // + 3 per element from 2, + 1 with a strong accessory
    ACCESSORY_STRONG = 64,
    OUTCOME_HIT = 1,
    OUTCOME_DOWN = 2,
    OUTCOME_MISS = 3,
};

// Sub-states of state 1.
enum : int32_t { COUNTER_ANIMATED = 0, COUNTER_PLAIN = 1, COUNTER_GAUGE = 2 };

battle_counter_record* counter_of(task_object* task) { return (battle_counter_record*)task; }

int32_t other(int32_t side) { return BATTLE_SIDE_ENEMY - side; }

void caption(battle_counter_record* t, int32_t kind, int32_t a, int32_t b) {
    t->caption_args[0] = a;
    t->caption_args[1] = b;
    battle_caption_show(&battle_action_child(&t->task), kind, t->caption_args);
}

void stop(task_object* task) { task->set_state(task, BATTLE_COUNTER_NONE); }

// The party's counter: a charged technique, animated, or the signature technique that its
// gear (value 318) and a gauge test allow, without animation.
bool party_move(task_object* task) {
    battle_counter_record* t = counter_of(task);
    int32_t fighter = battle_current(BATTLE_SIDE_PARTY);
    int32_t charged = battle_queue_funcs.battle_queue_find(CHARGED_EVENT, BATTLE_SIDE_PARTY, fighter);
    if (charged >= 0) {
        t->move = battle_queue.entries[charged].param_a;
        battle_queue.entries[charged].code = 0;
        return true;
    }
    const fighter_stats* built = battle_formulas.battle_fighter_build(BATTLE_SIDE_PARTY, 1, fighter);
    if (built->gear_value_318 == 0 || !battle_formulas.battle_gauge_test(0, t->received)) return false;
    const uint8_t* species = records_get_vexling_func(battle_current_slot(BATTLE_SIDE_PARTY)->species);
    t->move = species ? le16(species + SIGNATURE_TECHNIQUE) : 0;
    task->substate = COUNTER_PLAIN;
    return true;
}

// The enemy's counter rule: a condition, then an action kind as the action choice decodes it.
bool enemy_move(task_object* task) {
    battle_counter_record* t = counter_of(task);
    const uint8_t* record = battle_table_funcs.battle_table_lookup(battle_current_slot(BATTLE_SIDE_ENEMY)->species);
    const uint8_t* rule = record + BATTLE_ENEMY_COUNTER;
    if (rule[1] == 0 || !fightstg_80088C2C(rule[1], (int16_t)le16(rule + 2))) return false;
    t->move = fightstg_80089148(rule[0]);
    // Changed from the console, which went on with a flight, a switch or no action as the
    // technique number: such a rule gives no counter.
    if (t->move < BATTLE_CHOICE_ATTACK) return false;
    if (t->move == BATTLE_CHOICE_ATTACK) {
        t->move = (int16_t)le16(record + BATTLE_ENEMY_TECHNIQUE);
        task->substate = COUNTER_PLAIN;
    }
    return true;
}

void set_up(task_object* task) {
    battle_counter_record* t = counter_of(task);
    int32_t side = t->side;
    if (t->received == 0) return stop(task);
    if ((battle_current_slot(side)->status & BATTLE_STATUS_10) && battle_formulas.battle_status10_turn_test(side))
        return stop(task);
    task->substate = COUNTER_ANIMATED;
    if (!(side == BATTLE_SIDE_PARTY ? party_move(task) : enemy_move(task))) return stop(task);
    caption(t, KIND_NAMED_COUNTER + task->substate, side, t->move);
    t->hit = battle_formulas.battle_hit_test(side, t->move);
    if (t->hit) {
        t->damage = battle_formulas.battle_scaled_damage(side, t->move, t->received);
        if (battle.battle_kind != 0) t->damage = wfightmn_800AABF0(side, t->damage, 0);
    }
    // The sub-state chosen above is kept into state 1.
    task->state = 1;
}

void animate(battle_counter_record* t) {
    int32_t side = t->side;
    technique_view tech = battle_technique(t->move);
    battle_anim_task* anim = battle_anim_new();
    battle_action_child(&t->task) = &anim->task;
    anim->enemy_flag = side;
    anim->script = side == BATTLE_SIDE_PARTY && tech.motion_kind == SCRIPT_STATUS ? (int32_t)SCRIPT_STATUS_PARTY
                                                                                 : tech.motion_kind;
    if (tech.sound) anim->sound_effect = tech.sound;
    const fighter_stats* built = battle_fighter_build(side, 1, battle_current(side));
    int32_t v = tech.element >= 2 ? tech.element : built->accessory_group;
    anim->effect_index = v < 2 ? -1 : 3 * (v - 2) + ARENA_FIRST + (built->accessory_value >= ACCESSORY_STRONG ? 1 : 0);
    if (tech.sprite_key) {
        anim->sub_kind = tech.sprite_key;
    } else if (tech.motion_kind == SCRIPT_STATUS) {
        anim->sub_kind = STATUS_SUB_KIND;
        anim->sound_effect = STATUS_SOUND;
    }
    if (!t->hit) {
        anim->outcomes[3] = OUTCOME_MISS;
    } else if (battle_current_slot(other(side))->hp - t->damage > 0) {
        anim->outcomes[3] = OUTCOME_HIT;
        wfightmn_800AAB10((uint8_t)side, t->damage);
        wfightmn_800AA9F0((uint8_t)other(side), t->damage);
    } else {
        anim->outcomes[3] = OUTCOME_DOWN;
    }
    battle_current_slot(side)->attack_boost = 0;
}

void result(battle_counter_record* t) {
    int32_t target = other(t->side);
    if (t->hit)
        caption(t, KIND_DAMAGE, target, t->damage);
    else
        caption(t, KIND_TEXT, TEXT_MISS, target);
    if (t->damage == 0) return;
    fighter_slot* slot = battle_current_slot(target);
    int32_t hp = slot->hp - t->damage;
    slot->hp = (int16_t)hp;
    if (hp > 0) return;
    slot->hp = 0;
    if (!t->no_down_event) battle_queue_push20((uint8_t)target);
}

} // namespace

task_object* battle_technique_new(int32_t side, int32_t received, int32_t no_down_event) {
    auto* t = (battle_counter_record*)task_create(battle_technique_task, (int32_t)sizeof(battle_counter_record),
                                                    BATTLE_COUNTER_PLACES * (int32_t)TASK_PLACE_SIZE);
    t->side = (uint8_t)side;
    t->received = received;
    t->no_down_event = no_down_event;
    return &t->task;
}

void battle_technique_task(task_object* task, void*) {
    battle_counter_record* t = counter_of(task);
    if (task->state == 0) {
        set_up(task);
        return;
    }
    if (task->state != 1 || battle_action_child(task)) return;
    switch (task->substate) {
    case COUNTER_ANIMATED:
        animate(t);
        task->substate = COUNTER_PLAIN;
        break;
    case COUNTER_PLAIN:
        result(t);
        task->substate = COUNTER_GAUGE;
        break;
    case COUNTER_GAUGE:
        wfightmn_800AA110(t->side, t->received);
        task->set_state(task, TASK_STATE_END);
        break;
    }
}
