// The end handler: a win or a loss records the battle id, the last fighter and the dropped
// item; every outcome hands each party creature's hit points (at least 1) and gauge back,
// fades out over 10 steps and asks for the next map.
#include "src/wfightmn/wfightmn_800A7C00.h"

#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/bytes.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

enum : int32_t {
    LAYER_BATTLE = 0x1000,
    DROP_ROLL = 1024,
    STAT_HP = 2,
    STAT_GAUGE = 4,
};

// An enemy that carries a drop item is chosen at random; its drop chance is rolled out of 1024.
int32_t dropped_item() {
    int32_t eligible[BATTLE_SIDE_FIGHTERS];
    int32_t count = 0;
    for (int32_t i = 0; i < BATTLE_SIDE_FIGHTERS; i++) {
        const fighter_slot* slot = battle_slot(BATTLE_SIDE_ENEMY, i);
        if (slot->species && slot->held_item) eligible[count++] = i;
    }
    int32_t r = pad_random.pad_random_next();
    if (count) r %= count;
    const fighter_slot* chosen = battle_slot(BATTLE_SIDE_ENEMY, count ? eligible[r] : 0);
    // The console looked the enemy up before it tested the item; nothing else reads the record.
    if (chosen->held_item <= 0) return 0;
    const uint8_t* record = battle_table_funcs.battle_table_lookup(chosen->species);
    int32_t chance = (int16_t)le16(record + BATTLE_ENEMY_DROP_CHANCE);
    return pad_random.pad_random_next() % DROP_ROLL < chance + 1 ? chosen->held_item : 0;
}

void record_results() {
    battle_results_put16(BATTLE_RESULTS_BATTLE_ID, records_state.battle_id);
    battle_results_put16(BATTLE_RESULTS_LAST_FIGHTER, battle.current_fighter[0]);
    int32_t item = dropped_item();
    if (records_state.forced_drop == 1) item = records_state.forced_item;
    battle_results_put16(BATTLE_RESULTS_ITEM_WON, item);
}

// Hit points and gauge back to the creatures; a fallen member leaves with 1 hit point and
// counts as not having taken part.
void hand_back_party() {
    for (int32_t m = 0; m < BATTLE_SIDE_FIGHTERS; m++) {
        int32_t c = gamestate_data.funcs.gamestate_party_member(m);
        const fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, m);
        if (patches.party_xp_active) patch_party_xp_note(m, c >= 0 && slot->hp <= 0 ? 1 : 0);
        if (c < 0) continue;
        int32_t h = slot->hp;
        if (h <= 0) {
            memset(battle_results_member(m), 0, BATTLE_RESULTS_MEMBER_BYTES);
            h = 1;
        }
        vexling_record* creature = gamestate_data.funcs.gamestate_creature(c);
        if (!creature) continue;
        creature->stats[STAT_HP] = (int16_t)h;
        creature->stats[STAT_GAUGE] = slot->mp;
    }
}

int32_t next_map(int32_t outcome) {
    if (outcome == BATTLE_END_WON)
        return battle.battle_kind == BATTLE_KIND_SURE_HIT ? BATTLE_MAP_REPORT_LAST : BATTLE_MAP_REPORT;
    if (outcome == BATTLE_END_LOST) return BATTLE_MAP_TITLE;
    return gamestate_data.return_map;
}

} // namespace

void wfightmn_800A7C00(task_object* task, void* work) {
    auto** places = (task_object**)work;
    int32_t outcome = battle_queue.end_argument;
    switch (task->step) {
    case 0: {
        task_object* effect = places[BATTLE_MAIN_EFFECT];
        if (effect && effect->state != BATTLE_FADE_DONE) return;
        if (outcome != BATTLE_END_FLED) record_results();
        hand_back_party();
        task_object* fade = battle_effect2_new();
        places[BATTLE_MAIN_HANDLER] = fade;
        fightstg_8008A83C(fade, 0, BATTLE_END_FADE_STEPS);
        task->set_step(task, 1);
        return;
    }
    case 1: {
        task_object* fade = places[BATTLE_MAIN_HANDLER];
        if (fade && fade->state != BATTLE_FADE_DONE) return;
        if (gfx_layer* layer = gfx_module.gfx_find_layer(LAYER_BATTLE)) layer->set_background(layer, 0, 0, 0);
        if (places[BATTLE_MAIN_EFFECT]) places[BATTLE_MAIN_EFFECT]->set_state(places[BATTLE_MAIN_EFFECT], TASK_STATE_END);
        task->set_step(task, 2);
        return;
    }
    case 2:
        wfightmn_800A7328();
        gamestate_data.funcs.gamestate_set_pending_map(next_map(outcome), 0);
        task->set_step(task, 3);
        return;
    default:
        return;
    }
}
