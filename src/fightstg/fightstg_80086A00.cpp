// A fighter's entrance: the new species' model waits hidden under the next key while the camera
// turns to the side, the other side steps out of view, and at the height of a white flash the
// new model takes the side's key; two species also change the arena or the battle music. Not
// the handlers that wait for it.
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_arena_object.h"
#include "src/fightstg/battle_camera.h"
#include "src/fightstg/battle_scene.h"
#include "src/fightstg/battle_status.h"
#include "src/main/cdload.h"
#include "src/main/gfx.h"
#include "src/main/heap.h"
#include "src/main/records.h"
#include "src/main/sound.h"

namespace {

// HIDE_AFTER, FLASH_AFTER and the two WAIT values are compared with a counter fed by
// gfx_frame_ticks, while GLIDE_FRAMES and FLASH_FRAMES are lengths handed to the camera and flash
// calls.
enum : int32_t {
    SPECIES_ARENA = 466, // enters into arena 22
    SPECIES_MUSIC = 467, // enters to its own music
    ARENA_ENTERED = 22,
    ARENA_FILE = 1762,
    MUSIC_BANK = 38,
    PARTY_VIEW = 10,
    ENEMY_VIEW = 2,
    GLIDE_FRAMES = 60,
    FLASH_FRAMES = 60,
    HIDE_AFTER = 30,  // time units until the other side is hidden
    FLASH_AFTER = 60, // until the flash
    WAIT_ARENA = 10,  // time units after the flash, species 466
    WAIT_OTHERS = 120,
    SEQUENCE_ENTERED = 13,
};

enum : uint32_t {
    MUSIC_FADED = 0x60900000,
    MUSIC_ENTERED = 0x60980000,
    ENTRANCE_SOUND = 0xA0045EC9,
};

int32_t key_of(const battle_entrance* e) { return e->side; }
// The subtraction swaps the two sides only as long as BATTLE_SIDE_PARTY is 0.
int32_t other_key(const battle_entrance* e) { return BATTLE_SIDE_ENEMY - e->side; }
int32_t view_of(const battle_entrance* e) { return e->side == BATTLE_SIDE_PARTY ? PARTY_VIEW : ENEMY_VIEW; }

// Does nothing when the scene has no model under the other side's key.
void show_other(const battle_entrance* e, int32_t on) {
    if (battle_model_control* m = battle_scene_find(other_key(e))) m->pass_a.on = on;
}

// State 0, run once per frame: finds the objects and requests the model file, waits for it, then
// for species 466 and 467 also loads an extra file or sound bank before the entrance may begin.
void set_up(battle_entrance* e) {
    task_object* task = &e->task;
    switch (task->substate) {
    case 0:
        e->scene = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_SCENE, -1, -1);
        e->camera = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_CAMERA, -1, -1);
        e->arena = heap_objects.heap_objects_find(BATTLE_TASK_CLASS_ARENA, -1, -1);
        cdload_module.cdload_request(battle_model_file(e->species));
        task->next_substate(task);
        return;
    case 1:
        if (cdload_module.cdload_pending(battle_model_file(e->species))) return;
        // The side's own key still belongs to the old model, so the new one is added under key + 1
        // until take_the_place moves it.
        battle_scene_add(key_of(e) + 1, e->species, 0);
        if (e->species == SPECIES_ARENA || e->species == SPECIES_MUSIC) task->next_substate(task);
        else task->set_state(task, 1);
        return;
    default:
        // Step 0 issues the request once; later frames only poll, so nothing is requested twice.
        if (task->step == 0) {
            if (e->species == SPECIES_ARENA) {
                cdload_module.cdload_request(ARENA_FILE);
            } else {
                sound_module.sound_music_fade(MUSIC_FADED);
                sound_module.sound_load_bank(MUSIC_BANK);
            }
            task->next_step(task);
            return;
        }
        // Species 466 waits for its arena file, 467 for the sound system to finish with the bank
        // that MUSIC_ENTERED is played after.
        if (e->species == SPECIES_ARENA ? cdload_module.cdload_pending(ARENA_FILE) != 0 : sound_module.sound_busy() != 0)
            return;
        task->set_state(task, 1);
        return;
    }
}

