// The battle main task: the set-up of the screen, the music, the resident tasks, the fighters
// and the first turns, then the event flow with the status-11 music; and the party's command
// turn.
#include <cstdint>

#include "src/fightstg/battle.h"
#include "src/fightstg/battle_actions.h"
#include "src/fightstg/battle_arena.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_caption.h"
#include "src/fightstg/battle_menu.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_scripts.h"
#include "src/fightstg/fightstg_8009B930.h"
#include "src/fightstg/fightstg_8009C4BC.h"
#include "src/fightstg/fightstg_8009F644.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/main/sound.h"
#include "src/wfightmn/wfightmn_800A5ECC.h"
#include "src/wfightmn/wfightmn_800A6920.h"
#include "src/wfightmn/wfightmn_800A9FF0.h"
#include "src/wfightmn/wfightmn_flow.h"

namespace {

// Runs a battle from its set-up to its event flow. While the main task is in state 0, setup goes
// through sub-states and steps over many frames: screen, music, resident tasks, fighters, image
// loader, first turns. State 1 then calls the event flow each frame and switches the music with
// status 11. The command turn is one handler of that flow: it opens the menu, turns the outcome
// into a child task or another sub-state, and queues the party's next turn. Child tasks live in
// the places of the work area, and a null place means that the child has ended.
enum : int32_t {
    CAPTION_KIND_PLAIN = 1,
    CAPTION_KIND_TEXT = 2,
    CAPTION_SURPRISE = 7,
    CAPTION_FLEE = 65,
    CAPTION_FLIGHT_DROPPED = 66,
    CAPTION_TURN_LOST = 86,
    BANK_SHIFT = 18,
    BANK_MASK = 0x7F,
    SPEED = 5,
    FIRST_TURN_SCALE = 8,
};

int32_t party_status11() {
    // All three slots are looked at, so a party fighter that is not the current one also counts.
    for (int32_t i = 0; i < BATTLE_SIDE_FIGHTERS; i++)
        if (battle_slot(BATTLE_SIDE_PARTY, i)->status & BATTLE_STATUS_11) return 1;
    return 0;
}

// The form party member 0 starts in: its base form after a surprise, else the form it was
// last in when it has forms.
int32_t starting_form(int32_t m, int32_t surprised) {
    int32_t base = battle_base_form(m);
    // The range test also protects the index into creatures below. Without a member the base form
    // is -1.
    if (surprised || m < 0 || m >= (int32_t)GAMESTATE_CREATURES) return base;
    int16_t forms[3];
    int32_t last = gamestate_data.creatures[m].active_skill; // the word after the block's code
    // A stored form of 0 means none, and it is used only if the creature has at least one form.
    if (gamestate_data.funcs.gamestate_find_skills(m, forms) >= 1 && last != 0) return last;
    return base;
}

// Runs one step before setup_fighters, which needs the scene task in its place to set the weak
// pose.
void create_residents(task_object** places) {
    places[BATTLE_MAIN_MENU] = (task_object*)battle_menu_new();
    places[BATTLE_MAIN_CAMERA] = battle_camera_new(BATTLE_MAIN_LAYER);
    places[BATTLE_MAIN_ARENA] = battle_object_new(records_state.arena_id, BATTLE_ARENA_FADE_IN);
    places[BATTLE_MAIN_SCENE] = battle_scene_new();
    places[BATTLE_MAIN_LIGHTS] = battle_lights_new(BATTLE_MAIN_LAYER);
}

void setup_fighters(task_object* task, task_object** places) {
    battle_kind_start();
    int32_t m = gamestate_data.funcs.gamestate_party_member(0);
    int32_t surprised = wfightmn_surprise_test();
    // The counter carries the result of the roll to first_turns, several frames later, so the
    // steps between must leave it alone.
    if (surprised) task->counter = 1;
    int32_t form = starting_form(m, surprised);
    battle_scene_add(BATTLE_SIDE_PARTY, form, 1);
    battle_scene_place(BATTLE_SIDE_PARTY);
    battle_scene_add(BATTLE_SIDE_ENEMY, records_state.enemies[0].species, 1);
    battle_scene_place(BATTLE_SIDE_ENEMY);
    // The slots have to be filled before the current fighter's HP is compared below.
    wfightmn_fill_slots(form);
    const fighter_slot* current = battle_current_slot(BATTLE_SIDE_PARTY);
    // The weak pose starts at a quarter of the maximum, rounded down: with 50 HP at most, 12 is
    // weak and 13 is not.
    if (current->max_hp / 4 >= current->hp) battle_scene_pose(places[BATTLE_MAIN_SCENE], BATTLE_SIDE_PARTY, 1);
    gfx_module.frame_ticks = 1;
    places[BATTLE_MAIN_EFFECT] = battle_effect3_new();
}

void show_text(task_object* task, void* work, int32_t text) {
    auto* main = (wfightmn_main_record*)task;
    main->caption_args[0] = text;
    main->caption_args[1] = 0;
    wfightmn_caption_show(task, work, CAPTION_KIND_TEXT);
}

void first_turns(task_object* task, void* work) {
    auto* main = (wfightmn_main_record*)task;
    if (task->counter) {
        // After a surprise the enemy's turn is queued at time 0 and the party's at half its usual
        // delay. Step 6 then holds the set-up until the caption in the handler's place has ended.
        battle_queue_push3(0);
        battle_queue_push2(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0) / 2);
        main->caption_args[0] = CAPTION_SURPRISE;
        wfightmn_caption_show(task, work, CAPTION_KIND_PLAIN);
        task->step = 6;
        battle_menu_call(BATTLE_MENU_STATUS);
    } else {
        const fighter_stats* a = battle_formulas.battle_fighter_build(BATTLE_SIDE_PARTY, 1, battle_current(BATTLE_SIDE_PARTY));
        int32_t party_speed = a->stats[SPEED];
        const fighter_stats* b = battle_formulas.battle_fighter_build(BATTLE_SIDE_ENEMY, 0, battle_current(BATTLE_SIDE_ENEMY));
        // A speed of 0 is treated as 1: the console divided by it.
        int32_t k = b->stats[SPEED] * FIRST_TURN_SCALE / (party_speed ? party_speed : 1);
        // k is the enemy's speed times 8 over the party's. Speeds 60 and 40 give 480 / 40 = 12, a
        // chance of 12 in 128; equal speeds give 8 in 128.
        int32_t enemy_first = pad_random.pad_random_next() % BATTLE_SURPRISE_ROLL < k;
        // The party's delay serves both cases: whoever goes first gets 0 and the other side half
        // of t.
        int32_t t = battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0);
        if (enemy_first) {
            battle_queue_push3(0);
            battle_queue_push2(t / 2);
        } else {
            battle_queue_push2(0);
            battle_queue_push3(t / 2);
        }
        battle_menu_call(BATTLE_MENU_STATUS);
        task->next_state(task);
    }
    // Both branches come here, so item regeneration is queued after the first turns whoever opens
    // the battle.
    wfightmn_800A69B8();
}

