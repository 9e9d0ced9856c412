// The after-hit task: after a technique has dealt damage, each side effect that took hold
// (statuses, the drain, a steal, growth points lost, the battle's end) is applied to the
// target's side or the actor in the order of its effect type, with a caption each. Not the
// damage itself: the turns and flows apply that before they create this task.
#include "src/fightstg/fightstg_80091534.h"

#include <algorithm>
#include <bit>

#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009D140.h"
#include "src/main/gamestate.h"

namespace {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    // Effect types with an application of their own; any other applies as status 9.
    EFFECT_STATUS10 = 3,
    EFFECT_STATUS11 = 4,
    EFFECT_STATUS12 = 5,
    EFFECT_DRAIN = 8,
    EFFECT_SERIES = 9,
    EFFECT_CHARGED = 10,
    EFFECT_CRITICAL = 11,
    EFFECT_STEAL = 12,
    EFFECT_STATUS16 = 13,
    EFFECT_LOWER_STAT1 = 26,
    EFFECT_LOWER_STAT2 = 27,
    EFFECT_GAUGE_DRAIN = 29,
    EFFECT_GROWTH_ONE = 32,
    EFFECT_GROWTH_EACH = 33,
    EFFECT_GROWTH_ALL = 34,
    EFFECT_END = 35,
    STATUS16_TECHNIQUE = 211,
    BAG_MAX = 99,
    // Caption kinds and texts of the battle message file.
    KIND_NAMED = 2,
    KIND_ITEM_GAINED = 17,
    KIND_GAUGE = 18,
    KIND_GROWTH = 19,
    TEXT_STATUS9 = 30,
    TEXT_STATUS10 = 31,
    TEXT_STATUS11 = 32,
    TEXT_STATUS12 = 33,
    TEXT_STAT1_DOWN = 51,
    TEXT_STAT2_DOWN = 52,
    TEXT_STATUS16 = 68,
    TEXT_END = 72,
    TEXT_GROWTH_ALL = 76,
};

// A caption in the task's child place with the words a, b, c, kept in the task's own words.
void caption(battle_after_hit* task, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    battle_caption_show_words(&battle_action_child(&task->task), kind, task->caption_words, a, b, c);
}

void set_entry(int32_t e, uint8_t value) {
    if (e < TECHNIQUE_EFFECTS) {
        technique_result.effect[e] = value;
        return;
    }
    int32_t& word = technique_result.second_damage[0];
    word = (int32_t)(((uint32_t)word & ~0xFFu) | value);
}

// The party takes the enemy's held item; the enemy holds nothing afterwards.
void steal(battle_after_hit* task) {
    fighter_slot* e = battle_current_slot(ENEMY);
    int32_t item = e->held_item;
    // The held item is a word of the enemy table: only an item of the bag is given.
    if (item > 0 && item < (int32_t)GAMESTATE_ITEMS) {
        uint8_t& count = gamestate_data.bag[item];
        count = (uint8_t)std::min(count + 1, (int32_t)BAG_MAX);
    } else {
        port_log("battle: the stolen item %d is not an item: not given", item);
    }
    e->held_item = -1;
    caption(task, KIND_ITEM_GAINED, item);
}

