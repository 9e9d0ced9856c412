// The game's overlays: start-up copies of every data section, the loads the game's CD
// loader reports, the resolver from PS1 function addresses to native functions, reset.
// Not the reading of files from the disc (the game's CD loader does that).
#pragma once
#include <cstddef>
#include <cstdint>

struct state_stream;

struct host_fn {
    uint64_t ps1_address;
    void (*function)(); // none ends a table
};

struct overlay_desc {
    uint32_t tier;         // 1 or 2
    uint32_t file_id;      // disc file id the game's CD loader reads it under
    const char* name;      // 8-character disc file name
    const host_fn* functions;
    uint64_t function_count;
    uint8_t* data_start;
    uint8_t* data_end;
    uint8_t* zero_start;
    uint8_t* zero_end;
};

// The main executable's data and zero-filled sections (quilmo_data_main, quilmo_bss_main).
struct game_exe_sections {
    uint8_t* data_start;
    uint8_t* data_end;
    uint8_t* zero_start;
    uint8_t* zero_end;
};

// Supplied by the game library: its sections, overlays and the main executable's functions.
// The import step may still set a descriptor's functions, function count and section ends,
// and the main executable's table, until the snapshot; every table is sorted by address and
// ends with a none function.
extern const game_exe_sections game_exe;
extern overlay_desc game_overlays[];
extern const uint32_t game_overlay_count;
extern const host_fn* game_exe_functions;
extern uint32_t game_exe_function_count;

void overlay_snapshot();
void* overlay_load(uint32_t tier, uint32_t file_id, void* destination, const void* source, uint32_t size);
void (*overlay_resolve(uint32_t tier, uint64_t address))();
const overlay_desc* overlay_current(uint32_t tier);
// The game library's overlay of that name; null when there is none.
overlay_desc* overlay_named(const char* name);
uint32_t overlay_word0_tier1();
void overlay_reset();
size_t overlay_check(size_t* total_size);
void overlay_state(state_stream* s);
// Finds the PS1 address of a native function of the main executable; 0 when absent.
uint64_t overlay_exe_address_of(void (*function)());
