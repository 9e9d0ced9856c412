// The stage scripts' data and routine addresses from the user's disc: each overlay's
// stage_entry and stage_init read from its file's code (what stage_init stores into
// field_stage_info and which field functions it calls), checked against the overlay's
// descriptor, the tables its pointers name converted into the overlay's pool, and its routines
// bound by the addresses the disc gives them. An overlay that fails is unusable: entering its
// map ends the game with what failed, every other map works. Not the field's own tables
// (the field's items) nor the framework that runs the scripts (wstag.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "port/boot_executable.h"
#include "src/main/flags.h"
#include "src/wstag/wstag.h"

enum : uint32_t {
    WSTAG_STAGE_INFO_ADDRESS = 0x80099D80, // field_stage_info on the console
    WSTAG_STAGE_INFO_BYTES = 0x70,
    WSTAG_SLOT_ADDRESS = 0x800A5DE0,       // where every stage overlay is linked
    WSTAG_UNUSABLE_MOST = 293,
    WSTAG_UNUSABLE_NAMED = 3,              // the unusable overlays (and missing routines) a start-up line names
};

// field_stage_info's fields on the console, by offset from its address.
enum : uint32_t {
    WSTAG_INFO_TILES_FILE = 0x08,
    WSTAG_INFO_SPRITES_ENTRY = 0x0C,
    WSTAG_INFO_MAP_SPRITES = 0x10,
    WSTAG_INFO_MAP_OBJECTS = 0x14,
    WSTAG_INFO_TEXTURE_FILE = 0x1C,
    WSTAG_INFO_ENCOUNTERS = 0x20,
    WSTAG_INFO_EVENTS = 0x24,
    WSTAG_INFO_SPRITE_SHEETS = 0x28,
    WSTAG_INFO_START_X = 0x2C,
    WSTAG_INFO_START_Y = 0x30,
    WSTAG_INFO_START_DIR = 0x34,
    WSTAG_INFO_TINT = 0x38,
    WSTAG_INFO_SOUND_BANK = 0x3C,
    WSTAG_INFO_MUSIC = 0x40,
    WSTAG_INFO_TEXT_FILE = 0x44,
    WSTAG_INFO_ACTORS = 0x4C,
};

// The console addresses of the field's function tables that stage overlays call: table 1
// (field_set_map_data in slot 0, field_map_is_new in slot 4) and table 3 (field_find_entry in
// slot 3). The field's items set them as they find the tables; 0: not found.
struct wstag_field_tables {
    uint32_t map_funcs;
    uint32_t lookup_funcs;
};
extern wstag_field_tables wstag_field_table_addresses;

// A store of stage_init into field_stage_info: its offset on the console, width and value.
struct wstag_stage_store {
    uint32_t offset;
    uint32_t width;
    uint32_t value;
    bool known;    // a constant
    uint32_t from; // else the console address of the word value is added to, when it has one; 0: none
};

enum wstag_field_call_kind : uint8_t { WSTAG_CALL_SET_MAP_DATA, WSTAG_CALL_MAP_IS_NEW, WSTAG_CALL_FIND_ENTRY };
struct wstag_field_call {
    wstag_field_call_kind kind;
    int32_t a0, a1;
    bool known; // the arguments the function takes are constants
    bool first_known = false; // its first argument is a constant (field_find_entry's table)
};

// What an overlay's entry and init do, in code order (both sides of every branch).
struct wstag_stage_code {
    uint32_t stage_init;
    uint32_t stage_task; // the routine stage_entry creates its task with; 0: none found
    std::vector<wstag_stage_store> stores;
    std::vector<wstag_field_call> calls;
};

// Reads stage_entry at entry in the overlay's slot image (its calls: the one into the image,
// directly or through a word of the image, is stage_init) and stage_init. gp is the
// executable's. False with what failed.
bool wstag_stage_code_read(const uint8_t* image, uint32_t size, uint32_t gp, uint32_t entry,
                           const wstag_field_tables& tables, wstag_stage_code* out, char* failure,
                           size_t failure_size);
// Reads a stage init at init in code (an overlay's slot image, or the field's own for its
// built-in stage): its stores into field_stage_info and, in code order, its calls of the field's
// functions, through tables 1 and 3 or straight to the functions they hold. False with what failed.
bool wstag_init_code_read(const boot_executable& code, uint32_t init, const wstag_field_tables& tables,
                          wstag_stage_code* out, char* failure, size_t failure_size);
