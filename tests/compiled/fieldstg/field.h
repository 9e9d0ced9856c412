/* The field's own declarations shared by its files. */
#ifndef FIELD_H
#define FIELD_H
#include "cdload.h"
#include "field_shared.h"
#include "gfx.h"
#include "pad.h"
#include "sound.h"
#include "stage.h"


/* Gives the field's files their common task classes, table sizes, record layouts and function
   declarations. Maps, script objects and battles are rows of tables, and the functions look them
   up by number or key. The main task's record carries the next map and its parameter, which other
   files set when they ask for a scene change. Map data is kept in numbered slots, and slot 4 holds
   the encounter areas. */
enum {
    FIELD_MAIN_CLASS = 7,
    ACTOR_CLASS = 5,
    CAMERA_CLASS = 16,
    TILES_CLASS = 4,
    FIELD_MAP_45 = 45,
    BATTLE_COUNT = 335,
    ACTOR_KINDS = 400,
};

/* The task comes first so that a pointer to the record is also a pointer to its task. field_battle
   finds this record, fills next_map and scene_param and then sets the task's state. */
struct field_main {
    struct task_object task;
    int32_t iris_level, iris_w, iris_h;
    int32_t next_map, scene_param;
    void* reserved;
    int32_t leave_delay;
    int32_t player_seen;
    int32_t gate_kind, gate_x, gate_y;
    const uint16_t* gate_exit;
};

struct field_map_row {
    int32_t map;
    int32_t file;
    struct task_object* (*entry)(struct task_object* parent);
};
extern struct field_map_row field_map_table[240];
extern struct field_map_row field_map_table_45[56];

/* Pairs a constructor with the handler that takes commands for the object it made, in the form of
   field_mark_new and field_mark_command. */
struct field_script_object {
    int32_t id;
    struct task_object* (*constructor)(int32_t id);
    void (*handler)(struct task_object* object, int32_t code, int32_t argument);
};
extern const struct field_script_object field_script_objects[57];

extern int16_t field_event_ids[124];
extern int32_t field_map_data[8];

/* All three enemy pointers must be set, because field_battle copies through each without a test.
   settings_8 becomes restrictions 0 to 7 and settings_4 becomes 8 to 11. */
struct field_battle_record {
    const struct enemy_record* enemies[3];
    uint16_t setting;
    uint8_t settings_8[8];
    uint8_t settings_4[4];
    uint8_t settings_2[2];
};
extern const struct field_battle_record field_battles[BATTLE_COUNT];
extern const struct enemy_record field_battle_enemies[16];

extern int32_t field_walk_rows[8][8][2];
/* Both actor tables are indexed directly by kind, so a kind must be 0 to 399. */
extern int32_t field_actor_sprite_entries[ACTOR_KINDS];
extern uint8_t field_actor_sizes[ACTOR_KINDS];

struct field_main* field_main_find(void);
void field_stage_of_map(void);
void field_set_map_data(int32_t slot, int32_t value);
/* For slot 4 the result is an area number counted from 1, with 0 for no area at that point. */
uint8_t field_load_map_data(int32_t slot, const int32_t* point);
int32_t field_map_is_new(int32_t slot);
void field_set_walk_slot(int32_t slot);
void field_walk_vector(const int32_t* point, int32_t speed, int32_t facing, int32_t* out);
void field_dir_vector(int32_t speed, int32_t facing, int32_t* out);
int32_t field_npc_collision(const int32_t* point);
/* Needs an encounter record and a nonzero area under the player; field_encounter_step checks both
   before calling it. */
void field_encounter_start(void);
void field_battle_start(int32_t n);
void field_encounter_step(void);
void field_battle(int32_t id);
int32_t field_actor_sprite_entry(int32_t kind);
int32_t field_actor_size(int32_t kind);
void* field_find_entry(void* table, int32_t key);
void field_builtin_init(void);
struct task_object* field_builtin_entry(struct task_object* parent);
struct task_object* field_transition_new(int32_t kind);
struct task_object* gate_effect_new(int32_t x, int32_t y, int32_t kind);
struct task_object* arrival_effect_new(int32_t kind);
void field_tiles_wanted(struct task_object* tiles, int32_t camera_x, int32_t camera_y, int32_t columns, int32_t rows,
                        uint8_t* wanted);
struct task_object* field_gauge_new(struct task_object* player);
struct task_object* field_tiles_new(int32_t file);
struct task_object* field_objects_new(void);

struct task_object* field_mark_new(int32_t id);
void field_mark_command(struct task_object* object, int32_t code, int32_t argument);
struct task_object* field_effects_new(int32_t id);
void field_effects_command(struct task_object* object, int32_t code, int32_t argument);
struct task_object* field_lift_new(int32_t id);
void field_lift_command(struct task_object* object, int32_t code, int32_t argument);

#endif
