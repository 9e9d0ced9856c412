// The battle's event handlers other than the command turn, the flight and the end: statuses and
// bonuses wearing off, regeneration and status damage, form changes and switches, a fallen
// fighter, the enemies that take over in battle kinds 4 and 6, and the end of the party
// fighter's special form. Each runs once per frame from the event flow until it takes the next
// event (sub-state 0) or waits for its child in place 7 (sub-state 2).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800AA06C.h"
#include "src/wfightmn/wfightmn_flow.h"

// Technique 440 is rewritten from 443 by the type and motion of the party's last technique.
struct technique_type_row {
    int8_t key; // the technique's type; -1 ends the table
    // Copied over the sprite and sound bytes of technique 440.
    uint8_t sprite_key, sound;
};
struct technique_motion_row {
    int8_t key; // the technique's byte 7; -1 ends the table
    // As above, with the arena byte as well, which the type table has no column for.
    uint8_t sprite_key, sound, arena;
};

// A type without a row, such as 7, keeps the look copied from 443. Type 4 gives sprite 21 and
// sound 27.
GAME_DATA(wfightmn) technique_type_row wfightmn_technique_types[] = {
    {2, 19, 26}, {3, 20, 26}, {4, 21, 27}, {5, 22, 50}, {6, 26, 50}, {8, 28, 39}, {-1, 0, 0},
};
// The search takes whatever row it stops at, so a motion without a row gets the zeros of the end
// row. Motion 5 gives sprite 14, sound 29 and arena 43.
GAME_DATA(wfightmn) technique_motion_row wfightmn_technique_motions[] = {
    {2, 5, 64, 34}, {3, 9, 45, 37}, {4, 11, 44, 40}, {5, 14, 29, 43},
    {6, 16, 44, 46}, {7, 65, 64, 49}, {8, 7, 64, 52}, {-1, 0, 0, 0},
};

namespace {

enum : int32_t {
    KIND_PLAIN = 1,
    KIND_TEXT = 2,
    KIND_NAMED = 7,
    KIND_REGEN = 10,
    KIND_FORM = 12,
    KIND_ARRIVAL = 13,
    KIND_STATUS_DAMAGE = 15,
    KIND_LEARNT = 22,
    TEXT_REGEN_ENDS = 90,
    TEXT_FIELD_ENDS = 106,
    TEXT_STATUS_ENDS = 28, // + the sub-state: 41 to 43
    TEXT_BONUS_ENDS = 91,  // + the bonus number
    TEXT_STATUS16_ENDS = 87,
    TEXT_LEVEL_FORM = 97,
    TEXT_FORM_ENDS = 98,
    TEXT_PARTY_DOWN = 80,
    TEXT_ENEMY_DOWN = 81,
    TEXT_WON = 82,
    TEXT_LOST = 83,
    TEXT_DOUBLING_ENDS = 89,
    TEXT_BASE_FORM = 71,
    TEXT_SWITCH_OUT = 56,
    TEXT_SWITCH_IN = 57,
    TEXT_NEXT_ENEMY = 139,
    // The new time given to events 6 and 9 as they are taken, which leaves them in the queue to
    // come round again.
    EVENT_RETIME = 1000,
    REGEN_TECHNIQUE = 189,
    SOUND_WON = 0x6004001E,
    SOUND_LOST = 0x60040008,
    REACTION_HIT = 1,
    REACTION_DOWN = 2,
    STATUS9_SCRIPT = 14,
    STATUS9_SUB_KIND = 19,
    STATUS9_SOUND = 26,
    STATUS_BIT_FIRST = 12, // sub-states 13 to 15 clear status bits 1 to 3
    STATUS16_BIT = 4,      // + param_a
    BRACKET_FORMS = 80,    // species record byte 80 + bracket: the form's table entry + 1
    TEMPLATE = 440,
    TEMPLATE_SOURCE = 443,
    BATTLE_KIND_NEXT_ENEMY = 4,
    BATTLE_KIND_FLOW2 = 5,
};

// Bytes of a technique record.
enum : int32_t { T_MOTION = 7, T_MOTION_POWER = 8, T_TYPE = 10, T_CHANCE = 11, T_STRENGTH = 12, T_ARENA = 13,
                 T_SPRITE = 14, T_SOUND = 15, T_KIND = 16 };

wfightmn_main_record* main_of(task_object* task) { return (wfightmn_main_record*)task; }

// Looked up again on each frame, so a handler that spans several frames relies on current_index
// still naming its event.
battle_action& taken() { return battle_queue.entries[battle_queue.current_index]; }

battle_menu_dispatcher* menu_of(void* work) { return (battle_menu_dispatcher*)places_of(work)[BATTLE_MAIN_MENU]; }

// Also true when nothing was put in the place, so a step that skipped its animation goes on
// without waiting.
bool child_done(void* work) { return places_of(work)[BATTLE_MAIN_HANDLER] == nullptr; }

// An entrance that has already ended had entered.
bool entered(void* work) {
    const auto* e = (const battle_entrance*)places_of(work)[BATTLE_MAIN_HANDLER];
    return !e || e->entered;
}

void caption(task_object* task, void* work, int32_t kind, int32_t a, int32_t b = 0, int32_t c = 0) {
    // The arguments live in the main record and are all overwritten here, those not given with 0.
    // The status-9 handler keeps its own values in them and so shows its caption without this
    // helper.
    int32_t* args = main_of(task)->caption_args;
    args[0] = a;
    args[1] = b;
    args[2] = c;
    wfightmn_caption_show(task, work, kind);
}

void free_event(int32_t code, int32_t side, int32_t fighter) {
    // An event that is not queued is no error; nothing is changed then.
    int32_t i = battle_queue_funcs.battle_queue_find(code, (uint8_t)side, fighter);
    if (i >= 0) battle_queue.entries[i].code = 0;
}

// Both tests are needed: species 0 is an empty slot, HP 0 a fallen fighter.
bool standing(const fighter_slot& f) { return f.species != 0 && f.hp != 0; }

// The first standing fighter of a side in slot order, or -1.
int32_t first_standing(int32_t side) {
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++)
        if (standing(*battle_slot(side, k))) return k;
    return -1;
}

