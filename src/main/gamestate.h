// The game state record: the save-slot image with the map fields, followed by its module
// record of 24 function slots; and the executable's tables that a new game and the creature
// totals read.
#pragma once
#include <cstddef>
#include <cstdint>

struct vexling_record;

enum : uint32_t {
    GAMESTATE_RECORD_BYTES = 9980,
    GAMESTATE_SLOT_BYTES = 0x26C4, // what a save slot holds, and what a new game zeroes
    GAMESTATE_FLAG_BYTES = 0x2644,
    GAMESTATE_CURRENT_MAP = 0x26C4,
    GAMESTATE_PENDING_MAP = 0x26C8,
    GAMESTATE_PREVIOUS_MAP = 0x26CC,
    GAMESTATE_SCENE_PARAM = 0x26D0,
    GAMESTATE_FIRST_MAP = 0x1600, // the country select
    GAMESTATE_ITEMS = 403,        // item ids 1 to 402 index the bag
    GAMESTATE_CARDS = 317,
    GAMESTATE_CARD_MAX = 9,
    GAMESTATE_DECK_CARDS = 40,
    GAMESTATE_CREATURES = 8,
    GAMESTATE_PARTY_ROWS = 3,
    VEXLING_STATS = 19,
    VEXLING_SKILLS = 44,
    VEXLING_EQUIPPED = 6,
    VEXLING_TOTALS = 22, // the stats and the three reductions
    SPECIES_SEEDED = 8,  // the species records that seed a new game's creatures
};

void gamestate_new_game();
void gamestate_apply_pending_map();
int32_t gamestate_current_map();
int32_t gamestate_scene_param();
void gamestate_set_pending_map(int32_t map, int32_t param);
int32_t gamestate_has_pending_map();
int32_t gamestate_previous_map();
int32_t gamestate_party_member(int32_t slot);
void gamestate_select_party_row(int32_t row);
void gamestate_add_point(int32_t card, int32_t n);
void gamestate_starter_cards();
int32_t gamestate_party_member_kind(int32_t slot);
void gamestate_set_stat(int32_t creature, int32_t stat, int32_t value);
void gamestate_add_stat(int32_t creature, int32_t stat, int32_t delta);
void gamestate_creature_totals(int32_t creature, int16_t* out);
int32_t gamestate_find_skills(int32_t creature, int16_t* out);
void gamestate_set_skills(int32_t creature, const int16_t* ids);
void gamestate_list_skills(int32_t creature, int16_t* out);
int32_t gamestate_learn_skill(int32_t creature, int32_t id);
int32_t gamestate_get_skill(int32_t creature, int32_t id, uint8_t* out);
int32_t gamestate_put_skill(int32_t creature, int32_t id, const uint8_t* in);
vexling_record* gamestate_creature(int32_t creature);
void gamestate_reset_clock();
void gamestate_play_time_tick();

struct gamestate_funcs_record {
    void (*gamestate_new_game)() = ::gamestate_new_game;
    void (*gamestate_apply_pending_map)() = ::gamestate_apply_pending_map;
    int32_t (*gamestate_current_map)() = ::gamestate_current_map;
    int32_t (*gamestate_scene_param)() = ::gamestate_scene_param;
    void (*gamestate_set_pending_map)(int32_t map, int32_t param) = ::gamestate_set_pending_map;
    int32_t (*gamestate_has_pending_map)() = ::gamestate_has_pending_map;
    int32_t (*gamestate_previous_map)() = ::gamestate_previous_map;
    int32_t (*gamestate_party_member)(int32_t slot) = ::gamestate_party_member;
    void (*gamestate_select_party_row)(int32_t row) = ::gamestate_select_party_row;
    void (*gamestate_add_point)(int32_t card, int32_t n) = ::gamestate_add_point;
    void (*gamestate_starter_cards)() = ::gamestate_starter_cards;
    int32_t (*gamestate_party_member_kind)(int32_t slot) = ::gamestate_party_member_kind;
    void (*gamestate_set_stat)(int32_t creature, int32_t stat, int32_t value) = ::gamestate_set_stat;
    void (*gamestate_add_stat)(int32_t creature, int32_t stat, int32_t delta) = ::gamestate_add_stat;
    void (*gamestate_creature_totals)(int32_t creature, int16_t* out) = ::gamestate_creature_totals;
    int32_t (*gamestate_find_skills)(int32_t creature, int16_t* out) = ::gamestate_find_skills;
    void (*gamestate_set_skills)(int32_t creature, const int16_t* ids) = ::gamestate_set_skills;
    void (*gamestate_list_skills)(int32_t creature, int16_t* out) = ::gamestate_list_skills;
    int32_t (*gamestate_learn_skill)(int32_t creature, int32_t id) = ::gamestate_learn_skill;
    int32_t (*gamestate_get_skill)(int32_t creature, int32_t id, uint8_t* out) = ::gamestate_get_skill;
    int32_t (*gamestate_put_skill)(int32_t creature, int32_t id, const uint8_t* in) = ::gamestate_put_skill;
    vexling_record* (*gamestate_creature)(int32_t creature) = ::gamestate_creature;
    void (*gamestate_reset_clock)() = ::gamestate_reset_clock;
    void (*gamestate_play_time_tick)() = ::gamestate_play_time_tick;
};
static_assert(sizeof(gamestate_funcs_record) == 24 * sizeof(void (*)())); // the game view reads them as a table

