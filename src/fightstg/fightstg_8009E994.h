// The fighters: the presentation records of battle data file 460 (through a one-id cache) and
// the stats a formula reads of a party or enemy fighter.
#pragma once
#include <cstdint>

#include "src/fightstg/battle.h"

enum : int32_t {
    BATTLE_FIGHTER_FILE = 460,
    // The file's header words.
    BATTLE_FIGHTER_BASE = 0,
    BATTLE_FIGHTER_INDEX = 4,
    BATTLE_FIGHTER_TABLE_LONG = 8,
    BATTLE_FIGHTER_TABLE_SHORT = 12,
    BATTLE_FIGHTER_LONG_BYTES = 196,
    BATTLE_FIGHTER_SHORT_BYTES = 72,
    BATTLE_FIGHTER_SHORT_KINDS = 57, // a kind above selects the 72-byte table
    BATTLE_FIGHTER_BLOCK = 12,       // a record's reference, base-relative
};

// The last id looked up in file 460.
struct battle_fighter_cache_record {
    int32_t id;
    int32_t short_record; // 1: of the 72-byte table
    int32_t number;
    int32_t kind;
    uint8_t* record;
    uint8_t* record_again;
};

struct battle_fighter_funcs_record {
    uint8_t* (*battle_fighter_data)(int32_t id);
    uint8_t* (*battle_setup_load)(int32_t n);
    void (*battle_fighter_range)(int32_t cls, int32_t* out_low, int32_t* out_high);
    uint8_t* (*battle_fighter_block)(int32_t id);
};

extern battle_fighter_cache_record battle_fighter_cache;
extern battle_fighter_funcs_record battle_fighter_funcs;

// The record of an id, or null when file 460's index lacks it.
uint8_t* battle_fighter_data(int32_t id);
// The record at index position n, or null past the index's end or when it lies outside the file.
uint8_t* battle_setup_load(int32_t n);
// The number of positions of the index up to its end (an id of 0 or the end of the file).
int32_t battle_fighter_positions();
// The lowest and highest index positions of a class (1: the 72-byte table); 255 and 0 for none.
void battle_fighter_range(int32_t cls, int32_t* out_low, int32_t* out_high);
// The block a record refers to, or null when the id or the reference is not in the file.
uint8_t* battle_fighter_block(int32_t id);
// Builds a fighter's stats into acting_stats (acting 1) or target_stats (0) and returns it.
fighter_stats* battle_fighter_build(int32_t side, int32_t acting, int32_t index);
