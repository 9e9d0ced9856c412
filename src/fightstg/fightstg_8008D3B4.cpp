// The party's item turn: the caption that names the item over the item's animation with the
// amounts it shows, then the item's effect on the party's current fighter (or on the enemy's)
// with a caption, and one item taken from the bag. Not the technique turn: that is
// fightstg_8008F5D4.
#include "src/fightstg/fightstg_8008D3B4.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

GAME_DATA(fightstg) battle_item_look battle_item_looks[BATTLE_ITEM_LOOKS] = {
    {43, 33, 31}, {44, 33, 31}, {45, 33, 31}, {46, 33, 31}, {66, 34, 31}, {67, 34, 31},
    {68, 34, 31}, {69, 34, 31}, {70, 35, 31}, {71, 33, 31}, {72, 40, 31}, {73, 36, 31},
    {74, 38, 31}, {75, 46, 30}, {76, 46, 30}, {-1, 0, 0},
};

namespace {

enum : int32_t {
    PARTY = BATTLE_SIDE_PARTY,
    ENEMY = BATTLE_SIDE_ENEMY,
    // Items with an effect of their own; every other id heals.
    ITEM_CURE_FIRST = 66, // 66 to 69
    ITEM_REVIVE = 70,
    ITEM_REFILL = 71,
    ITEM_SPEED = 72,
    ITEM_ATTACK = 73,
    ITEM_DEFENCE = 74,
    ITEM_DOUBLE = 75,
    ITEM_GAUGE = 76,
    ITEM_FIELD_FIRST = 77, // 77 to 83: elements 2 to 8
    ITEM_FIELD_LAST = 83,
    ITEM_FIELD_RANDOM = 84,
    ITEM_DRAIN = 85,
    ITEM_STATUS11 = 86,
    ITEM_ENEMY_UP = 87,
    ITEM_LEVEL = 88,
    ITEM_SLOW = 89,
    ITEM_STRIKE = 90,
    ITEM_LOOSE_FIRST = 43, // 43 to 46 show their value on the party's fighter
    ITEM_LOOSE_LAST = 46,
    STRIKE_TECHNIQUE = 137,
    // Animation scripts.
    SCRIPT_ITEM = 10,
    SCRIPT_STRIKE = 14,
    SCRIPT_FIELD = 15,
    SCRIPT_ON_ENEMY = 17,
    NO_ARENA = -1,
    FIELD_SUB_KIND = 2,
    FIELD_SOUND = 57,
    FIELD_POWER = 64,
    FIELD_RANDOM_POWER = 127,
    ELEMENTS_RANDOM = 7, // 2 to 8
    // Outcomes of the item step.
    OUTCOME_EFFECT = 1,
    OUTCOME_NONE = 2,
    OUTCOME_FAILED = 3,
    OUTCOME_STAT1 = 1, // item 88
    OUTCOME_STAT2 = 2,
    // Caption kinds.
    KIND_TEXT = 1,
    KIND_NAMED = 2,
    KIND_DAMAGE = 4,
    KIND_NAMED_FIGHTER = 7,
    KIND_HEALED = 8,
    KIND_SIDE = 9,
    KIND_USES_ITEM = 14,
    KIND_DRAINED = 20,
    // Texts of the battle message file.
    TEXT_MISSED = 29,
    TEXT_STATUS11 = 32,
    TEXT_REFILLED = 59,
    TEXT_ATTACK_UP = 60,
    TEXT_DEFENCE_UP = 61,
    TEXT_DOUBLED = 62,
    TEXT_GAUGE = 63,
    TEXT_ENEMY_UP = 64,
    TEXT_NO_EFFECT = 47,
    TEXT_STAT5_UP = 50,
    TEXT_STAT1_DOWN = 51,
    TEXT_STAT2_DOWN = 52,
    TEXT_STAT5_DOWN = 53,
    TEXT_FIELD_ITEM = 22,    // + the item id
    TEXT_FIELD_ELEMENT = 97, // + the element
    CONDITION_DOWN = 5,      // kind 9: the fallen
    GAUGE_MAX = 999,
    ITEM_CAPTION_PLACE = 1,
    ITEM_TURN_PLACES = 2,
};

const int16_t cure_masks[4] = {BATTLE_STATUS_9, BATTLE_STATUS_10, BATTLE_STATUS_11, 0x3F};
const int16_t cure_ids[4] = {190, 192, 194, 196};
const int16_t cure_texts[4] = {40, 41, 42, 44};

// Which stats a bonus changes.
enum : int32_t { WHICH_STAT1 = 0, WHICH_STAT2 = 1, WHICH_STAT5 = 2 };

task_object*& child(battle_item_turn* turn) { return battle_action_child(&turn->task); }
// The place of the caption that names the item, beside the child place that the animation takes.
task_object*& item_caption(battle_item_turn* turn) { return task_places(&turn->task)[ITEM_CAPTION_PLACE]; }

// A caption in the task's child place with the words a, b, c, kept in the task's own words.
void caption(battle_item_turn* turn, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    battle_caption_show_words(&child(turn), kind, turn->caption_words, a, b, c);
}

void no_effect(battle_item_turn* turn) { caption(turn, KIND_TEXT, TEXT_NO_EFFECT, turn->item); }

// An item's data, or null for an id without a record or data.
const uint8_t* item_data(int32_t id) {
    const records_item_record* item = records_funcs.records_item(id);
    return item ? item->equipment : nullptr;
}

// The item's value: the u16 at byte 2 of its data (0 without data).
int32_t item_value(int32_t id) {
    const uint8_t* data = item_data(id);
    return data ? le16(data + 2) : 0;
}

fighter_slot* party() { return battle_current_slot(PARTY); }
fighter_slot* enemy() { return battle_current_slot(ENEMY); }

bool restricted(int32_t byte) { return records_state.restrictions[byte] != 0; }

void look(battle_anim_task* anim, int32_t script, int32_t arena, int32_t sub_kind, int32_t sound) {
    anim->script = script;
    anim->effect_index = arena;
    anim->sub_kind = sub_kind;
    anim->sound_effect = sound;
}

void outcome(battle_item_turn* turn, battle_anim_task* anim, int32_t value) {
    turn->item_outcome = value;
    anim->outcomes[3] = value;
}

// Item 85: a fifth of the enemy's max_hp, which the enemy loses and the party's fighter gains.
void drain_step(battle_item_turn* turn, battle_anim_task* anim) {
    look(anim, SCRIPT_STRIKE, NO_ARENA, 28, 39);
    if (restricted(BATTLE_BLOCK_TYPE8)) {
        outcome(turn, anim, OUTCOME_FAILED);
        return;
    }
    int32_t amount = enemy()->max_hp / 5;
    turn->item_amount = amount;
    if (enemy()->hp > amount) {
        outcome(turn, anim, OUTCOME_EFFECT);
        wfightmn_800AA9F0(ENEMY, amount);
        wfightmn_800AA9F0(PARTY, -amount);
    } else {
        outcome(turn, anim, OUTCOME_NONE);
        turn->task.counter = 1; // the enemy falls: no second animation
    }
}

// Item 88: the enemy's higher one of stats 1 and 2 brought down to the other through its
// bonus, at most by half.
void level_step(battle_item_turn* turn) {
    fighter_stats* target = battle_formulas.battle_fighter_build(ENEMY, 0, battle_current(ENEMY));
    int32_t s1 = target->stats[1];
    int32_t s2 = target->stats[2];
    fighter_slot* slot = enemy();
    int32_t high, low, which;
    int16_t* bonus;
    if (s1 > s2 && !restricted(BATTLE_BLOCK_LOWER_STAT)) {
        turn->item_outcome = OUTCOME_STAT1;
        high = s1, low = s2, which = 1, bonus = &slot->bonus_stat1;
    } else if (s2 > s1 && !restricted(BATTLE_BLOCK_LOWER_STAT + 1)) {
        turn->item_outcome = OUTCOME_STAT2;
        high = s2, low = s1, which = 2, bonus = &slot->bonus_stat2;
    } else {
        return;
    }
    int32_t m = *bonus;
    if (m) target->stats[which] = (int16_t)(high - m);
    *bonus = (int16_t)std::max(low - high + m, -((high - m) / 2));
}

// Every item without an animation of its own: the table's look, and the amount some show.
void plain_step(battle_item_turn* turn, battle_anim_task* anim) {
    int32_t i = turn->item;
    anim->script = SCRIPT_ITEM;
    anim->effect_index = NO_ARENA;
    for (const battle_item_look* row = battle_item_looks; row->item != -1; row++) {
        if (row->item != i) continue;
        anim->sub_kind = row->sub_kind;
        anim->sound_effect = row->sound_effect;
        break;
    }
    if (i >= ITEM_LOOSE_FIRST && i <= ITEM_LOOSE_LAST) wfightmn_800AA9F0(PARTY, -item_value(i));
    if (i == ITEM_REFILL) wfightmn_800AA9F0(PARTY, -(party()->max_hp / 2));
}

void start_animation(battle_item_turn* turn, task_object** place) {
    int32_t i = turn->item;
    battle_anim_task* anim = battle_anim_new();
    *place = &anim->task;
    anim->enemy_flag = PARTY;
    if (i >= ITEM_FIELD_FIRST && i <= ITEM_FIELD_LAST) {
        look(anim, SCRIPT_FIELD, 3 * i - 197, FIELD_SUB_KIND, FIELD_SOUND);
        return;
    }
    switch (i) {
    case ITEM_FIELD_RANDOM: {
        int32_t n = pad_random.pad_random_next() % ELEMENTS_RANDOM + 2;
        turn->item_value = n;
        look(anim, SCRIPT_FIELD, 3 * n + 28, FIELD_SUB_KIND, FIELD_SOUND);
        break;
    }
    case ITEM_DRAIN: drain_step(turn, anim); break;
    case ITEM_STATUS11: look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 21, 27); break;
    case ITEM_ENEMY_UP: look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 39, 49); break;
    case ITEM_SLOW: look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 41, 49); break;
    case ITEM_LEVEL:
        level_step(turn);
        if (turn->item_outcome == OUTCOME_STAT1) look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 37, 49);
        else if (turn->item_outcome == OUTCOME_STAT2) look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 39, 49);
        else look(anim, SCRIPT_ON_ENEMY, NO_ARENA, 46, 30);
        break;
    case ITEM_STRIKE: {
        technique_view tech = battle_technique(STRIKE_TECHNIQUE);
        look(anim, SCRIPT_STRIKE, tech.anim_arena, tech.sprite_key, tech.sound);
        int32_t amount = wfightmn_800AABF0(PARTY, battle_formulas.battle_technique_damage(PARTY, STRIKE_TECHNIQUE), 0);
        turn->item_amount = amount;
        if (amount <= 0) {
            outcome(turn, anim, OUTCOME_FAILED);
        } else if (enemy()->hp > amount) {
            outcome(turn, anim, OUTCOME_EFFECT);
            wfightmn_800AA9F0(ENEMY, amount);
        } else {
            outcome(turn, anim, OUTCOME_NONE);
        }
        break;
    }
    default: plain_step(turn, anim); break;
    }
}