// A learned skill: only ids above 2 count as skills.
struct vexling_skill {
    int16_t id; // 0: a free entry
    uint8_t learned; // 1 when added by gamestate_learn_skill
    uint8_t state[17];
};
static_assert(sizeof(vexling_skill) == 20);

// A creature: its name, stats, skills and equipment.
struct vexling_record {
    char name[24];
    int32_t experience;
    int16_t stats[VEXLING_STATS]; // [0] level, [2]/[3] HP, [4]/[5] MP
    int16_t reductions[3];        // taken from the totals' stats 6, 7 and 10
    int16_t set_skills[3];        // -1: none
    uint8_t pad[2];
    vexling_skill skills[VEXLING_SKILLS];
    int16_t equipped[VEXLING_EQUIPPED]; // item ids; 0: none
    uint8_t tail[4];
};
static_assert(offsetof(vexling_record, stats) == 28);
static_assert(offsetof(vexling_record, reductions) == 66);
static_assert(offsetof(vexling_record, set_skills) == 72);
static_assert(offsetof(vexling_record, skills) == 80);
static_assert(offsetof(vexling_record, equipped) == 960);
static_assert(offsetof(vexling_record, experience) == 24);
static_assert(sizeof(vexling_record) == 976);

struct gamestate_creature_block {
    int32_t code; // 0: not joined; the creature's index + 3 once it has
    int32_t active_skill; // 0 or one of its set skills' ids
    vexling_record vexling;
    int32_t spare; // the last block's is game_mode
};
static_assert(sizeof(gamestate_creature_block) == 988);

struct gamestate_deck {
    char name[22];
    int16_t cards[GAMESTATE_DECK_CARDS];
};
static_assert(sizeof(gamestate_deck) == 102);

