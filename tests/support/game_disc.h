// Synthetic discs of the game's numbered data files for the game's tests: the files laid out
// once with the runtime's disc builder and the disc file table that matches them, put into the
// test process (the drive reads the image, the game's table gets the entries) or written for a
// run of quilmo-fixtures (image, cue sheet and the fixture variable that carries the table).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/field_tables.h"

struct game_disc_file {
    int32_t id;
    std::vector<uint8_t> data; // laid out in whole sectors
};

struct game_disc_entry {
    int32_t id;
    uint32_t lba;
    uint16_t sectors;
};

struct game_disc {
    std::vector<uint8_t> image;
    std::vector<game_disc_entry> table;
    std::vector<uint8_t> executable; // the bootable recipe's executable file, else empty
    uint32_t executable_lba = 0;     // its first sector
};

game_disc game_disc_build(const std::vector<game_disc_file>& files);
// The table's entry of a file id; the test fails without one.
game_disc_entry game_disc_entry_of(const game_disc& disc, int32_t id);

// The game's data, the arena, the drive, the GPU and the heap as at start-up. The first call of
// the process (or an earlier overlay_snapshot) decides what the game's data are at start-up.
void game_power_on();

// The drive reads the image (a copy) and the game's file table holds the disc's entries;
// ejecting takes the reader away and clears the table.
void game_disc_insert(const game_disc& disc);
void game_disc_eject();
// The drive's step of a vsync, for a test that waits on a load as the game does: hook it with
// vsync_set_post_hook while the disc is inserted.
void game_disc_drive_tick();
// The sector reader over the inserted image, for a test that wraps it.
bool game_disc_read(uint32_t lba, uint8_t* raw);

// A run of quilmo-fixtures on the disc: its arguments (the cue sheet in a scratch folder) and
// its environment (QLM_FIXTURE_DISC_FILES, "ID:LBA:SECTORS" joined by commas).
struct game_disc_run {
    std::vector<std::string> args;
    std::vector<std::string> env;
};
game_disc_run game_disc_write(const game_disc& disc);
// The rectangle (x, y)-(x + w, y + h) of a video memory dump the run wrote (1024 x 512 units of
// 5-5-5 colour) as a PPM picture at path, for a person to look at. False when the dump does not
// hold the rectangle or the file cannot be written.
bool vram_picture_write(const std::string& dump, int32_t x, int32_t y, int32_t w, int32_t h,
                        const std::string& path);
// The same of this process's video memory as it is now (a frame a test drew).
bool gpu_vram_picture_write(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& path);

// Bytes to put at a console address.
struct console_bytes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// A PS-X EXE: the 2,048-byte header ("PS-X EXE", pc, gp, load address, size) and a body of
// size bytes at address holding the planted bytes over the bytes of under (zero where it ends).
std::vector<uint8_t> psx_exe_write(uint32_t address, uint32_t size, const std::vector<console_bytes>& plants,
                                   uint32_t pc = 0x80010000, uint32_t gp = 0, const std::vector<uint8_t>& under = {});
// The image of size bytes at base with the planted bytes over the bytes of under (zero where it
// ends).
std::vector<uint8_t> console_image_write(uint32_t base, uint32_t size, const std::vector<console_bytes>& plants,
                                         const std::vector<uint8_t>& under = {});

