// The battle's set-up pieces: the loader of the battle's images and texts, the battle screen's
// layers, the fighter slots at the start and the surprise roll.
#include "src/wfightmn/wfightmn_800A5ECC.h"

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/battle_screen.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A6920.h"

namespace {

// Gets a battle ready before its first turn. The loader task passes from state 0 to
// wfightmn_load_step, which runs once per call: sub-state 0 requests, uploads and frees the
// images, and the next sub-state requests the texts, waits for them and ends the task. The other
// functions stand apart from the loader. They build the screen's layers, copy the party's
// creatures and the encounter's enemies into the fighter slots, and roll for a surprise.
enum : int32_t {
    TOP_LIST = 10, // layer 0x1006's call list
    TEXT_FILES = 8,
    SURPRISE_SCALE = 32,
};

// The eight files of the texts: two of their own, six of the game's language.
void text_files(int32_t (&files)[TEXT_FILES]) {
    // The list is rebuilt on every call from records_language, so the files polled match the files
    // requested only while the language stays the same during the load.
    int32_t l = records_language;
    const int32_t list[TEXT_FILES] = {646, 1109, l + 127, l + 78, l + 162, l + 155, l + 106, l + 99};
    for (int32_t i = 0; i < TEXT_FILES; i++) files[i] = list[i];
}

} // namespace

void wfightmn_load_task(task_object* task, void*) {
    if (task->state == 0) {
        task->next_state(task);
        return;
    }
    wfightmn_load_step(task);
}

void wfightmn_load_step(task_object* task) {
    auto* loader = (wfightmn_load_record*)task;
    if (task->substate == 0) {
        int32_t step = task->step;
        if (step == 0) {
            for (int32_t n = 0; n < BATTLE_IMAGES; n++) cdload_module.cdload_request(battle_image_file(n));
            task->next_step(task);
        } else if (step <= BATTLE_IMAGES) {
            // Step n handles image n - 1, so step 3 waits for image 2 and uploads it. A pending
            // image leaves the step as it is for the next call.
            int32_t n = step - 1;
            if (cdload_module.cdload_pending(battle_image_file(n))) return;
            if (n == 0) {
                // The TIM object is set up once, with the first image; the object that was current
                // before is then made current again.
                tim_object* previous = tim_module;
                tim_init(&loader->tim);
                tim_make_current(previous);
            }
            battle_image_upload(&loader->tim, n);
            task->next_step(task);
        } else {
            battle_images_free();
            task->next_substate(task);
        }
        return;
    }
    int32_t files[TEXT_FILES];
    text_files(files);
    if (task->step == 0) {
        for (int32_t file : files) cdload_module.cdload_request(file);
        task->next_step(task);
        return;
    }
    for (int32_t file : files)
        if (cdload_module.cdload_pending(file)) return;
    task->set_state(task, TASK_STATE_END);
}

task_object* wfightmn_load_new() {
    return task_create(wfightmn_load_task, (int32_t)sizeof(wfightmn_load_record), 0);
}

void wfightmn_screen_build() { battle_screen_build(TOP_LIST); }

void wfightmn_fill_slots(int32_t form) {
    for (int32_t i = 0; i < BATTLE_SIDE_FIGHTERS; i++) {
        int32_t m = gamestate_data.funcs.gamestate_party_member(i);
        if (m < 0) continue;
        const vexling_record* creature = gamestate_data.funcs.gamestate_creature(m);
        if (!creature) continue;
        fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, i);
        // Party slot 0 alone takes the form passed in; the others start in their base form.
        slot->species = (int16_t)(i == 0 ? form : battle_base_form(m));
        slot->hp = creature->stats[2];
        slot->max_hp = creature->stats[3];
        slot->mp = creature->stats[4];
        slot->max_mp = creature->stats[5];
    }
    for (int32_t k = 0; k < BATTLE_SIDE_FIGHTERS; k++) {
        const records_enemy_entry& entry = records_state.enemies[k];
        fighter_slot* slot = battle_slot(BATTLE_SIDE_ENEMY, k);
        slot->species = (int16_t)entry.species;
        // Species 0 marks an empty enemy slot; its other fields are left untouched.
        if (slot->species == 0) continue;
        slot->max_hp = slot->hp = (int16_t)entry.hp;
        slot->max_mp = slot->mp = (int16_t)entry.gauge;
        const uint8_t* record = battle_table_funcs.battle_table_lookup(entry.species);
        if (record && le16(record + BATTLE_ENEMY_ITEM) != 0) slot->held_item = (int16_t)le16(record + BATTLE_ENEMY_ITEM);
    }
}

int32_t wfightmn_surprise_test() {
    int32_t f = records_state.surprise;
    if (f == 0) return 0;
    int32_t m = gamestate_data.funcs.gamestate_party_member(0);
    const vexling_record* creature = gamestate_data.funcs.gamestate_creature(m);
    int32_t level = creature ? creature->stats[0] : 0;
    // With f = 16, an enemy stat0 of 10 and level 6, t = (32 - 10 - 6) * 16 / 32 = 8, so
    // remainders 0 to 7 of 128 surprise. When t is 0 or negative, a roll that is a multiple of 128
    // still does.
    int32_t t = (SURPRISE_SCALE - records_state.enemies[0].stat0 - level) * f / SURPRISE_SCALE;
    int32_t r = pad_random.pad_random_next();
    return t > r % BATTLE_SURPRISE_ROLL || (r & (BATTLE_SURPRISE_ROLL - 1)) == 0 ? 1 : 0;
}
