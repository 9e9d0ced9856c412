// The enemy's action choice: on the enemy's turn its current fighter loses the turn to a status,
// flees, switches to another enemy, attacks or uses a technique, as the first entry of its
// enemy-table record whose condition holds prescribes; then the enemy's next turn is queued.
#include "src/fightstg/fightstg_80088394.h"

#include <cstdint>

#include "runtime/core/bytes.h"
#include "runtime/core/log.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800AA06C.h"

namespace {

// TEXT_SWITCH is shown as KIND_PLAIN; the other text numbers go through text() as KIND_TEXT with
// the enemy side as second argument.
enum : int32_t {
    CAPTION_PLACE = 0,
    KIND_PLAIN = 1,
    KIND_TEXT = 2,
    KIND_ARRIVAL = 13,
    TEXT_FLEES = 94,
    TEXT_FLIGHT = 95, // battle kind 1: the enemy runs below a tenth of its hit points
    TEXT_FLIGHT_CANCELLED = 96,
    TEXT_STATUS10 = 86,
    TEXT_STATUS11 = 131, // + r mod 8
    TEXT_STATUS12 = 144,
    TEXT_NO_GAUGE = 141,
    TEXT_NO_SWITCH = 142,
    TEXT_SWITCH = 77,
    FLIGHT_KIND = 1,
    FLIGHT_SHARE = 10,
    FLEE_EVENT = 4,
    SPECIES_FIRST_EIGHT = 8,
    SPECIES_ID = 0,
    PERCENT = 100,
    ARGUMENT_SCALE = 128,
};

// Sub-states of the choice state.
enum : int32_t {
    AI_FLIGHT_EVENT = 0, // and any sub-state above AI_ENTERED
    AI_STATUS = 1,
    AI_ACT = 2,
    AI_DONE = 3,
    AI_ARRIVAL = 4,
    AI_ENTRANCE = 5,
    AI_ENTERED = 6,
};

battle_ai_record* ai_of(task_object* task) { return (battle_ai_record*)task; }

// The reference lets callers both start a child in this place and test it: a null place means that
// the caption, attack or entrance put there has ended.
task_object*& place(void* work) { return ((task_object**)work)[CAPTION_PLACE]; }

int32_t enemy_index() { return battle_current(BATTLE_SIDE_ENEMY); }

// Looked up afresh on each call, so code that runs after a switch sees the new fighter and not the
// one that began the turn.
fighter_slot& enemy() { return *battle_current_slot(BATTLE_SIDE_ENEMY); }

const uint8_t* enemy_record() { return battle_table_funcs.battle_table_lookup(enemy().species); }

// The arguments are kept in the task's record, not on the stack, so the pointer handed to the
// caption stays valid after this returns.
void caption(task_object* task, void* work, int32_t kind, int32_t a, int32_t b = 0) {
    battle_ai_record* ai = ai_of(task);
    ai->caption_args[0] = a;
    ai->caption_args[1] = b;
    battle_caption_show(&place(work), kind, ai->caption_args);
}

void text(task_object* task, void* work, int32_t n) { caption(task, work, KIND_TEXT, n, BATTLE_SIDE_ENEMY); }

// (max_hp / 100) x (a x 100 / 128), each division toward zero.
int32_t threshold(const fighter_slot& f, int32_t a) {
    return f.max_hp / PERCENT * (a * PERCENT / ARGUMENT_SCALE);
}

bool standing(const fighter_slot& f) { return f.species != 0 && f.hp != 0; }

bool party_first_species() {
    int32_t species = battle_current_slot(BATTLE_SIDE_PARTY)->species;
    for (uint32_t i = 0; i < SPECIES_FIRST_EIGHT; i++)
        if (species == (int16_t)le16(records_species[i] + SPECIES_ID)) return true;
    return false;
}

// Species 0 asks for any other standing fighter; another number asks for that species. The current
// slot never counts.
bool other_enemy_standing(int32_t species) {
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
        if (k == enemy_index()) continue;
        const fighter_slot& f = *battle_slot(BATTLE_SIDE_ENEMY, k);
        if (standing(f) && (species == 0 || f.species == species)) return true;
    }
    return false;
}