// Where the recipe plants the executable's tables the import finds through code: pad_random's
// slots hold stubs at these addresses; pad_random_next's reads the random table at its address.
// gamestate_data's 24 function slots follow its 9,980 data bytes.
enum : uint32_t {
    GAME_DISC_GAMESTATE_SLOTS = 0x80048D34 + 9980,
    GAME_DISC_PAD_RANDOM = 0x8004DC04,
    GAME_DISC_RANDOM_SEED_CODE = 0x80020000,
    GAME_DISC_RANDOM_NEXT_CODE = 0x80020040,
    GAME_DISC_RANDOM_TABLE = 0x80030000,
    GAME_DISC_MESSAGE_MODULE = 0x8004DE00, // its second word points at the message code lengths
    GAME_DISC_MESSAGE_CODE_LENGTHS = 0x80032000,
    GAME_DISC_GET_VEXLING_SLOT = 0x8005CCA0, // records_get_vexling_func
    GAME_DISC_GET_VEXLING_CODE = 0x80020080,
    GAME_DISC_SPECIES = 0x80033000, // 52 records of 88 bytes
    GAME_DISC_RECORDS_ITEM_SLOT = 0x80042B98, // records_funcs' records_item
    GAME_DISC_RECORDS_ITEM_CODE = 0x800200C0,
    GAME_DISC_ITEMS = 0x80034200,     // 402 records of 12 bytes
    GAME_DISC_EQUIPMENT = 0x80036000, // 8 records of 16 bytes
    GAME_DISC_LIST_OWNED_SLOT = 0x80042B98 + 12, // records_funcs' records_list_owned
    GAME_DISC_LIST_OWNED_CODE = 0x80020100,
    GAME_DISC_CATEGORIES = 0x80037000, // five addresses of lists of u16 item ids
    GAME_DISC_CATEGORY_LISTS = 0x80037100,
    GAME_DISC_LOAD_BANK_SLOT = 0x80055C54, // sound_module's sound_load_bank
    GAME_DISC_LOAD_BANK_CODE = 0x80020140,
    GAME_DISC_BANK_TABLE = 0x80038000,       // 72 addresses of descriptors
    GAME_DISC_BANK_DESCRIPTORS = 0x80038200, // 32 bytes each, for banks 1 on
    GAME_DISC_GLYPH_SETS = 0x80032100,       // message_module's first word points here
    GAME_DISC_GLYPH_MAP_MAIN = 0x80032200,
    GAME_DISC_GLYPH_MAP_EXT = 0x80032600,
    GAME_DISC_STARTER_LIST = 0x80039000,    // read by the stub of gamestate_data's slot 10
    GAME_DISC_EQUIPMENT_SETS = 0x80039100,  // read by the stub of its slot 14, with
    GAME_DISC_SET_BONUSES = 0x80039200,
    GAME_DISC_CHAR_TABLE_SLOT = 0x80042B98 + 4, // records_funcs' records_char_table
    GAME_DISC_CHAR_TABLE_CODE = 0x80020180,
    GAME_DISC_ICONS = 0x80039300, // glyph codes by item type
    GAME_DISC_PARTY_ROWS = 0x80039400,       // read by the stub of gamestate_data's slot 8
    GAME_DISC_LOAD_STAGE_SLOT = 0x80055D30,  // overlay_module's overlay_load_stage
    GAME_DISC_LOAD_STAGE_CODE = 0x800201C0,
    GAME_DISC_STAGE_FILES = 0x80039500,
    GAME_DISC_FLAG_TEST_SLOT = 0x80048ACC, // gamestate_flags' gamestate_flag_test
    GAME_DISC_FLAG_TEST_CODE = 0x80020200,
    GAME_DISC_CONDITIONS = 0x80039600, // 3-byte records ended by an id of 0xFF
    GAME_DISC_MODE_RANGES = 0x80039A00, // byte pairs
    // gamestate_flag_test compares the money with a word of A, adds a halfword of B, subtracts a
    // word of C (each indexed by a condition's argument) and compares the party's strength with
    // a signed halfword of the strength table (indexed by the flag's b)
    GAME_DISC_PRICES_A = 0x80039B00,
    GAME_DISC_PRICES_B = 0x80039B40,
    GAME_DISC_PRICES_C = 0x80039B80,
    GAME_DISC_STRENGTH = 0x80039C00,
    GAME_DISC_CURSOR_FRAMES = 0x8004DCE0, // message_cursor_frames
    GAME_DISC_CURSOR_TEXTS = 0x80032800,  // its five texts, 4 bytes apart
    GAME_DISC_FIND_INN_CODE = 0x8001FD80, // fieldscreen_find_inn, which walks the inns' map ids
    GAME_DISC_INNS = 0x8003C000,          // 22 records of 8 bytes
};
// The default items: item n (1 to 402) points at equipment record n % 8 when n is a multiple
// of 3 (else at none), values n and 1000 + n, kind n % 5, type n % 25. The default equipment
// data: byte k of record i is i x 16 + k.
std::vector<uint8_t> game_disc_items();
std::vector<uint8_t> game_disc_equipment();
// The default species table: record i has id 383 + i and byte k of the rest (i + k) & 0x7F.
std::vector<uint8_t> game_disc_species();
// The default glyph sets: set 0 a placeholder (blend 255), sets 1 to 3 blend 255, 1 and 255,
// line heights 14, 11 and 9, pointing at the fonts' pinned addresses and the two maps.
std::vector<uint8_t> game_disc_glyph_sets();
// A glyph map of records records: records before first placeholders (code 0), record k from
// first the code first_code + k - first and glyph k, the last the end mark 0xFFFF.
std::vector<uint8_t> game_disc_glyph_map(uint32_t records, uint32_t first, uint16_t first_code);
std::vector<uint8_t> game_disc_icons();
std::vector<uint32_t> game_disc_starter_list();
// A condition table: the records given ({id, op, arg} each), then one that answers 0 (op 0x02)
// for every other condition the game's code and stage scripts name, then the end.
std::vector<uint8_t> game_disc_conditions(std::vector<uint8_t> records);
std::vector<uint16_t> game_disc_equipment_sets();
std::vector<uint16_t> game_disc_set_bonuses();
// The default random table: 4096 values, each of 0..4095 once (value i x 1237 + 5 modulo 4096).
std::vector<uint16_t> game_disc_random_table();
// The program's own inn table as the console lays it out (map id, name entry, price).
std::vector<uint8_t> game_disc_inns();

