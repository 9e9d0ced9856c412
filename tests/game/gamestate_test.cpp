// The game state record in the test process: a new game from fixture species, starter cards
// and name texts on a synthetic disc; the play time; party rows and cards; stats and skills;
// the creature totals with fixture items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cd/cd_drive.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "runtime/psyq/vsync.h"
#include "src/main/gamestate.h"
#include "src/main/heap.h"
#include "src/main/pad.h"
#include "src/main/records.h"
#include "support/game_disc.h"
#include "support/text_pack_builder.h"

namespace { namespace QLM_UNIT {

void drive_tick() { cd_tick(); }

class GameState : public ::testing::Test {
protected:
    // The snapshot comes before the power-on, because game_power_on puts the sections back to what
    // the snapshot holds. Each test thus starts from the same record, whatever the last one left.
    void SetUp() override {
        overlay_snapshot();
        game_power_on();
    }

    // The hook goes first, so that no tick runs the drive once the disc is out; the power-on then
    // undoes what the test wrote, pointers to its own fixtures included.
    void TearDown() override {
        vsync_set_post_hook(nullptr);
        game_disc_eject();
        game_power_on();
    }


    static vexling_record& creature(int n) { return gamestate_data.creatures[n].vexling; }
};

// Writes the low byte first, one byte at a time, so the target needs no alignment: -2 (0xFFFE) is
// stored as FE FF.
void put_i16(uint8_t* at, int16_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)((uint16_t)v >> 8);
}

// Species n: HP 10 + n, MP 20 + n, stats 6 to 13 = 100 n + i, 14 to 17 = 200 + 10 n + i,
// stat 18 = 300 + n, and the name text 7 - n.
void fixture_species() {
    records_species_count = 9;
    for (int n = 0; n < 9; n++) {
        uint8_t* s = records_species[n];
        put_i16(s + SPECIES_ID, (int16_t)(RECORDS_FIRST_SPECIES + n));
        // The values tell species and index apart: species 3 gets 300 to 307 here and 230 to 233
        // in the next run, so a swapped record or a shifted stat shows in the number.
        for (int i = 0; i < 8; i++) put_i16(s + SPECIES_STATS_6 + 2 * i, (int16_t)(100 * n + i));
        for (int i = 0; i < 4; i++) put_i16(s + SPECIES_STATS_14 + 2 * i, (int16_t)(200 + 10 * n + i));
        put_i16(s + SPECIES_STAT_18, (int16_t)(300 + n));
        s[SPECIES_HP] = (uint8_t)(10 + n);
        s[SPECIES_MP] = (uint8_t)(20 + n);
        // Counts down so that the name index never equals the species index (3 gets text 4, 4 gets
        // text 3); a lookup by creature number instead of this byte would fail.
        s[SPECIES_NAME_TEXT] = (uint8_t)(7 - n);
    }
}

game_disc_file text_file(int32_t id, const std::vector<std::string>& texts) { return {id, string_table(texts)}; }

TEST_F(GameState, ANewGameSetsUpTheRecordFromTheTablesAndTexts) {
    fixture_species();
    // Cards 300 to 303 fill the 40 places, one copy each more than a card count may reach, so one
    // list tests both the full decks and the cap.
    for (int i = 0; i < 40; i++) gamestate_starter_list[i] = 300 + i % 4; // each ten times
    // With all entries alike, the encounter counter does not depend on which one is drawn: 0x1234
    // & 511 is 52, and 512 + 52 gives 564.
    for (uint16_t& v : pad_random_table) v = 0x1234;
    // Has to agree with the argument of game_disc_name_texts, since the language is part of the
    // file id, here 134 + 1 for g.name.
    records_language = 1;
    game_disc_insert(game_disc_build(game_disc_name_texts(1)));
    vsync_set_post_hook(drive_tick);
    // Non-zero bytes everywhere, so that a field the new game fails to clear shows up below. The
    // fill has to end before funcs, which the next statement calls through.
    memset((void*)&gamestate_data, 0xA5, GAMESTATE_RECORD_BYTES);
    gamestate_data.funcs.gamestate_new_game();

    gamestate_record& g = gamestate_data;
    EXPECT_EQ(g.started, 1);
    EXPECT_EQ(g.word0c, -1);
    EXPECT_EQ(g.current_map, 0x1600);
    EXPECT_EQ(g.pending_map, 0x1600);
    EXPECT_EQ(g.scene_param, 0);
    EXPECT_EQ(std::vector<uint8_t>(g.countdown, g.countdown + 4), (std::vector<uint8_t>{1, 8, 0, 60}));
    EXPECT_EQ(g.encounter_counter, 512 + 0x34) << "512 + (0x1234 & 511)";
    EXPECT_EQ(std::vector<int32_t>(g.party, g.party + 3), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_STREQ(g.name, "P11") << "text 11 of file 134 + language";
    const char* decks[] = {"D22", "D23", "D24"};
    for (int k = 0; k < 3; k++) {
        EXPECT_STREQ(g.decks[k].name, decks[k]) << "deck " << k;
        for (int i = 0; i < 40; i++) ASSERT_EQ(g.decks[k].cards[i], 300 + i % 4) << "deck " << k << " card " << i;
    }
    for (int card = 300; card < 304; card++) {
        EXPECT_EQ(g.cards[card], 9) << "ten copies stop at nine: " << card;
        EXPECT_EQ(g.card_marks[card], 1) << card;
    }
    for (int n = 0; n < 8; n++) {
        const vexling_record& v = creature(n);
        EXPECT_EQ(std::string(v.name), "V" + std::to_string(7 - n)) << "the text of species byte 0x55, creature " << n;
        // Level 1, stat 1 at 0, then HP in both stats 2 and 3 and MP in both 4 and 5. Creature 3
        // gives 1, 0, 13, 13, 23, 23, then 300 to 307, 230 to 233 and 303.
        std::vector<int16_t> want = {1, 0, (int16_t)(10 + n), (int16_t)(10 + n), (int16_t)(20 + n), (int16_t)(20 + n)};
        for (int i = 0; i < 8; i++) want.push_back((int16_t)(100 * n + i));
        for (int i = 0; i < 4; i++) want.push_back((int16_t)(200 + 10 * n + i));
        want.push_back((int16_t)(300 + n));
        EXPECT_EQ(std::vector<int16_t>(v.stats, v.stats + VEXLING_STATS), want) << "creature " << n;
        EXPECT_EQ(gamestate_data.creatures[n].code, 0) << "not joined: " << n;
    }

    // Everything else up to the map fields is zero; the field's map state is left alone.
    gamestate_record expect_zero = g;
    // The fields checked above are blanked in a copy, so the byte loop catches leftovers of 0xA5
    // in fields that no line here names. current_map and countdown are not zero and not blanked,
    // so they have to lie behind GAMESTATE_SLOT_BYTES.
    expect_zero.started = 0;
    expect_zero.word0c = 0;
    expect_zero.encounter_counter = 0;
    memset(expect_zero.name, 0, sizeof expect_zero.name);
    memset(expect_zero.party, 0, sizeof expect_zero.party);
    memset(expect_zero.cards + 300, 0, 4);
    memset(expect_zero.card_marks + 300, 0, 4);
    for (gamestate_deck& d : expect_zero.decks) d = {};
    for (int n = 0; n < 8; n++) {
        memset(expect_zero.creatures[n].vexling.name, 0, sizeof expect_zero.creatures[n].vexling.name);
        memset(expect_zero.creatures[n].vexling.stats, 0, sizeof expect_zero.creatures[n].vexling.stats);
    }
    const auto* bytes = (const uint8_t*)&expect_zero;
    for (uint32_t at = 0; at < GAMESTATE_SLOT_BYTES; at++) ASSERT_EQ(bytes[at], 0) << "byte 0x" << std::hex << at;
    EXPECT_EQ(g.last_field_map, (int32_t)0xA5A5A5A5) << "behind the map fields";
}

TEST_F(GameState, TheNamesStopAtTheirFieldsEndAndAMissingTextLeavesThemEmpty) {
    fixture_species();
    records_language = 2;
    std::string long_name(40, 'x');
    std::vector<game_disc_file> files = game_disc_name_texts(2);
    files[0] = text_file(136, {"", "", "", "", "", "", "", "", "", "", "", long_name});
    files[1] = text_file(52, {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "D22"});
    // Byte 0 is the table's count. With 22 there, index 22 is still accepted and gives D22, while
    // 23 is refused, so deck 1 gets an empty name.
    files[1].data[0] = 22; // the last offset at index count
    game_disc_insert(game_disc_build(files));
    vsync_set_post_hook(drive_tick);
    gamestate_data.funcs.gamestate_new_game();
    EXPECT_EQ(std::string(gamestate_data.name), std::string(23, 'x')) << "24 bytes with the terminator";
    // A copy that ran past the 24 bytes would leave x's in this field.
    EXPECT_EQ(gamestate_data.money, 0) << "the field after the name";
    EXPECT_STREQ(gamestate_data.decks[0].name, "D22");
    EXPECT_STREQ(gamestate_data.decks[1].name, "") << "text 23 past a table of count 22 is missing";
}

TEST_F(GameState, PlayTimeCountsOneSecondATick) {
    // One second is 15360 units, and after a counted second the accumulator keeps only its low
    // eight bits: 15360 + 300 = 15660 leaves 44, and 2 * 15360 + 7 leaves 7. A second whole second
    // is dropped, not saved for the next call.
    struct {
        const char* shows;
        int32_t accumulator;
        uint16_t h, m, s, stopped;
        int32_t want_accumulator;
        uint16_t want_h, want_m, want_s, want_stopped;
    } cases[] = {
        {"below a second: nothing", 15359, 1, 2, 3, 0, 15359, 1, 2, 3, 0},
        {"a second and 300 units: the fraction stays", 15360 + 300, 0, 0, 5, 0, 44, 0, 0, 6, 0},
        {"two seconds' worth still count one", 2 * 15360 + 7, 0, 0, 5, 0, 7, 0, 0, 6, 0},
        {"59 seconds roll into a minute", 15360, 0, 3, 59, 0, 0, 0, 4, 0, 0},
        {"59:59 rolls into an hour", 15360, 7, 59, 59, 0, 0, 8, 0, 0, 0},
        {"999:59:59 stays and stops", 15360, 999, 59, 59, 0, 0, 999, 59, 59, 1},
        {"once stopped only the accumulator changes", 15360 + 9, 999, 59, 59, 1, 9, 999, 59, 59, 1},
    };
    for (const auto& c : cases) {
        gamestate_record& g = gamestate_data;
        g.play_accumulator = c.accumulator;
        g.hours = c.h;
        g.minutes = c.m;
        g.seconds = c.s;
        g.play_stopped = c.stopped;
        g.funcs.gamestate_play_time_tick();
        EXPECT_EQ(g.play_accumulator, c.want_accumulator) << c.shows;
        EXPECT_EQ(std::vector<uint16_t>({g.hours, g.minutes, g.seconds, g.play_stopped}),
                  std::vector<uint16_t>({c.want_h, c.want_m, c.want_s, c.want_stopped}))
            << c.shows;
    }
    // The last case left 999:59:59, the stop mark and 9 units, so the reset has something to clear
    // in each field.
    gamestate_data.funcs.gamestate_reset_clock();
    EXPECT_EQ(std::vector<uint16_t>({gamestate_data.hours, gamestate_data.minutes, gamestate_data.seconds,
                                     gamestate_data.play_stopped}),
              std::vector<uint16_t>(4, 0));
    EXPECT_EQ(gamestate_data.play_accumulator, 0);
}

TEST_F(GameState, StatsStayWithinTheirLimits) {
    struct {
        const char* shows;
        bool add;
        // value is wider than the int16_t stat, so a case can pass what does not fit: 40000
        // becomes -25536 as an i16 and ends at 0.
        int32_t creature, stat, start, value, want;
    } cases[] = {
        {"HP set above its limit", false, 1, 3, 0, 12000, 9999},
        {"level raised past 99", true, 1, 0, 97, 5, 99},
        {"a set of -1", false, 1, 6, 50, -1, 0},
        {"lowered below 0", true, 1, 7, 3, -10, 0},
        {"stat 18 at most 999", true, 7, 18, 990, 20, 999},
        {"stat 1 at most 99", false, 0, 1, 0, 150, 99},
        {"MP within its limit", true, 2, 5, 100, 23, 123},
        {"an i16 wrap is negative: 0", false, 1, 2, 5, 40000, 0},
    };
    for (const auto& c : cases) {
        // The start value is written directly, so only the call under test applies limits: 97 + 5
        // = 102 ends at 99, 3 - 10 = -7 at 0, 990 + 20 = 1010 at 999.
        creature(c.creature).stats[c.stat] = (int16_t)c.start;
        if (c.add)
            gamestate_data.funcs.gamestate_add_stat(c.creature, c.stat, c.value);
        else
            gamestate_data.funcs.gamestate_set_stat(c.creature, c.stat, c.value);
        EXPECT_EQ(creature(c.creature).stats[c.stat], c.want) << c.shows;
    }

    // The full copy shows that a refused call writes nowhere in the record. The indices lie just
    // outside the valid ranges, stats 0 to 18 and creatures 0 to 7.
    gamestate_record before = gamestate_data;
    gamestate_data.funcs.gamestate_set_stat(1, 19, 5);
    gamestate_data.funcs.gamestate_add_stat(1, -1, 5);
    gamestate_data.funcs.gamestate_set_stat(8, 0, 5);
    gamestate_data.funcs.gamestate_add_stat(-1, 0, 5);
    EXPECT_EQ(memcmp(&before, &gamestate_data, GAMESTATE_RECORD_BYTES), 0) << "stat 19, stat -1, creatures 8 and -1";
    EXPECT_EQ(gamestate_data.funcs.gamestate_creature(8), nullptr);
    EXPECT_EQ(gamestate_data.funcs.gamestate_creature(-1), nullptr);
    EXPECT_EQ(gamestate_data.funcs.gamestate_creature(3), &creature(3));
}

TEST_F(GameState, PartyRowsMakeTheirCreaturesJoin) {
    gamestate_data.funcs.gamestate_select_party_row(1);
    EXPECT_EQ(gamestate_data.party_row, 1);
    // A joined creature's code is its number plus 3 (2 gives 5, 3 gives 6, 6 gives 9); the others
    // keep the 0 from the power-on.
    const int32_t members[3] = {2, 3, 6}, codes[8] = {0, 0, 5, 6, 0, 0, 9, 0};
    for (int k = 0; k < 3; k++) EXPECT_EQ(gamestate_data.funcs.gamestate_party_member(k), members[k]);
    for (int n = 0; n < 8; n++) EXPECT_EQ(gamestate_data.creatures[n].code, codes[n]) << "creature " << n;
    EXPECT_EQ(gamestate_data.funcs.gamestate_party_member(3), -1);
    EXPECT_EQ(gamestate_data.funcs.gamestate_party_member(-1), -1);
    EXPECT_EQ(gamestate_data.funcs.gamestate_party_member_kind(1), 3);
    EXPECT_EQ(gamestate_data.funcs.gamestate_party_member_kind(3), -1);

    gamestate_data.funcs.gamestate_select_party_row(3);
    EXPECT_EQ(gamestate_data.party_row, 1) << "no row 3";
    gamestate_data.party[2] = -1;
    EXPECT_EQ(gamestate_data.funcs.gamestate_party_member_kind(2), -1) << "an empty slot";
}

TEST_F(GameState, CardPointsStopAtNineAndMarkTheCard) {
    struct {
        const char* shows;
        int32_t card;
        int8_t start;
        int32_t n;
        int8_t want;
    } cases[] = {
        {"7 + 5", 12, 7, 5, 9},
        {"0 + 1", 0, 0, 1, 1},
        {"the last card", 316, 3, 2, 5},
    };
    for (const auto& c : cases) {
        gamestate_data.cards[c.card] = c.start;
        // Cleared so that the 1 below can only come from the call, which marks the card even when
        // the count is cut from 12 to 9.
        gamestate_data.card_marks[c.card] = 0;
        gamestate_data.funcs.gamestate_add_point(c.card, c.n);
        EXPECT_EQ(gamestate_data.cards[c.card], c.want) << c.shows;
        EXPECT_EQ(gamestate_data.card_marks[c.card], 1) << c.shows;
    }
    gamestate_record before = gamestate_data;
    gamestate_data.funcs.gamestate_add_point(317, 1);
    gamestate_data.funcs.gamestate_add_point(-1, 1);
    EXPECT_EQ(memcmp(&before, &gamestate_data, GAMESTATE_RECORD_BYTES), 0) << "cards 317 and -1 do not exist";
}

TEST_F(GameState, SkillsAreFoundSetListedAndLearnedById) {
    vexling_record& v = creature(4);
    // Entry 1 is free (id 0), and ids 1 and 2 count as no skill although their entries are in use.
    // The order is mixed so that an entry's position cannot pass for its id.
    const int16_t learned[] = {7, 0, 2, 9, 1, 12};
    for (int i = 0; i < 6; i++) v.skills[i].id = learned[i];
    // Marks the last byte of the 20-byte entry, offset 19, so the copies below show that they
    // cover the whole entry.
    v.skills[3].state[16] = 0x5A;

    int16_t ids[3] = {9, 2, 40}; // 2 is no skill, 40 not learned
    gamestate_data.funcs.gamestate_set_skills(4, ids);
    EXPECT_EQ(std::vector<int16_t>(v.set_skills, v.set_skills + 3), (std::vector<int16_t>{9, -1, -1}));
    // Written directly, because gamestate_set_skills would turn the unlearned 3 into -1. The
    // lookup closes the gap: 12, 3, 7 comes back as 12, 7, -1 with a count of 2.
    v.set_skills[0] = 12;
    v.set_skills[1] = 3; // not learned
    v.set_skills[2] = 7;
    int16_t found[3] = {0, 0, 0};
    EXPECT_EQ(gamestate_data.funcs.gamestate_find_skills(4, found), 2);
    EXPECT_EQ(std::vector<int16_t>(found, found + 3), (std::vector<int16_t>{12, 7, -1}));

    int16_t list[VEXLING_SKILLS];
    memset(list, 0x77, sizeof list);
    gamestate_data.funcs.gamestate_list_skills(4, list);
    std::vector<int16_t> want_list(VEXLING_SKILLS, 0);
    want_list[0] = 7;
    want_list[1] = 9;
    want_list[2] = 12;
    EXPECT_EQ(std::vector<int16_t>(list, list + VEXLING_SKILLS), want_list) << "ids 0 to 2 are not listed";

    EXPECT_EQ(gamestate_data.funcs.gamestate_learn_skill(4, 9), 0) << "already learned";
    EXPECT_EQ(gamestate_data.funcs.gamestate_learn_skill(4, 20), 1);
    EXPECT_EQ(v.skills[1].id, 20) << "the first free entry";
    EXPECT_EQ(v.skills[1].learned, 1);
    // Leaves no entry with id 0: entries 0 to 5 now hold 7, 20, 2, 9, 1 and 12. The entries with
    // ids 1 and 2 do not count as free.
    for (int i = 6; i < (int)VEXLING_SKILLS; i++) v.skills[i].id = (int16_t)(100 + i);
    EXPECT_EQ(gamestate_data.funcs.gamestate_learn_skill(4, 21), 0) << "no free entry";

    uint8_t entry[20];
    EXPECT_EQ(gamestate_data.funcs.gamestate_get_skill(4, 9, entry), 3);
    EXPECT_EQ(entry[19], 0x5A);
    entry[19] = 0x33;
    EXPECT_EQ(gamestate_data.funcs.gamestate_put_skill(4, 9, entry), 3);
    EXPECT_EQ(v.skills[3].state[16], 0x33);
    EXPECT_EQ(gamestate_data.funcs.gamestate_get_skill(4, 2, entry), -1) << "2 is no skill";
    EXPECT_EQ(gamestate_data.funcs.gamestate_put_skill(4, 55, entry), -1) << "55 is not learned";
}

// Equipment data of the three equipment groups, with bonus kinds 0, 3, 7 and 9.
struct equipment {
    uint8_t bytes[14] = {};
    // Returns the object so that calls chain. The caller gives the offset, because the groups lay
    // out their bytes differently: 10 is an i16 for the weapon and a single byte for the armour.
    equipment& i16(int at, int16_t v) {
        put_i16(bytes + at, v);
        return *this;
    }
    equipment& u8(int at, uint8_t v) {
        bytes[at] = v;
        return *this;
    }
};

TEST_F(GameState, CreatureTotalsApplyEquipmentReductionsAndTheSetBonus) {
    // Static, because records_items keeps pointers to these bytes until the power-on in TearDown,
    // when the test's locals are gone.
    static equipment weapon, armour, charm, plain;
    weapon = equipment().i16(0, 4).i16(6, 3).i16(8, 2).i16(10, 50).u8(12, 3).u8(13, 0);   // type 5
    armour = equipment().i16(0, 1).i16(6, 5).i16(8, 6).i16(12, 40).u8(10, 7).u8(11, 9);   // type 16
    charm = equipment().i16(0, 2).i16(6, 7).u8(8, 9);                                     // type 22
    plain = equipment().i16(0, 100).i16(10, 100);                                        // type 1
    records_item_count = RECORDS_ITEMS;
    // Item numbers start at 1, so item 10 lives at index 9, and the zeros in worn name no item.
    records_items[10 - 1] = {weapon.bytes, 0, 0, 0, 5};
    records_items[20 - 1] = {armour.bytes, 0, 0, 0, 16};
    records_items[30 - 1] = {charm.bytes, 0, 0, 0, 22};
    records_items[40 - 1] = {plain.bytes, 0, 0, 0, 1};

    vexling_record& v = creature(2);
    for (int i = 0; i < (int)VEXLING_STATS; i++) v.stats[i] = (int16_t)(100 + i);
    v.stats[6] = 990;
    v.stats[7] = 500;
    v.reductions[0] = 1000;
    v.reductions[1] = 20;
    v.reductions[2] = 5;
    const int16_t worn[6] = {10, 20, 30, 40, 0, 0};
    memcpy(v.equipped, worn, sizeof worn);
    const int16_t bonus[6] = {1, 2, 3, 4, 5, 6};
    memcpy(gamestate_set_bonuses[2], bonus, sizeof bonus);

    // Nineteen stats, then the three reductions, which lower totals 6 to 8 but not below 0. Stat 8
    // starts at 108, the equipment brings it to 121, and the reduction of 5 leaves 116.
    std::vector<int16_t> without = {100, 101, 102, 103, 104, 105, 0,   525, 116, 114, 110,
                                    123, 112, 126, 114, 115, 116, 117, 118, 1000, 20, 5};
    std::vector<int16_t> with = without;
    // The set bonus goes on after the floor at 0, so total 6 becomes 0 + 1 = 1 and total 7 becomes
    // 525 + 2 = 527.
    for (int i = 0; i < 6; i++) with[6 + i] = (int16_t)(with[6 + i] + bonus[i]);
    struct {
        const char* shows;
        int16_t set[4];
        const std::vector<int16_t>& want;
    } cases[] = {
        {"the set table names other items", {10, 20, 30, 41}, without},
        {"the same items in another order", {20, 10, 30, 40}, without},
        {"the first four match the set", {10, 20, 30, 40}, with},
    };
    for (const auto& c : cases) {
        // Row 2 belongs to creature 2 and is compared place by place with the first four worn
        // items.
        memcpy(gamestate_equipment_sets[2], c.set, sizeof c.set);
        int16_t out[VEXLING_TOTALS];
        gamestate_data.funcs.gamestate_creature_totals(2, out);
        EXPECT_EQ(std::vector<int16_t>(out, out + VEXLING_TOTALS), c.want) << c.shows;
    }
}

}} // namespace
