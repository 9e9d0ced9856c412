// The stage scripts of the field maps: one framework that runs every map's script from its
// descriptor (what stage_init writes, which event the stage task starts, what each event's
// completion does). Not the registry of maps (wstag_registry.h), the routine roles and their
// console addresses (wstag_roles.h) or the frame-list stepper (wstag_frame_list.h).
#pragma once
#include <cstdint>

#include "src/fieldstg/field.h"

struct task_object;
struct overlay_desc;

enum : int32_t {
    WSTAG_SLOTS_MOST = 4,    // map-data slots one init sets
    WSTAG_TESTS_MOST = 3,    // conditions of one guard or branch
    WSTAG_BRANCHES_MOST = 3, // branches of one stage-task rule
    WSTAG_FLAGS_MOST = 5,    // flags one completion sets or clears
    WSTAG_EVENTS_MOST = 19,  // events of one overlay
    WSTAG_FRAME_LISTS_MOST = 48, // frame lists of one overlay's animators
    WSTAG_NO_MODE = -1,      // a completion that leaves game_mode alone
    WSTAG_POOL_BYTES = 48 * 1024, // the entered overlay's tables imported from the disc, natively
};

// A condition of the stage task: game_mode in [a, b] (one mode: a == b), or a story flag set
// or clear. WSTAG_TEST_NONE ends a list early.
enum wstag_test_kind : uint8_t { WSTAG_TEST_NONE, WSTAG_TEST_MODE, WSTAG_TEST_FLAG_SET, WSTAG_TEST_FLAG_CLEAR };
struct wstag_test {
    wstag_test_kind kind;
    int32_t a, b;
};

// A branch starts its event into its child place when all its conditions hold.
struct wstag_branch {
    wstag_test tests[WSTAG_TESTS_MOST];
    int32_t event;
    int32_t place;
};

// A rule of the stage task's first frame: when its guard holds, the first branch that matches
// starts its event and the decision ends; a guard that holds with no branch matching falls
// through to the next rule.
struct wstag_rule {
    wstag_test guard[WSTAG_TESTS_MOST];
    int32_t branch_count;
    wstag_branch branches[WSTAG_BRANCHES_MOST];
};

// How the init reads game_mode after field_map_is_new.
enum wstag_choice_kind : uint8_t {
    WSTAG_CHOICE_NONE,
    WSTAG_CHOICE_SOUND_IN_MODES,       // second sound pair while game_mode is in a range
    WSTAG_CHOICE_SOUND_UNLESS_FLAG,    // second sound pair unless game_mode is `mode` and `flag` is set
};
struct wstag_choice {
    wstag_choice_kind kind;
    int32_t ranges[2][2]; // WSTAG_CHOICE_SOUND_IN_MODES: inclusive ranges; an empty one has low > high
    int32_t mode;
    int32_t flag;
    int32_t sound_bank, music;
};

// What stage_init writes: the tables it points field_stage_info at are the overlay's data
// (wstag_tables), which the import fills; a table the map has no use for stays 0.
enum wstag_table_bit : uint8_t {
    WSTAG_HAS_MAP_SPRITES = 1,
    WSTAG_HAS_MAP_OBJECTS = 2,
    WSTAG_HAS_SPRITE_SHEETS = 4,
    WSTAG_HAS_ACTORS = 8,
    WSTAG_HAS_ENCOUNTERS = 16,
    // Alternatives that stage_init chooses by game_mode, beyond one table each.
    WSTAG_ENCOUNTERS_TWO = 32,
    WSTAG_ENCOUNTERS_THREE = 64,
    WSTAG_MAP_OBJECTS_TWO = 128,
};
struct wstag_slot {
    int32_t slot;
    int32_t entry; // packed (file << 16) | entry
};
struct wstag_init {
    int32_t tiles_file;
    int32_t sprites_entry;
    int32_t texture_file;
    int32_t text_base; // the text file is records_language + text_base
    int32_t start_x, start_y; // pixels
    int32_t start_dir;
    uint8_t tint[4];
    int32_t sound_bank, music;
    uint8_t tables; // wstag_table_bit
    wstag_slot slots[WSTAG_SLOTS_MOST]; // in the order they are set; slot -1 ends
    wstag_choice choice;
};