// The entrance of a side's fighter k while it is the side's current fighter for the moment.
// With pose set, the side's weak pose is updated for k and the entrance comes in weak or not.
void enter(void* work, int32_t side, int32_t k, int32_t pose) {
    int32_t& current = battle.current_fighter[side ? 1 : 0];
    int32_t kept = current;
    // wfightmn_800AA9F0 is given a side and no slot, so k has to be the current fighter while it
    // runs.
    current = k;
    int32_t weak = pose ? wfightmn_800AA9F0((uint8_t)side, 0) : 0;
    places_of(work)[BATTLE_MAIN_HANDLER] =
        &battle_music_new(battle_slot(side, k)->species, side ? 1 : 0, weak)->task;
    // The old fighter is put back because the real change belongs to the caller, which makes it at
    // a moment of its own.
    current = kept;
}

// Levels up to 3 give 0, 4 to 18 give 1, 19 to 38 give 2, 39 to 69 give 3 and higher ones 4. Level
// 0, used for a missing creature, falls in bracket 0.
int32_t level_bracket(int32_t level) {
    if (level <= 3) return 0;
    if (level <= 18) return 1;
    if (level <= 38) return 2;
    if (level <= 69) return 3;
    return 4;
}

// Technique 440 from 443, with the look of technique k when it has one of its own.
void rewrite_template(int32_t k) {
    uint8_t* out = battle_technique_record(TEMPLATE);
    // The whole record is copied first, so each early return below leaves 440 as a complete copy
    // of 443.
    memcpy(out, battle_technique_record(TEMPLATE_SOURCE), BATTLE_TECHNIQUE_BYTES);
    if (k < 1 || k > BATTLE_TECHNIQUES) {
        port_log("battle: technique %d does not exist: technique %d stays a copy of %d", k, TEMPLATE, TEMPLATE_SOURCE);
        return;
    }
    const uint8_t* t = battle_technique_record(k);
    // Techniques of kinds 5 and 12 pass nothing on.
    if (t[T_KIND] == 5 || t[T_KIND] == 12) return;
    uint8_t type = t[T_TYPE];
    if (!technique_type_left_out(type)) {
        // Type, strength and chance are taken over together, even for a type that has no row in
        // the table.
        out[T_TYPE] = t[T_TYPE];
        out[T_STRENGTH] = t[T_STRENGTH];
        out[T_CHANCE] = t[T_CHANCE];
        for (const technique_type_row* r = wfightmn_technique_types; r->key != -1; r++) {
            if (r->key != type) continue;
            out[T_SPRITE] = r->sprite_key;
            out[T_SOUND] = r->sound;
            out[T_ARENA] = 0;
            break;
        }
    }
    if (t[T_MOTION] > 1) {
        out[T_MOTION] = t[T_MOTION];
        out[T_MOTION_POWER] = t[T_MOTION_POWER];
        // The motion's look is used only while the type is 0 or 1, which have no row in the type
        // table. Once type 4 has been taken over, motion 5 still sets the motion bytes, but sprite
        // 21 and sound 27 stay.
        if (out[T_TYPE] == 0 || out[T_TYPE] == 1) {
            const technique_motion_row* r = wfightmn_technique_motions;
            while (r->key != -1 && r->key != t[T_MOTION]) r++;
            out[T_SPRITE] = r->sprite_key;
            out[T_SOUND] = r->sound;
            out[T_ARENA] = r->arena;
        }
    }
}

} // namespace