// Conditions are tested in entry order and the first that holds wins, so reordering them changes
// the choice and also how many random numbers are drawn. When none holds, the entry after the
// conditioned ones, at offset 50 + 3 x 4 = 62, is used without reading its condition.
void choose(battle_ai_record* ai) {
    const uint8_t* record = enemy_record();
    const uint8_t* entry = record + BATTLE_ENEMY_ACTIONS + BATTLE_ENEMY_CONDITIONED * BATTLE_ENEMY_ACTION_BYTES;
    for (int32_t i = 0; i < BATTLE_ENEMY_CONDITIONED; i++) {
        const uint8_t* e = record + BATTLE_ENEMY_ACTIONS + i * BATTLE_ENEMY_ACTION_BYTES;
        if (fightstg_80088C2C(e[1], (int16_t)le16(e + 2))) {
            entry = e;
            break;
        }
    }
    ai->choice = fightstg_80089148(entry[0]);
}

// Runs for one frame: it starts the child that shows the action and moves on, and the next
// sub-state waits for the place to empty. Choices above 1 are technique numbers, so a technique
// numbered 1 in the record acts as the plain attack.
void act(task_object* task, void* work) {
    battle_ai_record* ai = ai_of(task);
    int32_t choice = ai->choice;
    if (choice == BATTLE_CHOICE_ATTACK) {
        place(work) = battle_flow_new(BATTLE_SIDE_ENEMY);
    } else if (choice > BATTLE_CHOICE_ATTACK) {
        int32_t cost = battle_technique(choice).mp_cost;
        // The cost is taken as soon as the technique starts; with too few points nothing is taken,
        // and the turn is spent on a caption.
        if (enemy().mp >= cost) {
            place(work) = battle_turn2_new(BATTLE_SIDE_ENEMY, choice);
            enemy().mp = (int16_t)(enemy().mp - cost);
        } else {
            text(task, work, TEXT_NO_GAUGE);
        }
    } else if (choice == BATTLE_CHOICE_FLEE) {
        battle_queue_push4(BATTLE_SIDE_ENEMY);
        text(task, work, TEXT_FLEES);
    } else if (choice <= BATTLE_CHOICE_SLOT_0 && choice >= BATTLE_CHOICE_RANDOM_SLOT) {
        ai->switch_target = fightstg_80088394(choice);
        if (ai->switch_target < 0) {
            text(task, work, TEXT_NO_SWITCH);
        } else {
            caption(task, work, KIND_PLAIN, TEXT_SWITCH);
            // Returns early, because AI_DONE below would end the turn before the new fighter had
            // come in.
            task->set_substate(task, AI_ENTRANCE);
            return;
        }
    } else {
        // Changed from the console, whose turn never ended on an action kind outside 1 to 8
        // (or a technique of number 0): the turn ends and the enemy's next turn is queued.
        port_log("battle: enemy %d has no action for its choice: the turn ends", enemy().species);
    }
    task->set_substate(task, AI_DONE);
}

// State 0. A fleeing enemy queues its event, waits for the caption to go and ends the task without
// queuing another enemy turn; otherwise state 1 begins. The tenth is rounded down: with max_hp 95
// the limit is 9, so 8 hit points flee and 9 do not.
void flight_check(task_object* task, void* work) {
    if (task->substate == 0) {
        if (battle.battle_kind == FLIGHT_KIND && enemy().hp < enemy().max_hp / FLIGHT_SHARE) {
            text(task, work, TEXT_FLIGHT);
            battle_queue_push1(0);
            task->next_substate(task);
        } else {
            task->next_state(task);
        }
        return;
    }
    if (!place(work)) task->set_state(task, TASK_STATE_END);
}