// An event and what its completion does; the script comes from the overlay's data, a
// constructor event runs the routine registered under the role "event N constructor".
struct wstag_event {
    int32_t id;
    int32_t text_file; // its texts' base file, 0 for none
    bool constructed;
    bool has_handler;
    uint16_t flags_set[WSTAG_FLAGS_MOST];   // 0 ends
    uint16_t flags_clear[WSTAG_FLAGS_MOST]; // 0 ends
    int32_t game_mode; // WSTAG_NO_MODE: left alone
    // The completion stores game_mode before it writes its flags, so an action flag that reads the
    // mode (a battle request) sees the new one.
    bool mode_first = false;
};

// A sprite record: a sprite task stands at (x, y) of the map with its base image when the
// overlay's rule for its presence word allows.
struct wstag_sprite_record {
    int16_t base_image;
    int16_t presence;
    int32_t x, y;
};
static_assert(sizeof(wstag_sprite_record) == 12);

struct frame_list_entry;

// A thing an overlay's own task places: map pixels and its kind.
struct wstag_placed_record {
    int32_t x, y, kind;
};
static_assert(sizeof(wstag_placed_record) == 12);

// A quad of a textured floor: corners top-left, top-right, bottom-left, bottom-right (map
// pixels) and a texture kind.
struct wstag_floor_quad {
    int16_t corners[4][2];
    int16_t kind;
};
static_assert(sizeof(wstag_floor_quad) == 18);
// A texture of a textured floor: its page and palette in video memory and its corner (u, v).
struct wstag_floor_texture {
    int16_t image_x, image_y;
    uint8_t unused[4];
    int16_t u, v; // the low bytes count
    int16_t palette_x, palette_y;
};
static_assert(sizeof(wstag_floor_texture) == 16);
struct frame_list_pair;
struct wstag_exit_variant;
enum : int32_t { WSTAG_PAIR_LISTS_MOST = 6 };

// The numbers of the animators' lists in an overlay's data.
enum wstag_list : int32_t {
    WSTAG_LIST_FLAME = 0,          // the sprite tasks' flame, one-shot
    WSTAG_LIST_BURST_PALETTE = 1,  // object 852's palette rows, looping
    WSTAG_LIST_BURST_FLAME = 2,    // object 852's flame, one-shot
    WSTAG_LIST_TILES = 3,          // four looping lists of the image animator, piece types 1 to 4
    WSTAG_LIST_PROP_831 = 7,       // object 831: opening of slots 0 and 1, closing of slots 0 and
                                   // 1 (one-shot), steady palette rows of slots 2 and 3 (looping)
    WSTAG_LIST_PROP_832 = 13,      // object 832, in the same order
    WSTAG_LIST_PIECE_A = 19,       // the piece pair's looping lists of piece types 1 and 2
    WSTAG_LIST_PIECE_B = 20,
    WSTAG_LIST_PROP_PIECES = 21,   // the three-piece prop's one-shot lists of slots 0 to 2
    WSTAG_LIST_PIECE_IMAGES = 24,  // the image animator of the type-1 pieces, looping
    WSTAG_LIST_PIECE_ONCE = 25,    // object 828's piece animation, one-shot
    WSTAG_LIST_SCENE_SINGLE = 26,  // map 0x236's scene, eight lists: the single prop's idle
                                   // (looping) and closing (one-shot), the pair's two idle, then
                                   // its two closing, the flyers' idle and vanishing (one-shot)
    WSTAG_LIST_DROP = 34,          // map 0x22D's falling object: its looping lists of modes 2 to 4
};

// A kind of debris of map 0x22D's staged scene: its looping list, where it starts (pixels), the
// floor it bounces on, its horizontal speed (1/256 pixel per frame), its gravity (1/256 pixel per
// time unit per frame) and the divisor of its bounce (0: it falls through the floor).
struct wstag_debris_kind {
    const frame_list_entry* list;
    int16_t start_x, start_y;
    int16_t floor_y;
    int16_t speed;
    int16_t gravity;
    int16_t divisor;
    int16_t unused[2];
};
static_assert(sizeof(wstag_debris_kind) == 24);

