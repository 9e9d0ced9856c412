/* What the overlays' code reaches in the executable and the field, as the console lays it
   out: the task object, the module records whose function slots every caller goes through,
   the game state's words, and the field's stage record and function tables that the stage
   overlays write and call. */
#ifndef OVERLAYS_CORE_H
#define OVERLAYS_CORE_H
#include <stdint.h>

/* Fixes by offset the records that overlay code shares with the executable and the field. A module
   record opens with data, often a plain byte array whose size places the function slots behind it,
   so inserting, widening or reordering a member shifts what follows and sends calls through the
   wrong slot. The offsets hold for four-byte pointers. Tasks tie the parts together: a main
   function receives its task and work memory, and moves between states through slots in the task
   itself. */
typedef struct task_object task_object;
typedef void (*task_main_fn)(task_object* task, void* work);

/* Ten words come first, so work lies at offset 40, set_state at 44 and destroy_fn at 80, 84 bytes
   in all. A task with fields of its own embeds this at its start and passes the full size to
   task_create; a change of layout here moves those fields too. */
struct task_object {
    int32_t cls, kind, id, state, substate, step, counter, hold, places, work_size;
    void* work;
    void (*set_state)(task_object* task, int32_t value);
    void (*set_substate)(task_object* task, int32_t value);
    void (*set_step)(task_object* task, int32_t value);
    void (*set_counter)(task_object* task, int32_t value);
    void (*next_state)(task_object* task);
    void (*next_substate)(task_object* task);
    void (*next_step)(task_object* task);
    void (*count)(task_object* task);
    task_main_fn main_fn;
    void (*destroy_fn)(task_object* task);
};
/* Reads the work memory as an array of task pointers, so the work_size given at creation must
   cover the highest index used: 8 bytes hold two, PLACES(task)[0] and PLACES(task)[1]. */
#define PLACES(task) ((task_object**)(task)->work)

/* Functions of the executable called directly. */
task_object* task_create(task_main_fn main, int32_t size, int32_t work_size);
task_object* task_create_registered(task_main_fn main, int32_t size, int32_t work_size, int32_t cls);
void* message_open(int32_t layer, uint32_t entry, int32_t message);
void window_anim_start(void* anim, int32_t opening);
int32_t window_anim_step(void* anim);
void fade_start(void* fade, int32_t out, int32_t frames);
task_object* fade_new(int32_t layer);
void sprite_init(void* sprite, uint32_t entry);
void sprite_draw(void* sprite, int32_t frame, int32_t x, int32_t y);
void sprite_set_texture(void* sprite, int32_t x, int32_t y);
void sprite_set_palette8(void* sprite, int32_t x, int32_t y);
void sprite_bind_layer(void* sprite, int32_t layer, int32_t entry);
void tim_upload_file(uint32_t entry, int32_t x, int32_t y, int32_t px, int32_t py);

/* The module records: their data, then their slots. */
struct heap_objects_record {
    /* 416 bytes put clear at offset 0x1A0; the other slots follow in steps of four, up to kill at
       0x1BC. */
    uint8_t data[416];
    void (*clear)(void);
    void (*add)(task_object* task);
    void (*remove)(task_object* task);
    task_object* (*find)(int32_t cls, int32_t kind, int32_t id);
    task_object* (*next)(void);
    void (*run_children)(task_object* task);
    task_object* (*run)(task_object* task);
    void (*kill)(task_object* task);
};
extern struct heap_objects_record heap_objects;

/* The offsets in the array sizes are kept by hand: gap34 runs from 0x34 to 0x44, the two gates
   fill four bytes, and gap48 carries on to game_mode at 0x263C. Naming a word inside a gap means
   splitting or shrinking that gap by the same four bytes. */
struct gamestate_record {
    uint8_t head[0x30];
    int32_t encounter_counter;
    uint8_t gap34[0x10];
    int16_t gate_a, gate_b;
    uint8_t gap48[0x263C - 0x48];
    int32_t game_mode;
    int32_t party_row;
    /* 0x80 bytes, which end where current_map begins at 0x26C4. */
    uint8_t flag_bytes[0x26C4 - 0x2644];
    int32_t current_map, pending_map, previous_map, scene_param;
    uint8_t countdown[4];
    int32_t new_map, last_field_map, walk_slot, map_variant, draw_level, gauge_counter, darkness,
        flying_height, hidden_spot;
    /* 9980 equals 0x26FC, so this array has no elements, which GNU C allows, and new_game follows
       hidden_spot directly. The 0x26FC is the offset where the named words end and must follow any
       change in their number. */
    uint8_t tail[9980 - 0x26FC];
    void (*new_game)(void);
    void (*apply_pending_map)(void);
    int32_t (*current_map_of)(void);
    int32_t (*scene_param_of)(void);
    void (*set_pending_map)(int32_t map, int32_t param);
    int32_t (*has_pending_map)(void);
    int32_t (*previous_map_of)(void);
    int32_t (*party_member)(int32_t slot);
    void (*select_party_row)(int32_t row);
    void (*add_point)(int32_t card, int32_t n);
    void (*starter_cards)(void);
    int32_t (*party_member_kind)(int32_t slot);
};
extern struct gamestate_record gamestate_data;

