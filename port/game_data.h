// The game's data from the user's disc: the items the game library declares, found in the
// disc's boot executable and overlay files by the import step before the start-up snapshot,
// and the report of --print-game-data. Not the game's own reads while it runs (its file cache).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "port/boot_executable.h"

struct code_values;   // port/game_locate.h
struct record_layout; // port/game_locate.h

// Where an item's bytes are found.
enum game_data_locator : uint32_t {
    GAME_DATA_EXECUTABLE,        // the boot executable's body at its load address
    GAME_DATA_IN_EXECUTABLE,     // size bytes of the executable at address
    GAME_DATA_TIM_IN_EXECUTABLE, // a TIM image at address, as long as its header says
    GAME_DATA_OVERLAY_FILE,      // the file of file_id, as the image of the slot at address
    // size bytes at the one place, among the tables the function at address uses (its slot's
    // word, or the function itself with code_at_function) and those of the functions it calls
    // to code_depth calls away, whose bytes pass the check
    GAME_DATA_CODE_IN_EXECUTABLE,
    // count records at the one place among those tables whose records pass the check, their
    // stride (code_stride or more) taken from the code's indexing of that table
    GAME_DATA_CODE_RECORDS_IN_EXECUTABLE,
    // the one table among those the function and its callees load values from by an index
    // scaled by their width and use as code_use says (port/code_tables.h), indexed by a loaded
    // byte when code_index_loaded, whose values pass the check: count values or as many as its
    // room holds (up to the next address the image's code uses), the width and sign its loads
    // read written to values_found
    GAME_DATA_CODE_VALUES_IN_EXECUTABLE,
    // size bytes of the executable where the word at address points (at address bytes into
    // the item named by within, when it names one)
    GAME_DATA_POINTER_IN_EXECUTABLE,
    // count records of a stride of code_stride to size bytes, found at the one place where the
    // records from series_first on begin with the series_count words of series in order
    GAME_DATA_SERIES,
};

// One item, declared once by the game library.
struct game_data_item {
    const char* name;
    const char* owner; // the overlay folder that keeps it: "main", "fieldstg"
    game_data_locator locator;
    uint32_t file_id = 0;        // GAME_DATA_OVERLAY_FILE
    uint32_t address = 0;        // console address
    uint32_t size = 0;           // bytes; the slot's size for an overlay file; found with the stride
    uint32_t count = 0;          // records
    void* destination = nullptr; // where the bytes are copied (room for size bytes), or nullptr
    bool power_on = false;       // the bytes become the arena's power-on content at address
    bool required = false;       // a failure is fatal at start-up and makes --print-game-data fail
    // The code locators: the width of the loads that read the table (0: any, or an address the
    // code only computes) and its record size (a stride the code indexes it by must divide it or
    // be a multiple of it; 0: any).
    uint32_t code_access = 0;
    uint32_t code_stride = 0;
    bool code_at_function = false; // address is the function's own (pinned), not a slot's
    uint8_t code_depth = 1;        // calls away from the function whose tables are candidates
    // No function is named: every place the image's code addresses is a candidate (the image's
    // functions as the index finds them from its entries).
    bool code_whole_image = false;
    bool code_routines = false;    // the routines the function passes as arguments count as calls
    // GAME_DATA_CODE_IN_EXECUTABLE only: a table whose length nothing gives: size bytes, or as
    // many whole values of code_stride bytes as the image holds from the table's start when it ends
    // sooner (logged); the destination's rest is zeroed.
    bool code_up_to_image_end = false;
    // size is the room the code may read from the table, whose length its own data decides (an
    // end mark, the records of another item): other items' tables may lie in that room.
    bool code_room = false;
    // Records between the place the code's index counts from and the table: a lookup by id from
    // 1 counts from record -1.
    uint32_t code_lead_records = 0;
    // The code locators: offsets into the table that the code addresses apart from its start (a
    // field it passes on): a place is the table's only where the code addresses each of them too.
    const uint32_t* code_fields = nullptr;
    uint32_t code_field_count = 0;
    // The code locators: the fields of a record (its widths in order, packed or wide as the
    // stride found says). Reads of the table through constants of their own (a loop unrolled,
    // each field addressed apart) that lie on a field of the width they read, in the records
    // from another candidate on, are that table's reads, not tables of their own.
    const record_layout* code_layout = nullptr;
    uint8_t code_use = 0; // the code locators: how the code uses the values it loads (0: any)
    bool code_index_loaded = false; // the code locators: only tables the code indexes by a loaded byte
    code_values* values_found = nullptr;
    // GAME_DATA_POINTER_IN_EXECUTABLE and the code locators: an earlier item the field or slot
    // at address lies in (address then counts from that item's address, wrapping)
    const char* within = nullptr;
    // A GAME_DATA_OVERLAY_FILE item whose slot image the locator reads in place of the
    // executable (its code, tables and pointers at their console addresses), taken after that
    // item; the item fails when the overlay's file did.
    const char* in_overlay = nullptr;
    const uint32_t* series = nullptr; // GAME_DATA_SERIES
    uint32_t series_count = 0;
    uint32_t series_first = 0;
    // A module record's count function slots: the native functions in slot order (null: a slot
    // without one). Each slot must hold a word-aligned address of an instruction of the
    // executable that no other slot holds; the function table then maps each native function
    // to the address its slot holds.
    void (*const* slot_functions)() = nullptr;
    // Confirms the bytes found, or writes what is wrong with them and answers false. The code
    // locators run it on every candidate: exactly one must pass. exe is the image the bytes lie
    // in, address their console address.
    bool (*check)(const boot_executable& exe, const uint8_t* bytes, uint32_t address, uint32_t size, char* failure,
                  size_t failure_size) = nullptr;
    // The code locators: where several candidates pass the check, the one this ranks highest is
    // taken when no other ranks as high (the table that holds more of what the game names).
    uint32_t (*rank)(const uint8_t* bytes, uint32_t size) = nullptr;
    // Takes the checked bytes at address into the game when a copy to destination is not
    // enough; false with what failed (data they point at that is not there). exe is the image
    // the item lies in: the executable, or the overlay's of in_overlay.
    bool (*convert)(const boot_executable& exe, const uint8_t* bytes, uint32_t address, uint32_t size, char* failure,
                    size_t failure_size) = nullptr;
};