// Whether the code writes what the descriptor says: each scalar's value, the number of
// alternatives of each pointer and sound field, the map-data slots in order and
// field_map_is_new(0) after them. False with "stage_init: <what differs>".
bool wstag_stage_code_check(const wstag_desc& d, const wstag_stage_code& code, char* failure, size_t failure_size);

// Imports one overlay from its slot image: read, checked, its tables converted into its pool
// and its routines bound. False with "<item>: <what failed>"; the overlay is then unusable.
bool wstag_import_overlay(const wstag_desc& d, const uint8_t* image, uint32_t size, uint32_t gp, uint32_t entry,
                          char* failure, size_t failure_size);

// The map tables a stage init points field_stage_info at in an image linked at base (the
// field's built-in stage, whose tables lie in the field's own image), 0 for none; converted as
// an overlay's are into a pool of pool_bytes (cleared first), the sprite sheets as far as the
// placed actors' and the party's sheets reach. False with "<table>: <what failed>".
struct wstag_map_table_addresses {
    uint32_t map_sprites, map_objects, actors, sprite_sheets;
};
struct wstag_map_tables {
    uint8_t* map_sprites;
    const uint8_t* map_objects;
    int32_t map_object_records;
    const field_actor_placement* const* actors;
    const uint8_t* sprite_sheets;
    uint32_t sprite_sheet_records;
    uint32_t pool_used; // bytes
};
bool wstag_map_tables_import(const uint8_t* bytes, uint32_t base, uint32_t size, const wstag_map_table_addresses& at,
                             uint8_t* pool, uint32_t pool_bytes, wstag_map_tables* out, char* failure,
                             size_t failure_size);

// Imports every overlay that a row of the field's map tables names and the framework runs;
// image_of gives a tier-2 file's slot image (null when the disc has none). Each failure makes
// its overlay unusable; one line logs how many of those tried are, naming the first
// WSTAG_UNUSABLE_NAMED, and with --trace a line each says what failed ("game data: WSTAGnnn is
// unusable: <item>: <what failed>"). The script-object routines the field's table puts at an
// address in the overlays that no overlay has a routine for are counted in one line, naming the
// first WSTAG_UNUSABLE_NAMED; with --trace a line each names one.
void wstag_import_all(uint32_t gp, const uint8_t* (*image_of)(uint32_t file_id, uint32_t* size));

// The overlays the import left unusable, in the order tried: each one's name ("WSTAGnnn") and
// what failed ("<item>: <what failed>"); null past the count.
uint32_t wstag_unusable_count();
const char* wstag_unusable_name(uint32_t i);
const char* wstag_unusable_reason(uint32_t i);
// The overlays imported (those the report's "stages" lists).
uint32_t wstag_stages_usable();
// Writes each overlay imported, with the addresses its routines (stage_entry, stage_init, its
// tasks, its script objects' routines) were bound to, as the report's "stages" (JSON objects
// joined by commas).
void wstag_stages_write(FILE* out);
// Ends the game when the overlay of that name was left unusable ("game data: <why>").
void wstag_check_usable(const char* name);
// The stage slot's tables: the entered overlay's imported tables, natively. One stage overlay
// is resident at a time, so one pool serves them all; it lies in a section every state holds,
// so a state load gives back the tables as they were.
extern uint8_t wstag_live_pool[WSTAG_POOL_BYTES];
// Copies the overlay's imported tables into the live pool, where its pointers point: each
// overlay's are kept from the import on as they were converted (outside the saved state: they
// never change after start-up), so every visit starts from the imported values. stage_entry
// calls it before stage_init; for an overlay without imported tables the pool is cleared.
// Nothing points into the pool then: a map change ends every field task with the scene, and
// field_stage_of_map clears field_stage_info's pointers before the field enters the overlay;
// the sheet count the field's actors go by is dropped here.
void wstag_tables_enter(const wstag_desc& d);

// Forgets every unusable mark and every overlay's imported tables (a new import), each marked
// overlay given back the function table it had before.
void wstag_unusable_clear();

// Marks the condition records (story flags of group 56, by index) that the stage scripts test
// (their rules, their picks, their inits' sound choices) or set (their events' completions).
void wstag_conditions_named(bool named[FLAGS_CONDITIONS]);
