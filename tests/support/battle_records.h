// The game records a battle reads, written from the fields a test names: species, techniques,
// items, the encounter's enemies and the random table. Shared by the battle tests and the
// fixture provider of the scripted battles.
#pragma once
#include <cstdint>
#include <vector>

// Species record at table index (the table counts at least index + 1): its id, five bonuses of
// creature stats 6 to 10, seven of 12 to 18, its plain attack, the five resistance bytes and
// byte 86.
struct species_fixture {
    uint16_t id;
    int16_t bonus_6_10[5] = {};
    int16_t bonus_12_18[7] = {};
    uint8_t resist[5] = {};
    uint8_t byte86 = 0;
    uint16_t attack = 0; // bytes 28-29: its plain attack technique
};
void species_put(uint32_t index, const species_fixture& species);

// Technique t (1-based) of records_techniques.
struct technique_fixture {
    uint8_t effect_type = 0;
    uint8_t effect_strength = 0;
    uint16_t power = 0;
    uint8_t attack_kind = 0;
    uint8_t accuracy = 0;
    uint8_t element = 0;
    uint8_t element_power = 0;
    uint8_t bane = 0;
    uint8_t effect_chance = 0;
    uint8_t motion_kind = 0;
    uint8_t hit_count = 0;
    uint16_t mp_cost = 0;
    uint8_t anim_arena = 0; // byte 13
    uint8_t sprite_key = 0; // byte 14
    uint8_t sound = 0;      // byte 15
};
void technique_put(int32_t technique, const technique_fixture& t);

// Item id (1-based) with its type and equipment data bytes (the fixture keeps the bytes).
struct item_fixture {
    uint8_t type = 0;
    int16_t value = 0;    // data bytes 6-7
    uint8_t stat = 0;     // data byte 8
    uint8_t sum_a = 0;    // data byte 14
    uint8_t pair[2] = {}; // data bytes 16, 17 (16 is also the second gear sum)
    uint8_t effect = 0;   // data byte 18
    uint16_t use_value = 0; // data bytes 2-3: what a used item gives
    uint8_t use_flags = 0;  // data byte 0: bit 1 usable in battle
};
void item_put(int32_t id, const item_fixture& item);

// Enemy entry e of the encounter record: its species or enemy-table key, level word, the scale
// of its table stats and its hit points.
void encounter_enemy_put(int32_t entry, int32_t species, int16_t stat0, int16_t scale, uint16_t hp = 0);

// The random table repeats values from index 0, and the next value drawn is entry 0.
void battle_random_table(const std::vector<uint16_t>& values);