struct game_data_catalog {
    const game_data_item* items;
    uint32_t count;
    // A disc file's first sector and sector count from the file table the items imported.
    void (*locate_file)(uint32_t file_id, uint32_t* lba, uint32_t* sectors);
    // Run after the items with the executable's gp and the slot image of an overlay file whose
    // item was found (null otherwise): the data that needs several items at once, the stage
    // overlays among it. The stage overlays it leaves unusable do not stop the start-up.
    void (*after_items)(uint32_t gp, const uint8_t* (*image_of)(uint32_t file_id, uint32_t* size));
    // The stage overlays after_items imported, and each it left unusable by name with what
    // failed (the report's "stage_overlays").
    uint32_t (*stages_usable)();
    uint32_t (*unusable_count)();
    const char* (*unusable_name)(uint32_t i);
    const char* (*unusable_reason)(uint32_t i);
    // Writes what after_items read of each stage overlay as JSON objects joined by commas (the
    // report's "stages"); null when the game has none.
    void (*stages_write)(FILE* out) = nullptr;
    // The console addresses of the entries the game calls in the file's overlay (its stages'
    // entries), at most `most` of them written to entries; how many there are.
    uint32_t (*entries_of)(uint32_t file_id, uint32_t* entries, uint32_t most) = nullptr;
};

// Supplied by the game library: the items it takes from the disc, in import order (the file
// table before the files it locates). The stand-in declares none.
game_data_catalog game_data_declare();

// Set before start-up by a test program: when it returns true it has put the test's data into
// the game and the disc import is skipped.
extern bool (*game_data_fixture_hook)();

// The game data manifest (--game-data-manifest, or the build's QLM_GAME_DATA_MANIFEST): items
// pinned by address, size and SHA-256, in the report's form. Each item it names is taken from
// there and its digest verified (a mismatch, or a pin its item's table cannot hold, fails the item
// by name, blaming the manifest: its file is named and the failure logged); the others are
// located. The executable and the overlays' files are where the disc's file table puts them: their
// entries (a report's) pin nothing. A name no item has is logged. Null or empty: none. Set before
// the import.
void game_data_manifest_set(const char* path);

// The start-up's import, after disc_open: every item found, checked and copied. The first failed
// required item is fatal in one line that counts the others ("game data: ITEM: WHAT"; on a disc
// identified by its data, a failure of the executable or its items refuses the disc); --trace
// logs each of the others. Without a disc it logs and imports nothing.
void game_data_import();
// --print-game-data: imports and writes one JSON object (the disc, whether it is accepted and
// why, every item with the SHA-256 of its bytes, never the bytes, the stage overlays imported,
// and how many stage overlays are usable with each unusable one and what failed). Returns 0 when
// every required item was found, else 1: unusable stage overlays do not fail it.
int game_data_print(FILE* out);
