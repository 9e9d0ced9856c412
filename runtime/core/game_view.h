// Read-only view of the game's data by PS1 address, through the data-symbol table built
// from config/symbol_addrs.txt, and the accessors the tools use (stage, map, player).
#pragma once
#include <cstddef>
#include <cstdint>

struct game_symbol {
    uint32_t ps1_address;
    uint32_t ps1_size;
    const char* name;
    void* native;
    uint32_t readable; // bytes with the console's layout; 0 for pointer-holding records
};

// Generated from config/symbol_addrs.txt together with the game library.
extern const game_symbol game_symbols[];
extern const uint32_t game_symbol_count;

// A variable whose leading part has the console's layout though the whole does not.
struct game_prefix {
    const void* native;
    uint32_t bytes;
};

// A readable variable outside the table: a field of a record, or an overlay's variable
// that exists only while its overlay is the current tier-1 overlay.
struct game_field {
    uint32_t ps1_address;
    uint32_t ps1_size;
    void* native;
    uint32_t native_size;
    const char* overlay; // none for the main executable
};

// The 35 readable fields as a game library lays out its table: the 16 fields of its memory-card
// record at the console's addresses, then FIELDSTG's 19 variables, from records whose members
// carry these names.
#define GAME_FIELD_AT(address, record, member, overlay) \
    {address, sizeof record.member, &record.member, sizeof record.member, overlay}
#define GAME_FIELD_WORD(address, record, member, i) {address, 4, &record.member[i], 4, nullptr}
#define GAME_FIELD_TABLE(memcard, fieldstg)                                                                          \
    GAME_FIELD_AT(0x80048750, memcard, status, nullptr), GAME_FIELD_AT(0x80048754, memcard, slot, nullptr),          \
        GAME_FIELD_AT(0x80048758, memcard, block, nullptr), GAME_FIELD_AT(0x80048760, memcard, title, nullptr),      \
        GAME_FIELD_WORD(0x800487E0, memcard, directory, 0), GAME_FIELD_WORD(0x800487E4, memcard, directory, 1),      \
        GAME_FIELD_WORD(0x800487E8, memcard, directory, 2), GAME_FIELD_WORD(0x800487EC, memcard, directory, 3),      \
        GAME_FIELD_WORD(0x800487F0, memcard, directory, 4), GAME_FIELD_WORD(0x800487F4, memcard, directory, 5),      \
        GAME_FIELD_WORD(0x80048A50, memcard, results, 0), GAME_FIELD_WORD(0x80048A54, memcard, results, 1),          \
        GAME_FIELD_WORD(0x80048A58, memcard, results, 2), GAME_FIELD_WORD(0x80048A5C, memcard, results, 3),          \
        GAME_FIELD_WORD(0x80048A60, memcard, results, 4), GAME_FIELD_WORD(0x80048A64, memcard, results, 5),          \
        GAME_FIELD_AT(0x80099D80, fieldstg, v80, "FIELDSTG"), GAME_FIELD_AT(0x80099D88, fieldstg, v88, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099D8C, fieldstg, v8c, "FIELDSTG"), GAME_FIELD_AT(0x80099D98, fieldstg, v98, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099D9C, fieldstg, v9c, "FIELDSTG"), GAME_FIELD_AT(0x80099DAC, fieldstg, vac, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DB4, fieldstg, vb4, "FIELDSTG"), GAME_FIELD_AT(0x80099DB8, fieldstg, vb8, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DBC, fieldstg, vbc, "FIELDSTG"), GAME_FIELD_AT(0x80099DC0, fieldstg, vc0, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DC4, fieldstg, vc4, "FIELDSTG"), GAME_FIELD_AT(0x80099DC8, fieldstg, vc8, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DD0, fieldstg, vd0, "FIELDSTG"), GAME_FIELD_AT(0x80099DD4, fieldstg, vd4, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DD8, fieldstg, field_busy, "FIELDSTG"),                                                 \
        GAME_FIELD_AT(0x80099DDC, fieldstg, vdc, "FIELDSTG"), GAME_FIELD_AT(0x80099DE0, fieldstg, ve0, "FIELDSTG"),  \
        GAME_FIELD_AT(0x80099DE4, fieldstg, ve4, "FIELDSTG"), GAME_FIELD_AT(0x80099DEC, fieldstg, vec, "FIELDSTG")

// What a task of the game's registry shows the tools: its class, id and first two fields.
struct game_task_view {
    int32_t cls;
    int32_t id;
    int32_t field0;
    int32_t field1;
};

// Supplied by the game library: where the view finds the game's records natively.
enum : int { GAME_PREFIX_OVERLAY_MODULE, GAME_PREFIX_GAMESTATE_DATA, GAME_PREFIX_PAD_RANDOM, GAME_PREFIX_COUNT };
extern const game_prefix game_prefixes[GAME_PREFIX_COUNT];
extern const game_field game_fields[];
extern const uint32_t game_field_count;
extern void (*const* const game_gamestate_funcs)(); // the 24 function slots of gamestate_data
// The function in slot 1 of filetable_funcs, which every game library implements with this
// type: a disc file's size in 2,048-byte sectors.
using game_file_sectors_fn = uint16_t(int32_t file);
extern void* const* const game_heap_objects;        // the registry of 100 task pointers
enum : uint32_t { GAME_HEAP_OBJECTS = 100 };
void game_task_view_of(const void* task, game_task_view* out);

void game_symbols_check();
void* game_symbol_ptr(uint32_t address, uint32_t size);
void* game_data_ptr(uint32_t address, uint32_t size);
int game_data_read(uint32_t address, uint32_t size, int is_signed, int32_t* out);
int32_t game_stage();
uint32_t game_file();
int32_t game_map();
int32_t game_random_index();
int game_scene_is_2d();

enum : uint32_t { GAMESTATE_SIZE = 10076, GAMESTATE_DATA_BYTES = 9980, GAMESTATE_FUNC_SLOTS = 24 };
struct byte_range {
    size_t start, end; // start included, end excluded
};
uint32_t gamestate_size();
int gamestate_volatile_count();
const byte_range* gamestate_volatile_ranges();
void gamestate_snapshot(uint8_t out[GAMESTATE_SIZE]);
int game_player_position(double* x, double* y);
