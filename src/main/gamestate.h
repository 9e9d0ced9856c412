// The game state record: the save-slot image with the map fields, followed by its module
// record of 24 function slots. The map functions are the scene change's (main_80015080);
// the rest of the module is a recorded stand-in until the game state is built.
#pragma once
#include <cstddef>
#include <cstdint>

struct vexling_record;

enum : uint32_t {
    GAMESTATE_RECORD_BYTES = 9980,
    GAMESTATE_CURRENT_MAP = 0x26C4,
    GAMESTATE_PENDING_MAP = 0x26C8,
    GAMESTATE_PREVIOUS_MAP = 0x26CC,
    GAMESTATE_SCENE_PARAM = 0x26D0,
    GAMESTATE_FIRST_MAP = 0x1600, // the country select
};

struct gamestate_funcs_record {
    void (*gamestate_new_game)();
    void (*gamestate_apply_pending_map)();
    int32_t (*gamestate_current_map)();
    int32_t (*gamestate_scene_param)();
    void (*gamestate_set_pending_map)(int32_t map, int32_t param);
    int32_t (*gamestate_has_pending_map)();
    int32_t (*gamestate_previous_map)();
    int32_t (*gamestate_party_member)(int32_t slot);
    void (*gamestate_select_party_row)(int32_t row);
    void (*gamestate_add_point)(int32_t card, int32_t n);
    void (*gamestate_starter_cards)();
    int32_t (*gamestate_party_member_kind)(int32_t slot);
    void (*gamestate_set_stat)(int32_t creature, int32_t stat, int32_t value);
    void (*gamestate_add_stat)(int32_t creature, int32_t stat, int32_t delta);
    void (*gamestate_creature_totals)(int32_t creature, int16_t* out);
    int32_t (*gamestate_find_skills)(int32_t creature, int16_t* out);
    void (*gamestate_set_skills)(int32_t creature, const int16_t* ids);
    void (*gamestate_list_skills)(int32_t creature, int16_t* out);
    int32_t (*gamestate_learn_skill)(int32_t creature, int32_t id);
    int32_t (*gamestate_get_skill)(int32_t creature, int32_t id, uint8_t* out);
    int32_t (*gamestate_put_skill)(int32_t creature, int32_t id, const uint8_t* in);
    vexling_record* (*gamestate_creature)(int32_t creature);
    void (*gamestate_reset_clock)();
    void (*gamestate_play_time_tick)();
};
static_assert(sizeof(gamestate_funcs_record) == 24 * sizeof(void (*)())); // the game view reads them as a table

// The console's layout up to the function slots; the fields between the map words and the
// ends are the game state's.
struct gamestate_record {
    uint8_t head[GAMESTATE_CURRENT_MAP];
    int32_t current_map;
    int32_t pending_map; // 0: none
    int32_t previous_map;
    int32_t scene_param; // agreed between the requester and the target stage
    uint8_t tail[GAMESTATE_RECORD_BYTES - GAMESTATE_SCENE_PARAM - 4];
    gamestate_funcs_record funcs;
};
static_assert(offsetof(gamestate_record, current_map) == GAMESTATE_CURRENT_MAP);
static_assert(offsetof(gamestate_record, pending_map) == GAMESTATE_PENDING_MAP);
static_assert(offsetof(gamestate_record, previous_map) == GAMESTATE_PREVIOUS_MAP);
static_assert(offsetof(gamestate_record, scene_param) == GAMESTATE_SCENE_PARAM);
static_assert(offsetof(gamestate_record, funcs) >= GAMESTATE_RECORD_BYTES);

extern gamestate_record gamestate_data;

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
