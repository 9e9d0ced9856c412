// The fighters: stats of enemies scaled by the encounter, of party creatures with their form,
// slot bonuses, gear and accessories, and the records of battle data files 460 and 463 found
// by id, key and index position, with every read kept inside the loaded file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle_fixtures.h"
#include "src/fightstg/battle.h"
#include "src/fightstg/fightstg_8009B8D0.h"
#include "src/fightstg/fightstg_8009E994.h"
#include "src/main/cdload.h"
#include "src/main/records.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// The party creature is of BASE_SPECIES; a slot holding FORM_SPECIES instead puts it in another
// form. ENEMY_KEY is both an enemy record's key and the species of the slot that fights as it.
enum : int16_t { BASE_SPECIES = 383, FORM_SPECIES = 390, ENEMY_KEY = 500 };

// Takes all 18 stats, 0 to 17, so that a test also notices a change in a stat it did not mean to
// touch.
std::vector<int16_t> stats_of(const fighter_stats* s) { return std::vector<int16_t>(s->stats, s->stats + 18); }

// Power on before and after each test clears the slots, served files and records that the tests
// fill in. Tests with several cases also call it inside their loops for the same reason.
class BattleFighters : public ::testing::Test {
protected:
    void SetUp() override { battle_power_on(); }
    void TearDown() override { battle_power_on(); }

    // Creature 2 in party slot 0 with stats 100 + k (stat 0 the level 30), of species
    // BASE_SPECIES, its slot in that species unless the test changes it.
    static void party_creature(const int16_t (&items)[6] = {}) {
        // The record has 19 words, one more than the built stats. Words 6 to 10 become stats 1 to
        // 5 and words 12 to 18 become stats 6 to 12, so with 100 + k a built value shows the word
        // it came from.
        int16_t stats[19];
        for (int k = 0; k < 19; k++) stats[k] = (int16_t)(100 + k);
        stats[0] = 30;
        party_put(0, 2, stats, items);
        // The species has no bonuses of its own; its last five values, 1 to 5, become stats 13 to
        // 17, and 0x21 becomes the species byte.
        species_put(2, {BASE_SPECIES, {}, {}, {1, 2, 3, 4, 5}, 0x21});
        battle.fighters[0].species = BASE_SPECIES;
    }
};

// Stats 1 to 5 are the record's word times the scale, divided by 16 and cut toward zero: -7 at
// scale 8 is -56 / 16, which gives -3, and at scale 40 it is -280 / 16, which gives -17. Stats 6
// to 17 are taken unscaled.
TEST_F(BattleFighters, EnemyStatsAreScaledByTheEncounter) {
    struct {
        const char* shows;
        int16_t scale;
        std::vector<int16_t> words; // stats 1 to 5 of the enemy record
        std::vector<int16_t> want;  // built stats 1 to 5
    } cases[] = {
        {"scale 16: the record's words", 16, {7, -7, 300, 0, 12}, {7, -7, 300, 0, 12}},
        {"scale 8 halves toward zero", 8, {7, -7, 300, 1, 12}, {3, -3, 150, 0, 6}},
        {"scale 40", 40, {7, -7, 300, 1, 12}, {17, -17, 750, 2, 30}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        enemy_fixture enemy{ENEMY_KEY};
        for (int k = 0; k < 5; k++) enemy.stats[k] = c.words[k];
        for (int k = 5; k < 17; k++) enemy.stats[k] = (int16_t)(k - 10); // stats 6 to 17: -5 to 6, unraised
        enemy.species_byte = 0x44;
        // A record of another key comes first, so the right one is found by its key and not by
        // being at the start.
        battle_file_serve(BATTLE_ENEMY_FILE, enemy_table_file({{12}, enemy}));
        encounter_enemy_put(1, ENEMY_KEY, 25, c.scale);
        // Enemy slots follow the three party slots, so enemy slot 1 is fighter 4.
        battle.fighters[4] = {};
        battle.fighters[4].species = ENEMY_KEY;
        battle.fighters[4].status = 0x09;
        battle.fighters[4].attack_boost = 0x1234;
        // The second argument picks the buffer that is filled and returned: 0 is target_stats, 1
        // is acting_stats. The third is the slot on that side.
        const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_ENEMY, 0, 1);
        EXPECT_EQ(s, &target_stats) << c.shows;
        std::vector<int16_t> want = {25};
        want.insert(want.end(), c.want.begin(), c.want.end());
        // Stat k comes from record word k - 1, and that word holds its own index less 10, hence k
        // - 11.
        for (int k = 6; k <= 17; k++) want.push_back((int16_t)(k - 11));
        EXPECT_EQ(stats_of(s), want) << c.shows;
        EXPECT_EQ(s->species_byte, 0x44) << c.shows;
        EXPECT_EQ(s->status, 0x09) << c.shows;
        // Of the slot's 0x1234 the built stats keep the low byte.
        EXPECT_EQ(s->attack_boost, 0x34) << c.shows;
    }
}

