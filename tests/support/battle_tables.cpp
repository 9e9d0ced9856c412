// The scripted battle's tables (battle_tables.h), put into the game before the start-up snapshot.
#include "support/battle_tables.h"

#include <cstring>

#include "src/fightstg/fightstg_8008921C.h"
#include "src/main/gamestate.h"
#include "src/main/pad.h"
#include "src/main/records.h"

namespace {

enum : uint32_t {
    TECHNIQUE_BYTES = 18,
    SPECIES_ATTACK = 28, // u16: the species' plain attack
    EFFECT_SEQUENCES = 3, // the effect model's entry of its sequence table
};

void put16(uint8_t* at, int32_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

// A single blow (attack kind 3) of power 40 and accuracy 100; the other bytes 0 (no sprite,
// sound or arena of its own).
void technique_fill(int32_t technique) {
    uint8_t* t = records_techniques + (technique - 1) * TECHNIQUE_BYTES;
    memset(t, 0, TECHNIQUE_BYTES);
    put16(t + 2, 40);
    t[4] = 3;
    t[6] = 100;
    t[17] = 1;
}

const uint8_t drop_item_data[20] = {};

} // namespace

void battle_tables_fill() {
    memset(pad_random_table, 0, sizeof pad_random_table);
    for (uint32_t n = 0; n < SPECIES_SEEDED; n++) {
        uint8_t* species = records_species[n];
        memset(species, 0, RECORDS_SPECIES_BYTES);
        put16(species + SPECIES_ID, BATTLE_RUN_PARTY_SPECIES + (int32_t)n);
        put16(species + SPECIES_ATTACK, BATTLE_RUN_PARTY_TECHNIQUE);
    }
    records_species_count = SPECIES_SEEDED;
    technique_fill(BATTLE_RUN_PARTY_TECHNIQUE);
    technique_fill(BATTLE_RUN_ENEMY_TECHNIQUE);
    records_items[BATTLE_RUN_DROP_ITEM - 1] = {drop_item_data, 0, 0, 0, 1};
    records_item_count = BATTLE_RUN_DROP_ITEM;

    for (int32_t k = 0; k < BATTLE_SPRITE_ROWS; k++)
        battle_sprite_table[k] = {(int16_t)(k + 1 < BATTLE_SPRITE_ROWS ? k + 1 : BATTLE_SPRITE_END), 0,
                                  (uint32_t)BATTLE_RUN_SPRITE_FILE << 16};
    for (battle_image_set& set : battle_image_sets) set = {0, 0, 640, 0};
    for (int32_t k = 0; k < BATTLE_EFFECT_ROWS; k++)
        battle_effect_table[k] = {k + 1 < BATTLE_EFFECT_ROWS ? k + 1 : BATTLE_EFFECT_END,
                                  (uint32_t)BATTLE_RUN_EFFECT_FILE << 16,
                                  (uint32_t)BATTLE_RUN_EFFECT_FILE << 16 | EFFECT_SEQUENCES};

    records_state.battle_id = BATTLE_RUN_ID;
    records_state.arena_id = BATTLE_RUN_ARENA;
    records_state.battle_music = 0;
    records_state.enemies[0] = {BATTLE_RUN_ENEMY_KEY, 1, BATTLE_RUN_ENEMY_HP, 0, 16};
}