// Applies position e of value; → its value afterwards (the growth of each counter keeps its
// other bits).
uint8_t apply(battle_after_hit* task, int32_t e, uint8_t value) {
    int32_t s = task->side;
    int32_t o = BATTLE_SIDE_ENEMY - s;
    int32_t x = battle_current(o);
    int32_t t = technique_result.technique;
    switch (e) {
    case EFFECT_STATUS10:
        battle_queue_push10((uint8_t)o, t, value);
        caption(task, KIND_NAMED, TEXT_STATUS10, o);
        break;
    case EFFECT_STATUS11:
        battle_queue_push11((uint8_t)o, t, value);
        caption(task, KIND_NAMED, TEXT_STATUS11, o);
        break;
    case EFFECT_STATUS12: {
        bool again = battle_slot(o, x)->status & BATTLE_STATUS_12;
        battle_queue_push12((uint8_t)o, t, value);
        if (!again) caption(task, KIND_NAMED, TEXT_STATUS12, o);
        break;
    }
    case EFFECT_DRAIN: {
        fighter_slot* actor = battle_current_slot(s);
        int32_t gained = std::min(technique_result.amount, actor->max_hp - actor->hp);
        actor->hp = (int16_t)(actor->hp + gained);
        caption(task, KIND_GAUGE, s, gained, 0);
        break;
    }
    case EFFECT_STEAL: steal(task); break;
    case EFFECT_STATUS16:
        battle_queue_push_technique(STATUS16_TECHNIQUE);
        caption(task, KIND_NAMED, TEXT_STATUS16, o);
        break;
    case EFFECT_LOWER_STAT1:
    case EFFECT_LOWER_STAT2:
        caption(task, KIND_NAMED, e == EFFECT_LOWER_STAT1 ? TEXT_STAT1_DOWN : TEXT_STAT2_DOWN, o);
        break;
    case EFFECT_GAUGE_DRAIN: {
        fighter_slot* p = battle_current_slot(PARTY);
        fighter_slot* enemy = battle_current_slot(ENEMY);
        int32_t lost = std::min(technique_result.amount, (int32_t)p->mp);
        p->mp = (int16_t)(p->mp - lost);
        enemy->mp = (int16_t)std::min(enemy->mp + lost, (int32_t)enemy->max_mp);
        caption(task, KIND_GAUGE, ENEMY, technique_result.amount, 1);
        break;
    }
    case EFFECT_GROWTH_ONE:
    case EFFECT_GROWTH_EACH: {
        int32_t b = std::countr_zero(value);
        caption(task, KIND_GROWTH, o, b);
        // Each counter gets its own caption; the single counter's entry is done after one.
        if (e == EFFECT_GROWTH_EACH) return (uint8_t)(value & ~(1u << b));
        break;
    }
    case EFFECT_GROWTH_ALL: caption(task, KIND_NAMED, TEXT_GROWTH_ALL, o); break;
    case EFFECT_END:
        battle_queue_push1(0);
        caption(task, KIND_NAMED, TEXT_END, o);
        break;
    default:
        battle_queue_push9((uint8_t)o, x, value);
        caption(task, KIND_NAMED, TEXT_STATUS9, o);
        break;
    }
    return 0;
}

} // namespace

// The console walked one past the effect bytes into second_damage[0], whose low byte only a
// double strike leaves non-zero: that byte is read here on purpose and applies as status 9.
uint8_t battle_after_hit_entry(int32_t e) {
    if (e < TECHNIQUE_EFFECTS) return technique_result.effect[e];
    return (uint8_t)technique_result.second_damage[0];
}

void battle_after_hit_task(task_object* task, void* work) {
    auto* after = (battle_after_hit*)task;
    if (task->state == 0) {
        technique_result.effect[EFFECT_SERIES] = 0;
        technique_result.effect[EFFECT_CHARGED] = 0;
        technique_result.effect[EFFECT_CRITICAL] = 0;
        task->next_state(task);
        return;
    }
    if (task->state != 1) return;
    if (task->substate == 1) {
        if (*(task_object**)work) return;
        task->set_substate(task, 0);
        return;
    }
    for (int32_t e = 0; e < AFTER_HIT_ENTRIES; e++) {
        uint8_t value = battle_after_hit_entry(e);
        if (!value) continue;
        set_entry(e, apply(after, e, value));
        task->set_substate(task, 1);
        return;
    }
    task->set_state(task, TASK_STATE_END);
}

task_object* fightstg_80091B54(int32_t side) {
    auto* after = (battle_after_hit*)task_create(battle_after_hit_task, (int32_t)sizeof(battle_after_hit),
                                                 (int32_t)TASK_PLACE_SIZE);
    after->side = (uint8_t)side;
    return &after->task;
}
