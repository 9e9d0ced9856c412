// The game records a battle reads, written from the fields a test names (battle_records.h).
#include "support/battle_records.h"

#include <cstring>
#include <deque>

#include "src/main/pad.h"
#include "src/main/records.h"

namespace {

enum : uint32_t { SPECIES_ATTACK = 28 }; // u16: the species' plain attack

// Low byte first, whatever the byte order of the host.
void put16(uint8_t* at, uint16_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

} // namespace

// The record is cleared first, so bytes that no field names read as 0 and nothing of an earlier
// put stays behind.
void species_put(uint32_t index, const species_fixture& s) {
    uint8_t* r = records_species[index];
    memset(r, 0, RECORDS_SPECIES_BYTES);
    put16(r + SPECIES_ID, s.id);
    // These fill bytes 2 to 11 and the next loop bytes 14 to 27, right up to the attack at 28.
    for (int k = 0; k < 5; k++) memcpy(r + 2 + 2 * k, &s.bonus_6_10[k], 2);
    for (int k = 0; k < 7; k++) memcpy(r + 14 + 2 * k, &s.bonus_12_18[k], 2);
    put16(r + SPECIES_ATTACK, s.attack);
    memcpy(r + 44, s.resist, 5);
    r[86] = s.byte86;
    // The count only grows here: index 4 makes it at least 5, and a later put at index 1 leaves it
    // alone.
    if (records_species_count < index + 1) records_species_count = index + 1;
}

void technique_put(int32_t technique, const technique_fixture& t) {
    // Techniques count from 1, so technique 2 starts at byte 18; a 0 would point before the table.
    uint8_t* r = records_techniques + (technique - 1) * 18;
    memset(r, 0, 18);
    put16(r, t.mp_cost);
    put16(r + 2, t.power);
    r[4] = t.attack_kind;
    r[6] = t.accuracy;
    r[7] = t.element;
    r[8] = t.element_power;
    r[9] = t.bane;
    r[10] = t.effect_type;
    r[11] = t.effect_chance;
    r[12] = t.effect_strength;
    r[13] = t.anim_arena;
    r[14] = t.sprite_key;
    r[15] = t.sound;
    r[16] = t.motion_kind;
    r[17] = t.hit_count;
}

void item_put(int32_t id, const item_fixture& item) {
    // Item data outlives the test's records: a deque keeps every block in place.
    static std::deque<std::vector<uint8_t>> data;
    // Every call adds a new zeroed block, and a second put of the same id points the item at the
    // new one.
    std::vector<uint8_t>& d = data.emplace_back(20);
    d[0] = item.use_flags;
    put16(d.data() + 2, item.use_value);
    put16(d.data() + 6, (uint16_t)item.value);
    d[8] = item.stat;
    d[14] = item.sum_a;
    d[16] = item.pair[0];
    d[17] = item.pair[1];
    d[18] = item.effect;
    records_items[id - 1] = {d.data(), 0, 0, 0, item.type};
    if (records_item_count < (uint32_t)id) records_item_count = (uint32_t)id;
}

void encounter_enemy_put(int32_t entry, int32_t species, int16_t stat0, int16_t scale, uint16_t hp) {
    records_enemy_entry& e = records_state.enemies[entry];
    // Resets the fields that are not set below, so an earlier encounter does not show through.
    e = {};
    e.species = species;
    e.stat0 = stat0;
    e.scale = scale;
    e.hp = hp;
}

void battle_random_table(const std::vector<uint16_t>& values) {
    // With {5, 7} the even entries become 5 and the odd ones 7; values must not be empty, since
    // its size is the divisor.
    for (uint32_t i = 0; i < PAD_RANDOM_VALUES; i++) pad_random_table[i] = values[i % values.size()];
    pad_random.index = PAD_RANDOM_VALUES - 1; // the next value is entry 0
}