void setup(task_object* task, void* work) {
    task_object** places = places_of(work);
    if (task->substate == 0) {
        wfightmn_screen_build();
        task->next_substate(task);
    }
    // Tested separately from sub-state 0, so the bank is requested in the same call that builds
    // the screen.
    if (task->substate == 1) {
        if (task->step != 1) {
            // The bank number is held in bits 18 to 24 of the music word: 0x00080003 gives bank 2.
            // The step changes at once so that the bank is requested a single time while later
            // calls poll sound_busy.
            sound_module.sound_load_bank((records_state.battle_music >> BANK_SHIFT) & BANK_MASK);
            task->next_step(task);
        }
        if (sound_module.sound_busy() == 0) {
            sound_module.sound_play((uint32_t)records_state.battle_music);
            task->next_substate(task);
        }
        return;
    }
    switch (task->step) {
    case 1:
        setup_fighters(task, places);
        task->step = 2;
        break;
    case 2:
        gfx_module.frame_ticks = 1;
        places[BATTLE_MAIN_LOADER] = wfightmn_load_new();
        task->step = 3;
        break;
    case 3:
        // The loader's place becomes null when its task ends, which shows that the images and
        // texts are in.
        if (!places[BATTLE_MAIN_LOADER]) task->step = 4;
        break;
    case 4:
        // Marks the opening fighter, whose species setup_fighters has stored in its slot by now.
        wfightmn_800A69F0();
        task->step = 5;
        break;
    case 5: first_turns(task, work); break;
    case 6:
        if (!places[BATTLE_MAIN_HANDLER]) task->next_state(task);
        break;
    // Step 0 lands here: the resident tasks are created before step 1 uses them.
    default:
        create_residents(places);
        task->next_step(task);
        break;
    }
}

} // namespace

