// The event pushers: each sets its code's fields of the staging record and queues it, or
// refreshes the entry of the same code, side and fighter; the status pushers also mark the
// fighter's status. "Ahead of all" delays every queued event by 2 and queues the new one at 1.
#include "src/fightstg/fightstg_8009C4BC.h"

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/pad.h"

namespace {

// Writes only these three fields. The fighter, the params and the object keep what was staged
// last, and battle_queue_add copies them too, so a pusher that needs one sets it itself.
void stage(int32_t code, int32_t time, int32_t side) {
    battle_action_staging.code = code;
    battle_action_staging.time = time;
    battle_action_staging.side = side;
}

void stage_fighter(int32_t code, int32_t time, int32_t side, int32_t fighter) {
    stage(code, time, side);
    battle_action_staging.fighter = fighter;
}

// The caller stages the side and fighter first. The time has to be reset, because
// battle_queue_advance_time delays the whole queue by it, with 2 as the least: a leftover 1000
// would push everything back by 1000. With 0, an entry due at 0 moves to 2 and the new one enters
// at 1.
void push_ahead(int32_t code) {
    battle_action_staging.code = code;
    battle_action_staging.time = 0; // ahead of all: everything else moves back by 2
    battle_queue_advance_staging();
}

// The entry's time replaced when the event is queued already, else the staged event added.
void refresh_or_add(int32_t found, int32_t time) {
    // A queued entry gets the new time only; its params stay as they were.
    if (found >= 0)
        battle_queue.entries[found].time = battle_time_narrow(time);
    else
        battle_queue_add(&battle_action_staging);
}

// The same build as the first stats in battle_select_by_kind. Kinds 2 and 12 read no others, so
// their callers pass null for the second.
const fighter_stats* acting(uint8_t side) { return battle_fighter_build(side, 1, battle_current(side)); }

// A status event of the side's current fighter, added or re-timed; the fighter gets the
// status bit either way. → its slot.
fighter_slot* push_status(int32_t code, uint8_t side, int32_t time, uint8_t bit) {
    int32_t fighter = battle_current(side);
    stage_fighter(code, time, side, fighter);
    // The search overwrites the queue's selected code and index, so a push in the middle of a
    // battle_queue_next_of_code walk ends that walk.
    refresh_or_add(battle_queue_find(code, side, fighter), time);
    fighter_slot* slot = battle_slot(side, fighter);
    slot->status |= bit;
    return slot;
}

} // namespace

// Adds without a search, so two calls queue two events.
void battle_queue_push2(int32_t time) {
    stage(2, time, -1);
    battle_queue_add(&battle_action_staging);
}

void battle_queue_push3(int32_t time) {
    stage(3, time, -1);
    battle_queue_add(&battle_action_staging);
}

// The argument lies in the queue record, not in the entry, so a later call replaces it.
void battle_queue_push1(int32_t argument) {
    battle_queue.end_argument = (int8_t)argument;
    battle_action_staging.side = -1;
    push_ahead(1);
}

void battle_queue_push4(uint8_t side) {
    // Kind 1 scales 250 by the two speeds and holds it within 176 to 353. Speeds of 100 for this
    // side and 400 for the other give 250 * 400 / 200 = 500, cut to 353.
    stage_fighter(4, battle_select_by_kind(side, 1), side, battle_current(side));
    battle_queue_add(&battle_action_staging);
}

void battle_queue_push5(uint8_t side) {
    int32_t fighter = battle_current(side);
    int32_t found = battle_queue_find(5, side, fighter);
    // A random part below 2001 plus ten times stat 3, at least 1001: stat 3 at 50 and a random
    // part of 300 make 800, raised to 1001.
    int32_t time = battle_kind_value(2, acting(side), nullptr);
    stage_fighter(5, time, side, fighter);
    battle_action_staging.param_a = BATTLE_REGEN_PARAM;
    refresh_or_add(found, time);
}

// The value counts for a new entry only. A repeat keeps the running time and sets param_a to
// BATTLE_REGEN_PARAM.
void battle_queue_push6(uint8_t side, int32_t fighter, int32_t value) {
    int32_t found = battle_queue_find(6, side, fighter);
    if (found >= 0) {
        battle_queue.entries[found].param_a = BATTLE_REGEN_PARAM;
        return;
    }
    stage_fighter(6, 1000, side, fighter);
    battle_action_staging.param_a = value;
    battle_queue_add(&battle_action_staging);
}

void battle_queue_push7(int32_t time) {
    int16_t t = battle_time_narrow(time);
    // Searched by code alone: the fighter field is not staged for this event, so a search by side
    // and fighter could miss it. This keeps a single code 7 entry.
    for (battle_action& e : battle_queue.entries) {
        if (e.code != 7) continue;
        e.time = t;
        return;
    }
    stage(7, t, -1);
    battle_queue_add(&battle_action_staging);
}

void battle_queue_push9(uint8_t side, int32_t fighter, int32_t value) {
    int32_t found = battle_queue_find(9, side, fighter);
    if (found >= 0) {
        // A repeat changes the value but not the time already running.
        battle_queue.entries[found].param_a = value;
    } else {
        stage_fighter(9, 1000, side, fighter);
        battle_action_staging.param_a = value;
        battle_queue_add(&battle_action_staging);
    }
    battle_slot(side, fighter)->status |= BATTLE_STATUS_9;
}

void battle_queue_push10(uint8_t side, int32_t, int32_t strength) {
    // Must come before battle_select_by_kind, since kinds 9 to 11 read the strength from the queue
    // record.
    battle_queue.status_strength = (int8_t)strength;
    push_status(10, side, battle_select_by_kind(side, 9), BATTLE_STATUS_10)->status10_strength = (uint8_t)strength;
}