// A disc that boots: SYSTEM.CNF, the executable it names and the data files. The recipe lays
// them out once, writes the file table that matches into the executable (filetable_lba and
// filetable_sectors at their console addresses) and builds the disc again: the sizes stay, so
// every file keeps its sectors.
struct game_disc_recipe {
    std::string system_cnf = "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\n";
    std::string exe_path = "TEST.EXE;1"; // on the disc; empty: no executable
    uint32_t exe_address = 0x80010000;
    uint32_t exe_size = 0x50000; // covers the file table and the module records
    uint32_t exe_pc = 0x80010000;
    std::vector<uint8_t> exe_body;         // the executable's bytes from exe_address; zeros where it ends
    std::vector<console_bytes> exe_plants; // over the tables below
    // pad_random's slots, their stubs and the random table (GAME_DISC_RANDOM_TABLE),
    // gamestate_data's slots (empty: the addresses of the program's function table) with stubs
    // at slots 8, 10 and 14 that read the party rows, starter list, equipment sets and bonuses,
    // overlay_load_stage's stub that reads the stage files, fieldscreen_find_inn's that reads
    // the inns, and the message code lengths message_module points at.
    bool with_executable_tables = true;
    std::vector<uint16_t> random_table = game_disc_random_table();
    std::vector<uint32_t> gamestate_slots;
    std::vector<uint32_t> message_code_lengths = {1, 2, 3, 2, 5, 3, 3, 2, 3, 2};
    std::vector<uint8_t> species = game_disc_species();
    std::vector<uint8_t> items = game_disc_items();
    std::vector<uint8_t> equipment = game_disc_equipment();
    std::vector<uint8_t> glyph_sets = game_disc_glyph_sets();
    std::vector<uint8_t> glyph_map_main = game_disc_glyph_map(235, 4, 0x824F);
    std::vector<uint8_t> glyph_map_ext = game_disc_glyph_map(116, 1, 0x8140);
    // 40 card ids: card 7i % 317 at i.
    std::vector<uint32_t> starter_list = game_disc_starter_list();
    // Creature n's set: items 10 + n, 20 + n, 30 + n, 40 + n; its bonuses n + 1 .. n + 6.
    std::vector<uint16_t> equipment_sets = game_disc_equipment_sets();
    std::vector<uint16_t> set_bonuses = game_disc_set_bonuses();
    // Condition records {id, op, arg}: 1 and 5 test game-mode ranges 2 and 0, 0 a party row; the
    // other conditions the game names answer 0.
    std::vector<uint8_t> conditions = game_disc_conditions({0, 0x10, 1, 1, 0x30, 2, 5, 0x30, 0});
    std::vector<uint8_t> mode_ranges = {0, 10, 11, 20, 21, 30};
    std::vector<uint32_t> prices_a = {500, 1200, 9000};
    std::vector<uint16_t> prices_b = {100, 40000, 7};
    std::vector<uint32_t> prices_c = {300, 50};
    std::vector<int16_t> strength = {10, -5, 300};
    bool money_given_by_subtract = false; // the stub subtracts B's value as it does C's
    // The tables the code holds, as the disc's copies (the program's own by default).
    std::vector<uint8_t> party_rows = {0, 6, 7, 2, 3, 6, 1, 5, 7};
    std::vector<uint8_t> inns = game_disc_inns();
    std::vector<uint32_t> stage_files = {0,   0,   358, 358, 458, 518, 359, 353, 361, 360, 498, 354,
                                         494, 492, 464, 517, 519, 0,   389, 462, 465, 388, 357, 0};
    // The icon of type t: 0x4A + t (types 0 to 24), then zeros to 256 bytes.
    std::vector<uint8_t> icons = game_disc_icons();
    // The two bytes of each of message_cursor_frames' texts (each ended by 0).
    std::vector<uint16_t> cursor_frames = {0x8185, 0x8186, 0x8187, 0x8188, 0x8187};
    // Planted one after the other from GAME_DISC_CATEGORY_LISTS, each with its end (0) added.
    std::vector<std::vector<uint16_t>> categories = {{1, 6, 11}, {2, 7}, {3}, {}, {5, 10, 15, 20}};
    // The descriptors of banks 1, 2 ...: body file, head file, header, body and SEP entries.
    std::vector<std::vector<uint32_t>> banks = {
        {384, 371, 371u << 16, 384u << 16, 371u << 16 | 1, 371u << 16 | 2, 0, 0},
        {390, 372, 372u << 16, 390u << 16, 372u << 16 | 1, 0, 0, 0},
    };
    bool with_system_cnf = true;
    bool with_file_table = true;
    std::vector<game_disc_file> files;
    // Table entries written in place of the laid-out ones (a file with no first sector, ...).
    std::vector<game_disc_entry> table_overrides;
};
game_disc game_disc_build_bootable(const game_disc_recipe& recipe);