// A flame of map 0x2D7: its looping list and where it stands (map pixels).
struct wstag_flame_record {
    const frame_list_entry* list;
    int16_t x, y;
};
static_assert(sizeof(wstag_flame_record) == 16);

// An entry of the far-sprite table: where a distant sprite stands before the layer's share of
// the scroll is added.
struct wstag_far_sprite {
    int32_t x, y;
};
static_assert(sizeof(wstag_far_sprite) == 8);

// A step of a sub-list animator's list: the image and palette row a piece shows for `duration`
// 1/60 s; a non-zero `last` ends its sub-list.
struct wstag_sub_step {
    uint8_t image, duration, palette_row, last;
};
static_assert(sizeof(wstag_sub_step) == 4);
enum : int32_t {
    WSTAG_SUB_LIST_TYPES = 5,    // piece types 1 to 5, a list each
    WSTAG_SUB_LISTS_MOST = 127,  // sub-lists of one list, its null apart
    WSTAG_SUB_STEPS_MOST = 256,  // steps of one sub-list, its last one among them
};

// The tables of an overlay's data section that the import fills from the disc (fixtures in
// tests): they start from their imported values at every load of the overlay. The imported
// tables they point at lie in the live pool (wstag_import.h), which holds the entered overlay's.
struct wstag_tables {
    const uint8_t* map_sprites;
    const uint8_t* map_objects;
    const uint8_t* encounter_areas;
    const uint8_t* sprite_sheets;
    uint32_t sprite_sheet_records; // of an imported table; 0: not counted
    const field_actor_placement* const* actors;
    const int16_t* scripts[WSTAG_EVENTS_MOST];   // in the order of the descriptor's events
    uint16_t text_entries[WSTAG_EVENTS_MOST];    // entry within the event's text file
    field_event_record events[WSTAG_EVENTS_MOST + 1]; // the table field_stage_info.events names
    // The import's alternatives of a table that stage_init chooses by game_mode, in code order.
    const uint8_t* encounter_choices[3];
    int32_t encounter_records[3]; // the records of each, which field_find_entry reads no further than
    const uint8_t* map_object_choices[2];
    int32_t map_object_records[2]; // the records of each, which the field's objects read no further than
    int32_t start[3]; // x, y (pixels) and facing, for an overlay with a WSTAG_ITEM_START
    bool start_known; // the import found the start point
    const wstag_sprite_record* sprite_records;
    int32_t sprite_record_count;
    // The animators' lists, numbered by wstag_list.
    const frame_list_entry* frame_lists[WSTAG_FRAME_LISTS_MOST];
    // A table of placed things that an overlay's own task reads (the conductor's pieces).
    const wstag_placed_record* placed_records;
    int32_t placed_record_count;
    // A textured floor's quads and textures, and its channels' sequences of byte pairs (each with
    // its entries).
    const wstag_floor_quad* floor_quads;
    int32_t floor_quad_count;
    const wstag_floor_texture* floor_textures;
    int32_t floor_texture_count;
    const frame_list_pair* pair_lists[WSTAG_PAIR_LISTS_MOST];
    int32_t pair_list_counts[WSTAG_PAIR_LISTS_MOST];
    // The far-sprite task's table and its entries.
    const wstag_far_sprite* far_sprites;
    int32_t far_sprite_count;
    // The sub-list animator's lists, one per piece type 1 to 5: each a null-ended array of
    // sub-lists, a sub-list the steps up to the one marked last.
    const wstag_sub_step* const* sub_lists[WSTAG_SUB_LIST_TYPES];
    // The gate-value exits' variant list, null-ended (wstag_exit_patch.h).
    const wstag_exit_variant* const* exit_variants;
    // The image bytes of map 0x236's pair of props: the first prop's while idle and while closing,
    // then the second's.
    const uint8_t* scene_images;
    // The table of tangents map 0x236's flyers steer by (wstag_heading.h).
    const uint16_t* tangents;
    // Map 0x22D's debris kinds, indexed by kind.
    const wstag_debris_kind* debris_kinds;
    int32_t debris_kind_count;
    // Map 0x2D7's flames, indexed by flame.
    const wstag_flame_record* flame_records;
    int32_t flame_record_count;
};

