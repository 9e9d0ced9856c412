/* The executable's fixed tables (species, items and their equipment data, icons, category
   lists, techniques), the lookups the game reads them through and the shared words beside
   them. */
#ifndef RECORDS_H
#define RECORDS_H
#include "console.h"

enum { RECORDS_SPECIES = 52, RECORDS_ITEMS = 402, RECORDS_CATEGORIES = 5, RECORDS_TECHNIQUES = 443 };

struct species_record {
    uint16_t id;
    int16_t stats[8];    /* stats 6 to 13 */
    int16_t stats14[4];  /* stats 14 to 17 */
    int16_t stat18;
    uint8_t battle[0x3F - 0x1C];
    uint8_t hp, mp;
    uint8_t menus[0x55 - 0x41];
    uint8_t name_text;
    uint8_t rest[2];
};
_Static_assert(sizeof(struct species_record) == 88, "species record");

/* An item's equipment data: i16 values at 0, 6, 8, 10 and 12 and kind bytes at 8 and 10 to 13,
   read by the item's type. */
typedef uint8_t equipment_record[16];

struct item_record {
    const uint8_t *equipment;
    uint16_t value0, value1;
    uint8_t kind, type;
};
_Static_assert(sizeof(struct item_record) == 12, "item record");

struct records_funcs_record {
    const struct item_record *(*records_item)(int32_t id);
    uint8_t (*records_char_table)(int32_t id);
    int32_t (*records_item_is)(int32_t id, int32_t kind);
    int32_t (*records_list_owned)(int32_t category, uint16_t *out);
};

/* An enemy of a battle: its species and four values. */
struct enemy_record {
    int32_t id;
    int16_t values[4];
};

/* The encounter record: the battle the field requests, with its enemies, setting and
   restrictions, and the special-map values. */
struct records_state_record {
    int32_t encounters_on;
    int32_t debug_values[2];
    int32_t parameters[2];
    int32_t battle_id;
    struct enemy_record enemies[3];
    uint16_t setting;
    uint8_t restrictions[12];
    int32_t special_group;
    int32_t special_value;
    void (*records_clear_choice)(void);
    int16_t counters[8];
};
_Static_assert(offsetof(struct records_state_record, records_clear_choice) == 84, "encounter record's slot");

/* What a won battle leaves for the battle report: the reward row, an item, the money slot and
   per party slot whether it took part and the skills it used. */
struct records_battle_results_record {
    int16_t reward;
    int16_t item;
    int16_t money_slot;
    uint8_t slots[3][4];
    uint8_t unused[2];
};
_Static_assert(sizeof(struct records_battle_results_record) == 0x14, "battle results");

extern struct records_funcs_record records_funcs PINNED(records_funcs);
extern struct records_battle_results_record records_battle_results PINNED(records_battle_results);
/* The field menu's last choice and whether it offered its extra option. */
extern int32_t records_field_menu_choice[2] PINNED(records_field_menu_choice);
extern struct records_state_record records_state PINNED(records_state);
extern const struct species_record *(*records_get_vexling_func)(int32_t id) PINNED(records_get_vexling_func);
extern int32_t records_language PINNED(records_language);
extern int32_t records_60hz PINNED(records_60hz);
extern uint8_t records_techniques[RECORDS_TECHNIQUES][18] PINNED(records_techniques);

extern const struct species_record records_species[RECORDS_SPECIES];
extern const struct item_record records_items[RECORDS_ITEMS];
extern const equipment_record records_equipment[8];
extern const uint8_t records_icons[256];
extern const uint16_t *const records_categories[RECORDS_CATEGORIES];
extern const uint16_t records_category_lists[16];

/* The index (0 to 51) of the species of that id, or -1. */
int32_t records_species_index(int32_t id);

#endif
