// The enemy table of battle data file 463: one 70-byte record per enemy key.
#pragma once
#include <cstdint>

enum : int32_t {
    BATTLE_ENEMY_FILE = 463,
    BATTLE_ENEMY_RECORD_BYTES = 70,
    // Offsets in an enemy record.
    BATTLE_ENEMY_KEY = 0,
    BATTLE_ENEMY_ITEM = 2,
    BATTLE_ENEMY_NAME = 6, // i16: the species name number
    BATTLE_ENEMY_DROP_CHANCE = 4, // i16: also the weight of a steal
    BATTLE_ENEMY_TECHNIQUE = 8, // i16: the enemy's plain attack technique
    BATTLE_ENEMY_STATS_1 = 14, // i16 x 5: stats 1 to 5, scaled by the encounter
    BATTLE_ENEMY_STATS_6 = 24, // i16 x 12: stats 6 to 17
    BATTLE_ENEMY_SPECIES_BYTE = 48,
};

// Its one-slot table.
struct battle_table_funcs_record {
    uint8_t* (*battle_table_lookup)(int32_t key);
};
extern battle_table_funcs_record battle_table_funcs;

// The index of the first record of a key before the key-0 end, or -1.
int32_t battle_table_index(int32_t key);
// The record of a key; a key the file lacks reads as a zero record.
uint8_t* battle_table_lookup(int32_t key);
// The species name number (an entry of the species-name text file) of an enemy species.
int16_t battle_enemy_name(int32_t species);