// 10 - 30 stays -20 here, while a party stat that falls to 0 or below becomes 1. Stat 4 has no
// bonus in this test and keeps its 10.
TEST_F(BattleFighters, EnemySlotBonusesAddWithoutALowerBound) {
    enemy_fixture enemy{ENEMY_KEY};
    for (int k = 0; k < 5; k++) enemy.stats[k] = 10;
    battle_file_serve(BATTLE_ENEMY_FILE, enemy_table_file({enemy}));
    encounter_enemy_put(0, ENEMY_KEY, 1, 16);
    fighter_slot& slot = battle.fighters[3];
    slot.species = ENEMY_KEY;
    slot.bonus_stat1 = -30;
    slot.bonus_stat2 = 2;
    slot.bonus_stat3 = -4;
    slot.bonus_stat5 = 5;
    const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_ENEMY, 1, 0);
    EXPECT_EQ(s, &acting_stats);
    EXPECT_EQ(std::vector<int16_t>(s->stats + 1, s->stats + 6), (std::vector<int16_t>{-20, 12, 6, 10, 15}));
}

// The scan ends at a record of key 0 or at the end of the file, whichever comes first. In the
// first case the wanted record lies behind the key-0 end and must not be found.
TEST_F(BattleFighters, AnEnemyMissingFromTheTableHasZeroStats) {
    struct {
        const char* shows;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a key-0 end before it", enemy_table_file({{12}, {0}, {ENEMY_KEY}}, false)},
        {"no key-0 end: the file's end stops the scan",
         enemy_table_file(std::vector<enemy_fixture>(30, enemy_fixture{12}), false)},
    };
    for (const auto& c : cases) {
        battle_power_on();
        std::vector<uint8_t> file = c.file;
        file.resize(2048, 0x5A); // the rest of the sector: records of key 0x5A5A, or cut
        battle_file_serve(BATTLE_ENEMY_FILE, file);
        encounter_enemy_put(0, ENEMY_KEY, 7, 16);
        battle.fighters[3].species = ENEMY_KEY;
        testing::internal::CaptureStderr();
        const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_ENEMY, 0, 0);
        std::string log = testing::internal::GetCapturedStderr();
        std::vector<int16_t> want(18, 0);
        // The level comes from the encounter and not from the missing record, so it is still 7.
        want[0] = 7;
        EXPECT_EQ(stats_of(s), want) << c.shows;
        EXPECT_EQ(count_lines_containing(log, "battle: enemy 500 is not in file 463"), 1) << c.shows << "\n" << log;
    }
}

