/* The lookups of the fixed tables. */
#include "records.h"

#include "gamestate.h"

/* Looks up species, items and item categories in fixed tables and holds a few settings and results
   that other modules share. Other modules reach most lookups through function pointers, and
   records_list_owned joins the category lists with the bag and equipment counts in gamestate_data.
   The language set here also steers the save file's name and the pads' button order. */
int32_t records_language PINNED(records_language) = 2;
int32_t records_60hz PINNED(records_60hz);
uint8_t records_techniques[RECORDS_TECHNIQUES][18] PINNED(records_techniques);
struct records_battle_results_record records_battle_results PINNED(records_battle_results);
int32_t records_field_menu_choice[2] PINNED(records_field_menu_choice);

/* A linear search: the first record whose id is the one asked for. */
static const struct species_record *records_get_vexling(int32_t id) {
    const struct species_record *s = records_species;
    int32_t left = RECORDS_SPECIES;
    do {
        if (s->id == id) return s;
        s++;
    } while (--left);
    return 0;
}

/* Gives the position in the table rather than the record, or -1 when no species has the id. */
int32_t records_species_index(int32_t id) {
    int32_t i;
    for (i = 0; i < RECORDS_SPECIES; i++)
        if (records_species[i].id == id) return i;
    return -1;
}

/* Item ids start at 1, so id 1 is element 0, and 0 or less gives null. There is no upper check. */
static const struct item_record *records_item(int32_t id) {
    if (id <= 0) return 0;
    return &records_items[id - 1];
}

/* Goes from item to type to icon. Unlike records_item it has no guard, so the id must be at least
   1. */
static uint8_t records_char_table(int32_t id) { return records_icons[records_items[id - 1].type]; }

static int32_t records_item_is(int32_t id, int32_t kind) { return records_items[id - 1].kind == kind; }

/* The category's items in the bag (and, with bit 31, those only worn), in the list's order. */
static int32_t records_list_owned(int32_t category, uint16_t *out) {
    /* Bit 31 makes category negative and is masked off for the index: 0x80000003 lists category 3
       with worn items included. */
    int32_t which = category & 0x7FFFFFFF, count = 0;
    const uint16_t *id;
    if (which >= RECORDS_CATEGORIES) return 0;
    for (id = records_categories[which]; *id; id++) {
        /* An item both in the bag and worn is written once. out gets no end mark, so it needs room
           for the whole category and the caller must use the count. */
        if (gamestate_data.bag[*id] || (category < 0 && gamestate_data.equipped[*id])) out[count++] = *id;
    }
    return count;
}

static void records_clear_choice(void) {
    int16_t *c;
    for (c = records_state.counters; c < records_state.counters + 8; c++) *c = 0;
}

struct records_funcs_record records_funcs PINNED(records_funcs) = {
    records_item, records_char_table, records_item_is, records_list_owned,
};

const struct species_record *(*records_get_vexling_func)(int32_t id) PINNED(records_get_vexling_func) = records_get_vexling;

struct records_state_record records_state PINNED(records_state) = {.records_clear_choice = records_clear_choice};