void wfightmn_main_task(task_object* task, void* work) {
    auto* main = (wfightmn_main_record*)task;
    switch (task->state) {
    case 1: {
        wfightmn_event_step(task, work);
        int32_t p = party_status11();
        // The flag remembers which track was started, so a track is started on a change and not on
        // every frame. The test follows the event step, so a status that this frame's event gave
        // or removed counts at once.
        if (main->status11_music == 1 && !p) {
            sound_module.sound_play((uint32_t)records_state.battle_music);
            main->status11_music = 0;
        } else if (main->status11_music == 0 && p) {
            sound_module.sound_play(BATTLE_STATUS11_MUSIC);
            main->status11_music = 1;
        }
        break;
    }
    case 2:
    case 3: break;
    default: setup(task, work); break;
    }
}

void wfightmn_command_turn(task_object* task, void* work) {
    task_object** places = places_of(work);
    int32_t a = battle_current(BATTLE_SIDE_PARTY);
    switch (task->step) {
    case 0: {
        // Writing code 0 frees a queue entry. The fighter's events of code 8 and its pending
        // flight, code 4, are dropped when it gets a new command; the flight also gets a caption.
        int32_t i = battle_queue_funcs.battle_queue_find(8, BATTLE_SIDE_PARTY, a);
        if (i >= 0) battle_queue.entries[i].code = 0;
        i = battle_queue_funcs.battle_queue_find(4, BATTLE_SIDE_PARTY, a);
        if (i >= 0) {
            show_text(task, work, CAPTION_FLIGHT_DROPPED);
            battle_queue.entries[i].code = 0;
        }
        task->next_step(task);
        break;
    }
    case 1: {
        // Waits until the dropped flight's caption, if there was one, has left the place.
        if (places[BATTLE_MAIN_HANDLER]) return;
        uint8_t status = battle_slot(BATTLE_SIDE_PARTY, a)->status;
        // Status 10 is tested first, so a fighter with both statuses can lose its turn before
        // status 11 sends it past the menu.
        if ((status & BATTLE_STATUS_10) && battle_formulas.battle_status10_turn_test(BATTLE_SIDE_PARTY) != 0) {
            show_text(task, work, CAPTION_TURN_LOST);
            // Step 2 is not reached on this path, so the next party turn has to be queued here.
            battle_queue_push2(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0));
            task->set_substate(task, BATTLE_FLOW_WAIT);
        } else if (status & BATTLE_STATUS_11) {
            task->set_substate(task, BATTLE_FLOW_PICK);
        } else {
            battle_menu_call(BATTLE_MENU_COMMAND);
            task->next_step(task);
        }
        break;
    }
    case 2: {
        if (battle_menu_active() != 0) return;
        auto* menu = (battle_menu_dispatcher*)places[BATTLE_MAIN_MENU];
        int32_t outcome = menu->outcome;
        bool marks =
            outcome == BATTLE_OUTCOME_FLEE || outcome == BATTLE_OUTCOME_FORM || outcome == BATTLE_OUTCOME_SWITCH;
        if (marks && battle.battle_kind == BATTLE_KIND_SURE_HIT && battle.code24_flag) battle_queue_mark();
        switch (outcome) {
        case BATTLE_OUTCOME_ATTACK:
            places[BATTLE_MAIN_HANDLER] = battle_flow_new(BATTLE_SIDE_PARTY);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            break;
        case BATTLE_OUTCOME_FLEE:
            battle.escape_count++;
            // Fleeing is queued as an event of its own and not settled here; the next command turn
            // drops it if it is still waiting.
            battle_queue_push4(BATTLE_SIDE_PARTY);
            show_text(task, work, CAPTION_FLEE);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            break;
        case BATTLE_OUTCOME_FORM: task->set_substate(task, BATTLE_FLOW_FORM); break;
        case BATTLE_OUTCOME_ITEM:
            places[BATTLE_MAIN_HANDLER] = battle_turn_new(menu->value);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            break;
        case BATTLE_OUTCOME_TECHNIQUE:
            places[BATTLE_MAIN_HANDLER] = battle_turn2_new(BATTLE_SIDE_PARTY, menu->value);
            task->set_substate(task, BATTLE_FLOW_WAIT);
            break;
        case BATTLE_OUTCOME_SWITCH: task->set_substate(task, BATTLE_FLOW_SWITCH); break;
        case BATTLE_OUTCOME_JOINT_SWITCH: task->set_substate(task, BATTLE_FLOW_JOINT_SWITCH); break;
        default: task->set_substate(task, BATTLE_FLOW_FALLBACK); break;
        }
        // Reached by all the outcomes, including those that go on in another sub-state, so the
        // party gets its next turn whatever was chosen.
        battle_queue_push2(battle_queue_funcs.battle_select_by_kind(BATTLE_SIDE_PARTY, 0));
        break;
    }
    default: break;
    }
}
