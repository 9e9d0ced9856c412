// The field's stage info and map table: the record that each map's stage init fills, the two
// tables from a map to its stage script, the map-data slots and the field's function tables.
#include "src/fieldstg/fieldstg_80087DB0.h"

#include <cstddef>
#include <cstring>

#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/field_transitions.h"
#include "src/main/gamestate.h"

GAME_BSS(fieldstg) field_stage_info_record field_stage_info;
GAME_BSS(fieldstg) int32_t field_map_data[FIELD_MAP_DATA_SLOTS];
// The game's data: the tables come from the disc.
GAME_BSS(fieldstg) field_map_record field_map_table[FIELD_MAP_RECORDS];
GAME_BSS(fieldstg) field_map_record field_map_table_45[FIELD_MAP_RECORDS_45];
GAME_BSS(fieldstg) field_script_object field_script_objects[FIELD_SCRIPT_OBJECTS];
GAME_BSS(fieldstg) int16_t field_event_ids[FLAGS_FIELD_EVENT_IDS];

GAME_DATA(fieldstg) field_map_funcs_record field_map_funcs = {
    field_set_map_data, field_load_map_data, field_walk_vector,  field_dir_vector,
    field_map_is_new,   field_set_walk_slot, field_npc_collision,
};
GAME_DATA(fieldstg) field_lookup_funcs_record field_lookup_funcs = {
    field_stage_of_map,
    field_actor_sprite_entry,
    field_actor_size,
    field_find_entry,
};
GAME_DATA(fieldstg) field_builtin_funcs_record field_builtin_funcs = {
    field_builtin_stage_init,
    window_anim_start,
    window_anim_step,
};

void field_stage_of_map() {
    const field_map_record* table = field_map_table;
    size_t count = FIELD_MAP_RECORDS;
    if (gamestate_data.game_mode == FIELD_GAME_MODE_45) {
        table = field_map_table_45;
        count = FIELD_MAP_RECORDS_45;
    }
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    // The arrival point of the map being left survives.
    memset(&field_stage_info, 0, offsetof(field_stage_info_record, entry_x));
    for (size_t n = 0; n < count && table[n].map != 0; n++) {
        if (table[n].map != map) continue;
        field_stage_info.script_file = table[n].file;
        field_stage_info.script_entry = table[n].entry;
        return;
    }
    // The console loops forever here; the port ends the game with its halt report.
    port_halt("src/fieldstg/fieldstg_80087DB0", FIELD_HALT_LINE);
}

void field_set_map_data(int32_t slot, int32_t value) { field_map_data[slot] = value; }

int32_t field_map_is_new(int32_t slot) {
    int32_t is_new = gamestate_data.new_map;
    if (is_new) gamestate_data.walk_slot = slot;
    return is_new;
}

void field_set_walk_slot(int32_t slot) { gamestate_data.walk_slot = slot; }
