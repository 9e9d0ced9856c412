// The fighters: file 460's presentation records by id or index position through a one-id
// cache, the block a record refers to, and the stats of a party fighter (creature, items,
// species and current form) or of an enemy (enemy table scaled by the encounter).
#include "src/fightstg/fightstg_8009E994.h"

#include <cstring>
#include <initializer_list>

#include "runtime/core/bytes.h"
#include "runtime/core/game_sections.h"
#include "runtime/core/log.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/main/cdload.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"

// Holds the battle's shared state and serves two separate needs. Lookups in file 460 walk its
// index through entry_at, which checks bounds, and keep the last record found in
// battle_fighter_cache; battle_fighter_block starts from such a record. battle_fighter_build works
// out a fighter's stats from its slot in battle and leaves them in acting_stats or target_stats,
// where they stay until the next build for the same role.
GAME_BSS(fightstg) battle_record battle;
GAME_BSS(fightstg) fighter_stats acting_stats;
GAME_BSS(fightstg) fighter_stats target_stats;
GAME_BSS(fightstg) battle_fighter_cache_record battle_fighter_cache;
GAME_DATA(fightstg) battle_fighter_funcs_record battle_fighter_funcs = {
    battle_fighter_data, battle_setup_load, battle_fighter_range, battle_fighter_block,
};

// Any nonzero side counts as the enemy, as in battle_slot.
int32_t battle_current(int32_t side) { return battle.current_fighter[side ? 1 : 0]; }

fighter_slot* battle_slot(int32_t side, int32_t index) {
    if (index < 0 || index >= BATTLE_SIDE_FIGHTERS) port_fatal("battle: no fighter %d on side %d", index, side);
    // Both sides share one array, the party's slots first and the enemies' after them.
    return &battle.fighters[side ? index + BATTLE_SIDE_FIGHTERS : index];
}

fighter_slot* battle_current_slot(int32_t side) { return battle_slot(side, battle_current(side)); }

namespace {

// File 460 as loaded, and what one position of its index names. Changed from the console,
// which read wherever the index and the records' references pointed: every read stays inside
// the file, and one outside it is a miss.
struct fighter_file {
    uint8_t* start;
    uint32_t bytes;
};

// A lookup has three ways to fail: the position is outside the file, the id is 0, or the record is
// null. Callers test present and id before they use the rest, because a missing entry is all
// zeros.
struct index_entry {
    bool present; // false: the position lies outside the file
    int32_t id;   // 0 ends the index
    // Also the class number that battle_fighter_range compares: 0 for long records, 1 for short
    // ones.
    int32_t short_record;
    int32_t number;
    int32_t kind;
    uint8_t* record; // null when it lies outside the file
};

fighter_file fighter_file_load() {
    uint8_t* start = cdload_module.cdload_load_file(BATTLE_FIGHTER_FILE);
    // A failed load gets a size of 0, so every later bounds check misses and the null start is not
    // read.
    return {start, start ? cdload_file_bytes(BATTLE_FIGHTER_FILE) : 0};
}

// The bytes [offset, offset + size) of the file, or null.
uint8_t* inside(const fighter_file& f, int64_t offset, int64_t size) {
    // The sum is made in 64 bits so that a large offset cannot wrap past the check. In a file of
    // 100 bytes, 4 bytes at offset 96 fit, but at 97 they give null.
    return offset >= 0 && offset + size <= f.bytes ? f.start + offset : nullptr;
}

index_entry entry_at(const fighter_file& f, int32_t n) {
    // The table offsets are read from the head of the file, so a shorter file counts as having no
    // index.
    if (f.bytes < 16) return {};
    const uint8_t* at = inside(f, (int64_t)(int32_t)le32(f.start + BATTLE_FIGHTER_INDEX) + 4 * (int64_t)n, 4);
    if (!at) return {};
    // An index entry is four bytes: a 16-bit id, the record's number within its table, and its
    // kind.
    index_entry e = {true, (int16_t)le16(at), 0, at[2], at[3], nullptr};
    // The kind selects both the table and the record size, so the two must be chosen together.
    e.short_record = e.kind > BATTLE_FIGHTER_SHORT_KINDS;
    int32_t size = e.short_record ? BATTLE_FIGHTER_SHORT_BYTES : BATTLE_FIGHTER_LONG_BYTES;
    int64_t table = (int32_t)le32(f.start + (e.short_record ? BATTLE_FIGHTER_TABLE_SHORT : BATTLE_FIGHTER_TABLE_LONG));
    e.record = inside(f, table + (int64_t)e.number * size, size);
    return e;
}

uint8_t* cache_fill(const index_entry& e) {
    // Callers come here only with a record inside the file, so a failed lookup leaves the previous
    // entry cached.
    battle_fighter_cache = {e.id, e.short_record, e.number, e.kind, e.record, e.record};
    return e.record;
}

} // namespace

