// The field's random encounters and battle requests: the encounter counter that the running
// player's steps count down, the battles of the encounter areas and of the map's battle list,
// and the battle request that fills the battle record and leaves for the battle stage.
#include <cstring>

#include "port/game/patches.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

GAME_DATA(fieldstg) field_encounter_table field_encounter_funcs = {
    {2000, 3, 4, 6, 9, 18}, field_encounter_start, field_battle_start, field_encounter_step};
GAME_BSS(fieldstg) field_battle_record field_battles[FIELD_BATTLES];
GAME_BSS(fieldstg) records_enemy_entry field_battle_enemies[FIELD_BATTLES][FIELD_BATTLE_ENEMIES];

namespace {

// The special group's value by the first enemy's parity and the map: usual and rare, and in
// game mode 45 the same or other values.
struct special_row {
    uint8_t odd;
    int16_t first_map, last_map;
    int16_t usual, rare;
    int16_t usual_45, rare_45;
};

const special_row special_rows[] = {
    {1, 0x22A, 0x22A, 377, 390, 377, 390}, {1, 0x233, 0x233, 378, 391, 378, 391},
    {1, 0x235, 0x235, 378, 391, 378, 391}, {1, 0x237, 0x237, 378, 391, 378, 391},
    {1, 0x23A, 0x23C, 378, 391, 378, 391}, {1, 0x24A, 0x24A, 378, 391, 378, 391},
    {1, 0x24C, 0x24C, 378, 391, 378, 391}, {1, 0x261, 0x262, 385, 393, 385, 393},
    {1, 0x265, 0x266, 385, 393, 385, 393}, {1, 0x28C, 0x28C, 380, 391, 383, 392},
    {1, 0x28D, 0x28D, 380, 391, 377, 390}, {1, 0x28E, 0x28E, 380, 391, 376, 390},
    {1, 0x28F, 0x28F, 380, 391, 382, 392}, {1, 0x290, 0x290, 380, 391, 384, 393},
    {1, 0x291, 0x291, 380, 391, 385, 393}, {1, 0x296, 0x296, 380, 391, 386, 393},
    {1, 0x298, 0x298, 380, 391, 387, 394}, {1, 0x299, 0x299, 383, 392, 389, 394},
    {1, 0x2A1, 0x2A1, 384, 393, 384, 393}, {1, 0x2A3, 0x2A4, 384, 393, 384, 393},
    {1, 0x2A7, 0x2A9, 384, 393, 384, 393}, {1, 0x2B4, 0x2B4, 388, 394, 388, 394},
    {1, 0x2B6, 0x2B6, 388, 394, 388, 394}, {1, 0x2C9, 0x2CA, 388, 394, 388, 394},
    {1, 0x2CD, 0x2CE, 388, 394, 388, 394}, {0, 0x234, 0x235, 376, 390, 376, 390},
    {0, 0x237, 0x237, 376, 390, 376, 390}, {0, 0x23A, 0x23D, 376, 390, 376, 390},
    {0, 0x247, 0x247, 379, 391, 379, 391}, {0, 0x249, 0x249, 379, 391, 379, 391},
    {0, 0x24B, 0x24B, 379, 391, 379, 391}, {0, 0x266, 0x266, 386, 393, 386, 393},
    {0, 0x271, 0x271, 381, 392, 375, 390}, {0, 0x28C, 0x28C, 381, 392, 378, 391},
    {0, 0x28D, 0x28D, 381, 392, 377, 390}, {0, 0x28E, 0x28E, 381, 392, 376, 390},
    {0, 0x28F, 0x28F, 381, 392, 379, 391}, {0, 0x290, 0x290, 381, 392, 388, 394},
    {0, 0x296, 0x296, 381, 392, 380, 391}, {0, 0x299, 0x299, 381, 392, 381, 392},
    {0, 0x2A2, 0x2A4, 382, 392, 382, 392}, {0, 0x2A7, 0x2AA, 382, 392, 382, 392},
    {0, 0x2B1, 0x2B1, 387, 394, 387, 394}, {0, 0x2B3, 0x2B3, 387, 394, 387, 394},
    {0, 0x2B5, 0x2B5, 387, 394, 387, 394}, {0, 0x2CE, 0x2CE, 389, 394, 389, 394},
};
enum : int32_t { SPECIAL_USUAL = 375, SPECIAL_RARE = 390 };

// The map and its area numbers (a bit each) already logged as having no record.
GAME_BSS(fieldstg) int32_t field_encounter_logged_map;
GAME_BSS(fieldstg) uint32_t field_encounter_logged_areas[256 / 32];

const records_enemy_entry no_enemy = {};

int32_t current_map() { return gamestate_data.funcs.gamestate_current_map(); }

field_actor* player() { return (field_actor*)heap_objects.heap_objects_find(FIELD_ACTOR_CLASS, -1, 0); }

const field_encounter_record* encounters() { return (const field_encounter_record*)field_stage_info.encounter_areas; }

// The data never has an area number without an area, a rate class outside the step costs or
// a missing battle entry; where it does, no battle starts and the log says so instead of a
// read through null or past a table.
void no_record(const char* what, int32_t n) {
    port_log("encounters: map 0x%X: %s %d has no record", (unsigned)current_map(), what, n);
}

// A missing area is met on every counted step over it: it is logged once per map and area.
void no_area_record(int32_t a) {
    const int32_t map = current_map();
    if (map != field_encounter_logged_map) {
        memset(field_encounter_logged_areas, 0, sizeof field_encounter_logged_areas);
        field_encounter_logged_map = map;
    }
    uint32_t& word = field_encounter_logged_areas[a / 32];
    const uint32_t bit = 1u << (a % 32);
    if (word & bit) return;
    word |= bit;
    no_record("area", a);
}

const field_encounter_area* area_of(uint8_t a) {
    const field_encounter_area* area = a >= 1 && a <= FIELD_ENCOUNTER_AREAS ? encounters()->areas[a - 1] : nullptr;
    if (!area || area->rate_class < 0 || area->rate_class >= FIELD_RATE_CLASSES) {
        no_area_record(a);
        return nullptr;
    }
    return area;
}

uint8_t area_under_player() {
    field_actor* p = player();
    return p ? field_load_map_data(FIELD_MAP_DATA_ENCOUNTERS, &p->pixel_x) : 0;
}

// Whether the battle table holds the battle; a battle beyond it is logged.
bool battle_known(int32_t battle_id) {
    if (battle_id >= 0 && battle_id < FIELD_BATTLES) return true;
    no_record("battle", battle_id);
    return false;
}

// Copies the entry's parameters and requests its battle; a battle beyond the table changes
// nothing.
void request_entry(const field_battle_entry* entry, int32_t n) {
    if (!entry) {
        no_record("battle", n);
        return;
    }
    if (!battle_known(entry->battle_id)) return;
    records_state.arena_id = entry->params[0];
    records_state.battle_music = entry->params[1];
    field_battle(entry->battle_id);
}

int32_t special_value(int32_t first_enemy) {
    const uint8_t odd = first_enemy & 1;
    const int32_t r = pad_random.pad_random_next() & (odd ? 31 : 15);
    const int32_t map = current_map();
    const bool mode_45 = gamestate_data.game_mode == FIELD_GAME_MODE_45;
    for (const special_row& row : special_rows) {
        if (row.odd != odd || map < row.first_map || map > row.last_map) continue;
        if (mode_45) return r == 0 ? row.rare_45 : row.usual_45;
        return r == 0 ? row.rare : row.usual;
    }
    return r == 0 ? SPECIAL_RARE : SPECIAL_USUAL;
}

void draw_counter() {
    int32_t v = pad_random.pad_random_next() % FIELD_COUNTER_DRAW;
    if (v >= FIELD_COUNTER_HALVED) v = (v + FIELD_COUNTER_HALVED) / 2;
    gamestate_data.encounter_counter = v;
}

} // namespace