// Where the executable's tables lie: the hand-written stubs' places by default.
struct game_disc_tables_at {
    uint32_t random_table = GAME_DISC_RANDOM_TABLE;
    uint32_t code_lengths = GAME_DISC_MESSAGE_CODE_LENGTHS;
    uint32_t species = GAME_DISC_SPECIES;
    uint32_t items = GAME_DISC_ITEMS;
    uint32_t equipment = GAME_DISC_EQUIPMENT;
    uint32_t icons = GAME_DISC_ICONS;
    uint32_t categories = GAME_DISC_CATEGORIES;
    uint32_t category_lists = GAME_DISC_CATEGORY_LISTS;
    uint32_t bank_table = GAME_DISC_BANK_TABLE;
    uint32_t bank_descriptors = GAME_DISC_BANK_DESCRIPTORS;
    uint32_t glyph_sets = GAME_DISC_GLYPH_SETS;
    uint32_t glyph_map_main = GAME_DISC_GLYPH_MAP_MAIN;
    uint32_t glyph_map_ext = GAME_DISC_GLYPH_MAP_EXT;
    uint32_t cursor_texts = GAME_DISC_CURSOR_TEXTS;
    uint32_t starter_list = GAME_DISC_STARTER_LIST;
    uint32_t equipment_sets = GAME_DISC_EQUIPMENT_SETS;
    uint32_t set_bonuses = GAME_DISC_SET_BONUSES;
    uint32_t party_rows = GAME_DISC_PARTY_ROWS;
    uint32_t inns = GAME_DISC_INNS;
    uint32_t stage_files = GAME_DISC_STAGE_FILES;
    uint32_t conditions = GAME_DISC_CONDITIONS;
    uint32_t mode_ranges = GAME_DISC_MODE_RANGES;
    uint32_t prices_a = GAME_DISC_PRICES_A;
    uint32_t prices_b = GAME_DISC_PRICES_B;
    uint32_t prices_c = GAME_DISC_PRICES_C;
    uint32_t strength = GAME_DISC_STRENGTH;
};
// The recipe's tables as bytes at those places, and the cursor's frames at their pinned
// address (GAME_DISC_CURSOR_FRAMES). The words that point from one table into another (items
// to their equipment data, glyph sets to the maps, categories to their lists, banks to their
// descriptors, frames to their texts) aim at the places given.
std::vector<console_bytes> game_disc_table_plants(const game_disc_recipe& recipe, const game_disc_tables_at& at = {});