// The index of a key is its record's place before the key-0 end, as the lookup finds it.
TEST_F(BattleFighters, TheIndexOfAKeyIsItsFirstRecordsPlaceBeforeTheEnd) {
    // Key 12 appears at places 0 and 2 and the first one counts. Key 34 is in the file, but behind
    // the key-0 end, so it counts as absent.
    battle_file_serve(BATTLE_ENEMY_FILE, enemy_table_file({{12}, {ENEMY_KEY}, {12}, {0}, {34}}, false));
    struct {
        const char* shows;
        int32_t key, index;
    } cases[] = {
        {"the first record", 12, 0},
        {"the second", ENEMY_KEY, 1},
        {"past the key-0 end", 34, -1},
        {"absent", 99, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(battle_table_index(c.key), c.index) << c.shows;
        // An absent key gives -1, which is no place in the file, so there is no address to
        // compare.
        if (c.index < 0) continue;
        EXPECT_EQ(battle_table_lookup(c.key),
                  cdload_module.cdload_load_file(BATTLE_ENEMY_FILE) + c.index * BATTLE_ENEMY_RECORD_BYTES)
            << c.shows;
    }
}

// The creature's own species adds nothing. In another form the species of the slot is looked up
// and its bonuses are added: stat 1 is 106 + 1, stat 6 is 112 + 1, stat 13 is 1 + 10. Slot bonuses
// come on top, and a sum of 0 or less becomes 1, as in 106 - 106 or 107 - 200.
TEST_F(BattleFighters, PartyStatsComeFromTheCreatureAndItsForm) {
    struct {
        const char* shows;
        int16_t slot_species;
        bool form_known;
        int16_t bonus1, bonus2, bonus5;
        std::vector<int16_t> want;
    } cases[] = {
        {"its own species: no form bonus", BASE_SPECIES, true, 0, 0, 0,
         {30, 106, 107, 108, 109, 110, 112, 113, 114, 115, 116, 117, 118, 1, 2, 3, 4, 5}},
        {"another form adds that species' bonuses", FORM_SPECIES, true, 0, 0, 0,
         {30, 107, 109, 111, 113, 115, 113, 115, 117, 119, 121, 123, 125, 11, 12, 13, 14, 15}},
        {"a form missing from the species table adds nothing", 999, false, 0, 0, 0,
         {30, 106, 107, 108, 109, 110, 112, 113, 114, 115, 116, 117, 118, 1, 2, 3, 4, 5}},
        {"slot bonuses of stats 1, 2 and 5", BASE_SPECIES, true, 4, -7, 9,
         {30, 110, 100, 108, 109, 119, 112, 113, 114, 115, 116, 117, 118, 1, 2, 3, 4, 5}},
        {"a stat ending at 0 or below is 1", BASE_SPECIES, true, -106, -200, -110,
         {30, 1, 1, 108, 109, 1, 112, 113, 114, 115, 116, 117, 118, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        party_creature();
        // Placed at index 9, away from the creature's index 2, and found by its species id.
        species_put(9, {FORM_SPECIES, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 7}, {10, 10, 10, 10, 10}, 0x77});
        battle.fighters[0].species = c.slot_species;
        battle.fighters[0].bonus_stat1 = c.bonus1;
        battle.fighters[0].bonus_stat2 = c.bonus2;
        battle.fighters[0].bonus_stat5 = c.bonus5;
        battle.fighters[0].status = 0x10;
        const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_PARTY, 1, 0);
        EXPECT_EQ(stats_of(s), c.want) << c.shows;
        EXPECT_EQ(s->status, 0x10) << c.shows;
        // The byte follows the species in the slot and not the creature's own, so a form missing
        // from the table gives 0.
        EXPECT_EQ(s->species_byte, c.slot_species == FORM_SPECIES ? 0x77 : c.form_known ? 0x21 : 0) << c.shows;
    }
}

// The accessory goes into the last of the six item slots. Its id decides which field its value
// reaches. Stats 13 to 17 keep the species' 1 to 5, except where the item's third value names a
// stat: 19 puts -40 into stat 15.
TEST_F(BattleFighters, AccessoriesSetResistancesAndValues) {
    struct {
        const char* shows;
        int16_t id;
        item_fixture item;
        int16_t stat13_17[5];
        // A pointer to the member a case checks; null where the stats alone matter, and it must
        // not be followed then.
        uint8_t fighter_stats::*field;
        uint8_t value;
    } cases[] = {
        {"stat byte 19 sets stat 15", 320, {21, -40, 19}, {1, 2, -40, 4, 5}, nullptr, 0},
        {"345: accessory group 4", 345, {21, 9}, {1, 2, 3, 4, 5}, &fighter_stats::accessory_group, 4},
        {"345: its value", 345, {21, 9}, {1, 2, 3, 4, 5}, &fighter_stats::accessory_value, 9},
        {"339: group 2", 339, {21, 9}, {1, 2, 3, 4, 5}, &fighter_stats::accessory_group, 2},
        {"359: group 8", 359, {21, 9}, {1, 2, 3, 4, 5}, &fighter_stats::accessory_group, 8},
        {"319: flag", 319, {21, 9}, {1, 2, 3, 4, 5}, &fighter_stats::gear_flag_319, 1},
        {"326: value a", 326, {21, 0x1FF}, {1, 2, 3, 4, 5}, &fighter_stats::item_value_a, 0xFF},
        {"328: value b", 328, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::item_value_b, 6},
        {"335: value c", 335, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::item_value_c, 6},
        {"332: first gear sum", 332, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::gear_sum_a, 6},
        {"334: second gear sum", 334, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::gear_sum_b, 6},
        {"317 without pair items", 317, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::gear_value_317, 6},
        {"316 without pair items", 316, {21, 6}, {1, 2, 3, 4, 5}, &fighter_stats::gear_flag_316, 1},
    };
    for (const auto& c : cases) {
        battle_power_on();
        item_put(c.id, c.item);
        party_creature({0, 0, 0, 0, 0, c.id});
        const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_PARTY, 0, 0);
        EXPECT_EQ(std::vector<int16_t>(s->stats + 13, s->stats + 18),
                  std::vector<int16_t>(c.stat13_17, c.stat13_17 + 5))
            << c.shows;
        if (c.field) {
            EXPECT_EQ(s->*c.field, c.value) << c.shows;
        }
    }
}

