// The stage scripts of the maps with questions, props, pieces and a lift and of the game-mode-45
// maps 0x270 to 0x282, checked against their tables as they are written: what each init writes,
// the map-data calls in order, the second sound pair at its boundaries, the event tables, what
// each completion does and which event each stage task starts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/main/flags.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_registry.h"

namespace { namespace QLM_UNIT {

// overlay | map | tiles_file | sprites_entry | texture_file | text_file | start (x, y), facing | tint |
// sound_bank, music | in `game_mode` 20 to 23 or 39 to 40 | encounter areas | map-data slots 0, 7
const char* const question_maps[] = {
    "| WSTAG210 | 0x203 | 410 | 0x19B0000 | 802 | language + 197 | (284, 308), 0 | 84, 103, 150, 0 | 5, 0x60140000 | 31, 0x607C0000 | yes | 0x19B0001, 0x19B0002 |",
    "| WSTAG220 | 0x206 | 412 | 0x19D0001 | 726 | language + 232 | (258, 343), 0 | 84, 103, 150, 0 | 51, 0x60CC0000 | 31, 0x607C0000 | no | 0x19D0000, 0x19D0002 |",
    "| WSTAG270 | 0x211 | 430 | 0x1AF0000 | 978 | language + 197 | (420, 200), 0 | 0, 0, 0, 0 | 8, 0x60200000 | (no test) | no | 0x1AF0001, 0x1AF0002 |",
    "| WSTAG280 | 0x213 | 434 | 0x1B30000 | 979 | language + 197 | (443, 244), 0 | 0, 0, 0, 0 | 8, 0x60200000 | (no test) | no | 0x1B30002, 0x1B30001 |",
};
// ... | second pair, and when | encounter areas | map-data slots
const char* const piece_maps[] = {
    "| WSTAG205 | 0x202 | 408 | 0x1990000 | 707 | language + 232 | (732, 242), 0 | 84, 103, 150, 0 | 4, 0x60100000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x1990002, 7: 0x1990001 |",
    "| WSTAG212 | 0x204 | 1229 | 0x4CE0000 | 1228 | language + 232 | (375, 319), 0 | 84, 103, 150, 0 | 67, 0x610C0003 | - | no | 0: 0x4CE0001 |",
    "| WSTAG225 | 0x207 | 414 | 0x19F0000 | 973 | language + 232 | (253, 375), 0 | 0, 0, 0, 0 | 51, 0x60CC0000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | no | 0: 0x19F0001, 7: 0x19F0002 |",
    "| WSTAG226 | 0x276 | 1207 | 0x4B80000 | 1206 | language + 218 | (257, 365), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | no | 0: 0x4B80001, 7: 0x4B80002 |",
    "| WSTAG232 | 0x209 | 838 | 0x3470000 | 837 | language + 232 | (285, 296), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 in `game_mode` 20-23, 39-40 | yes | 0: 0x3470001 |",
    "| WSTAG233 | 0x278 | 1243 | 0x4DC0000 | 1242 | language + 218 | (273, 301), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | yes | 0: 0x4DC0001 |",
    "| WSTAG261 | 0x27f | 1318 | 0x5270000 | 1317 | language + 218 | (259, 389), 0 | 128, 128, 128, 0 | 66, 0x61080002 | - | no | 0: 0x5270001, 1: 0x5270003, 7: 0x5270002 |",
};
// ... | second pair | map-data slots (neither has encounter areas)
const char* const runner_maps[] = {
    "| WSTAG305 | 0x218 | 842 | 0x34B0000 | 841 | records_language + 232 | (300, 300), 0 | 0, 0, 0, 0 | 5, 0x60140000 | - | 0: 0x34B0001, 7: 0x34B0002 |",
    "| WSTAG306 | 0x287 | 1349 | 0x5460000 | 1348 | records_language + 218 | (313, 283), 0 | 0, 0, 0, 0 | 5, 0x60140000 | 31, 0x607C0000 unless `game_mode` 38 and flag 0x1a0a set | 0: 0x5460001, 7: 0x5460002 |",
};
// overlay | map | texture_file | tiles_file | map file: sprites_entry; slots | start | bank, music |
// tint | stage task (work places) | events; text_file = language + 0xfd, facing 0 (WSTAG920: 1)
const char* const mode45_maps[] = {
    "| WSTAG920 | 0x270 | 0x8a8 | 0x196 | 0x8aa: 3; 0 = 4, 7 = 5 | (1000, 236) | 4, 0x60100000 | T1 | idle (1) | empty table |",
    "| WSTAG921 | 0x271 | 0x8e1 | 0x338 | 0x8e3: 3; 0 = 4, 7 = 5 | (309, 293) | 4, 0x60100000 | T1 | idle (0) | empty table; `encounter_areas` set |",
    "| WSTAG922 | 0x272 | 0x8e4 | 0x198 | 0x8e6: 3; 0 = 4, 7 = 5 | (732, 242) | 4, 0x60100000 | T1 | idle (1) | empty table |",
    "| WSTAG923 | 0x273 | 0x8e0 | 0x19a | 0x8e2: 3; 0 = 4, 7 = 5 | (284, 308) | 5, 0x60140000 | T1 | idle (1) | empty table |",
    "| WSTAG924 | 0x275 | 0x8e5 | 0x19c | 0x8e7: 0; 0 = 1, 7 = 2 | (258, 343) | 51, 0x60cc0000 | T1 | idle (0) | 1602 (n 1; talk: kind 36), 1604 (n 2; talk: kind 32): information menus, below |",
    "| WSTAG925 | 0x276 | 0x8e8 | 0x19e | 0x8e9: 0; 0 = 1, 7 = 2 | (253, 375) | 51, 0x60cc0000 | 0 | event 1600 (1), below | 1600 (n 0, script; handler sets flags 0x40cd, 0x7053) |",
    "| WSTAG926 | 0x277 | 0x8ea | 0x1a0 | 0x8eb: 0; 0 = 1, 7 = 2 | (222, 222) | 5, 0x60140000 | 0 | idle (0) | 1606 (n 3, script, no handler; talk: kind 32, while flag 0x7054 is set and 0x100c clear) |",
    "| WSTAG927 | 0x278 | 0x8ec | 0x346 | 0x8ed: 0; 0 = 1 only | (285, 296) | 5, 0x60140000 | 0 | animator and event (2), below | 1608 (n 4, script; handler sets 0x100c, 0x7400), 1610 (n 5, script, no handler); `encounter_areas` set |",
    "| WSTAG928 | 0x279 | 0x8ee | 0x1a2 | 0x8ef: 0; 0 = 1, 7 = 2 | (188, 182) | 7, 0x601c0000 | 0 | idle (0) | 1612 (n 6, script; handler sets 0x7c0c; talk: kind 21) |",
    "| WSTAG929 | 0x27a | 0x8f0 | 0x2b7 | 0x8f1: 0; 0 = 1, 7 = 2 | (89, 300) | 4, 0x60100000 | 0 | idle (0) | none |",
    "| WSTAG930 | 0x27b | 0x8f2 | 0x1a4 | 0x8f3: 0; 0 = 1, 7 = 2 | (179, 255) | 7, 0x601c0000 | 0 | idle (0) | none |",
    "| WSTAG931 | 0x27c | 0x8f4 | 0x1a6 | 0x8f5: 0; 0 = 1, 7 = 2 | (346, 398) | 7, 0x601c0000 | 0 | idle (1) | 1614 (n 7, script, no handler; talk: kind 255, while flag 0x8025 is set and 0x1807 clear; the entry also sets 0x1807) |",
    "| WSTAG932 | 0x27d | 0x8f6 | 0x1a8 | 0x8f7: 0; 0 = 1, 7 = 2 | (317, 367) | 7, 0x601c0000 | 0 | idle (0) | none |",
    "| WSTAG933 | 0x27e | 0x8f8 | 0x1aa | 0x8f9: 0; 0 = 1, 7 = 2 | (267, 300) | 8, 0x60200000 | 0 | idle (0) | none |",
    "| WSTAG934 | 0x27f | 0x8fa | 0x1ac | 0x8fb: 0; 0 = 1, 1 = 2, 7 = 3 | (103, 291) | 66, 0x61080002 | T2 | idle (2; 140-byte task) | none; the dormant lift (object 827) |",
    "| WSTAG935 | 0x280 | 0x8fc | 0x1ae | 0x8fd: 0; 0 = 1, 7 = 2 | (420, 200) | 8, 0x60200000 | 0 | idle (0) | 1616 (n 8; talk: kind 51), 1618 (n 9; talk: kind 46): information menus, below |",
    "| WSTAG936 | 0x281 | 0x8fe | 0x1b0 | 0x8ff: 0; 0 = 1, 7 = 2 | (253, 461) | 44, 0x60b00000 | T1 | idle (0) | none |",
    "| WSTAG937 | 0x282 | 0x900 | 0x1b2 | 0x901: 0; 0 = 1, 7 = 2 | (443, 244) | 8, 0x60200000 | 0 | idle (1) | none |",
};

// Overlays without map objects or without actor placements.
const char* const no_map_objects[] = {"WSTAG212", "WSTAG232", "WSTAG233", "WSTAG927"};
// Lists only the exceptions: an overlay missing from here is expected to set the shared actor
// table, so a new row without placements has to be added.
const char* const no_actors[] = {"WSTAG232", "WSTAG233", "WSTAG929"};
// The work places of the stage tasks of the first series (the game-mode-45 rows give theirs).
const struct {
    const char* overlay;
    // Must be larger than the highest place an event starts in: WSTAG306 starts its events in
    // place 1 and so needs 2. An overlay with 0 places can start none.
    int32_t places;
} first_series_places[] = {
    {"WSTAG210", 1}, {"WSTAG220", 0}, {"WSTAG270", 0}, {"WSTAG280", 1}, {"WSTAG205", 1}, {"WSTAG212", 1},
    {"WSTAG225", 1}, {"WSTAG226", 1}, {"WSTAG232", 1}, {"WSTAG233", 1}, {"WSTAG261", 1}, {"WSTAG305", 2},
    {"WSTAG306", 2},
};

// One expected init, in the same shape for all four tables. rows() starts each from zero, so a
// column that a table lacks, such as encounter areas in runner_maps, reads as false, 0 or empty.
struct init_row {
    std::string overlay;
    int32_t map, table_mode; // the map table: 0 the first, 45 the second
    int32_t tiles, sprites, texture, text_base, x, y, facing;
    uint8_t tint[4];
    int32_t bank, music;
    std::string second; // the rule as the first series writes it, "-" for none
    bool encounters, map_objects, actors;
    // Pairs of map-data slot and the entry it loads, with the file number in the upper 16 bits and
    // the entry in the lower.
    std::vector<std::pair<int32_t, int32_t>> slots;
    int32_t places;
};

// Reads cells 0 to 8, which the three first-series tables have in the same order. The cells after
// them differ from table to table and are left to rows(); mode45_maps has its own order and can't
// go through here.
void put_common(init_row& r, const std::vector<std::string>& c) {
    r.overlay = c[0];
    r.map = stage_table_number(c[1]);
    r.tiles = stage_table_number(c[2]);
    r.sprites = stage_table_number(c[3]);
    r.texture = stage_table_number(c[4]);
    r.text_base = stage_table_text_base(c[5]);
    const stage_table_start_point start = stage_table_start(c[6]);
    r.x = start.x;
    r.y = start.y;
    r.facing = start.facing;
    stage_table_tint(c[7], r.tint);
    std::tie(r.bank, r.music) = stage_table_sound(c[8]);
}

// Looks everything up by r.overlay, so put_common has to run first. An overlay missing from
// first_series_places keeps 0 places without any error, just like one that really has 0.
void put_first_series(init_row& r) {
    r.map_objects = !stage_table_listed_in(no_map_objects, r.overlay);
    r.actors = !stage_table_listed_in(no_actors, r.overlay);
    for (const auto& p : first_series_places)
        if (r.overlay == p.overlay) r.places = p.places;
}

// Turns the text tables into init_rows, in table order: 4 question maps, 7 piece maps, 2 runner
// maps and 18 of game mode 45, 31 in all. The tables are parsed anew on each call.
std::vector<init_row> rows() {
    std::vector<init_row> out;
    for (const char* line : question_maps) {
        std::vector<std::string> c = stage_table_cells(line);
        init_row r{};
        put_common(r, c);
        // The question tables hold only a yes or no test for the second pair, so the rule is
        // written out here as piece_maps words it. That way stage_sound_cases gets a single
        // wording: "31, 0x607C0000 in `game_mode` 20-23, 39-40".
        r.second = c[9] == "(no test)" ? "-" : c[9] + " in `game_mode` 20-23, 39-40";
        r.encounters = c[10] == "yes";
        std::smatch m;
        // The cell has two bare numbers, the first for slot 0 and the second for slot 7. The
        // pattern takes upper-case hex digits only, while the mode-45 pattern below takes
        // lower-case ones.
        std::regex_match(c[11], m, std::regex("(0x[0-9A-F]+), (0x[0-9A-F]+)"));
        r.slots = {{0, stage_table_number(m[1])}, {7, stage_table_number(m[2])}};
        put_first_series(r);
        out.push_back(r);
    }
    for (const char* line : piece_maps) {
        std::vector<std::string> c = stage_table_cells(line);
        init_row r{};
        put_common(r, c);
        r.second = c[9];
        r.encounters = c[10] == "yes";
        r.slots = stage_table_slots(c[11]);
        put_first_series(r);
        out.push_back(r);
    }
    for (const char* line : runner_maps) {
        std::vector<std::string> c = stage_table_cells(line);
        init_row r{};
        put_common(r, c);
        r.second = c[9];
        // Without an encounter column the slots move up to cell 10, from cell 11 in piece_maps.
        r.slots = stage_table_slots(c[10]);
        put_first_series(r);
        out.push_back(r);
    }
    for (const char* line : mode45_maps) {
        std::vector<std::string> c = stage_table_cells(line);
        init_row r{};
        std::smatch m;
        r.overlay = c[0];
        r.map = stage_table_number(c[1]);
        r.table_mode = 45;
        // In this table the texture file comes before the tiles file, the reverse of the first
        // series.
        r.texture = stage_table_number(c[2]);
        r.tiles = stage_table_number(c[3]);
        // Splits "0x8aa: 3; 0 = 4, 7 = 5" into the map file, the sprites entry and the slot list.
        // All of them share the one file, so the sprites become 0x8AA0003.
        std::regex_match(c[4], m, std::regex("(0x[0-9a-f]+): ([0-9]+); (.*)"));
        const int32_t file = stage_table_number(m[1]);
        r.sprites = file << 16 | stage_table_number(m[2]);
        r.slots = stage_table_slots(m[3].str());
        // The cell gives bare entry numbers, so the file is put into the upper half here: slot 0 =
        // 4 of file 0x8aa becomes 0x8AA0004.
        for (auto& s : r.slots) s.second |= file << 16;
        r.text_base = 0xFD;
        std::regex_match(c[5], m, std::regex("\\(([0-9]+), ([0-9]+)\\)"));
        r.x = stage_table_number(m[1]);
        r.y = stage_table_number(m[2]);
        r.facing = r.overlay == "WSTAG920" ? 1 : 0;
        std::tie(r.bank, r.music) = stage_table_sound(c[6]);
        // T1 is the 84, 103, 150 of the first series in hex, and T2 is its 128, 128, 128. A cell
        // of 0 matches neither line below and keeps the zeros the row started with.
        const uint8_t t1[4] = {0x54, 0x67, 0x96, 0}, t2[4] = {0x80, 0x80, 0x80, 0};
        if (c[7] == "T1") memcpy(r.tint, t1, 4);
        if (c[7] == "T2") memcpy(r.tint, t2, 4);
        r.second = "-";
        // This table has no encounter column; the fact stands inside the events cell, so that cell
        // is searched for the words.
        r.encounters = c[9].find("`encounter_areas` set") != std::string::npos;
        r.map_objects = !stage_table_listed_in(no_map_objects, r.overlay);
        r.actors = !stage_table_listed_in(no_actors, r.overlay);
        // Takes the first number that directly follows an opening bracket. "event 1600 (1), below"
        // therefore gives 1, not 1600, and "idle (2; 140-byte task)" gives 2.
        std::regex_search(c[8], m, std::regex("\\(([0-9]+)"));
        r.places = stage_table_number(m[1]);
        out.push_back(r);
    }
    return out;
}

// The tests change global game state, so it is powered on again both before and after each one.
// Tests that go through many maps have to do the same between their cases.
class StageScriptMaps : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

task_object* enter(const std::string& overlay, int32_t game_mode) {
    return stage_script_enter(overlay.c_str(), game_mode);
}

// The set drops repeated names, so the count of 31 fails both when a row is lost and when two rows
// name the same overlay.
TEST_F(StageScriptMaps, TheThirtyOneOverlaysAreTheirMapsOverlays) {
    std::set<std::string> seen;
    for (const init_row& r : rows()) {
        seen.insert(r.overlay);
        expect_stage_script_in_registry(r.overlay, r.map, r.table_mode);
    }
    EXPECT_EQ(seen.size(), 31u);
}

TEST_F(StageScriptMaps, EachInitWritesItsTable) {
    for (const init_row& r : rows()) {
        // Text files are written as language + a base. With language 0 alone, language + 232 could
        // not be told from a plain 232; language 4 makes them 236 and 232.
        for (int32_t language : {0, 4}) {
            stage_init_expectation want{r.places, r.tiles, r.sprites, r.texture, r.text_base, r.x, r.y, r.facing};
            memcpy(want.tint, r.tint, 4);
            // A null here is an expectation of its own: the overlays in the exception lists must
            // leave the pointer empty, not merely go unchecked.
            want.map_objects = r.map_objects ? stage_script_map_objects : nullptr;
            want.actors = r.actors ? stage_script_actors : nullptr;
            want.encounter_areas = r.encounters ? stage_script_encounters : nullptr;
            want.calls = stage_map_data_calls(r.slots);
            expect_stage_init(r.overlay.c_str(), language, want);
        }
    }
}

TEST_F(StageScriptMaps, TheSecondSoundPairAtTheBoundariesOfItsRule) {
    for (const init_row& r : rows()) {
        for (const stage_sound_case& c : stage_sound_cases(r.second)) {
            SCOPED_TRACE(r.overlay + " game mode " + std::to_string(c.game_mode) + (c.flag_1a0a ? " flag set" : ""));
            field_power_on();
            // The flag has to be set between the power-on and the entry, since the init picks its
            // sound pair while the map is entered.
            gamestate_flags.gamestate_flag_set(0x1A0A, c.flag_1a0a ? 1 : 0);
            ASSERT_NE(enter(r.overlay, c.game_mode), nullptr);
            // The second pair is written out because the tables above name no other. A row with a
            // different second pair would need its own numbers carried through init_row.
            EXPECT_EQ(field_stage_info.sound_bank, c.second ? 31 : r.bank);
            EXPECT_EQ(field_stage_info.music, c.second ? 0x607C0000 : r.music);
        }
    }
}

// Repeats one case with plain numbers and without the table parser, so a mistake in reading the
// rule can't hide a wrong pair. Mode 21 lies inside the 20 to 23 range.
TEST_F(StageScriptMaps, InGameMode21TheQuestionMapsUseBank31AndTheirSecondMusic) {
    for (const char* overlay : {"WSTAG210", "WSTAG220"}) {
        field_power_on();
        ASSERT_NE(enter(overlay, 21), nullptr);
        EXPECT_EQ(field_stage_info.sound_bank, 31) << overlay;
        EXPECT_EQ(field_stage_info.music, 0x607C0000) << overlay;
    }
}

// Each overlay's events in table order: "id: completion" ("-" none), with "constructed" for the
// events a routine of the overlay makes; the text file of their entries.
const struct {
    const char* overlay;
    // Only the file half of a text entry; the test of the event tables shifts it up by 16 bits and
    // adds the entry.
    uint32_t text_file;
    const char* events;
} event_table[] = {
    {"WSTAG210", 274, "8: constructed; 9: constructed; 13: -; 14: -; 20: -; 30: -; 58: -; 310: sets flags 0x4005 and 0x1c0b; 320: -; 330: -; 685: clears flag 0x1c26, `game_mode` = 24; 1510: constructed; 1511: -"},
    {"WSTAG220", 274, "53: -; 54: -; 55: -; 56: -; 1512: constructed; 1513: -; 1514: constructed; 1515: -; 1516: constructed; 1517: -"},
    {"WSTAG270", 288, "59: -; 65: -; 1415: sets flags 0x8192, 0x1a1c and 0x40a1; 1518: constructed; 1519: -; 1520: constructed; 1521: -"},
    {"WSTAG280", 274, "57: -; 66: -; 67: -; 1522: constructed; 1523: -"},
    {"WSTAG205", 274, "100: sets flags 0x4006 and 0x7400; 101: sets flag 0x4016"},
    {"WSTAG212", 274, "10: `game_mode` = 3; 11: `game_mode` = 3; 12: `game_mode` = 3; 271: sets flags 0x4005 and 0x4004; 273: `game_mode` = 12; 352: clears flag 0x4005, `game_mode` = 14"},
    {"WSTAG225", 274, "5: `game_mode` = 2"},
    {"WSTAG226", 274, "935: `game_mode` = 38"},
    {"WSTAG261", 274, "1321: -; 1326: -"},
    {"WSTAG305", 302, "350: sets flag 0x1c0d; 351: sets flag 0x1c0e; 660: clears flag 0x1c36; 661: `game_mode` = 23; 683: -; 890: sets flag 0x4057; 893: `game_mode` = 34; 894: sets flag 0x1c39; 895: `game_mode` = 34; 960: sets flag 0x4069; 965: -; 1450: -"},
    {"WSTAG306", 295, "930: -; 966: -; 980: -"},
    {"WSTAG920", 0x158, ""}, {"WSTAG921", 0x158, ""}, {"WSTAG922", 0x158, ""}, {"WSTAG923", 0x158, ""},
    {"WSTAG924", 0x158, "1602: constructed; 1604: constructed"},
    {"WSTAG925", 0x158, "1600: sets flags 0x40cd and 0x7053"},
    {"WSTAG926", 0x158, "1606: -"},
    {"WSTAG927", 0x158, "1608: sets flags 0x100c and 0x7400; 1610: -"},
    {"WSTAG928", 0x158, "1612: sets flag 0x7c0c"},
    {"WSTAG931", 0x158, "1614: -"},
    {"WSTAG935", 0x158, "1616: constructed; 1618: constructed"},
};
// The overlays whose events stay 0; the others of the table above hold at least their end record.
const char* const no_event_table[] = {"WSTAG232", "WSTAG233", "WSTAG929", "WSTAG930", "WSTAG932", "WSTAG933",
                                      "WSTAG934", "WSTAG936", "WSTAG937"};

// Gives an empty list both for an overlay with an empty events text and for one not in
// event_table. Which of the two it is has to be asked of no_event_table.
std::vector<std::pair<int32_t, std::string>> events_of(const std::string& overlay) {
    for (const auto& row : event_table)
        if (overlay == row.overlay) return stage_table_events(row.events);
    return {};
}

uint32_t text_file_of(const std::string& overlay) {
    for (const auto& row : event_table)
        if (overlay == row.overlay) return row.text_file;
    return 0;
}

TEST_F(StageScriptMaps, EachEventTableListsItsEventsWithTheirTextsAndConstructors) {
    for (const init_row& r : rows()) {
        SCOPED_TRACE(r.overlay);
        // Clears what the last overlay left behind. Without it, an init that writes no event table
        // would still show the table of the map before it.
        memset(&field_stage_info, 0, sizeof field_stage_info);
        ASSERT_NE(enter(r.overlay, 0), nullptr);
        if (stage_table_listed_in(no_event_table, r.overlay)) {
            EXPECT_EQ(field_stage_info.events, nullptr);
            continue;
        }
        ASSERT_NE(field_stage_info.events, nullptr) << "an event table, empty or not";
        auto events = events_of(r.overlay);
        size_t n = 0;
        // The program's table ends at id -1. The bound check comes before events[n] is read, so a
        // table that is too long stops the test instead of reading past the expected list.
        for (const field_event_record* e = field_stage_info.events; e->id != -1; e++, n++) {
            ASSERT_LT(n, events.size());
            EXPECT_EQ(e->id, events[n].first);
            const bool constructed = events[n].second == "constructed";
            EXPECT_EQ(e->constructor != nullptr, constructed) << e->id;
            EXPECT_EQ(e->script != nullptr, !constructed) << e->id << ": the imported script, none when constructed";
            // The entries follow one another in table order: in WSTAG205, event 100 has n = 0 and
            // event 101 has n = 1, one text entry later in the same file.
            EXPECT_EQ(e->text_entry, (text_file_of(r.overlay) << 16 | STAGE_SCRIPT_TEXT_ENTRY) + n) << e->id;
        }
        // Catches a table that ends too early, which the check inside the loop can't see.
        EXPECT_EQ(n, events.size());
    }
}

TEST_F(StageScriptMaps, EachCompletionSetsItsFlagsOrGameMode) {
    for (const auto& row : event_table) {
        for (const auto& [id, text] : events_of(row.overlay)) {
            SCOPED_TRACE(std::string(row.overlay) + " event " + std::to_string(id) + ": " + text);
            expect_stage_completion(row.overlay, id, text);
        }
    }
}

// The stage tasks' first frame, as branches in order: the first whose conditions all hold starts
// its event into its place. 'm' game_mode equal, 's' flag set, 'c' flag clear.
using condition = stage_condition;
struct branch {
    const char* overlay;
    // All have to hold for the branch to be taken. An empty list holds in any state, which makes
    // it the fallback of its overlay, as for event 1610.
    std::vector<condition> conditions;
    int32_t event, place;
};
// The order of an overlay's rows counts. WSTAG212's row for 273 tests mode 11 alone and is right
// only because the row before it has already taken the case with 0x4004 clear.
const branch stage_tasks[] = {
    {"WSTAG210", {{'m', 13}, {'c', 0x1C0B}}, 310, 0},
    {"WSTAG210", {{'m', 23}, {'s', 0x4050}}, 685, 0},
    {"WSTAG280", {{'c', 0x7201}, {'c', 0x8008}, {'c', 0x701A}}, 66, 0},
    {"WSTAG205", {{'m', 6}, {'s', 0x4006}, {'c', 0x4016}}, 101, 0},
    {"WSTAG212", {{'m', 2}, {'s', 0x7000}}, 10, 0},
    {"WSTAG212", {{'m', 2}, {'s', 0x7001}}, 11, 0},
    {"WSTAG212", {{'m', 2}, {'s', 0x7002}}, 12, 0},
    {"WSTAG212", {{'m', 11}, {'c', 0x4004}}, 271, 0},
    {"WSTAG212", {{'m', 11}}, 273, 0},
    {"WSTAG212", {{'m', 13}, {'s', 0x1C0D}}, 352, 0},
    {"WSTAG225", {{'m', 1}}, 5, 0},
    {"WSTAG226", {{'m', 37}, {'s', 0x4060}}, 935, 0},
    {"WSTAG305", {{'m', 13}, {'c', 0x1C0D}}, 350, 0},
    {"WSTAG305", {{'m', 13}}, 351, 0},
    {"WSTAG305", {{'m', 22}, {'s', 0x1C36}}, 660, 0},
    {"WSTAG305", {{'m', 22}, {'s', 0x1C37}}, 661, 0},
    {"WSTAG305", {{'m', 23}, {'s', 0x4050}}, 683, 0},
    {"WSTAG305", {{'m', 33}, {'c', 0x1C39}, {'c', 0x4057}}, 890, 0},
    {"WSTAG305", {{'m', 33}, {'s', 0x4059}, {'c', 0x1C39}, {'s', 0x1A34}}, 893, 0},
    {"WSTAG305", {{'m', 33}, {'s', 0x4059}, {'c', 0x1C39}, {'c', 0x1A34}}, 894, 0},
    {"WSTAG305", {{'m', 38}, {'c', 0x4069}}, 960, 0},
    {"WSTAG306", {{'m', 37}}, 930, 1},
    {"WSTAG306", {{'m', 39}}, 980, 1},
    {"WSTAG925", {{'c', 0x40CD}}, 1600, 0},
    {"WSTAG927", {{'c', 0x100C}}, 1608, 1},
    {"WSTAG927", {}, 1610, 1},
};

using flag_state = stage_flag_state;

// Makes a flag hold or not. Flags of groups 56 (conditions: one that holds in every game mode),
// 57 (party strength against a threshold) and 64 (an item owned) are tests of the game state
// that setting does not change.
void put_flag(int32_t id, bool holds) {
    // The upper bits of a flag id are its group and the lower 9 its number there: 0x7001 is number
    // 1 of group 56, 0x7201 number 1 of group 57, 0x8008 number 8 of group 64. A flag such as
    // 0x4050, in group 32, is set directly.
    const int32_t group = id >> 9, b = id & 0x1FF;
    switch (group) {
    case 56:
        // A condition is made false by leaving it out. This can't take back one that was added
        // earlier, so the state has to be a fresh one.
        if (!holds) return;
        // The condition names its mode range by index, taken from the count before the next line
        // adds that range. Swapping the two lines would point it one past the range meant for it.
        gamestate_conditions[gamestate_condition_count++] = {(uint8_t)b, 0x30, (uint8_t)gamestate_mode_range_count};
        gamestate_mode_ranges[gamestate_mode_range_count++] = {0, 255};
        return;
    case 57:
        // The list is filled with zeros up to number b so that the threshold can be written in its
        // place. For b = 1 in an empty list that adds numbers 0 and 1.
        while ((int32_t)gamestate_strength_threshold_count <= b)
            gamestate_strength_thresholds[gamestate_strength_threshold_count++] = 0;
        // The extreme values decide the test whatever the party is: no strength lies below
        // INT32_MIN, and none gets above INT32_MAX.
        gamestate_strength_thresholds[b] = holds ? INT32_MIN : INT32_MAX;
        return;
    case 64: gamestate_data.bag[b] = holds ? 1 : 0; return;
    default: gamestate_flags.gamestate_flag_set(id, holds ? 1 : 0);
    }
}

// The event the branches start in that state and its place; 0 for none.
std::pair<int32_t, int32_t> reference_event(const std::string& overlay, const flag_state& s) {
    // Returns at the first row that fits, so the table order alone decides between rows that hold
    // at the same time.
    for (const branch& b : stage_tasks)
        if (overlay == b.overlay && stage_conditions_hold(b.conditions, s)) return {b.event, b.place};
    return {0, 0};
}

// The map started in that state, its stage task run twice: the event started and its place.
std::pair<int32_t, int32_t> started_event(const std::string& overlay, const flag_state& s) {
    // The state has to be built in this order: power on, then the flags, then the entry and the
    // stage task, which tests the flags on its first frame.
    field_power_on();
    for (auto [f, set] : s.flags) put_flag(f, set);
    task_object* task = enter(overlay, s.game_mode);
    // No branch has event -1 and "nothing started" is 0, so a map that fails to load can't pass
    // for either.
    if (!task) return {-1, -1};
    stage_task(task, task->work);
    EXPECT_EQ(task->state, 1) << "decided once";
    std::pair<int32_t, int32_t> found = {0, 0};
    for (int32_t place = 0; place < task->places; place++) {
        task_object* t = field_place(task, place);
        // Places can hold other tasks as well, and the cast to field_event below is right only for
        // a task whose main function is field_event_task.
        if (!t || t->main_fn != field_event_task) continue;
        EXPECT_EQ(found.first, 0) << "one event";
        found = {((field_event*)t)->id, place};
        // Empties the place so that the second frame can be judged: an event found there
        // afterwards must be a new one, not the one just recorded.
        field_place(task, place) = nullptr;
    }
    stage_task(task, task->work);
    for (int32_t place = 0; place < task->places; place++) {
        task_object* t = field_place(task, place);
        EXPECT_TRUE(!t || t->main_fn != field_event_task) << "nothing starts on the next frame";
    }
    return found;
}

// The reference works from the stage_tasks table and the program from its own code; both get the
// same states. Turning one condition false may lead to a later branch instead of to nothing, so
// the result is compared with the reference, not with 0.
TEST_F(StageScriptMaps, EachBranchStartsItsEventAndEachConditionFalseChangesTheOutcome) {
    for (const branch& b : stage_tasks) {
        const auto cases = stage_branch_cases(stage_tasks, b);
        const flag_state& holds = cases.front().second;
        const std::string name = std::string(b.overlay) + " branch to " + std::to_string(b.event);
        // Checks the table itself first: if an earlier row also held in this state, this branch
        // would never be the one under test.
        EXPECT_EQ(reference_event(b.overlay, holds), std::make_pair(b.event, b.place)) << name;
        for (const auto& [what, s] : cases)
            EXPECT_EQ(started_event(b.overlay, s), reference_event(b.overlay, s)) << name << ": " << what;
    }
}

TEST_F(StageScriptMaps, OverlaysWithoutATestStartNothing) {
    for (const init_row& r : rows()) {
        bool tested = false;
        for (const branch& b : stage_tasks) tested |= r.overlay == b.overlay;
        if (tested) continue;
        // Apart from 0 and 45, these are modes that branches of other overlays test, so a test
        // wrongly shared between stage tasks would show up here.
        for (int32_t mode : {0, 1, 2, 11, 13, 23, 33, 37, 45})
            EXPECT_EQ(started_event(r.overlay, {mode, {}}).first, 0) << r.overlay << " in mode " << mode;
    }
}

// These outcomes are written by hand and don't go through reference_event, so they also guard
// against a mistake made in the stage_tasks table. In mode 33 with 0x4057 and 0x4059 set, 890
// fails on 0x4057 and 893 on the clear 0x1A34, which leaves 894.
TEST_F(StageScriptMaps, TheEdgesOfTheStageTasks) {
    const struct {
        const char* name;
        const char* overlay;
        flag_state state;
        int32_t event;
    } cases[] = {
        {"WSTAG210 in mode 13 with 0x1C0B set starts nothing even with 0x4050 set", "WSTAG210",
         {13, {{0x1C0B, true}, {0x4050, true}}}, 0},
        {"WSTAG210 in mode 13 with 0x1C0B clear starts 310", "WSTAG210", {13, {}}, 310},
        {"WSTAG212 in mode 2 with 0x7001 and 0x7002 set and 0x7000 clear starts 11", "WSTAG212",
         {2, {{0x7001, true}, {0x7002, true}}}, 11},
        {"WSTAG212 in mode 2 with none of 0x7000 to 0x7002 starts nothing", "WSTAG212", {2, {}}, 0},
        {"WSTAG280 with 0x7201, 0x8008 and 0x701A clear starts 66", "WSTAG280",
         {0, {{0x7201, false}, {0x8008, false}, {0x701A, false}}}, 66},
        {"WSTAG280 with the party strong enough (0x7201) starts nothing", "WSTAG280",
         {0, {{0x7201, true}, {0x8008, false}, {0x701A, false}}}, 0},
        {"WSTAG212 in mode 11 with 0x4004 clear starts 271", "WSTAG212", {11, {}}, 271},
        {"WSTAG212 in mode 11 with 0x4004 set starts 273", "WSTAG212", {11, {{0x4004, true}}}, 273},
        {"WSTAG305 in mode 33 with 0x4057 and 0x4059 set starts 894", "WSTAG305",
         {33, {{0x4057, true}, {0x4059, true}}}, 894},
        {"WSTAG305 in mode 33 with 0x1C39 set starts nothing", "WSTAG305",
         {33, {{0x1C39, true}, {0x4057, true}, {0x4059, true}}}, 0},
        {"WSTAG306 in mode 37 starts 930", "WSTAG306", {37, {}}, 930},
        {"WSTAG306 in mode 39 starts 980", "WSTAG306", {39, {}}, 980},
        {"WSTAG925 with 0x40CD set starts nothing", "WSTAG925", {45, {{0x40CD, true}}}, 0},
        {"WSTAG925 with 0x40CD clear starts 1600", "WSTAG925", {45, {}}, 1600},
        {"WSTAG927 with 0x100C clear starts 1608", "WSTAG927", {45, {}}, 1608},
        {"WSTAG927 with 0x100C set starts 1610", "WSTAG927", {45, {{0x100C, true}}}, 1610},
    };
    for (const auto& c : cases) EXPECT_EQ(started_event(c.overlay, c.state).first, c.event) << c.name;
}

TEST_F(StageScriptMaps, WSTAG925sEventRunsOnceSinceItsCompletionSetsTheFlagItsStageTaskTests) {
    EXPECT_EQ(started_event("WSTAG925", {45, {}}).first, 1600);
    // started_event leaves WSTAG925 entered, so the event table in field_stage_info is still that
    // overlay's.
    const field_event_record* e = field_stage_info.events;
    ASSERT_EQ(e->id, 1600);
    ASSERT_NE(e->completion, nullptr);
    // The event's script is not played here, so its completion is called directly to get the flags
    // it sets at the end.
    e->completion();
    EXPECT_EQ(gamestate_flags.gamestate_flag_test(0x40CD, 1), 1);
    // Enters again without a power-on in between, since the flag the completion set has to last
    // until the second visit.
    task_object* task = enter("WSTAG925", 45);
    ASSERT_NE(task, nullptr);
    stage_task(task, task->work);
    EXPECT_EQ(field_place(task, 0), nullptr) << "the second visit starts nothing";
}

}} // namespace