uint8_t* battle_fighter_data(int32_t id) {
    // A repeated id is answered without loading the file or walking its index.
    if (id == battle_fighter_cache.id) return battle_fighter_cache.record;
    fighter_file f = fighter_file_load();
    for (int32_t n = 0;; n++) {
        index_entry e = entry_at(f, n);
        if (!e.present || e.id == 0) break;
        if (e.id != id) continue;
        if (e.record) return cache_fill(e);
        // The first entry with the id decides: if its record lies outside the file, later entries
        // are not tried.
        break;
    }
    port_log("battle: fighter id %d has no record in file %d", id, BATTLE_FIGHTER_FILE);
    return nullptr;
}

uint8_t* battle_setup_load(int32_t n) {
    fighter_file f = fighter_file_load();
    // Walks from position 0 instead of jumping to n, because an end mark before n makes n invalid.
    // A negative n skips the loop and is reported as past the index.
    for (int32_t k = 0; k >= 0 && k <= n; k++) {
        index_entry e = entry_at(f, k);
        if (!e.present || e.id == 0) break;
        if (k < n) continue;
        if (e.record) return cache_fill(e);
        port_log("battle: position %d of the index of file %d names a record outside it", n, BATTLE_FIGHTER_FILE);
        return nullptr;
    }
    port_log("battle: position %d is past the index of file %d", n, BATTLE_FIGHTER_FILE);
    return nullptr;
}

int32_t battle_fighter_positions() {
    fighter_file f = fighter_file_load();
    int32_t n = 0;
    for (;; n++) {
        index_entry e = entry_at(f, n);
        // Entries whose record lies outside the file are counted too, so battle_setup_load can
        // still fail at a position below this count.
        if (!e.present || e.id == 0) break;
    }
    return n;
}

void battle_fighter_range(int32_t cls, int32_t* out_low, int32_t* out_high) {
    fighter_file f = fighter_file_load();
    // If no entry has the class, these values come back unchanged, and low above high marks the
    // empty range.
    int32_t low = 255, high = 0;
    for (int32_t n = 0;; n++) {
        index_entry e = entry_at(f, n);
        if (!e.present || e.id == 0) break;
        // The range spans the first to the last match; entries of the other class may lie in
        // between.
        if (e.short_record != cls) continue;
        if (n < low) low = n;
        if (n > high) high = n;
    }
    *out_low = low;
    *out_high = high;
}

uint8_t* battle_fighter_block(int32_t id) {
    uint8_t* record = battle_fighter_data(id);
    if (!record) return nullptr;
    fighter_file f = fighter_file_load();
    // The record's reference is relative to a base value stored in the file. With a base of 1000,
    // a reference of 1240 means file offset 240.
    int64_t offset =
        (int64_t)(int32_t)le32(record + BATTLE_FIGHTER_BLOCK) - (int32_t)le32(f.start + BATTLE_FIGHTER_BASE);
    // Only the block's first byte is checked, since its length is not known here; readers must
    // keep their own bounds.
    uint8_t* block = inside(f, offset, 1);
    if (!block) port_log("battle: the block of fighter id %d lies outside file %d", id, BATTLE_FIGHTER_FILE);
    return block;
}