// A bonus raised by part of the stat without it, at most by the stat.
void raise(int16_t& bonus, int32_t stat, int64_t part) { bonus = (int16_t)std::min<int64_t>(bonus + part, stat); }
// A bonus lowered, at most to minus half the stat.
void lower(int16_t& bonus, int32_t stat, int64_t part) { bonus = (int16_t)std::max<int64_t>(bonus - part, -stat / 2); }

// The built stats of a fighter with its bonuses (into target_stats) and without them.
struct stats_pair {
    int32_t with[3];
    int32_t without[3];
};
stats_pair stats_of(int32_t side) {
    int32_t index = battle_current(side);
    const fighter_stats* built = battle_formulas.battle_fighter_build(side, 0, index);
    const fighter_slot* slot = battle_slot(side, index);
    stats_pair p = {{built->stats[1], built->stats[2], built->stats[5]}, {}};
    p.without[WHICH_STAT1] = p.with[WHICH_STAT1] - slot->bonus_stat1;
    p.without[WHICH_STAT2] = p.with[WHICH_STAT2] - slot->bonus_stat2;
    p.without[WHICH_STAT5] = p.with[WHICH_STAT5] - slot->bonus_stat5;
    return p;
}

void heal(battle_item_turn* turn, int32_t v) {
    fighter_slot* p = party();
    if (p->hp == p->max_hp) {
        no_effect(turn);
        return;
    }
    int32_t gained = std::min(v, p->max_hp - p->hp);
    p->hp = (int16_t)(p->hp + gained);
    caption(turn, KIND_HEALED, PARTY, gained);
}

