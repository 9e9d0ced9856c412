/* What the field shares with the stage scripts: its record of the current map, which their
   inits fill, the event records they hand it, and the function tables, the only way the stage
   scripts and the executable's flag code call into the field. */
#ifndef FIELD_SHARED_H
#define FIELD_SHARED_H
#include "gamestate.h"
#include "heap.h"
#include "objects.h"
#include "records.h"

/* The field's record of the current map (112 bytes at a fixed address of the field). */
struct field_stage_info_record {
    int32_t script_file;
    struct task_object* (*script_entry)(struct task_object* parent);
    int32_t tiles_file;
    int32_t sprites_entry;
    uint8_t* map_sprites;
    uint8_t* map_objects;
    int32_t texture_entry;
    int32_t texture_file;
    void* encounter_areas;
    const struct field_event_record* events;
    const int16_t* sprite_sheets;
    int32_t start_x, start_y, start_dir;
    uint8_t tint[4];
    int32_t sound_bank;
    uint32_t music;
    int32_t text_file;
    int32_t event_text;
    const void* const* actors;
    int32_t screen_open, transition_running, event_running, battle_pending, special_move;
    int32_t entry_x, entry_y, entry_dir;
};
extern struct field_stage_info_record field_stage_info;

struct field_event_record {
    int32_t id;
    const int16_t* script;
    uint32_t text_entry;
    struct task_object* (*constructor)(struct task_object* event);
    void (*completion)(void);
};

/* The field's function tables, the only way the stage overlays and the flag code call it. */
struct field_map_funcs_table {
    void (*set_map_data)(int32_t slot, int32_t value);
    uint8_t (*load_map_data)(int32_t slot, const int32_t* point);
    void (*walk_vector)(const int32_t* point, int32_t speed, int32_t facing, int32_t* out);
    void (*dir_vector)(int32_t speed, int32_t facing, int32_t* out);
    int32_t (*map_is_new)(int32_t slot);
    void (*set_walk_slot)(int32_t slot);
    int32_t (*npc_collision)(const int32_t* point);
};
struct field_encounter_funcs_table {
    int32_t step_costs[6];
    void (*encounter_start)(void);
    void (*battle_start)(int32_t n);
    void (*encounter_step)(void);
};
struct field_lookup_funcs_table {
    void (*stage_of_map)(void);
    int32_t (*actor_sprite_entry)(int32_t kind);
    int32_t (*actor_size)(int32_t kind);
    void* (*find_entry)(void* table, int32_t key);
};
struct field_builtin_funcs_table {
    void (*builtin_init)(void);
    void (*anim_start)(struct window_anim* anim, int32_t opening);
    int32_t (*anim_step)(struct window_anim* anim);
};
extern const struct field_map_funcs_table field_map_funcs;
extern const struct field_encounter_funcs_table field_funcs;
extern const struct field_lookup_funcs_table field_lookup_funcs;
extern const struct field_builtin_funcs_table field_builtin_funcs;

struct task_object* field_event_new(int32_t id);

#endif
