// The battle's set-up pieces: the loader of the battle's images and texts, the battle screen's
// layers, the fighter slots at the start and the surprise roll.
#include "src/wfightmn/wfightmn_800A5ECC.h"

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/gfx.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "src/wfightmn/wfightmn_800A6920.h"

namespace {

enum : int32_t {
    IMAGE_FILE = 1110, // entry 1 the image, entry 0 its palette
    SHEET_FILES = 4,
    TEXT_FILES = 8,
    SURPRISE_SCALE = 32,
};

struct layer_row {
    int32_t cls;
    int16_t offset_x, offset_y;
    int32_t list; // the call list's size; 0 for none
};

const layer_row layer_rows[BATTLE_LAYERS] = {
    {1, 160, 120, 0}, {1, 160, 120, 100}, {8, 160, 120, 40}, {1, 160, 120, 100},
    {12, 160, 120, 100}, {1, 0, 0, 0}, {1, 0, 0, 10},
};

struct sheet_row {
    int32_t file;
    int16_t x, y;
};

const sheet_row sheet_rows[SHEET_FILES] = {{1950, 320, 256}, {1966, 448, 256}, {2017, 512, 256}, {2019, 576, 256}};

GAME_DATA(wfightmn) vram_rect battle_screen_rect = {0, 0, 320, 240};

// The eight files of the texts: two of their own, six of the game's language.
void text_files(int32_t (&files)[TEXT_FILES]) {
    int32_t l = records_language;
    const int32_t list[TEXT_FILES] = {646, 1109, l + 127, l + 78, l + 162, l + 155, l + 106, l + 99};
    for (int32_t i = 0; i < TEXT_FILES; i++) files[i] = list[i];
}

void upload_entry(wfightmn_load_record* loader, int32_t n, int32_t x, int32_t y) {
    tim_object* previous = tim_module;
    tim_make_current(&loader->tim);
    tim_set_image_pos(x, y);
    const uint8_t* entry = cdload_module.cdload_get_entry(IMAGE_FILE << 16 | n);
    if (entry) tim_upload(entry);
    tim_make_current(previous);
}

void upload_sheet(wfightmn_load_record* loader, const sheet_row& row) {
    tim_object* previous = tim_module;
    tim_make_current(&loader->tim);
    tim_set_image_pos(row.x, row.y);
    tim_upload_file(cdload_module.cdload_load_file(row.file));
    tim_make_current(previous);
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
            cdload_module.cdload_request(IMAGE_FILE);
            for (const sheet_row& row : sheet_rows) cdload_module.cdload_request(row.file);
            task->next_step(task);
        } else if (step == 1) {
            if (cdload_module.cdload_pending(IMAGE_FILE)) return;
            tim_object* previous = tim_module;
            tim_init(&loader->tim);
            tim_make_current(previous);
            upload_entry(loader, 1, 512, 0);
            upload_entry(loader, 0, 0, 244);
            task->next_step(task);
        } else if (step <= 1 + SHEET_FILES) {
            const sheet_row& row = sheet_rows[step - 2];
            if (cdload_module.cdload_pending(row.file)) return;
            upload_sheet(loader, row);
            task->next_step(task);
        } else {
            cdload_module.cdload_free(IMAGE_FILE);
            for (const sheet_row& row : sheet_rows) cdload_module.cdload_free(row.file);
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

void wfightmn_screen_build() {
    gfx_module.gfx_reset();
    gfx_module.gfx_create_buffers(BATTLE_SCREEN_BUFFER_BYTES);
    gfx_module.gfx_init_display(320, 240, 0, 0);
    for (int32_t i = 0; i < BATTLE_LAYERS; i++) {
        const layer_row& row = layer_rows[i];
        gfx_layer* layer = gfx_module.gfx_add_layer(&battle_screen_rect, row.cls, BATTLE_LAYER_FIRST + i);
        layer->set_clip_pos(layer, row.offset_x, row.offset_y);
        if (row.list) layer->list_create(layer, row.list);
    }
}

void wfightmn_fill_slots(int32_t form) {
    for (int32_t i = 0; i < BATTLE_SIDE_FIGHTERS; i++) {
        int32_t m = gamestate_data.funcs.gamestate_party_member(i);
        if (m < 0) continue;
        const vexling_record* creature = gamestate_data.funcs.gamestate_creature(m);
        if (!creature) continue;
        fighter_slot* slot = battle_slot(BATTLE_SIDE_PARTY, i);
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
    int32_t t = (SURPRISE_SCALE - records_state.enemies[0].stat0 - level) * f / SURPRISE_SCALE;
    int32_t r = pad_random.pad_random_next();
    return t > r % BATTLE_SURPRISE_ROLL || (r & (BATTLE_SURPRISE_ROLL - 1)) == 0 ? 1 : 0;
}