// Where an item sits matters as much as what it is. Item 151 in slot 2 fills pair 0 and keeps 316
// from setting its flag, but in slot 1 it does neither. Item 150 in slot 0 leaves pair 0 empty,
// yet its second byte, 2, stands in for the 12 that 317 would give.
TEST_F(BattleFighters, GearFillsSumsEffectsAndPairs) {
    struct {
        const char* shows;
        int16_t items[6];
        uint8_t pair0[2], pair4[2];
        uint8_t flag_316, value_317, sum_a, sum_b;
        // An empty list stands for four zeros.
        std::vector<uint8_t> effects; // item_effects and the byte after them
    } cases[] = {
        {"151 in item slot 1: no pair, 316 counts", {0, 151, 0, 0, 316, 0}, {0, 0}, {0, 0}, 1, 0, 5, 0, {9, 0, 0, 0}},
        {"151 in item slot 2: pair 0, no 316", {0, 0, 151, 0, 316, 0}, {3, 4}, {0, 0}, 0, 0, 5, 0, {9, 0, 0, 0}},
        {"94 in slot 3: pair 4", {0, 0, 0, 94, 0, 0}, {0, 0}, {7, 8}, 0, 0, 0, 7, {}},
        {"150 in slot 0: only its second byte", {150, 0, 0, 0, 317, 0}, {0, 0}, {0, 0}, 0, 2, 0, 1, {}},
        {"four effect gear: the fourth lands in the next byte", {201, 202, 203, 204, 0, 0}, {0, 0}, {0, 0}, 0, 0, 40, 0,
         {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        battle_power_on();
        item_put(151, {5, 0, 0, 5, {3, 4}, 9}); // type 5: first sum 5, effect 9
        item_put(94, {30, 0, 0, 0, {7, 8}});    // type 30: second sum from its byte 16
        item_put(150, {30, 0, 0, 0, {1, 2}});
        item_put(316, {21, 0});
        item_put(317, {21, 12});
        // Items 201 to 204 carry effects 2 to 5 and add 10 each, so four of them make the first
        // sum 40.
        for (int16_t id = 201; id <= 204; id++) item_put(id, {2, 0, 0, 10, {}, (uint8_t)(id - 199)});
        party_creature(c.items);
        const fighter_stats* s = battle_fighter_build(BATTLE_SIDE_PARTY, 0, 0);
        EXPECT_EQ(std::vector<uint8_t>(s->gear_pair[0], s->gear_pair[0] + 2),
                  std::vector<uint8_t>(c.pair0, c.pair0 + 2))
            << c.shows;
        EXPECT_EQ(std::vector<uint8_t>(s->gear_pair[4], s->gear_pair[4] + 2),
                  std::vector<uint8_t>(c.pair4, c.pair4 + 2))
            << c.shows;
        EXPECT_EQ(s->gear_flag_316, c.flag_316) << c.shows;
        EXPECT_EQ(s->gear_value_317, c.value_317) << c.shows;
        EXPECT_EQ(s->gear_sum_a, c.sum_a) << c.shows;
        EXPECT_EQ(s->gear_sum_b, c.sum_b) << c.shows;
        // item_effects has room for three. A fourth effect is written to the byte behind it,
        // accessory_group, so that byte is compared as the fourth value.
        std::vector<uint8_t> effects(s->item_effects, s->item_effects + 3);
        effects.push_back(s->accessory_group);
        EXPECT_EQ(effects, c.effects.empty() ? std::vector<uint8_t>(4, 0) : c.effects) << c.shows;
    }
}

// An index entry gives an id, a record number and a kind. Kinds up to 57 are looked up in the
// table of 196-byte records and kinds from 58 in that of 72-byte records, so 57 and 58 test both
// sides of the border.
TEST_F(BattleFighters, FighterDataIsFoundByIdThroughTheCache) {
    std::vector<uint8_t> file = fighter_data_file(0x1000, {{383, 1, 3}, {384, 0, 58}, {385, 0, 57}}, 2, 1);
    battle_file_serve(BATTLE_FIGHTER_FILE, file);
    uint8_t* start = cdload_module.cdload_load_file(BATTLE_FIGHTER_FILE);
    struct {
        const char* shows;
        int32_t id;
        int32_t offset; // of the record, -1 for none
        int32_t short_record, number, kind;
    } cases[] = {
        {"kind 3: the 196-byte table", 383, (int32_t)fighter_data_record_offset(file, false, 1), 0, 1, 3},
        {"kind 58: the 72-byte table", 384, (int32_t)fighter_data_record_offset(file, true, 0), 1, 0, 58},
        {"kind 57: still the 196-byte table", 385, (int32_t)fighter_data_record_offset(file, false, 0), 0, 0, 57},
        {"an id not in the index", 386, -1, 0, 0, 57},
    };
    // The order of the cases matters: the missing id comes last, and the cache must then still
    // hold 385, the id found just before it.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        uint8_t* record = battle_fighter_funcs.battle_fighter_data(c.id);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(record, c.offset < 0 ? nullptr : start + c.offset) << c.shows;
        EXPECT_EQ(count_lines_containing(log, "battle: fighter id " + std::to_string(c.id) + " has no record"),
                  c.offset < 0)
            << c.shows;
        if (c.offset < 0) {
            EXPECT_EQ(battle_fighter_cache.id, 385) << "a miss leaves the cache";
            continue;
        }
        EXPECT_EQ(battle_fighter_cache.id, c.id) << c.shows;
        EXPECT_EQ(battle_fighter_cache.short_record, c.short_record) << c.shows;
        EXPECT_EQ(battle_fighter_cache.number, c.number) << c.shows;
        EXPECT_EQ(battle_fighter_cache.kind, c.kind) << c.shows;
        EXPECT_EQ(battle_fighter_cache.record_again, record) << c.shows;
    }
    // No scan would give the start of the file as a record, so getting it back shows that the
    // answer came from the cache.
    battle_fighter_cache.record = start; // the cached id answers without a scan
    EXPECT_EQ(battle_fighter_data(385), start);
}

// Covers a record number past its table, a block reference past the file, positions outside the
// index and an index that never ends. The first four return null and log a line that names the id
// or position.
TEST_F(BattleFighters, ReadsOfFile460StayInsideIt) {
    std::vector<uint8_t> file = fighter_data_file(0x1000, {{383, 0, 3}, {384, 20, 3}, {386, 0, 60}}, 1, 1);
    // The file ends with one block byte per record: the long record's at size - 2 and the short
    // record's at size - 1.
    uint32_t second_block = (uint32_t)file.size() - 1;
    // Record 0 of the short table refers far past the file.
    uint32_t short_record = fighter_data_record_offset(file, true, 0);
    // Little-endian bytes of 0x0FFFFFFF, written over the record's reference at offset 12 before
    // the file is served.
    file[short_record + 12] = 0xFF;
    file[short_record + 13] = 0xFF;
    file[short_record + 14] = 0xFF;
    file[short_record + 15] = 0x0F;
    battle_file_serve(BATTLE_FIGHTER_FILE, file);
    uint8_t* start = cdload_module.cdload_load_file(BATTLE_FIGHTER_FILE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(battle_fighter_data(384), nullptr) << "record 20 of the 196-byte table lies past the file";
    EXPECT_EQ(battle_fighter_block(383), start + second_block - 1) << "the first record's block";
    EXPECT_EQ(battle_fighter_block(386), nullptr) << "a reference outside the file";
    // The index has three entries, at positions 0 to 2, so 3 is the first one past it.
    EXPECT_EQ(battle_setup_load(3), nullptr) << "past the index's end";
    EXPECT_EQ(battle_setup_load(-1), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines_containing(log, "battle: fighter id 384 has no record"), 1) << log;
    EXPECT_EQ(count_lines_containing(log, "battle: the block of fighter id 386 lies outside file 460"), 1) << log;
    EXPECT_EQ(count_lines_containing(log, "battle: position 3 is past the index of file 460"), 1) << log;
    // Fighter 386 has a bad block reference, but its record lies inside the file, so loading it by
    // position still works and puts it into the cache.
    EXPECT_EQ(battle_setup_load(2), start + short_record);
    EXPECT_EQ(battle_fighter_cache.id, 386);

    battle_power_on();
    std::vector<uint8_t> endless(2048, 0x01); // an index without an end, running to the file's end
    // The word at offset 4 says where the index starts. With 16 there, the entries of four bytes
    // run from offset 16 to the end of the file, and as all their bytes are 1 they are of kind 1,
    // which is class 0.
    endless[4] = 16;
    endless[5] = endless[6] = endless[7] = 0;
    battle_file_serve(BATTLE_FIGHTER_FILE, endless);
    testing::internal::CaptureStderr();
    EXPECT_EQ(battle_fighter_data(7), nullptr);
    // Values the function would not give by itself, so that leaving them unwritten would show.
    int32_t low = -5, high = -5;
    battle_fighter_range(0, &low, &high);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(low, 0);
    // 2032 bytes hold 508 entries, so the last position is 507.
    EXPECT_EQ(high, (2048 - 16) / 4 - 1) << "the last entry that fits in the file";
    battle_fighter_range(1, &low, &high);
    EXPECT_EQ(low, 255) << "no entry of kind above 57";
    EXPECT_EQ(high, 0);
}

// Kinds up to 57 are class 0 and higher ones class 1. The result is in index positions, not ids,
// and the range can span entries of the other class: for class 0 it is 0 to 2, though position 1
// is of kind 60. A class with no entry gives 255 and 0, a low above its high, so a caller can tell
// it from a range of one.
TEST_F(BattleFighters, TheRangeOfAClassIsItsLowestAndHighestPosition) {
    struct {
        const char* shows;
        std::vector<fighter_data_fixture> index;
        int32_t cls, low, high;
    } cases[] = {
        {"class 0", {{1, 0, 3}, {2, 0, 60}, {3, 0, 4}, {4, 0, 61}}, 0, 0, 2},
        {"class 1", {{1, 0, 3}, {2, 0, 60}, {3, 0, 4}, {4, 0, 61}}, 1, 1, 3},
        {"a missing class: 255 and 0", {{1, 0, 3}, {3, 0, 4}}, 1, 255, 0},
        {"an empty index", {}, 0, 255, 0},
    };
    for (const auto& c : cases) {
        battle_power_on();
        battle_file_serve(BATTLE_FIGHTER_FILE, fighter_data_file(0, c.index, 1, 1));
        int32_t low = -1, high = -1;
        battle_fighter_funcs.battle_fighter_range(c.cls, &low, &high);
        EXPECT_EQ(low, c.low) << c.shows;
        EXPECT_EQ(high, c.high) << c.shows;
    }
}

}} // namespace