void battle_queue_push11(uint8_t side, int32_t mode, int32_t strength) {
    int32_t time;
    // Mode 0 draws a random time held within 2000 to 6000 that needs no stats; the strength then
    // goes to the slot only.
    if (mode == 0) {
        time = battle_kind_value(8, nullptr, nullptr);
    } else {
        battle_queue.status_strength = (int8_t)strength;
        time = battle_select_by_kind(side, 10);
    }
    push_status(11, side, time, BATTLE_STATUS_11)->status11_strength = (uint8_t)strength;
}

void battle_queue_push12(uint8_t side, int32_t, int32_t strength) {
    battle_queue.status_strength = (int8_t)strength;
    push_status(12, side, battle_select_by_kind(side, 11), BATTLE_STATUS_12)->status12_strength = (uint8_t)strength;
}

// The index has to be 0 to 2, giving codes 13 to 15; 3 would give 16, which
// battle_queue_push_technique uses. With a mode set, the time comes from the side's current
// fighter, whichever fighter is passed.
void battle_queue_push_timed(uint8_t side, int32_t fighter, int32_t index, int32_t mode) {
    int32_t code = 13 + index;
    int32_t time = mode ? battle_kind_value(12, acting(side), nullptr) : battle_kind_value(8, nullptr, nullptr);
    stage_fighter(code, time, side, fighter);
    battle_action_staging.param_a = index;
    refresh_or_add(battle_queue_find(code, side, fighter), time);
}

void battle_queue_push_technique(int32_t technique) {
    if (technique < 1 || technique > BATTLE_TECHNIQUES) {
        port_log("battle: no technique %d: no status event", technique);
        return;
    }
    technique_view tech = battle_technique(technique);
    int32_t code = tech.effect_type == 14 ? 17 : 16;
    // A remainder of 50 and a strength of 20 give 150 * 20 = 3000; products above 32767 are cut
    // there when queued.
    int32_t time = (pad_random.pad_random_next() % 101 + 100) * tech.effect_strength;
    // Set before push_status, which queues the record and leaves this field alone.
    battle_action_staging.param_a = code == 17 ? 1 : 0;
    push_status(code, BATTLE_SIDE_PARTY, time, code == 17 ? BATTLE_STATUS_17 : BATTLE_STATUS_16);
}

// battle_queue_earliest takes only times below BATTLE_TIME_MAX, so this entry waits until another
// event is taken: one due at 500 brings it to 32267.
void battle_queue_push8(int32_t value) {
    stage_fighter(8, BATTLE_TIME_MAX, BATTLE_SIDE_PARTY, battle_current(BATTLE_SIDE_PARTY));
    battle_action_staging.param_a = value;
    battle_queue_add(&battle_action_staging);
}

// Nothing else is delayed here, so an event already at 0 in an earlier slot can still be taken
// first.
void battle_queue_push18() {
    battle_action_staging.code = 18;
    battle_action_staging.time = 0;
    battle_queue_add(&battle_action_staging);
}

// n from 0 to 4 selects kinds 3 to 7, whose bases run from 2000 to 4000 in steps of 500. Equal
// speeds give about the base; from 5 on, the kinds follow other rules.
void battle_queue_push19(int32_t n) {
    stage_fighter(19, battle_select_by_kind(BATTLE_SIDE_PARTY, n + 3), BATTLE_SIDE_PARTY,
                  battle_current(BATTLE_SIDE_PARTY));
    battle_queue_add(&battle_action_staging);
}

void battle_queue_push20(uint8_t side) {
    battle_action_staging.side = side;
    battle_action_staging.fighter = battle_current(side);
    push_ahead(20);
}

void battle_queue_push21() {
    battle_action_staging.side = BATTLE_SIDE_PARTY;
    battle_action_staging.fighter = battle_current(BATTLE_SIDE_PARTY);
    push_ahead(21);
}

void battle_queue_push22() {
    battle_action_staging.side = BATTLE_SIDE_PARTY;
    battle_action_staging.fighter = battle_current(BATTLE_SIDE_PARTY);
    push_ahead(22);
}

void battle_queue_push23() { push_ahead(23); }

// Also halves away the first enemy's stats 2 and 3 by the key-467 record, an odd word
// rounding away from zero, and flags the battle for the flow to test.
void battle_queue_push24() {
    battle_action_staging.code = 24;
    battle_action_staging.time = 3000;
    battle_queue_add(&battle_action_staging);
    const uint8_t* record = battle_table_funcs.battle_table_lookup(BATTLE_CODE24_KEY);
    fighter_slot* first = battle_slot(BATTLE_SIDE_ENEMY, 0);
    // The minus applies before the shift, so 25 becomes -25 and then -13, while 24 gives -12. The
    // bonus is assigned, not added, so a repeat does not stack, and a missing record gives 0.
    first->bonus_stat2 = (int16_t)(-(int16_t)le16(record + BATTLE_ENEMY_STATS_1 + 2) >> 1);
    first->bonus_stat3 = (int16_t)(-(int16_t)le16(record + BATTLE_ENEMY_STATS_1 + 4) >> 1);
    battle.code24_flag = 1;
}

// Brings the first queued code 24 event forward to time 1, behind anything due at 0; without one,
// nothing changes.
void battle_queue_mark() {
    for (battle_action& e : battle_queue.entries) {
        if (e.code != 24) continue;
        e.time = 1;
        return;
    }
}
