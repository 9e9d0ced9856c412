/* The game's persistent state (the save slot's image, then its 24 function slots), the story
   flags with their condition tables, and the tables of party rows, starter cards and
   equipment sets. */
#ifndef GAMESTATE_H
#define GAMESTATE_H
#include "console.h"

enum {
    GAMESTATE_CREATURES = 8,
    GAMESTATE_ITEMS = 403,
    GAMESTATE_CARDS = 317,
    GAMESTATE_DECK_CARDS = 40,
    GAMESTATE_SKILLS = 44,
    STAT_LEVEL = 0,
    STAT_HP = 2,
    STAT_MP = 4,
    STATS = 19,
    TOTALS = 22,
};

struct vexling_skill {
    int16_t id; /* 0 free; skills from 3 */
    uint8_t learned;
    uint8_t state[17];
};

struct vexling_record {
    char name[24];
    int32_t experience;
    int16_t stats[STATS];
    int16_t reductions[3];
    int16_t set_skills[3];
    int16_t spare;
    struct vexling_skill skills[GAMESTATE_SKILLS];
    int16_t equipped[6];
};

struct creature_block {
    int32_t code; /* 0 not joined; the creature's index + 3 once it has */
    int32_t spare;
    struct vexling_record record;
    int32_t tail[2]; /* the last block's last word is game_mode */
};

struct deck {
    char name[22];
    int16_t cards[GAMESTATE_DECK_CARDS];
};

struct gamestate_funcs_record {
    void (*gamestate_new_game)(void);
    void (*gamestate_apply_pending_map)(void);
    int32_t (*gamestate_current_map)(void);
    int32_t (*gamestate_scene_param)(void);
    void (*gamestate_set_pending_map)(int32_t map, int32_t param);
    int32_t (*gamestate_has_pending_map)(void);
    int32_t (*gamestate_previous_map)(void);
    int32_t (*gamestate_party_member)(int32_t slot);
    void (*gamestate_select_party_row)(int32_t row);
    void (*gamestate_add_point)(int32_t card, int32_t n);
    void (*gamestate_starter_cards)(void);
    int32_t (*gamestate_party_member_kind)(int32_t slot);
    void (*gamestate_set_stat)(int32_t n, int32_t stat, int32_t value);
    void (*gamestate_add_stat)(int32_t n, int32_t stat, int32_t delta);
    void (*gamestate_creature_totals)(int32_t n, int16_t *out);
    int32_t (*gamestate_find_skills)(int32_t n, int16_t *out);
    void (*gamestate_set_skills)(int32_t n, const int16_t *ids);
    void (*gamestate_list_skills)(int32_t n, int16_t *out);
    int32_t (*gamestate_learn_skill)(int32_t n, int32_t id);
    int32_t (*gamestate_get_skill)(int32_t n, int32_t id, uint8_t *out);
    int32_t (*gamestate_put_skill)(int32_t n, int32_t id, const uint8_t *in);
    struct vexling_record *(*gamestate_creature)(int32_t n);
    void (*gamestate_reset_clock)(void);
    void (*gamestate_play_time_tick)(void);
};

struct gamestate_record {
    uint8_t head[4];
    uint8_t started;
    uint8_t spare5[7];
    int32_t minus_one;
    uint8_t spare10[0x20];
    int32_t encounter_counter;
    int32_t return_map, return_x, return_y, return_facing;
    uint16_t gate_a, gate_b;
    int32_t play_acc;
    uint16_t hours, minutes, seconds, stopped;
    char name[24];
    int32_t money;
    int32_t party[3];
    uint8_t bag[GAMESTATE_ITEMS];
    uint8_t equipped[GAMESTATE_ITEMS];
    int8_t cards[GAMESTATE_CARDS];
    uint8_t card_marks[GAMESTATE_CARDS];
    uint8_t spare61c[12];
    struct deck decks[3];
    uint8_t spare75a[6];
    union {
        struct creature_block creatures[GAMESTATE_CREATURES];
        struct {
            uint8_t creature_bytes[GAMESTATE_CREATURES * sizeof(struct creature_block) - 4];
            int32_t game_mode;
        };
    };
    int32_t party_row;
    uint8_t flag_bytes[0x80];
    int32_t current_map, pending_map, previous_map, scene_param;
    uint8_t countdown[4];
    int32_t new_map;
    /* The field's map state: the map it belongs to, the walk slot, one map's variant, the draw
       level, the gauge game's counter, the darkness word, the flying height, the hidden spot. */
    int32_t last_field_map, walk_slot, map_variant, draw_level, gauge_counter, darkness, flying_height, hidden_spot;
    struct gamestate_funcs_record funcs;
};

_Static_assert(sizeof(struct vexling_record) == 972, "vexling record");
_Static_assert(sizeof(struct creature_block) == 988, "creature block");
_Static_assert(offsetof(struct gamestate_record, money) == 0x6C, "money");
_Static_assert(offsetof(struct gamestate_record, bag) == 0x7C, "bag");
_Static_assert(offsetof(struct gamestate_record, cards) == 0x3A2, "cards");
_Static_assert(offsetof(struct gamestate_record, decks) == 0x628, "decks");
_Static_assert(offsetof(struct gamestate_record, creatures) == 0x760, "creatures");
_Static_assert(offsetof(struct gamestate_record, game_mode) == 0x263C, "game mode");
_Static_assert(offsetof(struct gamestate_record, flag_bytes) == 0x2644, "flag bytes");
_Static_assert(offsetof(struct gamestate_record, current_map) == 0x26C4, "maps");
_Static_assert(offsetof(struct gamestate_record, darkness) == 0x26F0, "darkness");
_Static_assert(offsetof(struct gamestate_record, funcs) == 9980, "function slots");

extern struct gamestate_record gamestate_data PINNED(gamestate_data);

/* The story flags: group 0's eight bytes, then the record's five slots. */
struct gamestate_flags_record {
    uint8_t bytes[8];
    int32_t (*gamestate_flag_test_list)(const uint16_t *list);
    void (*gamestate_flag_set)(int32_t id, int32_t value);
    int32_t (*gamestate_flag_test)(int32_t id, int32_t want);
    void (*gamestate_flag_set_list)(const uint16_t *list);
    void (*gamestate_map_enter_flags)(void);
};

extern struct gamestate_flags_record gamestate_flags PINNED(gamestate_flags);

/* A condition record: the first whose id equals a flag's index is used; an id of 0xFF ends
   the table. */
struct condition_record {
    uint8_t id, op, arg;
};

struct mode_range {
    uint8_t low, high;
};

extern const struct condition_record gamestate_conditions[];
extern const struct mode_range gamestate_mode_ranges[3];
extern const int32_t gamestate_prices_a[3];
extern const uint16_t gamestate_prices_b[3];
extern const int32_t gamestate_prices_c[2];
extern const int16_t gamestate_strength_thresholds[3];

extern const uint8_t gamestate_party_rows[3][3];
extern const int32_t gamestate_starter_list[GAMESTATE_DECK_CARDS];
extern const int16_t gamestate_equipment_sets[GAMESTATE_CREATURES][4];
extern const int16_t gamestate_set_bonuses[GAMESTATE_CREATURES][6];

#endif