// A bootable recipe the program plays on: every overlay's file (game_disc_overlay_files(1, 1)),
// the name texts, the window files and bank 1's head (371) and body (384).
game_disc_recipe game_disc_playable_recipe();

// FIELDSTG's file: its slot image (linked at GAME_DISC_FIELDSTG) holding the field's tables
// that the import finds in it, at these places.
enum : uint32_t {
    GAME_DISC_FIELDSTG_FILE = 358,
    GAME_DISC_FIELDSTG = 0x80082CB0,
    GAME_DISC_FIELD_BUILTIN_ENTRY = 0x8008C040, // the built-in stage's row names it
    GAME_DISC_FIELD_MAP_TABLE = 0x80090000,     // 240 records of 16 bytes (wide)
    GAME_DISC_FIELD_MAP_TABLE_45 = 0x80091000,  // 56
    GAME_DISC_FIELD_SCRIPT_OBJECTS = 0x80091400, // 57 records of 24 bytes (wide)
    GAME_DISC_FIELD_EVENT_IDS = 0x80091A00,     // read by the stub of field_event_by_id
    GAME_DISC_FIELD_EVENT_BY_ID = 0x8008BFA4,
    GAME_DISC_FIELD_FUNCS = 0x80091C00, // the four function tables, 23 words
    GAME_DISC_FIELD_OWN_OBJECTS = 0x8008C100, // object n's constructor at + 16 (n - 800), its handler 8 on
    GAME_DISC_FIELD_FUNCTIONS = 0x8008D000,   // the function tables' slot k holds + 32k
    GAME_DISC_FIELD_BUILTIN_EVENTS = 0x80091D00, // 68 records of 40 bytes (wide)
    GAME_DISC_FIELD_SCENES = 0x80092800,  // the built-in stage's scenes, 17 records of 16 bytes
    GAME_DISC_FIELD_PROMPTS = 0x80092A00, // its prompts, 16 of 8
    GAME_DISC_FIELD_WALK_ROWS = 0x80092A80, // 8 rows of 8 facings (x, y), read by table 1's field_dir_vector
    GAME_DISC_FIELD_BATTLES = 0x80083000,   // 335 records of 40 bytes (wide), read by field_battle
    GAME_DISC_FIELD_ENEMIES = 0x80086800,   // the enemy records the battles point at, 12 bytes each
    GAME_DISC_FIELD_BATTLE = 0x8008D400,    // field_battle, which table 2's field_battle_start calls
    GAME_DISC_FIELD_KIND_ENTRIES = 0x80088000, // 400 i32, read by table 3's field_actor_sprite_entry
    GAME_DISC_FIELD_KIND_SIZES = 0x80088800,   // 400 u8, read by table 3's field_actor_size
    // The tile, effect, gauge, title and battle-transition tables (field_tables.h) and the code
    // that reads them: the stage's entry (the executable's stage table names it) calls the
    // readers of the tiles, effects and gauge; the title card's task and the battle transition
    // lie where the field's callers expect them.
    GAME_DISC_FIELD_STAGE_ENTRY = 0x80087580,
    GAME_DISC_FIELD_TILE_FACINGS = 0x80089000,
    GAME_DISC_FIELD_TILE_NEIGHBOURHOODS = 0x80089100,
    GAME_DISC_FIELD_TILE_GRID_ORIGIN = 0x80089500,
    GAME_DISC_FIELD_GATE_EFFECTS = 0x80089600,
    GAME_DISC_FIELD_ARRIVAL_EFFECTS = 0x80089800,
    GAME_DISC_FIELD_GAUGE_ROWS = 0x80089A00,
    GAME_DISC_FIELD_TITLE_BARS = 0x80089B00,
    GAME_DISC_FIELD_TITLE_CAPTIONS = 0x80089D00, // a room of 257 records
    GAME_DISC_FIELD_BATTLE_MOVES = 0x8008A200,   // 30 records of 12 bytes
    GAME_DISC_FIELD_BATTLE_CELLS = 0x8008A400,   // 30 cells of an x and a y word
    GAME_DISC_FIELD_TABLE_READERS = 0x8008A600,
    GAME_DISC_FIELD_TITLE_TASK = 0x80098080,
    GAME_DISC_FIELD_BATTLE_TRANSITION = 0x80098180,
    GAME_DISC_FIELDSTG_END = 0x80098CB0, // 44 sectors
    // The built-in stage's init (table 4's first slot) and the tables it points at.
    GAME_DISC_FIELD_BUILTIN_INIT = 0x8008D1C0, // GAME_DISC_FIELD_FUNCTIONS + 32 x 14
    GAME_DISC_FIELD_BUILTIN_PIECES = 0x80087000,
    GAME_DISC_FIELD_BUILTIN_OBJECTS = 0x80087100,
    GAME_DISC_FIELD_BUILTIN_ACTORS = 0x80087200,
    GAME_DISC_FIELD_BUILTIN_PLACEMENT = 0x80087240,
    GAME_DISC_FIELD_BUILTIN_CONDITIONS = 0x80087280,
    GAME_DISC_FIELD_BUILTIN_SHEETS = 0x80087300,
};
struct game_disc_field_recipe {
    // Each table's rows (map, file, entry), the end record added: the registry's maps and
    // files; WSTAG200's entry 0x800A5E7C, the built-in stage's GAME_DISC_FIELD_BUILTIN_ENTRY,
    // row n's 0x800A5E28 + 8n in the first table and 0x800A6000 + 8n in the second.
    std::vector<std::array<uint32_t, 3>> map_rows, map_rows_45;
    // The script objects (id, constructor, handler), the end record added: ids 800 to 855; the
    // field's own (803 to 806, 813, 826) at GAME_DISC_FIELD_OWN_OBJECTS, object n's others at
    // 0x800A6800 + 8n and 0x800A6804 + 8n in the stage slot.
    std::vector<std::array<uint32_t, 3>> objects;
    // The event-id table: entry b is 2000 + b, entries 0x6D to 0x7B the given events.
    std::vector<int16_t> event_ids;
    // The function tables: 7 slots, the step costs 2000, 3, 4, 6, 9, 18 and 3 slots, 4 slots,
    // 3 slots; slot k of them all GAME_DISC_FIELD_FUNCTIONS + 32k.
    std::vector<uint32_t> funcs;
    // The word the built-in stage's entry (at GAME_DISC_FIELD_BUILTIN_ENTRY, after creating its
    // task through the executable's slot 0x8004B600) loads its init from and calls: table 4's
    // first slot.
    uint32_t builtin_init_slot = GAME_DISC_FIELD_FUNCS + 4 * 20;
    // The built-in stage's events (id, script, text entry, constructor, completion handler), the
    // end record added: the field's ids; event n's script 0x800A5E00 + 64n in the stage slot
    // unless the field gives it a constructor (0x8008E000 + 16n then), its text entry
    // 0x1190000 + n, its handler 0x8008F000 + 16n where the field has one.
    std::vector<std::array<uint32_t, 5>> builtin_events;
    // The built-in stage's scene and prompt tables as bytes: the program's own.
    std::vector<uint8_t> scenes, prompts;
    // The walk table, 8 rows of 8 facings (x, y): row 0 the field's flat ground, row n of 1 to 6
    // facing f (100n + f, -100n - f), row 7 zero.
    std::vector<std::array<int32_t, 2>> walk_rows;
    // The battle table: battle b's three enemy record addresses, enemy k at
    // GAME_DISC_FIELD_ENEMIES + 12 ((b + k) mod 16), and its 16 setting bytes, byte i b + i.
    std::vector<std::array<uint32_t, 3>> battle_enemies;
    std::vector<std::array<uint8_t, 16>> battle_settings;
    // The 16 enemy records: record n species 100 + n, then the halfwords n, 10n, n + 1, 4096.
    std::vector<uint8_t> enemies;
    // The per-kind tables, animation-table entry ids and sizes, planted at kind_entries_at and
    // kind_sizes_at, where table 3's field_actor_sprite_entry and field_actor_size read them by
    // the kind (the values planted, however many): 400 zeros each, no actor drawn.
    std::vector<int32_t> kind_entries = std::vector<int32_t>(400);
    std::vector<uint8_t> kind_sizes = std::vector<uint8_t>(400);
    uint32_t kind_entries_at = GAME_DISC_FIELD_KIND_ENTRIES, kind_sizes_at = GAME_DISC_FIELD_KIND_SIZES;
    // The built-in stage's init at GAME_DISC_FIELD_BUILTIN_INIT: its stores into
    // field_stage_info (offset, word) in order, the music's second value behind a branch on
    // game_mode (none when 0), the text file (records_language at 0x8005CCA8 + builtin_text_base),
    // then field_set_map_data of each (slot, entry) and field_map_is_new(0), through table 1's
    // slots or, when direct, by calls to the functions they hold. By default the field's own
    // values and its tables.
    std::vector<std::array<uint32_t, 2>> builtin_stores;
    uint32_t builtin_second_music = 0;
    uint16_t builtin_text_base = 232;
    std::vector<std::array<uint32_t, 2>> builtin_slots;
    bool builtin_calls_direct = false;
    bool builtin_tint_bytes = false; // the tint (offset 0x38) stored as its four bytes
    // Its tables: three map pieces of types 1, 3 and 2 (piece n at (100 + 10n, 200), margin 8)
    // and the end; four map objects (kind 1 + n, p0 0x300 + n); the actor list of one placement
    // (kind 77, sheet builtin_actor_sheet, at (120, 130) facing 2, shown while flag 0x1C3D is
    // clear), packed or wide as the other records; nine sprite sheets, byte i of sheet n 16n + i.
    std::vector<uint8_t> builtin_pieces, builtin_objects, builtin_sheets;
    uint16_t builtin_actor_sheet = 4;
    // The map, object, event and battle records packed (4-byte pointers: 12, 12, 20 and 28
    // bytes) rather than wide (8-byte pointers: 16, 24, 40 and 40 bytes); zero words after each
    // object or event.
    bool packed = false;
    uint32_t object_pad_words = 0, event_pad_words = 0;
    // The tile, effect, gauge and title tables at their places; the captions name maps 0x2FF and
    // 0x2FE, which no map table row has (a map with captions needs their text files).
    field_synthetic_tables tables = field_tables_synthetic(0x2FE);
    std::vector<console_bytes> plants; // over the tables
};
game_disc_field_recipe game_disc_field_tables();
// Where FIELDSTG's image holds the recipe's tables of values: the synthetic image's places by
// default.
struct game_disc_field_at {
    uint32_t map_table = GAME_DISC_FIELD_MAP_TABLE;
    uint32_t map_table_45 = GAME_DISC_FIELD_MAP_TABLE_45;
    uint32_t event_ids = GAME_DISC_FIELD_EVENT_IDS;
    uint32_t scenes = GAME_DISC_FIELD_SCENES;
    uint32_t prompts = GAME_DISC_FIELD_PROMPTS;
    uint32_t walk_rows = GAME_DISC_FIELD_WALK_ROWS;
    uint32_t battles = GAME_DISC_FIELD_BATTLES;
    uint32_t enemies = GAME_DISC_FIELD_ENEMIES;
    uint32_t builtin_pieces = GAME_DISC_FIELD_BUILTIN_PIECES;
    uint32_t builtin_objects = GAME_DISC_FIELD_BUILTIN_OBJECTS;
    uint32_t builtin_sheets = GAME_DISC_FIELD_BUILTIN_SHEETS;
};
// Those tables as bytes at those places (the map tables with their end records, packed or
// wide), and the per-kind tables at the recipe's places: no code, no function tables and no
// records that point at code.
std::vector<console_bytes> game_disc_field_table_plants(const game_disc_field_recipe& recipe,
                                                        const game_disc_field_at& at = {});