void cure(battle_item_turn* turn, int32_t group) {
    fighter_slot* p = party();
    if (!(p->status & cure_masks[group])) {
        no_effect(turn);
        return;
    }
    p->status = (uint8_t)(p->status & ~cure_masks[group]);
    battle_queue_funcs.battle_queue_cure(PARTY, battle_current(PARTY), cure_ids[group]);
    caption(turn, KIND_NAMED, cure_texts[group], PARTY);
}

void refill(battle_item_turn* turn) {
    fighter_slot* p = party();
    if (p->hp == p->max_hp && p->mp == p->max_mp) {
        no_effect(turn);
        return;
    }
    p->hp = (int16_t)std::min(p->hp + p->max_hp / 2, (int32_t)p->max_hp);
    p->mp = (int16_t)std::min(p->mp + p->max_mp / 2, (int32_t)p->max_mp);
    caption(turn, KIND_NAMED, TEXT_REFILLED, PARTY);
}

void speed_up(battle_item_turn* turn, int32_t v) {
    int32_t f = battle_current(PARTY);
    int32_t d = stats_of(PARTY).without[WHICH_STAT5];
    raise(party()->bonus_stat5, d, (int64_t)v * d / 128);
    battle_queue_push_timed(PARTY, f, WHICH_STAT5, 0);
    caption(turn, KIND_NAMED_FIGHTER, TEXT_STAT5_UP, PARTY, f);
}