// The tables of an overlay's data that only its own routines read (wstag_tables' start,
// sprite_records and frame_lists): field_stage_info names none of them, so each descriptor lists
// the ones it has and where the import finds each.
enum wstag_item_form : uint8_t {
    WSTAG_ITEM_START,          // start_x, start_y, start_dir: stage_init's constant stores (x, y x 256)
    WSTAG_ITEM_SPRITE_RECORDS, // `count` 12-byte sprite records
    WSTAG_ITEM_LOOPING_LIST,   // a frame list ending with (255, 0), for frame_lists[slot]
    WSTAG_ITEM_ONE_SHOT_LIST,  // a frame list ending with (255, 999), for frame_lists[slot]
    WSTAG_ITEM_FAR_SPRITES,    // `count` far-sprite entries of 8 bytes, for far_sprites
    WSTAG_ITEM_SUB_LISTS,      // sub-list pointers ended by null, for sub_lists[slot]; each
                               // sub-list's 4-byte steps up to the one marked last
    WSTAG_ITEM_EXIT_VARIANTS,  // variant pointers ended by null, for exit_variants; each variant's
                               // chain of patch records up to the null
    WSTAG_ITEM_PLACED_RECORDS, // `count` 12-byte placed records, for placed_records
    WSTAG_ITEM_FLOOR_QUADS,    // `count` 18-byte quads (at most WSTAG_FLOOR_QUADS_MOST), for floor_quads
    WSTAG_ITEM_FLOOR_TEXTURES, // 16-byte textures up to the next table, for floor_textures; every
                               // quad's record kind and reachable pair's frame must name one
    WSTAG_ITEM_PAIR_LISTS,     // WSTAG_PAIR_LISTS_MOST pointers to byte-pair lists, for pair_lists;
                               // each list's pairs reachable from its first, within those before
                               // the next table
    WSTAG_ITEM_LOOP_TO_LIST,   // a frame list in the loop-to form (its end entry's loop index before
                               // it), for frame_lists[slot]
    WSTAG_ITEM_SCENE_IMAGES,   // `count` image bytes, for scene_images
    WSTAG_ITEM_DEBRIS_KINDS,   // `count` debris kinds (a looping list's pointer, then eight i16), for
                               // debris_kinds
    WSTAG_ITEM_FLAME_RECORDS,  // `count` flames (a looping list's pointer, i16 x, i16 y), for
                               // flame_records
    WSTAG_ITEM_LIST_POINTERS,  // `count` pointers to looping frame lists, for frame_lists[slot] and
                               // the `count` - 1 after it
    WSTAG_ITEM_TANGENTS,       // `count` u16 rising from 0 to 65535, for tangents
};
enum : int32_t {
    WSTAG_EXIT_VARIANTS_MOST = 128,  // variants of one list, its null apart
    WSTAG_FLOOR_QUADS_MOST = 40,     // the quads a floor builds each frame
    WSTAG_FLOOR_TEXTURES_MOST = 256, // textures a floor's table holds at most
    WSTAG_PAIRS_MOST = 256,          // pairs of one list: a jump names its target in a byte
    WSTAG_FLOOR_CHANNEL_KINDS = 2,   // quad kinds below this show a channel's frame, not a texture
};
// A table lies where the code of one of the overlay's routines addresses it: the code of the
// routine bound to `role` (task 0), or of the n-th distinct routine of the overlay that the role's
// code passes as a call's first argument (task n: the task it creates, as stage_entry creates
// the stage task), or of the m-th such routine of that task's code (its task m: the task the task
// creates); among the distinct addresses in the overlay's image that this code loads from or
// computes, routines left out, in the order the code is followed, the one at `table`.
// A start item takes stage_init's stores instead of checking them against the descriptor.
struct wstag_item {
    wstag_item_form form;
    const char* role;
    int32_t task;
    int32_t table;
    int32_t slot;  // a list's wstag_list number; a sub-list list's piece type - 1
    int32_t count; // sprite records, far-sprite entries, list records, list pointers, image bytes
    int32_t subtask = 0; // with task n, the task that task creates (m), 0: task n itself
};