// The order sets the priority: status 12 costs the turn outright, status 10 only when its test
// says so, and a failed test still goes on to status 11. An action is chosen only when none of
// them stops the fighter.
void status_or_choice(task_object* task, void* work) {
    uint8_t status = enemy().status;
    if (status & BATTLE_STATUS_12) {
        text(task, work, TEXT_STATUS12);
        task->set_substate(task, AI_DONE);
    } else if ((status & BATTLE_STATUS_10) && battle_formulas.battle_status10_turn_test(BATTLE_SIDE_ENEMY)) {
        text(task, work, TEXT_STATUS10);
        task->set_substate(task, AI_DONE);
    } else if (status & BATTLE_STATUS_11) {
        // The remainder 0 to 7 picks one of the texts 131 to 138.
        text(task, work, TEXT_STATUS11 + pad_random.pad_random_next() % 8);
        task->set_substate(task, AI_DONE);
    } else {
        choose(ai_of(task));
        task->set_substate(task, AI_ACT);
    }
}

// An entrance that has already ended had entered.
bool entered(void* work) {
    // The cast is valid only in AI_ENTERED, when the place holds the entrance started by
    // AI_ENTRANCE.
    const auto* e = (const battle_entrance*)place(work);
    return !e || e->entered;
}

} // namespace

task_object* battle_ai_new() {
    return task_create(battle_ai_task, (int32_t)sizeof(battle_ai_record), BATTLE_AI_PLACES * (int32_t)TASK_PLACE_SIZE);
}

// State 0 settles flight. State 1 first cancels a queued flee event, then checks statuses, chooses
// and acts, and AI_DONE closes the turn. A switch detours through AI_ENTRANCE, AI_ENTERED and
// AI_ARRIVAL before AI_DONE. Sub-states that start a child leave it in the place, and later ones
// return each frame until it is empty.
void battle_ai_task(task_object* task, void* work) {
    battle_ai_record* ai = ai_of(task);
    if (task->state == 0) {
        flight_check(task, work);
        return;
    }
    if (task->state != 1) return;
    switch (task->substate) {
    case AI_STATUS:
        status_or_choice(task, work);
        break;
    case AI_ACT:
        act(task, work);
        break;
    case AI_DONE:
        if (place(work)) return;
        task->set_state(task, TASK_STATE_END);
        // The next turn is queued only after the place has emptied, so it cannot be queued while
        // this action is still playing.
        battle_queue_push3(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_ENEMY, 0));
        break;
    case AI_ARRIVAL:
        if (place(work)) return;
        // The name comes from the current fighter's record, so this has to follow the change of
        // current_fighter in AI_ENTERED.
        caption(task, work, KIND_ARRIVAL, (int16_t)le16(enemy_record() + BATTLE_ENEMY_NAME));
        task->set_substate(task, AI_DONE);
        break;
    case AI_ENTRANCE:
        if (place(work)) return;
        place(work) = &battle_music_new(battle_slot(BATTLE_SIDE_ENEMY, ai->switch_target)->species, 1, 0)->task;
        wfightmn_800AA9F0(BATTLE_SIDE_ENEMY, 0);
        task->set_substate(task, AI_ENTERED);
        break;
    case AI_ENTERED:
        // Waits for the entered flag, not for the end of the entrance; the current fighter changes
        // while the entrance may still be running, and AI_ARRIVAL waits out the rest.
        if (!entered(work)) return;
        battle.current_fighter[1] = ai->switch_target;
        task->set_substate(task, AI_ARRIVAL);
        break;
    default: // AI_FLIGHT_EVENT
        // The counter separates the first frame, which searches the queue, from the frames that
        // wait for the caption.
        if (task->counter == 0) {
            int32_t found = battle_queue_funcs.battle_queue_find(FLEE_EVENT, BATTLE_SIDE_ENEMY, enemy_index());
            if (found >= 0) {
                text(task, work, TEXT_FLIGHT_CANCELLED);
                // The entry stays in the queue with its code zeroed, so the positions of the other
                // entries do not shift.
                battle_queue.entries[found].code = 0;
                task->counter = 1;
            } else {
                task->next_substate(task);
            }
        } else if (!place(work)) {
            task->next_substate(task);
        }
        break;
    }
}