// Items 73 and 74: one of stats 1 and 2 up by v / 128, the other down by v / 512.
void attack_or_defence(battle_item_turn* turn, int32_t v, int32_t up, int32_t text) {
    int32_t f = battle_current(PARTY);
    stats_pair s = stats_of(PARTY);
    fighter_slot* p = party();
    int16_t* bonuses[2] = {&p->bonus_stat1, &p->bonus_stat2};
    int32_t down = 1 - up;
    raise(*bonuses[up], s.without[up], (int64_t)v * s.without[up] / 128);
    lower(*bonuses[down], s.without[down], (int64_t)v * s.without[down] / 512);
    battle_queue_push_timed(PARTY, f, WHICH_STAT1, 0);
    battle_queue_push_timed(PARTY, f, WHICH_STAT2, 0);
    caption(turn, KIND_NAMED, text, PARTY);
}

void gauge(battle_item_turn* turn, int32_t v) {
    int32_t m = gamestate_data.funcs.gamestate_party_member(battle_current(PARTY));
    // The gauges are eight, by creature index.
    if (m >= 0 && m < (int32_t)GAMESTATE_CREATURES) {
        int16_t& g = records_state.form_gauges[m];
        g = (int16_t)std::min(g + v, (int32_t)GAUGE_MAX);
    }
    caption(turn, KIND_NAMED, TEXT_GAUGE, PARTY);
}

void field(int32_t element, int32_t power) {
    battle.field_element = (int16_t)element;
    battle.field_power = (int16_t)power;
    battle_queue_push7(battle_queue_funcs.battle_select_by_kind(PARTY, 8));
}

// The enemy loses a, brought down at 0 or below.
void strike_enemy(int32_t a) {
    fighter_slot* e = enemy();
    e->hp = (int16_t)(e->hp - a);
    if (e->hp <= 0) {
        e->hp = 0;
        battle_queue_push20(ENEMY);
    }
}

void drain(battle_item_turn* turn) {
    if (restricted(BATTLE_BLOCK_TYPE8)) {
        no_effect(turn);
        return;
    }
    int32_t a = turn->item_amount;
    fighter_slot* e = enemy();
    if (e->hp - a <= 0) {
        caption(turn, KIND_DAMAGE, ENEMY, a);
        e->hp = 0;
        battle_queue_push20(ENEMY);
        return;
    }
    caption(turn, KIND_DRAINED, ENEMY, a);
    e->hp = (int16_t)(e->hp - a);
    fighter_slot* p = party();
    p->hp = (int16_t)std::min(p->hp + a, (int32_t)p->max_hp);
}

// Item 86, step 0 on the enemy, step 1 (one time in four) on the party's fighter too.
void status11(battle_item_turn* turn) {
    task_object* task = &turn->task;
    const uint8_t* data = item_data(turn->item);
    int32_t strength = data ? data[2] : 0;
    if (task->step == 0) {
        int32_t r = pad_random.pad_random_next();
        if ((r & 1) == 0 || restricted(BATTLE_BLOCK_STATUS11)) {
            no_effect(turn);
            task->next_substate(task);
            return;
        }
        battle_queue_push11(ENEMY, 0, strength);
        caption(turn, KIND_NAMED, TEXT_STATUS11, ENEMY);
        enemy()->status |= BATTLE_STATUS_11;
        if ((pad_random.pad_random_next() & 3) == 0) task->next_step(task);
        else task->next_substate(task);
        return;
    }
    if (child(turn)) return;
    party()->status |= BATTLE_STATUS_11;
    battle_queue_push11(PARTY, 0, strength);
    caption(turn, KIND_NAMED, TEXT_STATUS11, PARTY);
    task->next_substate(task);
}