namespace {

enum : int32_t {
    SPECIES_BONUS_6 = 2,   // i16 x 5: creature stats 6 to 10
    SPECIES_BONUS_12 = 14, // i16 x 7: creature stats 12 to 18
    SPECIES_RESIST = 44,   // u8 x 5: stats 13 to 17
    SPECIES_BYTE = 86,
    ITEM_VALUE = 6, // i16: the equipment value
    ITEM_STAT = 8,  // 17 to 21: the stat an accessory sets
    ITEM_SUM_A = 14,
    ITEM_SUM_B = 16,
    // Shares offset 16 with ITEM_SUM_B: add_gear's first pass reads the byte as a sum, its second
    // as the first byte of a pair.
    ITEM_PAIR = 16, // two bytes
    ITEM_EFFECT = 18,
};

int16_t i16_at(const uint8_t* p) { return (int16_t)le16(p); }

// An item's equipment data, or null for an id without one.
const uint8_t* item_data(int32_t id) {
    const records_item_record* item = id > 0 ? records_funcs.records_item(id) : nullptr;
    return item ? item->equipment : nullptr;
}

int32_t item_type(int32_t id) {
    const records_item_record* item = records_funcs.records_item(id);
    return item ? item->type : 0;
}

// The gear pair an item id fills, -1 for none; 5 is items 150 and 191, which set only
// gear_value_317.
int32_t gear_pair_of(int32_t id) {
    // Results 0 to 4 index gear_pair and also the handler table of party_plain_attack, so
    // renumbering one means renumbering the others.
    switch (id) {
    case 151: return 0;
    case 210: return 1;
    case 180: case 194: return 2;
    case 109: case 186: return 3;
    case 94: case 147: case 173: return 4;
    case 150: case 191: return 5;
    default: return -1;
    }
}

void add_form_bonus(int16_t* totals, fighter_stats* out, const uint8_t* form) {
    for (int32_t k = 0; k < 5; k++) totals[6 + k] = (int16_t)(totals[6 + k] + i16_at(form + SPECIES_BONUS_6 + 2 * k));
    for (int32_t k = 0; k < 7; k++)
        totals[12 + k] = (int16_t)(totals[12 + k] + i16_at(form + SPECIES_BONUS_12 + 2 * k));
    // These go straight into the stats, not the totals, and are added to what is there, so the
    // base species' values must be set first.
    for (int32_t k = 0; k < 5; k++) out->stats[13 + k] = (int16_t)(out->stats[13 + k] + form[SPECIES_RESIST + k]);
}

void add_gear(fighter_stats* out, const int16_t* equipped) {
    // The effect bytes run on into accessory_group, as on the console.
    uint8_t* effects = reinterpret_cast<uint8_t*>(out) + offsetof(fighter_stats, item_effects);
    int32_t effect_count = 0;
    for (int32_t s = 0; s < 4; s++) {
        const uint8_t* d = item_data(equipped[s]);
        if (!d) continue;
        int32_t type = item_type(equipped[s]);
        if (type >= 2 && type <= 14) {
            out->gear_sum_a = (uint8_t)(out->gear_sum_a + d[ITEM_SUM_A]);
            // Effects are packed without gaps: values from item slots 0 and 2 land in bytes 0 and
            // 1. Values 0 and 1 are skipped.
            if (d[ITEM_EFFECT] > 1) effects[effect_count++] = d[ITEM_EFFECT];
        } else if (d[ITEM_SUM_B]) {
            out->gear_sum_b = (uint8_t)(out->gear_sum_b + d[ITEM_SUM_B]);
        }
    }
    bool found = false;
    // When two items fill the same pair, the later slot wins.
    for (int32_t s : {0, 2, 3}) { // item slot 1 is not looked at
        int32_t pair = gear_pair_of(equipped[s]);
        const uint8_t* d = item_data(equipped[s]);
        if (pair < 0 || !d) continue;
        found = true;
        if (pair == 5) {
            out->gear_value_317 = d[ITEM_PAIR + 1];
        } else {
            out->gear_pair[pair][0] = d[ITEM_PAIR];
            out->gear_pair[pair][1] = d[ITEM_PAIR + 1];
        }
    }
    // Any item from the pair list, including 150 and 191, shuts out accessories 316 to 318. With
    // item 150 worn, gear_value_317 keeps that item's byte even if accessory 317 is worn too.
    for (int32_t s = 4; s < 6 && !found; s++) {
        const uint8_t* d = item_data(equipped[s]);
        if (!d) continue;
        if (equipped[s] == 316) out->gear_flag_316 = 1;
        if (equipped[s] == 317) out->gear_value_317 = d[ITEM_VALUE];
        if (equipped[s] == 318) out->gear_value_318 = d[ITEM_VALUE];
    }
}

void add_accessories(fighter_stats* out, const int16_t* equipped) {
    for (int32_t s = 4; s < 6; s++) {
        int32_t id = equipped[s];
        const uint8_t* d = item_data(id);
        if (!d || id < 319 || id > 359) continue;
        // Only the low byte of the 16-bit equipment value is used.
        uint8_t value = d[ITEM_VALUE];
        if (id == 319) out->gear_flag_319 = 1;
        else if (id == 325 || id == 326) out->item_value_a = value;
        else if (id == 327 || id == 328) out->item_value_b = value;
        else if (id == 331 || id == 332) out->gear_sum_a = (uint8_t)(out->gear_sum_a + value);
        else if (id == 333 || id == 334) out->gear_sum_b = (uint8_t)(out->gear_sum_b + value);
        else if (id == 335 || id == 336) out->item_value_c = value;
        else if (id >= 339) {
            // Three ids share a group: 339 to 341 give 2, 342 to 344 give 3, and 359 gives 8. A
            // second such accessory overwrites the first, whereas the sums above add up.
            out->accessory_group = (uint8_t)((id - 339) / 3 + 2);
            out->accessory_value = value;
        }
    }
}

void build_party(fighter_stats* out, const fighter_slot* slot, int32_t index) {
    int32_t c = gamestate_data.funcs.gamestate_party_member(index);
    int16_t totals[VEXLING_TOTALS] = {};
    gamestate_data.funcs.gamestate_creature_totals(c, totals);
    // The member number must be within both the loaded count and the table's size before it is
    // used as an index.
    bool known = c >= 0 && (uint32_t)c < records_species_count && (uint32_t)c < RECORDS_SPECIES;
    const uint8_t* base = known ? records_species[c] : nullptr;
    if (base)
        for (int32_t k = 0; k < 5; k++) out->stats[13 + k] = base[SPECIES_RESIST + k];
    // A creature in its base form already has its values; the form's bonuses are added when the
    // slot shows another species or no base record exists.
    if (!base || slot->species != (int16_t)le16(base + SPECIES_ID)) {
        // A form missing from the species table adds nothing.
        const uint8_t* form = records_get_vexling_func(slot->species);
        if (form) add_form_bonus(totals, out, form);
    }
    // The battle's bonuses go into totals 6, 7 and 10, which the table below turns into stats 1, 2
    // and 5, so they must come before the copy.
    if (slot->bonus_stat1) totals[6] = (int16_t)(totals[6] + slot->bonus_stat1);
    if (slot->bonus_stat2) totals[7] = (int16_t)(totals[7] + slot->bonus_stat2);
    if (slot->bonus_stat5) totals[10] = (int16_t)(totals[10] + slot->bonus_stat5);
    static const int8_t from[13] = {0, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18};
    for (int32_t k = 0; k < 13; k++) out->stats[k] = totals[from[k]];
    // Stat 0 is exempt and may stay at 0. The resistances, stats 13 to 17, are not raised either.
    for (int32_t k = 1; k < 13; k++)
        if (out->stats[k] < 1) out->stats[k] = 1;
    out->status = slot->status;
    const vexling_record* creature = gamestate_data.funcs.gamestate_creature(c);
    static const int16_t no_items[VEXLING_EQUIPPED] = {};
    const int16_t* equipped = creature ? creature->equipped : no_items;
    for (int32_t s = 4; s < 6; s++) {
        const uint8_t* d = item_data(equipped[s]);
        // An accessory replaces the resistance instead of adding to it, so this has to follow the
        // species and form values. An ITEM_STAT of 17 sets stat 13, and 21 sets stat 17.
        if (d && d[ITEM_STAT] >= 17 && d[ITEM_STAT] <= 21) out->stats[13 + d[ITEM_STAT] - 17] = i16_at(d + ITEM_VALUE);
    }
    const uint8_t* species = records_get_vexling_func(slot->species);
    out->species_byte = species ? species[SPECIES_BYTE] : 0;
    out->attack_boost = (uint8_t)slot->attack_boost;
    // Must precede add_accessories: the packed effect bytes can run into accessory_group, which an
    // accessory of 339 or above then overwrites.
    add_gear(out, equipped);
    add_accessories(out, equipped);
}

void build_enemy(fighter_stats* out, const fighter_slot* slot, int32_t index) {
    const uint8_t* record = battle_table_funcs.battle_table_lookup(slot->species);
    // The encounter entry is found by position on the side, the table record by species.
    const records_enemy_entry& entry = records_state.enemies[index];
    out->stats[0] = entry.stat0;
    for (int32_t k = 0; k < 5; k++)
        out->stats[1 + k] = (int16_t)(entry.scale * i16_at(record + BATTLE_ENEMY_STATS_1 + 2 * k) / 16);
    for (int32_t k = 0; k < 12; k++) out->stats[6 + k] = i16_at(record + BATTLE_ENEMY_STATS_6 + 2 * k);
    out->status = slot->status;
    // Added after scaling, so a bonus counts in full whatever the encounter's scale.
    if (slot->bonus_stat1) out->stats[1] = (int16_t)(out->stats[1] + slot->bonus_stat1);
    if (slot->bonus_stat2) out->stats[2] = (int16_t)(out->stats[2] + slot->bonus_stat2);
    if (slot->bonus_stat5) out->stats[5] = (int16_t)(out->stats[5] + slot->bonus_stat5);
    if (slot->bonus_stat3) out->stats[3] = (int16_t)(out->stats[3] + slot->bonus_stat3);
    out->species_byte = record[BATTLE_ENEMY_SPECIES_BYTE];
    out->attack_boost = (uint8_t)slot->attack_boost;
}

} // namespace

fighter_stats* battle_fighter_build(int32_t side, int32_t acting, int32_t index) {
    fighter_stats* out = acting ? &acting_stats : &target_stats;
    // The builders add to some fields and set others only for certain items, so values of the
    // previous fighter would otherwise carry over.
    memset(out, 0, sizeof *out);
    const fighter_slot* slot = battle_slot(side, index);
    if (side == BATTLE_SIDE_PARTY)
        build_party(out, slot, index);
    else
        build_enemy(out, slot, index);
    // Points to the shared record, so a caller that needs two fighters at once must build them for
    // different roles.
    return out;
}