// The console's layout: the first 9,924 bytes are a save slot's image, the map fields follow,
// then the function slots.
struct gamestate_record {
    uint8_t unknown0[4];
    uint8_t started; // 1 after a new game
    uint8_t unknown5[7];
    int32_t word0c;
    uint8_t unknown10[0x20];
    int32_t encounter_counter; // counted down by the field's steps
    int32_t return_map;        // the map that the field leaves for a screen or a battle
    int32_t return_x, return_y; // pixels x 256
    int32_t return_facing;
    uint16_t gate_a, gate_b; // from the map data the field enters
    int32_t play_accumulator; // clock units
    uint16_t hours, minutes, seconds;
    uint16_t play_stopped; // 1 once 999:59:59 is reached
    char name[24];
    int32_t money;
    int32_t party[3]; // creature indexes; -1: none
    uint8_t bag[GAMESTATE_ITEMS];
    uint8_t equipped[GAMESTATE_ITEMS]; // how many of each item creatures wear
    int8_t cards[GAMESTATE_CARDS];
    uint8_t card_marks[GAMESTATE_CARDS]; // 1: the count changed
    uint8_t unknown61c[12];
    gamestate_deck decks[3];
    uint8_t unknown75a[6];
    union {
        gamestate_creature_block creatures[GAMESTATE_CREATURES];
        struct {
            uint8_t creature_bytes[GAMESTATE_CREATURES * sizeof(gamestate_creature_block) - 4];
            int32_t game_mode; // the story stage word that stage scripts and the field test and set
        };
    };
    int32_t party_row;
    uint8_t flag_bytes[GAMESTATE_CURRENT_MAP - GAMESTATE_FLAG_BYTES]; // story flag groups 1 to 32
    int32_t current_map;
    int32_t pending_map; // 0: none
    int32_t previous_map;
    int32_t scene_param; // agreed between the requester and the target stage
    uint8_t countdown[4]; // three decimal digits, most significant first, and a tick byte
    int32_t new_map;      // non-zero: entering a map clears the transient flags
    // The field's map state.
    int32_t last_field_map;
    int32_t walk_slot;
    int32_t map_variant; // 0 or 0x20
    int32_t draw_level;
    int32_t gauge_counter; // per map
    int32_t darkness;      // 1 while the dark maps are dark
    int32_t flying_height;
    int32_t hidden_spot; // the chosen one
    gamestate_funcs_record funcs;
};
static_assert(offsetof(gamestate_record, started) == 0x04);
static_assert(offsetof(gamestate_record, word0c) == 0x0C);
static_assert(offsetof(gamestate_record, encounter_counter) == 0x30);
static_assert(offsetof(gamestate_record, gate_a) == 0x44);
static_assert(offsetof(gamestate_record, play_accumulator) == 0x48);
static_assert(offsetof(gamestate_record, play_stopped) == 0x52);
static_assert(offsetof(gamestate_record, name) == 0x54);
static_assert(offsetof(gamestate_record, money) == 0x6C);
static_assert(offsetof(gamestate_record, party) == 0x70);
static_assert(offsetof(gamestate_record, bag) == 0x7C);
static_assert(offsetof(gamestate_record, equipped) == 0x20F);
static_assert(offsetof(gamestate_record, cards) == 0x3A2);
static_assert(offsetof(gamestate_record, card_marks) == 0x4DF);
static_assert(offsetof(gamestate_record, decks) == 0x628);
static_assert(offsetof(gamestate_record, creatures) == 0x760);
static_assert(offsetof(gamestate_record, game_mode) == 0x263C);
static_assert(offsetof(gamestate_record, party_row) == 0x2640);
static_assert(offsetof(gamestate_record, flag_bytes) == GAMESTATE_FLAG_BYTES);
static_assert(offsetof(gamestate_record, current_map) == GAMESTATE_CURRENT_MAP);
static_assert(offsetof(gamestate_record, pending_map) == GAMESTATE_PENDING_MAP);
static_assert(offsetof(gamestate_record, previous_map) == GAMESTATE_PREVIOUS_MAP);
static_assert(offsetof(gamestate_record, scene_param) == GAMESTATE_SCENE_PARAM);
static_assert(offsetof(gamestate_record, countdown) == 0x26D4);
static_assert(offsetof(gamestate_record, new_map) == 0x26D8);
static_assert(offsetof(gamestate_record, last_field_map) == 0x26DC);
static_assert(offsetof(gamestate_record, map_variant) == 0x26E4);
static_assert(offsetof(gamestate_record, darkness) == 0x26F0);
static_assert(offsetof(gamestate_record, hidden_spot) == 0x26F8);
static_assert(offsetof(gamestate_record, funcs) >= GAMESTATE_RECORD_BYTES); // aligned for native pointers

extern gamestate_record gamestate_data;

void gamestate_default_names();

// The executable's tables: party rows are the code's own; the others come from the disc.
extern const uint8_t gamestate_party_rows[GAMESTATE_PARTY_ROWS][3];
extern int32_t gamestate_starter_list[GAMESTATE_DECK_CARDS];
extern int16_t gamestate_equipment_sets[GAMESTATE_CREATURES][4];
extern int16_t gamestate_set_bonuses[GAMESTATE_CREATURES][6];
