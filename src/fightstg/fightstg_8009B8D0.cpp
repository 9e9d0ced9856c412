// The enemy table of battle data file 463: records from the file's first byte, ended by key 0. The
// index of a key (its console routine comes just before the lookup's) and the lookup.
#include "src/fightstg/fightstg_8009B8D0.h"

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/main/cdload.h"

GAME_DATA(fightstg) battle_table_funcs_record battle_table_funcs = {battle_table_lookup};
// What a missing key reads as: the battle's callers use the record without a test.
GAME_BSS(fightstg) uint8_t battle_enemy_none[BATTLE_ENEMY_RECORD_BYTES];

// Changed from the console, which read on past the file without a key-0 end: the scan stops at
// the file's end.
int32_t battle_table_index(int32_t key) {
    const uint8_t* file = cdload_module.cdload_load_file(BATTLE_ENEMY_FILE);
    const uint32_t bytes = cdload_file_bytes(BATTLE_ENEMY_FILE);
    for (uint32_t at = 0; file && at + BATTLE_ENEMY_RECORD_BYTES <= bytes; at += BATTLE_ENEMY_RECORD_BYTES) {
        const int16_t k = (int16_t)le16(file + at + BATTLE_ENEMY_KEY);
        if (k == 0) break;
        if (k == key) return (int32_t)(at / BATTLE_ENEMY_RECORD_BYTES);
    }
    return -1;
}

// Changed from the console, which returned null for a missing key: a miss gives the zero record.
uint8_t* battle_table_lookup(int32_t key) {
    const int32_t n = battle_table_index(key);
    if (n >= 0) return cdload_module.cdload_load_file(BATTLE_ENEMY_FILE) + n * BATTLE_ENEMY_RECORD_BYTES;
    port_log("battle: enemy %d is not in file %d: read as zero stats", key, BATTLE_ENEMY_FILE);
    memset(battle_enemy_none, 0, sizeof battle_enemy_none);
    return battle_enemy_none;
}

int16_t battle_enemy_name(int32_t species) {
    return (int16_t)le16(battle_table_funcs.battle_table_lookup(species) + BATTLE_ENEMY_NAME);
}