struct gamestate_flags_record {
    uint8_t group0[8];
    int32_t (*test_list)(const uint16_t* list);
    void (*set)(int32_t id, int32_t value);
    int32_t (*test)(int32_t id, int32_t want);
    void (*set_list)(const uint16_t* list);
    void (*map_enter_flags)(void);
};
extern struct gamestate_flags_record gamestate_flags;

struct pad_random_record {
    int32_t index;
    void (*seed)(int32_t n);
    /* The return type limits a value to 0 to 65535. */
    uint16_t (*next)(void);
};
extern struct pad_random_record pad_random;

struct pad_state_record {
    uint8_t data[992];
    void (*init)(int32_t multitap, int32_t repeat);
    void (*shutdown)(void);
    void (*read)(void);
    int32_t (*set_actuator)(int32_t pad, int32_t motor, int32_t duration, int32_t level);
    int32_t (*analog_mode)(int32_t pad, int32_t on);
    uint16_t (*pressed)(int32_t port);
    uint16_t (*held)(int32_t port);
    uint16_t (*repeat)(int32_t port);
    void (*reset_map)(int32_t pad);
    void (*swap_map)(int32_t pad, int32_t a, int32_t b);
    int32_t (*action_bit)(int32_t port, int32_t action);
};
extern struct pad_state_record pad_state;

struct gfx_module_record {
    uint8_t data[336];
    void (*reset)(void);
    void (*create_buffers)(int32_t size);
    uint8_t* (*packet_ptr)(void);
    void (*set_packet_ptr)(uint8_t* packet);
    void (*free_buffers)(void);
    void (*install_vsync_callback)(void);
    void (*end_frame)(int32_t run);
    /* rect points to four halfwords, as in screen_display's 0, 0, 320, 240 for the whole screen.
       The key given here is the one to pass to find_layer, move_layer and remove_layer. */
    void* (*add_layer)(const int16_t* rect, int32_t cls, int32_t key);
    int32_t (*remove_layer)(int32_t key);
    void (*init_display)(int32_t w, int32_t h, int32_t double_buffer, int32_t rgb24);
    void (*set_display_area)(int32_t x, int32_t y, int32_t w, int32_t h);
    void* (*find_layer)(int32_t key);
    void (*move_layer)(int32_t key, int32_t target, int32_t offset);
    int32_t (*frame_clock)(void);
    int32_t (*clock)(void);
    int32_t (*frame_ticks)(void);
};
extern struct gfx_module_record gfx_module;

struct sound_module_record {
    /* Sized backwards from the record's end: eleven slots of four bytes take 44, so init lies at
       0x4258 and the record ends at 0x4284. Adding a slot needs the 11 raised with it, or the end
       moves. */
    uint8_t data[0x4284 - 4 * 11];
    void (*init)(void);
    int32_t (*play)(uint32_t id);
    int32_t (*key_on)(int32_t slot, int32_t program, int32_t note);
    void (*stop)(uint32_t id, int32_t voice);
    void (*load_bank)(int32_t bank);
    void (*load_bank_into)(int32_t slot, int32_t bank);
    void (*service)(void);
    int32_t (*busy)(void);
    void (*stop_all)(void);
    void (*stop_sequence)(uint32_t id);
    void (*music_fade)(uint32_t id);
};
extern struct sound_module_record sound_module;

struct cdload_module_record {
    /* 1028 bytes put pending at offset 0x404 and get_entry at 0x424. request returns nothing,
       while load_file and get_entry hand back a byte pointer. */
    uint8_t data[1028];
    int32_t (*pending)(int32_t file);
    void (*evict)(void);
    void (*request)(int32_t file);
    void (*service)(void);
    uint8_t* (*load_file)(int32_t file);
    void (*free)(int32_t file);
    void (*flush)(void);
    void (*free_overlapping)(const void* address);
    uint8_t* (*get_entry)(int32_t id);
};
extern struct cdload_module_record cdload_module;

struct overlay_module_record {
    uint8_t data[8];
    void (*load_stage)(void);
    void (*load_file)(int32_t file);
};
extern struct overlay_module_record overlay_module;

extern int32_t records_language;
extern int32_t records_60hz;

/* The field's record of the current map (112 bytes at a fixed address of the field). */
struct field_stage_info_record {
    /* From here to entry_dir there are 28 four-byte members, counting the four tint bytes as one,
       which gives the 112 bytes. A new member would push the record past that size. */
    int32_t script_file;
    task_object* (*script_entry)(task_object* parent);
    int32_t tiles_file;
    int32_t sprites_entry;
    uint8_t* map_sprites;
    uint8_t* map_objects;
    int32_t texture_entry;
    int32_t texture_file;
    void* encounter_areas;
    /* The record type is completed further down; a pointer needs no size here, but code that
       indexes the events does. */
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
    task_object* (*constructor)(task_object* event);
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
    /* Six words of data come before the slots, so encounter_start lies at offset 24, not at the
       table's start. */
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
    void (*anim_start)(void* anim, int32_t opening);
    int32_t (*anim_step)(void* anim);
};
/* These tables are const, unlike the module records above, so a slot here cannot be replaced by
   plain assignment. */
extern const struct field_map_funcs_table field_map_funcs;
/* In spite of its general name, this is the encounter table alone. */
extern const struct field_encounter_funcs_table field_funcs;
extern const struct field_lookup_funcs_table field_lookup_funcs;
extern const struct field_builtin_funcs_table field_builtin_funcs;

task_object* field_event_new(int32_t id);

#endif
