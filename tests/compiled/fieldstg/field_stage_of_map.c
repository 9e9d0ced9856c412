/* Which stage script a map runs, and the map-data slots its init sets. */
#include "field.h"

int32_t field_map_data[8];

/* Rebuilt by each field_load_map_data that finds its slot set, so it describes the map data read
   last; width and height count blocks of 128 pixels. */
struct map_data_state {
    const uint8_t* sections[6];
    int32_t width, height;
} field_map_state;

void field_stage_of_map(void) {
    const struct field_map_row* row = gamestate_data.game_mode == FIELD_MAP_45 ? field_map_table_45 : field_map_table;
    int32_t map = gamestate_data.funcs.gamestate_current_map();
    /* Clears word by word up to and including special_move. The entry position and direction lie
       behind it and survive, so a field added to the record must go on the right side of
       special_move. */
    int32_t* word = &field_stage_info.script_file;
    while (word <= &field_stage_info.special_move) *word++ = 0;
    for (; row->map != 0; row++) {
        if (row->map == map) {
            field_stage_info.script_file = row->file;
            field_stage_info.script_entry = row->entry;
            return;
        }
    }
    for (;;) {
    }
}

void field_set_map_data(int32_t slot, int32_t value) { field_map_data[slot] = value; }

/* Descends from a 128-pixel block through quarters of 64, 32, 16 and 8 pixels to one byte per
   pixel. Point (200, 70) takes block 1 of row 0, quarters 3, 0, 0 and 1, then byte 48 of the last
   cell. The point must lie within the map. */
static uint8_t map_attribute(int32_t x, int32_t y) {
    const uint8_t* const* s = field_map_state.sections;
    int32_t b0 = s[0][2 + (y / 128) * field_map_state.width + x / 128];
    int32_t b1 = s[1][b0 * 4 + (y & 64 ? 2 : 0) + (x & 64 ? 1 : 0)];
    int32_t b2 = ((const int16_t*)s[2])[b1 * 4 + (y & 32 ? 2 : 0) + (x & 32 ? 1 : 0)];
    int32_t b3 = ((const int16_t*)s[3])[b2 * 4 + (y & 16 ? 2 : 0) + (x & 16 ? 1 : 0)];
    int32_t b4 = ((const int16_t*)s[4])[b3 * 4 + (y & 8 ? 2 : 0) + (x & 8 ? 1 : 0)];
    return s[5][(b4 * 8 + (y & 7)) * 8 + (x & 7)];
}

uint8_t field_load_map_data(int32_t slot, const int32_t* point) {
    const uint8_t* entry;
    int32_t i;
    /* An unset slot reads as 0, which field_npc_collision treats as closed ground. */
    if (field_map_data[slot] == 0) return 0;
    entry = cdload_module.cdload_get_entry(field_map_data[slot]);
    /* The entry starts with six byte offsets, counted from its own start. */
    for (i = 0; i < 6; i++) field_map_state.sections[i] = entry + ((const int32_t*)entry)[i];
    field_map_state.width = field_map_state.sections[0][0];
    field_map_state.height = field_map_state.sections[0][1];
    return map_attribute(point[0], point[1]);
}

/* On a map entered again the slot is ignored, so the walk slot chosen earlier stays. */
int32_t field_map_is_new(int32_t slot) {
    int32_t is_new = gamestate_data.new_map;
    if (is_new) gamestate_data.walk_slot = slot;
    return is_new;
}

void field_set_walk_slot(int32_t slot) { gamestate_data.walk_slot = slot; }

/* Searches 30 records of 48 bytes by the word at byte 4; 0 means no match. */
void* field_find_entry(void* table, int32_t key) {
    uint8_t* record = table;
    int32_t n;
    for (n = 0; n < 30; n++, record += 48)
        if (*(int32_t*)(record + 4) == key) return record;
    return 0;
}