// The keys a maze's doors and encounter records go by, which its import checks the disc's
// tables against, so a table found elsewhere (other data, code, zeros) is refused rather than
// sending the doors to other maps. The encounter table holds one record per value A of the keys,
// in any order.
enum : int32_t { WSTAG_GATE_KEYS_MOST = 30 }; // values A run from 1 to 30
struct wstag_gate_key {
    int16_t a;      // a value A
    int16_t b_last; // its variants' values B run from 1 to b_last
};
struct wstag_gate_keys {
    wstag_gate_key keys[WSTAG_GATE_KEYS_MOST];
    int32_t key_count;
    // 0: the variant list holds one variant per (A, B) the keys name, in any order. Else it
    // holds this many: each value A with some of its values B, some variant at the highest.
    int32_t variant_count;
    bool zero_last;        // and ends with a variant (0, 0) patching the doors as the first does
    int32_t patch_records; // in every variant's chain: one per door
};

// A native routine of one overlay and the role it has ("event 50 constructor", ...).
struct wstag_routine {
    const char* role;
    void (*function)();
};

// A value that stage_init picks by game_mode and story flags after field_map_is_new: the first
// pick whose conditions all hold gives it (one without conditions always holds). The value is
// the number of an alternative of a table, in the order the import keeps them.
struct wstag_pick {
    wstag_test tests[WSTAG_TESTS_MOST];
    int32_t value;
};

// One overlay's stage script.
struct wstag_desc {
    const char* name;
    int32_t places; // child places of the stage task
    wstag_init init;
    const wstag_rule* rules;
    int32_t rule_count;
    const wstag_event* events; // null: no event table; with event_count 0, a table of only its end
    int32_t event_count;
    const wstag_routine* routines; // its own routines beyond the framework's
    int32_t routine_count;
    wstag_tables* data;
    const wstag_item* items; // what the import fills of its data beyond field_stage_info's tables
    int32_t item_count;
    // encounter_areas and map_objects picked among their alternatives; none: the first.
    const wstag_pick* encounter_picks = nullptr;
    int32_t encounter_pick_count = 0;
    const wstag_pick* map_object_picks = nullptr;
    int32_t map_object_pick_count = 0;
    // Routines of the field that its records name by the field's address (an event's
    // constructor): bound by role like its own, never looked for in its file.
    const wstag_routine* field_routines = nullptr;
    int32_t field_routine_count = 0;
    // Bits stage_init adds to init.music, picked the same way; none holding adds none.
    const wstag_pick* music_picks = nullptr;
    int32_t music_pick_count = 0;
    // The overlay's own stores after field_map_is_new (map-data slots or tables it picks itself).
    void (*init_more)() = nullptr;
    // The key by which stage_init looks its encounter table's record up with field_find_entry
    // (before the map-data slots): encounter_areas is that record, null when there is none.
    // Null: encounter_areas is the table.
    int32_t (*encounter_key)() = nullptr;
    // A maze's keys: its exit variants and its looked-up encounter table must hold them. Null:
    // the import takes the tables as they are.
    const wstag_gate_keys* gate_keys = nullptr;
};

// The stage task: the field main task it was started for, then its child places.
struct wstag_stage {
    task_object task;
    task_object* parent;
};

// An overlay's own work on its stage task's first frame, before the event its rules chose (0 for
// none) starts, or after it when `after_event`.
struct wstag_first_frame {
    const char* overlay;
    void (*work)(task_object* stage, int32_t event);
    bool after_event = false;
};