int32_t fightstg_80088394(int32_t choice) {
    const fighter_slot& current = enemy();
    if (choice >= BATTLE_CHOICE_SLOT_0 - 2 && choice <= BATTLE_CHOICE_SLOT_0) {
        // Choice -2 gives slot 0, -3 slot 1 and -4 slot 2. A named slot is refused when its
        // fighter has no hit points or is of the current species, which also rules out the current
        // slot.
        int32_t k = BATTLE_CHOICE_SLOT_0 - choice;
        const fighter_slot& f = *battle_slot(BATTLE_SIDE_ENEMY, k);
        return f.species != current.species && f.hp != 0 ? k : -1;
    }
    // Two places suffice for three slots because the current one is skipped; more fighters per
    // side would need a larger array. The random number is drawn only when there are two
    // candidates.
    int32_t candidates[2];
    int32_t n = 0;
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++)
        if (k != enemy_index() && standing(*battle_slot(BATTLE_SIDE_ENEMY, k))) candidates[n++] = k;
    if (n == 0) return -1;
    if (n == 1) return candidates[0];
    return candidates[pad_random.pad_random_next() & 1];
}

int32_t fightstg_80088C2C(int32_t type, int32_t a) {
    const fighter_slot& e = enemy();
    const fighter_slot& p = *battle_current_slot(BATTLE_SIDE_PARTY);
    switch (type) {
    case 0: return 1;
    // An argument of 64 holds for the remainders 0 to 63 of 128.
    case 1: return pad_random.pad_random_next() % ARGUMENT_SCALE < a;
    case 2: return e.hp < threshold(e, a);
    case 3: return e.hp >= threshold(e, a);
    case 4: return e.mp < a;
    case 5: return e.mp >= a;
    case 6: return p.hp < threshold(p, a);
    case 7: return p.hp >= threshold(p, a);
    case 8: return party_first_species();
    case 9: return (p.status & BATTLE_STATUS_12) != 0;
    case 10: return other_enemy_standing(a);
    case 11: return a == battle.field_element;
    case 12: return a == records_state.battle_id;
    case 13: return a == records_state.encounter_byte;
    case 14: return e.attack_boost != 0;
    case 15: return e.bonus_stat1 < 0;
    case 16: return e.bonus_stat2 < 0;
    case 17: return e.bonus_stat5 < 0;
    // Changed from the console, which divided by the argument: 0 makes the condition false.
    case 18: return a != 0 && e.turns % a == 0;
    // An unknown type counts as true, so in choose() such an entry is taken and hides those after
    // it.
    default: return 1;
    }
}

int32_t fightstg_80089148(int32_t kind) {
    const uint8_t* record = enemy_record();
    switch (kind) {
    case 1: return BATTLE_CHOICE_ATTACK;
    case 2: return (int16_t)le16(record + BATTLE_ENEMY_TECHNIQUE_A);
    case 3: return (int16_t)le16(record + BATTLE_ENEMY_TECHNIQUE_B);
    case 4: return BATTLE_CHOICE_FLEE;
    // Kind 5 gives -2, 6 gives -3, 7 gives -4, and 8 gives -5, which is BATTLE_CHOICE_RANDOM_SLOT;
    // the choice constants must stay consecutive for this.
    case 5: case 6: case 7: case 8: return BATTLE_CHOICE_SLOT_0 - (kind - 5);
    default: return BATTLE_CHOICE_NONE;
    }
}

void fightstg_80089214() {}