void enemy_up(battle_item_turn* turn) {
    if (restricted(BATTLE_BLOCK_LOWER_STAT + 1)) {
        no_effect(turn);
        return;
    }
    int32_t f = battle_current(ENEMY);
    stats_pair s = stats_of(ENEMY);
    fighter_slot* e = enemy();
    raise(e->bonus_stat1, s.without[WHICH_STAT1], 3 * (int64_t)s.with[WHICH_STAT1] / 10);
    lower(e->bonus_stat2, s.without[WHICH_STAT2], s.with[WHICH_STAT2] / 2);
    battle_queue_push_timed(ENEMY, f, WHICH_STAT1, 0);
    battle_queue_push_timed(ENEMY, f, WHICH_STAT2, 0);
    caption(turn, KIND_NAMED, TEXT_ENEMY_UP, ENEMY);
}

void level(battle_item_turn* turn) {
    int32_t f = battle_current(ENEMY);
    if (turn->item_outcome == OUTCOME_STAT1) {
        battle_queue_push_timed(ENEMY, f, WHICH_STAT1, 0);
        caption(turn, KIND_NAMED, TEXT_STAT1_DOWN, ENEMY, f);
    } else if (turn->item_outcome == OUTCOME_STAT2) {
        battle_queue_push_timed(ENEMY, f, WHICH_STAT2, 0);
        caption(turn, KIND_NAMED, TEXT_STAT2_DOWN, ENEMY, f);
    } else {
        no_effect(turn);
    }
}

void slow(battle_item_turn* turn, int32_t v) {
    if (restricted(BATTLE_BLOCK_LOWER_STAT + 2)) {
        no_effect(turn);
        return;
    }
    int32_t f = battle_current(ENEMY);
    int32_t d = stats_of(ENEMY).without[WHICH_STAT5];
    lower(enemy()->bonus_stat5, d, (int64_t)v * d / 128);
    battle_queue_push_timed(ENEMY, f, WHICH_STAT5, 0);
    caption(turn, KIND_NAMED, TEXT_STAT5_DOWN, ENEMY, f);
}

void strike(battle_item_turn* turn) {
    int32_t a = turn->item_amount;
    if (a <= 0) {
        caption(turn, KIND_NAMED, TEXT_MISSED, ENEMY);
        return;
    }
    caption(turn, KIND_DAMAGE, ENEMY, a);
    strike_enemy(a);
}

// Item 70 over three steps: the caption, the revival, the item used up and the turn's end.
void revive(battle_item_turn* turn) {
    task_object* task = &turn->task;
    if (child(turn)) return;
    switch (task->step) {
    case 0:
        caption(turn, KIND_SIDE, PARTY, CONDITION_DOWN);
        task->next_step(task);
        break;
    case 1:
        battle_revive_all();
        task->next_step(task);
        break;
    default:
        if (gamestate_data.bag[ITEM_REVIVE]) gamestate_data.bag[ITEM_REVIVE]--;
        task->set_state(task, TASK_STATE_END);
        break;
    }
}