// One file's stage scripts: its descriptors, all their events in one list and what their stage
// tasks start on the first frame. A file of stage scripts defines its group and names it in
// wstag_groups.cpp; the framework sees every descriptor and event through the groups, in order.
struct wstag_group {
    const wstag_desc* descs;
    int32_t desc_count;
    const wstag_event* events;
    int32_t event_count;
    const wstag_first_frame* first_frames;
    int32_t first_frame_count;
};
extern const wstag_group* const wstag_groups[];
extern const int32_t wstag_group_count;

// The descriptors of every group, numbered from 0 in the groups' order.
int32_t wstag_desc_total();
const wstag_desc& wstag_desc_at(int32_t i);
int32_t wstag_desc_index(const wstag_desc* d);
// The events of every group, numbered the same way (a completion handler's number); -1 for an
// event of no group.
int32_t wstag_event_total();
const wstag_event& wstag_event_at(int32_t n);
int32_t wstag_event_index(const wstag_event* e);

// The descriptor of an overlay by name; null when the framework does not run it.
const wstag_desc* wstag_desc_named(const char* name);
// The overlay a descriptor runs, by its name among game_overlays; null when there is none.
overlay_desc* wstag_overlay(const wstag_desc* d);
// The descriptor of the current tier-2 overlay; a fatal when the framework does not run it.
const wstag_desc* wstag_current();

task_object* stage_entry(task_object* parent);
void stage_init();
void stage_task(task_object* task, void* work);
// The stage task's place that keeps a script object until the map is left: one the stage tasks
// of the maps that keep one (0x246, 0x255) leave unused.
enum : int32_t { WSTAG_KEPT_PLACE = 1 };
// Gives a script object that its constructor made to the map's stage task, into its kept place,
// so that it runs until the map is left rather than ending with the event that made it (the
// field leaves it there). Nothing when no map runs or the place is taken: the event then holds it.
void wstag_keep_until_left(task_object* object);
// Fills the overlay's event table from its descriptor; a constructed event whose routine the
// overlay lacks is a fatal.
void wstag_build_events(const wstag_desc& d);
// The completion of an event: its flags set, then cleared, then game_mode (game_mode first when
// the event says so).
void wstag_event_done(const wstag_event& event);
// The native completion handler of event n of the groups' events.
using wstag_handler_fn = void (*)();
wstag_handler_fn wstag_event_handler(int32_t n);
// List n of the current overlay's animators; null when its data has none, which is logged once
// (the caller treats the list as ended).
const frame_list_entry* wstag_list_of(int32_t n);
// The tables of an overlay's own routines beyond its frame lists, numbered after them for
// wstag_table_present.
enum : int32_t {
    WSTAG_TABLE_FAR_SPRITES = WSTAG_FRAME_LISTS_MOST,
    WSTAG_TABLE_SUB_LISTS, // and the next four: piece types 1 to 5
    WSTAG_TABLE_EXIT_VARIANTS = WSTAG_TABLE_SUB_LISTS + WSTAG_SUB_LIST_TYPES,
    WSTAG_TABLE_SCENE_IMAGES,
    WSTAG_TABLE_DEBRIS_KINDS,
    WSTAG_TABLE_FLAME_RECORDS,
    WSTAG_TABLE_TANGENTS,
};
// Whether table n of the current overlay's data (`table`, named `what` in the log) is there; one
// that is not is logged once as a missing list is (the caller treats it as empty).
bool wstag_table_present(int32_t n, const void* table, const char* what);
// The overlay's item of that form; null when it has none (the first one for lists).
const wstag_item* wstag_item_of(const wstag_desc* d, wstag_item_form form);
// The native routine of an overlay's role among its own routines; null when it has none.
void (*wstag_routine_of(const wstag_desc* d, const char* role))();
// The branch that starts an event in the current game state; null when none does.
const wstag_branch* wstag_choose(const wstag_rule* rules, int32_t count);
// Whether all conditions of a list hold.
bool wstag_tests_hold(const wstag_test* tests);
// The value of the first pick that holds; fallback when none does.
int32_t wstag_pick_value(const wstag_pick* picks, int32_t count, int32_t fallback);
// The field's routine of an overlay's role among its field_routines; null when it has none.
void (*wstag_field_routine_of(const wstag_desc* d, const char* role))();
