// The status screens' stage: its entry and scene, the main task that alternates the chosen page
// and the field menu, the page table, the overlay's files and table of screen routines, the
// region of the map the menu was opened from, and the item rules the pages share (the item
// list by kind, the usable test, equipping). Not the pages themselves.
#pragma once
#include <cstddef>
#include <cstdint>

#include "src/main/records.h"
#include "src/main/task.h"
#include "src/screens/slide.h"

enum : int32_t {
    STATUS_LAYER_KEY = 0x1000,
    STATUS_PLACES = 16,
    STATUS_PLACE_MENU = 0, // the field menu
    STATUS_PLACE_PAGE = 1, // the open page
    STATUS_CHOICES = 7,
    STATUS_ROWS = 2,
    STATUS_TEXT_FILES = 7,
    STATUS_LABEL_FILE = 176, // + records_language: the pages' labels and messages
    STATUS_ITEM_NAME_FILE = 106, // + records_language
    STATUS_TECHNIQUE_NAME_FILE = 162, // + records_language
    STATUS_TECHNIQUE_TEXT_FILE = 155, // + records_language
    STATUS_SHEET_FILE = 1029,  // entry 0: the pages' frames, uploaded at (640, 256)
    STATUS_SHEET_X = 640,
    STATUS_SHEET_Y = 256,
    STATUS_BACKGROUND_FILE = 1028, // entry 0: the sprite description of the background
    STATUS_BACKGROUND_FRAME = 29,
    STATUS_BACKGROUND_PERIOD = 96,
    STATUS_REGION0_PICTURES = 1946,
    STATUS_REGION0_DATA = 1945,
    STATUS_REGION1_PICTURES = 1948,
    STATUS_REGION1_DATA = 1947,
    STATUS_REGION0_LAST_MAP = 0x026F,
    STATUS_REGION1_LAST_MAP = 0x02D6,
    STATUS_NO_REGION = -1, // above the two regions: drawn with region 1's files
    STATUS_ITEM_LIST_MOST = RECORDS_CATEGORY_LIST_MOST, // a category's owned items
    STATUS_EQUIP_SLOTS = 6,
};

// The item data's bytes that the pages read (records_item's data pointer).
enum : int32_t {
    ITEM_DATA_FLAGS = 0,    // bit 0: usable from the status screen
    ITEM_DATA_EFFECT = 1,   // a usable item's effect kind
    ITEM_DATA_AMOUNT = 2,   // a usable item's u16 amount
    ITEM_DATA_CATEGORY = 2, // the equipment slot kind, 7 two-handed, 8 an accessory
    ITEM_DATA_SUB_KIND = 3, // accessories of category 8 of one sub-kind exclude each other
    ITEM_DATA_USERS = 4,    // bit n: the creature of index n may wear it
    ITEM_CATEGORY_TWO_HANDED = 7,
    ITEM_CATEGORY_ACCESSORY = 8,
};

using status_page_new_fn = task_object* (*)(int32_t layer_key);

struct status_task_record {
    task_object task;
    int32_t layer_key;
    int32_t region;          // of the map the menu was opened from, -1 above both
    int32_t picture_file;    // the region's pictures, entries 0 to 2
    int32_t data_file;       // the region's sprite descriptions
    int32_t frame_counter;   // the background's place, 0 to 95
    int32_t half_step;       // the background moves every second frame
};
static_assert(offsetof(status_task_record, layer_key) == sizeof(task_object));

// The overlay's table of its screen routines, in slot order.
struct ststatus_screen_funcs_record {
    void (*ststatus_load_files)();
    int32_t (*ststatus_files_pending)();
    void (*window_anim_start)(void* anim, int32_t open);
    int32_t (*window_anim_step)(void* anim);
    void (*slide_start)(slide_record* slide, int32_t from, int32_t to, int32_t frames);
    int32_t (*slide_step)(slide_record* slide);
    int32_t (*status_map_area_of)(int32_t map);
    int32_t (*status_items_of_kind)(int32_t kind, uint16_t* out);
    int32_t (*status_item_usable)(int32_t creature_bit, int32_t slot_kind, int32_t id);
    void (*status_equip_item)(int32_t creature, int32_t slot, int32_t id);
};
extern ststatus_screen_funcs_record ststatus_screen_funcs;

// Page constructors by menu row and choice; an empty entry opens the using-items page.
extern status_page_new_fn status_page_table[STATUS_ROWS][STATUS_CHOICES];

void ststatus_scene(task_object* task, void* work);
task_object* ststatus_entry();
void status_task(task_object* task, void* work);
task_object* status_task_new(int32_t layer_key);
void ststatus_load_files();
int32_t ststatus_files_pending();
// The overlay's fade: the game's fade on the status layer.
task_object* ststatus_fade_new();

// 0 for maps up to 0x026F, 1 up to 0x02D6, -1 above.
int32_t status_region_of_map(int32_t map);
// The region's picture and data files: -1 uses region 1's.
int32_t status_region_picture_file(int32_t region);
int32_t status_region_data_file(int32_t region);
// Puts the region's three pictures into video memory (entry 1 at (896, 256), entry 2 at
// (768, 256), entry 0 at (640, 0), their palette at (320, 256)) and tells the fast-travel mod
// which region's pictures are there.
void status_region_upload(int32_t region);

// The owned items of a kind: 0 to 4 the item list of that number; 6 the owned items of lists 2
// and 3 of category 4, 7 of category 5; any other kind those of categories 1, 2, 3 and 7.
int32_t status_items_of_kind(int32_t kind, uint16_t* out);
// Whether the creature (its users bit) may wear the item in a slot of the kind; item -1 always.
int32_t status_item_usable(int32_t creature_bit, int32_t slot_kind, int32_t id);
// Takes off what the slot holds and puts the item on (0: only takes off), moving one copy
// between the owned and the equipped counts each way; two-handed items fill slots 2 and 3.
void status_equip_item(int32_t creature, int32_t slot, int32_t id);
// The wearing rules on six equipment words: what the slot holds comes off (both halves of a
// two-handed item), a two-handed item takes off what slot 2 or 3 holds and fills both, an
// accessory takes off a worn one of its sub-kind; the owned and equipped counts move only with
// move_counts.
void status_equipment_change(int16_t* equipped, int32_t slot, int32_t id, bool move_counts);
// The item's data, or null for an id without a record or data.
const uint8_t* status_item_data(int32_t id);
// The item's category, or -1 for an id without data.
int32_t status_item_category(int32_t id);
// The creature's stat n (0 level, 1, 2 HP, 3 max HP, 4 MP, 5 max MP, ...).
int16_t& status_stat(int32_t creature, int32_t n);