// Ends the special form of the party's current fighter: its code 19 event, form gauge, flag and
// code 8 event go together. It does nothing when the flag is clear. The species is not touched, so
// the caller has to set it, and a caller that switches fighters must call this while the outgoing
// one is still current.
void wfightmn_800A7328() {
    int32_t c = battle_current(BATTLE_SIDE_PARTY);
    int32_t i = battle_queue_funcs.battle_queue_find(19, BATTLE_SIDE_PARTY, c);
    fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, c);
    if (!slot->slot_flag) return;
    if (i >= 0) battle_queue.entries[i].code = 0;
    int32_t m = gamestate_data.funcs.gamestate_party_member(c);
    // The range test keeps an empty party place from indexing the gauges.
    if (m >= 0 && m < (int32_t)GAMESTATE_CREATURES) records_state.form_gauges[m] = 0;
    slot->slot_flag = 0;
    free_event(8, BATTLE_SIDE_PARTY, c);
}

// Form chosen in the command menu.
void wfightmn_800A77B4(task_object* task, void* work) {
    fighter_slot* slot = battle_current_slot(BATTLE_SIDE_PARTY);
    if (task->step == 0) {
        // The species is stored first because wfightmn_800A69F0 reads it from the slot to mark the
        // form as used.
        slot->species = (int16_t)menu_of(work)->value2;
        wfightmn_800A69F0();
        // Drops a queued code 19, which would otherwise put the older species back over the chosen
        // form.
        wfightmn_800A7328();
        places_of(work)[BATTLE_MAIN_HANDLER] = battle_effect_new(slot->species, 0);
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    const uint8_t* form = records_get_vexling_func(slot->species);
    caption(task, work, KIND_FORM, BATTLE_SIDE_PARTY, form ? form[SPECIES_NAME_TEXT] : 0);
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Switch of the party fighter; the counter word keeps the incoming slot.
void wfightmn_800A78D8(task_object* task, void* work) {
    // The member and form are read from the menu again in later steps, so the menu must keep them
    // until the new fighter is in.
    battle_menu_dispatcher* menu = menu_of(work);
    switch (task->step) {
    case 0:
        caption(task, work, KIND_TEXT, TEXT_SWITCH_OUT, BATTLE_SIDE_PARTY);
        task->next_step(task);
        break;
    case 1: {
        if (!child_done(work)) return;
        // The menu names a party member; its slot is found by comparing creatures. If no slot
        // matches, the switch is given up and the old fighter stays.
        int32_t creature = gamestate_data.funcs.gamestate_party_member(menu->value);
        int32_t i = 0;
        while (i < BATTLE_SIDE_FIGHTERS && gamestate_data.funcs.gamestate_party_member(i) != creature) i++;
        if (i == BATTLE_SIDE_FIGHTERS) {
            port_log("battle: no party slot holds member %d to switch in", menu->value);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            return;
        }
        int32_t& current = battle.current_fighter[0];
        int32_t p = current;
        // The incoming slot is made current just long enough to work out its weak pose. The
        // outgoing fighter is current again until step 2, when the entrance reports that the new
        // one is in.
        current = i;
        int32_t weak = wfightmn_800AA9F0(BATTLE_SIDE_PARTY, 0);
        places_of(work)[BATTLE_MAIN_HANDLER] = &battle_music_new(menu->value2, 0, weak)->task;
        current = p;
        task->step = 2;
        task->counter = i;
        break;
    }
    case 2: {
        if (!entered(work)) return;
        fighter_slot* p = battle_current_slot(BATTLE_SIDE_PARTY);
        // The doubling belongs to the outgoing fighter, so it is ended, and its event queued,
        // before the current slot changes.
        if (p->doubled) {
            p->doubled = 0;
            battle_queue_push21();
        }
        // Acts on the current fighter, so it has to come before the next line makes the incoming
        // one current.
        wfightmn_800A7328();
        battle.current_fighter[0] = task->counter;
        // Stored before the marking below, which reads the species from the slot that is now
        // current.
        battle_current_slot(BATTLE_SIDE_PARTY)->species = (int16_t)menu->value2;
        wfightmn_800A69F0();
        task->next_step(task);
        break;
    }
    default:
        if (!child_done(work)) return;
        caption(task, work, KIND_TEXT, TEXT_SWITCH_IN, BATTLE_SIDE_PARTY);
        task->set_substate(task, BATTLE_FLOW_WAIT);
        break;
    }
}

// Switch with a joint technique.
void wfightmn_800A7B08(task_object* task, void* work) {
    if (task->step == 0) {
        places_of(work)[BATTLE_MAIN_HANDLER] = battle_turn2_new(BATTLE_SIDE_PARTY, menu_of(work)->joint_technique);
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    // The technique may have felled the last enemy. The switch then does not take place, and the
    // chosen member is marked directly, since the switch would have done that.
    if (first_standing(BATTLE_SIDE_ENEMY) >= 0) {
        task->set_substate(task, BATTLE_FLOW_SWITCH);
    } else {
        wfightmn_800A6B18();
        task->set_substate(task, BATTLE_FLOW_TAKE);
    }
}

// Code 5: a regeneration ends.
void wfightmn_800A8118(task_object* task, void* work) {
    const battle_action& e = taken();
    int32_t s = e.side, f = e.fighter;
    int32_t i = battle_queue_funcs.battle_queue_find(6, (uint8_t)s, f);
    if (i >= 0) {
        caption(task, work, KIND_NAMED, TEXT_REGEN_ENDS, s, f);
        // A wearer of the item keeps its regeneration event with param_a set to 0, so it goes on
        // healing by what battle_regen_amount gives for 0. For other fighters the event is freed.
        if (s == BATTLE_SIDE_PARTY && battle_wears_regen_item(f)) battle_queue.entries[i].param_a = 0;
        else battle_queue.entries[i].code = 0;
    }
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Code 6: regeneration; the event stays queued. The counter word keeps the amount.
void wfightmn_800A8260(task_object* task, void* work) {
    battle_action& e = taken();
    int32_t s = e.side, f = e.fighter;
    fighter_slot* slot = battle_slot(s, f);
    switch (task->step) {
    case 0:
        // Set before the test for full HP, so a turn that heals nothing still leaves the event
        // queued.
        e.time = EVENT_RETIME;
        // Worked out once and kept in the counter, because the heal is applied some frames later.
        task->counter = battle_formulas.battle_regen_amount(s, f, e.param_a);
        if (slot->hp >= slot->max_hp) {
            task->set_substate(task, BATTLE_FLOW_TAKE);
            return;
        }
        // A fighter that is not the current one gets no animation; its place stays empty and step
        // 1 goes straight to the caption.
        if (f == battle_current(s)) {
            places_of(work)[BATTLE_MAIN_HANDLER] = &wfightmn_800AA1F0((uint8_t)s, REGEN_TECHNIQUE)->task;
            // Healing is passed as negative damage. The slot's HP has not changed yet, so the
            // amount has to be given for the pose to follow it.
            wfightmn_800AA9F0((uint8_t)s, -task->counter);
        }
        task->step = 1;
        break;
    case 1:
        if (!child_done(work)) return;
        caption(task, work, KIND_REGEN, s, f, task->counter);
        task->step = 2;
        break;
    default:
        if (!child_done(work)) return;
        // Applied after the caption has ended and capped at the maximum: 95 + 10 with a maximum of
        // 100 gives 100.
        slot->hp = (int16_t)std::min<int32_t>(slot->hp + task->counter, slot->max_hp);
        task->set_substate(task, BATTLE_FLOW_TAKE);
        break;
    }
}

// Code 7: the field technique wears off.
void wfightmn_800A8458(task_object* task, void* work) {
    caption(task, work, KIND_PLAIN, TEXT_FIELD_ENDS);
    // Element and power are cleared together, so no power is left without an element.
    battle.field_element = battle.field_power = 0;
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Code 9: status-9 damage; the event stays queued. caption_args keep side, fighter, damage.
void wfightmn_800A84D0(task_object* task, void* work) {
    auto* main = main_of(task);
    battle_action& e = taken();
    // On step 0 these are leftovers of an earlier caption and are replaced below; on later steps
    // they are this event's values.
    int32_t s = main->caption_args[0], f = main->caption_args[1], d = main->caption_args[2];
    switch (task->step) {
    case 0: {
        s = e.side;
        f = e.fighter;
        d = battle_formulas.battle_status9_damage(&e);
        main->caption_args[0] = s;
        main->caption_args[1] = f;
        main->caption_args[2] = d;
        e.time = EVENT_RETIME;
        // A fighter that is not the current one takes no damage this time, but its event stays
        // queued.
        if (f != battle_current(s)) {
            task->set_substate(task, BATTLE_FLOW_TAKE);
            return;
        }
        // Damage equal to the HP already counts as a fall: 10 HP less 10 is down, less 9 is a hit.
        int32_t reaction = battle_slot(s, f)->hp - d <= 0 ? REACTION_DOWN : REACTION_HIT;
        if (s == BATTLE_SIDE_PARTY) {
            places_of(work)[BATTLE_MAIN_HANDLER] = battle_scene_task_new(reaction);
        } else {
            battle_anim_task* anim = battle_anim_new();
            anim->enemy_flag = 0;
            anim->script = STATUS9_SCRIPT;
            anim->sub_kind = STATUS9_SUB_KIND;
            anim->sound_effect = STATUS9_SOUND;
            anim->effect_index = -1;
            anim->outcomes[3] = reaction; // the enemy reacts through the script's reaction command
            places_of(work)[BATTLE_MAIN_HANDLER] = &anim->task;
        }
        // The HP drops in step 1, after the animation, so the damage is passed here for the pose
        // to allow for it.
        wfightmn_800AA9F0((uint8_t)s, d);
        task->step = 1;
        break;
    }
    case 1: {
        if (!child_done(work)) return;
        fighter_slot* slot = battle_slot(s, f);
        int32_t hp = slot->hp - d;
        if (hp <= 0) {
            slot->hp = 0;
            // Queues the fall as event code 20, so the end of the fighter is handled apart from
            // the damage.
            battle_queue_push20((uint8_t)s);
        } else {
            slot->hp = (int16_t)hp;
        }
        // The arguments already hold side, fighter and damage in the order this caption takes, so
        // they are not set again.
        wfightmn_caption_show(task, work, KIND_STATUS_DAMAGE);
        task->step = 2;
        break;
    }
    default:
        if (child_done(work)) task->set_substate(task, BATTLE_FLOW_TAKE);
        break;
    }
}

// Codes 10 to 12: status 10, 11 or 12 wears off.
void wfightmn_800A8770(task_object* task, void* work) {
    const battle_action& e = taken();
    if (task->step == 0) {
        caption(task, work, KIND_NAMED, task->substate + TEXT_STATUS_ENDS, e.side, e.fighter);
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    // The status stays on until the caption has ended. Sub-state 13 gives bit 1, so the mask is
    // 0xFD and the other statuses are kept.
    battle_slot(e.side, e.fighter)->status &= (uint8_t)~(1u << (task->substate - STATUS_BIT_FIRST));
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

// Codes 13 to 15: a stat bonus wears off.
void wfightmn_800A88CC(task_object* task, void* work) {
    const battle_action& e = taken();
    if (task->step == 0) {
        caption(task, work, KIND_NAMED, TEXT_BONUS_ENDS + e.param_a, e.side, e.fighter);
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    fighter_slot* slot = battle_slot(e.side, e.fighter);
    // The numbers do not follow the order of the stats: 2 is stat 5 and 3 is stat 3. Any other
    // number clears nothing.
    switch (e.param_a) {
    case 0: slot->bonus_stat1 = 0; break;
    case 1: slot->bonus_stat2 = 0; break;
    case 2: slot->bonus_stat5 = 0; break;
    case 3: slot->bonus_stat3 = 0; break;
    default: break;
    }
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

// Codes 16 and 17: status 16 or 17 wears off.
void wfightmn_800A8AC8(task_object* task, void* work) {
    const battle_action& e = taken();
    if (task->step == 0) {
        caption(task, work, KIND_NAMED, TEXT_STATUS16_ENDS + e.param_a, e.side, e.fighter);
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    // param_a 0 clears bit 4 (mask 0xEF) and 1 clears bit 5 (mask 0xDF).
    battle_slot(e.side, e.fighter)->status &= (uint8_t)~(1u << (e.param_a + STATUS16_BIT));
    task->set_substate(task, BATTLE_FLOW_TAKE);
}

// Code 18: the party's current fighter changes form by its level.
void wfightmn_800A8BF4(task_object* task, void* work) {
    int32_t c = battle_current(BATTLE_SIDE_PARTY);
    fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, c);
    switch (task->step) {
    case 0:
        caption(task, work, KIND_TEXT, TEXT_LEVEL_FORM, BATTLE_SIDE_PARTY);
        task->next_step(task);
        break;
    case 1: {
        if (!child_done(work)) return;
        int32_t m = gamestate_data.funcs.gamestate_party_member(c);
        const vexling_record* creature = gamestate_data.funcs.gamestate_creature(m);
        int32_t b = level_bracket(creature ? creature->stats[0] : 0);
        const uint8_t* r = records_get_vexling_func(battle_base_form(m));
        // Level 25 is bracket 2, so byte 82 is read. The value is one more than the index in the
        // species table, which leaves 0 to mean no form.
        int32_t n = r ? r[BRACKET_FORMS + b] : 0;
        // Changed from the console, which read entry n - 1 for any n: an entry outside the
        // species table leaves the form as it is.
        if (n == 0 || n > (int32_t)RECORDS_SPECIES) {
            port_log("battle: species record of form %d names no form %d for level bracket %d", battle_base_form(m), n, b);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            return;
        }
        // The present form has to be saved before the species is overwritten; code 19 restores it
        // from here. The flag tells wfightmn_800A7328 that there is a special form to end.
        slot->slot_word1 = slot->species;
        slot->slot_flag = 1;
        slot->species = (int16_t)le16(records_species[n - 1] + SPECIES_ID);
        battle_queue_push19(b);
        places_of(work)[BATTLE_MAIN_HANDLER] = battle_effect_new(slot->species, 1);
        task->next_step(task);
        break;
    }
    default: {
        const battle_model_control* model = battle_scene_find(BATTLE_SIDE_PARTY);
        // Waits for the model's request and not for the child in place 7; without a model the step
        // keeps waiting.
        if (!model || model->requested != BATTLE_MODEL_TRANSFORMED) return;
        slot->hp = slot->max_hp;
        if (slot->status & BATTLE_STATUS_11) {
            free_event(11, BATTLE_SIDE_PARTY, c);
            // With the flag at 0 and no other party slot under status 11, the main task sees no
            // change and does not start the battle music over.
            main_of(task)->status11_music = 0;
            slot->status &= (uint8_t)~BATTLE_STATUS_11;
        }
        task->set_substate(task, BATTLE_FLOW_WAIT);
        break;
    }
    }
}

// Code 19: the level form change ends.
void wfightmn_800A8E90(task_object* task, void* work) {
    if (task->step == 0) {
        const battle_action& e = taken();
        fighter_slot* slot = battle_slot(e.side, e.fighter);
        // Put back before the entrance below reads the species. wfightmn_800A7328 then clears the
        // gauge, the flag and the remaining events.
        slot->species = slot->slot_word1;
        wfightmn_800A7328();
        // The same quarter rule as at the start of the battle, worked out once for both the pose
        // and the entrance.
        int32_t weak = slot->max_hp / 4 >= slot->hp;
        battle_scene_pose(places_of(work)[BATTLE_MAIN_SCENE], BATTLE_SIDE_PARTY, weak);
        places_of(work)[BATTLE_MAIN_HANDLER] = &battle_music_new(slot->species, 0, weak)->task;
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    caption(task, work, KIND_TEXT, TEXT_FORM_ENDS, BATTLE_SIDE_PARTY);
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Code 20: a fighter falls. The counter word keeps the enemy that comes in.
void wfightmn_800A8F88(task_object* task, void* work) {
    auto* main = main_of(task);
    task_object** places = places_of(work);
    const battle_action& e = taken();
    int32_t s = e.side, f = e.fighter;
    switch (task->step) {
    case 0: {
        if (s != BATTLE_SIDE_PARTY && battle.battle_kind == BATTLE_KIND_NEXT_ENEMY) {
            // Changed from the console, which put this caption in place 7 and the entrance over
            // it on the next frame: the caption has a place of its own and shows while the
            // second enemy comes in.
            battle_caption_show_words(&places[BATTLE_MAIN_CAPTION], KIND_PLAIN, main->caption_args,
                                      TEXT_NEXT_ENEMY, 0, 0);
            task->step = 5;
            return;
        }
        const battle_fighter_pair pair = {(uint8_t)s, f};
        // Removes the fallen fighter's events from the queue. The end of the doubling is queued
        // after this, so the removal cannot take it along.
        battle_queue_funcs.battle_queue_remove(&pair);
        fighter_slot* slot = battle_slot(s, f);
        if (s == BATTLE_SIDE_PARTY && slot->doubled) {
            slot->doubled = 0;
            battle_queue_push21();
        }
        if (s == BATTLE_SIDE_PARTY) caption(task, work, KIND_TEXT, TEXT_PARTY_DOWN, BATTLE_SIDE_PARTY);
        else caption(task, work, KIND_TEXT, TEXT_ENEMY_DOWN, BATTLE_SIDE_ENEMY);
        slot->attack_boost = 0;
        slot->status = 0;
        slot->status10_strength = slot->status12_strength = slot->status11_strength = 0;
        task->next_step(task);
        break;
    }
    case 1: {
        if (!child_done(work)) return;
        int32_t k = first_standing(s);
        // Nobody on the side is left standing. The battle's end is queued with 1 for a win or 2
        // for a loss, and the closing caption is shown for either.
        if (k < 0) {
            int32_t text;
            if (s == BATTLE_SIDE_ENEMY) {
                battle_queue_push1(1);
                if (battle.battle_kind != BATTLE_KIND_SURE_HIT) sound_module.sound_play(SOUND_WON);
                task->set_substate(task, BATTLE_FLOW_VICTORY);
                text = TEXT_WON;
                // The victory sub-state gets its starting time and length from here.
                main->wait_start = gfx_module.gfx_clock();
                main->wait_time = BATTLE_VICTORY_WAIT;
                if (battle_model_control* model = battle_scene_find(BATTLE_SIDE_PARTY))
                    model->requested = BATTLE_MODEL_TRANSFORMED;
            } else {
                battle_queue_push1(2);
                sound_module.sound_play(SOUND_LOST);
                text = TEXT_LOST;
                task->set_substate(task, BATTLE_FLOW_WAIT);
                places[BATTLE_MAIN_EFFECT] = battle_anim2_new();
            }
            caption(task, work, KIND_PLAIN, text);
            return;
        }
        // For the party the player picks the next fighter from the menu; for the enemy the first
        // standing slot comes in by itself.
        if (s == BATTLE_SIDE_PARTY) {
            battle_menu_call(BATTLE_MENU_FORCED_SWITCH);
            task->next_step(task);
            return;
        }
        enter(work, BATTLE_SIDE_ENEMY, k, 1);
        task->step = 3;
        // Remembered until the entrance reports that the enemy is in; until then the fallen one
        // stays current.
        task->counter = k;
        break;
    }
    case 2:
        if (battle_menu_active() != 0) return;
        task->set_substate(task, BATTLE_FLOW_SWITCH);
        task->step = 1; // the switch without its opening caption
        break;
    case 3:
        if (!entered(work)) return;
        battle.current_fighter[1] = task->counter;
        task->next_step(task);
        break;
    case 4: {
        if (!child_done(work)) return;
        const uint8_t* record = battle_table_funcs.battle_table_lookup(battle_current_slot(BATTLE_SIDE_ENEMY)->species);
        caption(task, work, KIND_ARRIVAL, (int16_t)le16(record + BATTLE_ENEMY_NAME));
        task->set_substate(task, BATTLE_FLOW_WAIT);
        break;
    }
    default: // battle kind 4: the first enemy fell, the second comes in
        // The counter serves as a small step of its own here: 0 starts the entrance, 1 moves the
        // enemy to slot 0 and 2 waits for the caption.
        if (task->counter == 0) {
            // Changed at once, so that the fall of the second enemy takes the ordinary path above
            // instead of coming here again.
            battle.battle_kind = BATTLE_KIND_FLOW2;
            enter(work, BATTLE_SIDE_ENEMY, 1, 0);
            battle.current_fighter[1] = 0;
            task->counter = 1;
        } else if (task->counter == 1) {
            if (!entered(work)) return;
            *battle_slot(BATTLE_SIDE_ENEMY, 0) = *battle_slot(BATTLE_SIDE_ENEMY, 1);
            // The enemy now stands in slot 0. Without clearing slot 1, first_standing would find a
            // second copy of it after its fall.
            battle_slot(BATTLE_SIDE_ENEMY, 1)->species = 0;
            battle.current_fighter[1] = 0;
            task->counter = 2;
        } else {
            if (places[BATTLE_MAIN_CAPTION]) return; // the next event's caption comes after it
            int32_t i = battle_queue_funcs.battle_queue_select_code(3);
            // Code 3 is the enemy's turn; time 0 brings the newcomer's turn forward.
            if (i >= 0) battle_queue.entries[i].time = 0;
            task->set_substate(task, BATTLE_FLOW_WAIT);
        }
        break;
    }
}

// Code 21: the doubling ends.
void wfightmn_800A9584(task_object* task, void* work) {
    const battle_action& e = taken();
    // The falling and switching handlers have cleared this before they queue the event; it is
    // cleared here for an event that comes by itself.
    battle_slot(BATTLE_SIDE_PARTY, e.fighter)->doubled = 0;
    caption(task, work, KIND_NAMED, TEXT_DOUBLING_ENDS, e.side, e.fighter);
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Code 22: the party fighter returns to its base form.
void wfightmn_800A9640(task_object* task, void* work) {
    if (task->step == 0) {
        int32_t c = battle_current(BATTLE_SIDE_PARTY);
        fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, c);
        slot->attack_boost = 0;
        // Set before the entrance below, which is given the species from the slot.
        slot->species = (int16_t)battle_base_form(gamestate_data.funcs.gamestate_party_member(c));
        wfightmn_800A7328();
        // wfightmn_800A7328 returns early when no special form is active, so the code 8 event has
        // to be freed here as well.
        free_event(8, BATTLE_SIDE_PARTY, c);
        int32_t weak = wfightmn_800AA9F0(BATTLE_SIDE_PARTY, 0);
        places_of(work)[BATTLE_MAIN_HANDLER] = &battle_music_new(slot->species, 0, weak)->task;
        task->next_step(task);
        return;
    }
    if (!child_done(work)) return;
    caption(task, work, KIND_TEXT, TEXT_BASE_FORM, BATTLE_SIDE_PARTY);
    task->set_substate(task, BATTLE_FLOW_WAIT);
}

// Code 23: battle kind 6; the third enemy takes over and learns the party's last technique.
void wfightmn_800A988C(task_object* task, void* work) {
    switch (task->step) {
    case 0:
        // The new kind is in force from the first frame of the entrance.
        battle.battle_kind = BATTLE_KIND_SURE_HIT;
        enter(work, BATTLE_SIDE_ENEMY, 2, 0);
        // The index is set to 0 already while the newcomer is still in slot 2; the next step
        // copies it to slot 0.
        battle.current_fighter[1] = 0;
        task->next_step(task);
        break;
    case 1:
        if (!entered(work)) return;
        *battle_slot(BATTLE_SIDE_ENEMY, 0) = *battle_slot(BATTLE_SIDE_ENEMY, 2);
        // Emptied so that the same enemy does not stand in two slots and come in again after its
        // fall.
        battle_slot(BATTLE_SIDE_ENEMY, 2)->species = 0;
        battle.current_fighter[1] = 0;
        task->next_step(task);
        break;
    case 2: {
        if (!child_done(work)) return;
        int32_t k = battle.kind_word;
        // With no technique to learn, 440 becomes a plain copy of 443, and step 4 skips the
        // caption and the wait for it.
        if (k == 0) {
            memcpy(battle_technique_record(TEMPLATE), battle_technique_record(TEMPLATE_SOURCE), BATTLE_TECHNIQUE_BYTES);
            task->step = 4;
            return;
        }
        rewrite_template(k);
        caption(task, work, KIND_LEARNT, k);
        task->next_step(task);
        break;
    }
    case 3:
        if (child_done(work)) task->next_step(task);
        break;
    default: task->set_substate(task, BATTLE_FLOW_WAIT); break;
    }
}

// Code 24: the enemy acts at once.
void wfightmn_800A9C10(task_object* task, void*) {
    int32_t i = battle_queue_funcs.battle_queue_select_code(3);
    // The enemy's waiting turn is freed before a new one is staged, so the immediate turn replaces
    // it and does not come on top of it.
    if (i >= 0) battle_queue.entries[i].code = 0;
    battle_action_staging_record turn = {3, 1, -1, 0, 0, 0, nullptr};
    battle_queue_funcs.battle_queue_advance_time(&turn);
    fighter_slot* first = battle_slot(BATTLE_SIDE_ENEMY, 0);
    // Bonuses 2 and 3 of the enemy in slot 0 end here directly, without the caption that codes 13
    // to 15 show.
    first->bonus_stat2 = first->bonus_stat3 = 0;
    task->set_substate(task, BATTLE_FLOW_WAIT);
}