void field_encounter_step() {
    const field_stage_info_record& s = field_stage_info;
    if (field_map_data[FIELD_MAP_DATA_ENCOUNTERS] == 0 || !s.encounter_areas) return;
    if (s.event_running || s.battle_pending || s.special_move || s.transition_running) return;
    const uint8_t a = area_under_player();
    if (a == 0) return;
    const field_encounter_area* area = area_of(a);
    if (!area) return;
    gamestate_data.encounter_counter -= field_encounter_funcs.step_costs[area->rate_class];
    if (gamestate_data.encounter_counter > 0) return;
    if (!patches.encounters_off) {
        if (records_state.encounters_on) field_encounter_start();
    } else if (records_state.encounters_on) {
        patch_encounter_skipped(current_map(), a);
    }
    draw_counter();
}

void field_encounter_start() {
    const uint8_t a = area_under_player();
    const field_encounter_area* area = area_of(a);
    if (!area) return;
    const int32_t n = pad_random.pad_random_next() & (FIELD_AREA_ENTRIES - 1);
    request_entry(area->entries[n], n);
}

void field_battle_start(int32_t n) {
    const field_encounter_record* e = encounters();
    if (!e) return;
    // Only entry n itself is read: a hole before it stops nothing, while a hole at n, or an n
    // past the list, has no record.
    const field_battle_list* list = e->battle_list;
    if (!list || n < 0 || n >= list->count || !list->entries[n]) {
        no_record("battle", n);
        return;
    }
    request_entry(list->entries[n], n);
}

void field_battle(int32_t battle_id) {
    if (!battle_known(battle_id)) return;
    field_main* main = field_main_find();
    if (!main) return;
    main->scene_param = 0;
    main->next_map = gamestate_data.game_mode == FIELD_GAME_MODE_43 ? FIELD_BATTLE_MAP_43 : FIELD_BATTLE_MAP;
    field_stage_info.event_running = 1;
    field_stage_info.battle_pending = 1;
    main->task.set_state(&main->task, FIELD_MAIN_LEAVING);

    const field_battle_record& b = field_battles[battle_id];
    records_state.battle_id = battle_id;
    // A battle of a table not yet filled has no enemy records: read as no enemy.
    for (int32_t n = 0; n < FIELD_BATTLE_ENEMIES; n++)
        records_state.enemies[n] = b.enemies[n] ? *b.enemies[n] : no_enemy;
    records_state.surprise = (uint8_t)b.setting;
    records_state.encounter_byte = (uint8_t)(b.setting >> 8);
    memcpy(records_state.restrictions, b.settings_8, sizeof b.settings_8);
    memcpy(records_state.restrictions + sizeof b.settings_8, b.settings_4, sizeof b.settings_4);
    records_state.forced_drop = 0;
    const int32_t first = records_state.enemies[0].species;
    if (first >= FIELD_SPECIAL_FIRST && first <= FIELD_SPECIAL_LAST) {
        records_state.forced_drop = 1;
        records_state.forced_item = special_value(first);
    }
}

task_object* field_battle_five(task_object*) {
    field_battle_start(FIELD_BATTLE_FIVE_ENTRY);
    gamestate_flags.gamestate_flag_set(FIELD_BATTLE_FIVE_FLAG, 1);
    return nullptr;
}