// The item's effect with its caption; the items of several steps move on themselves.
void apply(battle_item_turn* turn) {
    task_object* task = &turn->task;
    int32_t i = turn->item;
    int32_t v = item_value(i);
    if (i == ITEM_REVIVE) {
        revive(turn);
        return;
    }
    if (i == ITEM_STATUS11) {
        status11(turn);
        return;
    }
    if (i >= ITEM_FIELD_FIRST && i <= ITEM_FIELD_LAST) {
        field(i - 75, FIELD_POWER);
        caption(turn, KIND_TEXT, i + TEXT_FIELD_ITEM, i);
    } else if (i < ITEM_CURE_FIRST || i > ITEM_STRIKE) {
        heal(turn, v);
    } else if (i < ITEM_REVIVE) {
        cure(turn, i - ITEM_CURE_FIRST);
    } else {
        switch (i) {
        case ITEM_REFILL: refill(turn); break;
        case ITEM_SPEED: speed_up(turn, v); break;
        case ITEM_ATTACK: attack_or_defence(turn, v, WHICH_STAT1, TEXT_ATTACK_UP); break;
        case ITEM_DEFENCE: attack_or_defence(turn, v, WHICH_STAT2, TEXT_DEFENCE_UP); break;
        case ITEM_DOUBLE:
            party()->doubled = 1;
            caption(turn, KIND_NAMED, TEXT_DOUBLED, PARTY);
            break;
        case ITEM_GAUGE: gauge(turn, v); break;
        case ITEM_FIELD_RANDOM:
            field(turn->item_value, FIELD_RANDOM_POWER);
            caption(turn, KIND_TEXT, turn->item_value + TEXT_FIELD_ELEMENT, i);
            break;
        case ITEM_DRAIN: drain(turn); break;
        case ITEM_ENEMY_UP: enemy_up(turn); break;
        case ITEM_LEVEL: level(turn); break;
        case ITEM_SLOW: slow(turn, v); break;
        default: strike(turn); break;
        }
    }
    task->next_substate(task);
}

} // namespace

void battle_revive_all() {
    for (int32_t f = 0; f < BATTLE_SIDE_FIGHTERS; f++) {
        fighter_slot* slot = battle_slot(PARTY, f);
        if (!slot->species || slot->hp != 0) continue;
        slot->hp = slot->max_hp;
        wfightmn_800A6920(f);
    }
}

int32_t battle_item_step(battle_item_turn* turn, task_object** place) {
    task_object* task = &turn->task;
    int32_t i = turn->item;
    switch (task->step) {
    case 0:
        start_animation(turn, place);
        task->step = 1; // set alone: the counter keeps item 85's mark
        if (battle.battle_kind == BATTLE_KIND_SURE_HIT) {
            if (i == ITEM_STRIKE) wfightmn_800AAB10(PARTY, turn->item_amount);
            else wfightmn_800AABA0(PARTY);
        }
        return 0;
    case 1:
        if (*place) return 0;
        if (i == ITEM_DRAIN && task->counter == 0 && !restricted(BATTLE_BLOCK_TYPE8)) {
            battle_anim_task* anim = battle_anim_new();
            *place = &anim->task;
            anim->enemy_flag = PARTY;
            anim->script = SCRIPT_ITEM;
            anim->sub_kind = 33;
            anim->sound_effect = 31;
            task->step = 2;
            return 0;
        }
        return 1;
    default: return *place ? 0 : 1;
    }
}

void battle_turn_task(task_object* task, void*) {
    auto* turn = (battle_item_turn*)task;
    int32_t i = turn->item;
    if (task->state == 0) {
        switch (task->substate) {
        case 0:
            // Changed from the console, which put this caption in the one child place and the
            // animation over it on the next frame: the caption has a place of its own and shows
            // while the animation runs.
            battle_caption_show_words(&item_caption(turn), KIND_USES_ITEM, turn->caption_words, PARTY, i, 0);
            task->next_substate(task);
            break;
        default:
            if (battle_item_step(turn, &child(turn))) task->next_state(task);
            break;
        }
        return;
    }
    if (task->state != 1) return;
    switch (task->substate) {
    case 0:
        if (child(turn) || item_caption(turn)) return;
        task->next_substate(task);
        break;
    case 1: apply(turn); break;
    case 2:
        if (child(turn)) return;
        // The bag counts items 1 to 402; the menu hands over only those. A count of 0 stays 0
        // rather than wrapping to a full stack.
        if (i > 0 && i < (int32_t)GAMESTATE_ITEMS) {
            if (gamestate_data.bag[i]) gamestate_data.bag[i]--;
        }
        else port_log("battle: no item %d in the bag", i);
        if (i == ITEM_DRAIN && battle.battle_kind == BATTLE_KIND_SURE_HIT) {
            child(turn) = battle_flow3_new(1, 0);
            task->next_substate(task);
        } else {
            task->set_state(task, TASK_STATE_END);
        }
        break;
    default:
        if (child(turn)) return;
        task->set_state(task, TASK_STATE_END);
        break;
    }
}

task_object* battle_turn_new(int32_t item) {
    auto* turn = (battle_item_turn*)task_create(battle_turn_task, (int32_t)sizeof(battle_item_turn),
                                                ITEM_TURN_PLACES * (int32_t)TASK_PLACE_SIZE);
    turn->item = item;
    return &turn->task;
}