// The synthetic image: those tables, the recipe's function tables, script objects and built-in
// events, and stubs of the functions that read the tables.
game_disc_file game_disc_fieldstg(const game_disc_field_recipe& recipe = game_disc_field_tables());

// Every overlay's file (ids and tiers from the game's descriptors): tier-1 overlays of
// tier1_sectors sectors, tier-2 ones of tier2_sectors, bytes numbered as game_disc_numbered_file;
// FIELDSTG's the default game_disc_fieldstg and the screen overlays' of screen_overlay_files.h.
std::vector<game_disc_file> game_disc_overlay_files(uint32_t tier1_sectors, uint32_t tier2_sectors);
// A cue sheet and image in a scratch folder; the arguments that open it (no fixture).
std::vector<std::string> game_disc_write_plain(const game_disc& disc, std::string* image_path = nullptr);

// One file of sectors sectors: each sector filled with its index and the file id's low byte.
game_disc_file game_disc_numbered_file(int32_t id, uint32_t sectors);
// The text files that a new game at start-up takes its default names from: the player's (134),
// the decks' (50) and the species' (78) plus the language; string tables whose text i is
// "P<i>" (12 texts), "D<i>" (25) and "V<i>" (52).
std::vector<game_disc_file> game_disc_name_texts(int32_t language = 2);
// The files the message module loads at start-up: 647 whose entry 0 is a file of one 4-bit font
// image of 64 x 64 pixels, 646 the window sprite bank (picture_builder.h).
std::vector<game_disc_file> game_disc_window_files();
// The name texts, the window files and the stage overlays the game's program tests enter, one
// sector each: CNTY_SEL (357), FIELDSTG (358), STQLTITL (464) and WSTAG200 (466); and the files
// given, which take the place of a default of the same id.
game_disc game_disc_of_stages(const std::vector<game_disc_file>& more = {});

// A small sound bank's head file: a VAB header (program 0 of one tone, one 32-byte sample)
// and two SEP files of 16 sequences each, as entries 0 to 2.
std::vector<uint8_t> game_disc_bank_head();
// Its body file: entry 0 the 32-byte sample body, byte i = seed x 16 + i.
std::vector<uint8_t> game_disc_bank_body(int32_t seed);