// The rekey must come first: the placing, the lookup and the sequence request below all go by the
// side's own key and would otherwise miss the new model.
void take_the_place(battle_entrance* e) {
    e->entered = 1;
    battle_scene_rekey(key_of(e) + 1, key_of(e));
    battle_scene_place(key_of(e));
    if (battle_model_control* m = battle_scene_find(key_of(e))) {
        m->pass_a = {1, BATTLE_MODEL_LAYER, 0};
        m->requested = SEQUENCE_ENTERED;
    }
    battle_camera_set(e->camera, battle_camera_fighter_view(e->camera, e->side, view_of(e)));
    if (e->species == SPECIES_ARENA) {
        records_state.arena_id = ARENA_ENTERED;
        // Fades of one frame each, since the white flash already covers the exchange; without an
        // arena object only the recorded id changes.
        if (e->arena) battle_set_change(e->arena, ARENA_ENTERED, 1, 1);
    } else if (e->species == SPECIES_MUSIC) {
        records_state.battle_music = (int32_t)MUSIC_ENTERED;
        sound_module.sound_play(MUSIC_ENTERED);
    }
}

// State 1, a chain of substates that each act once or wait; place 0 holds the flash from substate
// 2 until it is gone.
void run(battle_entrance* e) {
    task_object* task = &e->task;
    task_object** places = task_places(task);
    switch (task->substate) {
    case 0:
        battle_camera_glide(e->camera, nullptr, battle_camera_fighter_view(e->camera, e->side, view_of(e)), GLIDE_FRAMES);
        task->next_substate(task);
        return;
    case 1:
        task->counter += gfx_module.gfx_frame_ticks();
        // The step makes the hiding happen once while the counter runs on. At 2 ticks a frame from
        // zero, the other side vanishes on frame 15 and the flash follows after frame 30.
        if (task->step == 0 && task->counter >= HIDE_AFTER) {
            show_other(e, 0);
            task->step = 1;
        }
        if (task->counter >= FLASH_AFTER) task->next_substate(task);
        return;
    case 2:
        sound_module.sound_play(ENTRANCE_SOUND);
        places[0] = &battle_flash_new(FLASH_FRAMES)->task;
        task->next_substate(task);
        return;
    case 3: {
        auto* flash = (battle_flash*)places[0];
        // A flash that is gone has passed its full strength too.
        if (flash && flash->level < BATTLE_FLASH_FULL) return;
        take_the_place(e);
        task->next_substate(task);
        return;
    }
    case 4:
        if (places[0]) battle_flash_out((battle_flash*)places[0], FLASH_FRAMES);
        task->next_substate(task);
        return;
    case 5:
        // Waits for the flash's place to empty, so the closing delay starts only after the white
        // has gone.
        if (places[0]) return;
        task->next_substate(task);
        return;
    case 6:
        task->counter += gfx_module.gfx_frame_ticks();
        if (task->counter < (e->species == SPECIES_ARENA ? WAIT_ARENA : WAIT_OTHERS)) return;
        task->next_substate(task);
        return;
    default:
        // A party entrance glides back over 60 frames; an enemy one gets a single frame, in effect
        // a cut.
        battle_camera_glide(e->camera, nullptr, battle_camera_enemy_view(e->camera),
                            e->side == BATTLE_SIDE_PARTY ? GLIDE_FRAMES : 1);
        // Replaces the entrance sequence 13 with 2 for a weak fighter and 1 otherwise.
        if (battle_model_control* m = battle_scene_find(key_of(e))) m->requested = e->weak ? 2 : 1;
        show_other(e, 1);
        task->set_state(task, TASK_STATE_END);
        return;
    }
}

} // namespace

void fightstg_80086A00(task_object* task, void*) {
    auto* e = (battle_entrance*)task;
    if (task->state == 0) set_up(e);
    else if (task->state == 1) run(e);
}

// Any non-zero side_flag means the enemy side. Nothing is loaded here: the work starts when the
// task first runs in state 0.
battle_entrance* battle_music_new(int32_t species, int32_t side_flag, int32_t weak) {
    auto* e = (battle_entrance*)task_create(fightstg_80086A00, (int32_t)sizeof(battle_entrance),
                                            BATTLE_ENTRANCE_PLACES * (int32_t)TASK_PLACE_SIZE);
    e->species = species;
    e->side = side_flag ? BATTLE_SIDE_ENEMY : BATTLE_SIDE_PARTY;
    e->weak = weak;
    return e;
}
