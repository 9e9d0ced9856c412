// The maze maps 0x2E0 to 0x2EE in both map tables, checked against their tables as they are
// written: what each init writes, the encounter record looked up by gate value A in a table of
// exactly its listed records, and the doors patched by both gate values on the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "game/battle_fixtures.h"
#include "game/field_fixtures.h"
#include "game/stage_script_fixtures.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_map_tasks.h"
#include "src/fieldstg/fieldstg_8008C0A0.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/gamestate.h"
#include "src/main/records.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_registry.h"
#include "support/picture_builder.h"

namespace { namespace QLM_UNIT {

// | overlay | map | `texture_file` | `tiles_file`, map file | start (pixels) | variants: value A (value B) |
// patch records | encounter values A |
const char* const main_rows[] = {
    "| WSTAG825 | 0x2e0 | 0x69e | 0x69f, 0x6a0 | (157, 383) | 1, 2, 7, 8, 11, 12, 17, 18 (1 each); 0 (0) | 2 | 1, 2, 7, 8, 11, 12, 17, 18 |",
    "| WSTAG830 | 0x2e1 | 0x6ff | 0x700, 0x701 | (219, 291) | 2, 12 (1); 0 (0) | 3 | 2, 12 |",
    "| WSTAG835 | 0x2e2 | 0x6e3 | 0x6e4, 0x6e5 | (199, 365) | 3, 4, 5, 7, 8, 9, 13, 14, 15, 17, 18, 19 (1); 0 (0) | 2 | the same twelve |",
    "| WSTAG840 | 0x2e3 | 0x749 | 0x74a, 0x74b | (339, 313) | 3, 4, 5, 6, 9, 13, 14, 15, 16, 19 (1); 0 (0) | 2 | the same ten |",
    "| WSTAG845 | 0x2e4 | 0x703 | 0x704, 0x705 | (229, 361) | 1, 4, 5, 6, 11, 14, 15, 16 (1); 0 (0) | 2 | the same eight |",
    "| WSTAG850 | 0x2e5 | 0x6df | 0x6e0, 0x6e1 | (576, 338) | 1 (1, 2), 4 (1), 11 (1, 2), 14 (1); 0 (0) | 3 | 1, 4, 11, 14 |",
    "| WSTAG855 | 0x2e6 | 0x6ef | 0x6f0, 0x6f1 | (307, 315) | 1, 3, 5, 9, 11, 13, 15, 19 (1); 0 (0) | 2 | the same eight |",
    "| WSTAG860 | 0x2e7 | 0x6f3 | 0x6f4, 0x6f5 | (236, 333) | 1, 6, 11, 16 (1); 0 (0) | 1 | 1, 6, 11, 16 |",
    "| WSTAG865 | 0x2e8 | 0x6ae | 0x6af, 0x6b0 | (249, 320) | 44 variants: value A 1 to 30 except 14 and 27, value B 1 to 5 | 2 | the same twenty-eight |",
    "| WSTAG870 | 0x2e9 | 0x6b2 | 0x6b3, 0x6b4 | (377, 371) | 32 variants: value A 1-6, 8-14, 27, 30; value B 1 to 4 | 2 | the same fifteen |",
    "| WSTAG875 | 0x2ea | 0x68a | 0x68b, 0x68c | (512, 185) | 25 variants: value A 2, 4-6, 9, 12-14, 16, 19-21, 25, 27-30; value B 1, 2 | 1 | the same seventeen |",
    "| WSTAG880 | 0x2eb | 0x68e | 0x68f, 0x690 | (235, 501) | 42 variants: value A 1, 4, 7, 12-30; value B 1 to 7 | 1 | the same twenty-two |",
    "| WSTAG885 | 0x2ec | 0x691 | 0x692, 0x693 | (882, 462) | 62 variants: value A 1-3, 5-13, 18-24, 28-30; value B 1 to 9 | 2 | the same twenty-two |",
    "| WSTAG890 | 0x2ed | 0x694 | 0x695, 0x696 | (386, 126) | 47 variants: value A 1-6, 8-14, 16, 19, 20, 25, 27-30; value B 1 to 6 | 3 | the same twenty-one |",
    "| WSTAG895 | 0x2ee | 0x697 | 0x698, 0x699 | (315, 528) | 42 variants: value A 1-13, 16, 19-23, 25, 28-30; value B 1 to 5 | 3 | the same twenty-three |",
};
// | overlay | map | `texture_file` | map file | `sprites_entry`; slots 0, 7, 4 | variants | patch records |
// encounter values A |
const char* const mode_45_rows[] = {
    "| WSTAG960 | 0x2e0 | 0x92e | 0x92f | entry 0; entries 2, 3, 1 | 2, 3, 5 (1) | 2 | 2, 3, 5 |",
    "| WSTAG961 | 0x2e1 | 0x930 | 0x931 | entry 4; entries 6, 7, 5 | 1 (1) | 3 | 1 |",
    "| WSTAG962 | 0x2e2 | 0x932 | 0x933 | entry 4; entries 6, 7, 5 | 2 (1) | 2 | 2 |",
    "| WSTAG963 | 0x2e3 | 0x934 | 0x935 | entry 4; entries 6, 7, 5 | 1, 4 (1) | 2 | 1, 4 |",
    "| WSTAG964 | 0x2e4 | 0x936 | 0x937 | entry 4; entries 6, 7, 5 | 2 (1-4), 3 (1), 4 (1), 5 (1-3) | 2 | 2, 3, 4, 5 |",
    "| WSTAG965 | 0x2e5 | 0x938 | 0x939 | entry 4; entries 6, 7, 5 | 3 (1) | 3 | 3 |",
    "| WSTAG966 | 0x2e6 | 0x93a | 0x93b | entry 4; entries 6, 7, 5 | 2 (1-3), 3, 4, 5 (1) | 2 | 2, 3, 4, 5 |",
    "| WSTAG967 | 0x2e7 | 0x93c | 0x93d | entry 4; entries 6, 7, 5 | 3, 4, 5 (1) | 1 | 3, 4, 5 |",
    "| WSTAG968 | 0x2e8 | 0x93e | 0x93f | entry 4; entries 6, 7, 5 | 1 (1, 2), 3, 4, 5 (1) | 2 | 1, 3, 4, 5 |",
    "| WSTAG969 | 0x2e9 | 0x940 | 0x941 | entry 4; entries 6, 7, 5 | 2, 3, 4, 6 (1) | 2 | 2, 3, 4, 6 |",
    "| WSTAG970 | 0x2ea | 0x942 | 0x943 | entry 4; entries 6, 7, 5 | 1 (1-3), 2 (1-6), 3 (1), 4 (1), 5 (1-3), 6 (1) | 1 | 1 to 6 |",
    "| WSTAG971 | 0x2eb | 0x944 | 0x945 | entry 4; entries 6, 7, 5 | 1 (1-6), 5 (1-3), 6 (1) | 1 | 1, 5, 6 |",
    "| WSTAG972 | 0x2ec | 0x946 | 0x947 | entry 4; entries 6, 7, 5 | 1 (1-8), 2 (1, 2), 3 (1-8), 4 (1-7), 5 (1-5), 6 (1-4) | 2 | 1 to 6 |",
    "| WSTAG973 | 0x2ed | 0x948 | 0x949 | entry 4; entries 6, 7, 5 | 1 (1-5), 2 (1-4), 3 (1-3), 4 (1-3), 5 (1-6), 6 (1-8) | 3 | 1 to 6 |",
    "| WSTAG974 | 0x2ee | 0x94a | 0x94b | entry 4; entries 6, 7, 5 | 1 (1-4), 2 (1-9), 3 (1-5), 4 (1-3), 5 (1-5), 6 (1-9) | 3 | 1 to 6 |",
};

// The values a list names: "1, 4-6, 9", "1 to 30 except 14 and 27".
std::vector<int32_t> values(const std::string& text) {
    std::smatch m;
    std::vector<int32_t> out;
    if (std::regex_search(text, m, std::regex("^([0-9]+) to ([0-9]+)(?: except ([0-9]+) and ([0-9]+))?"))) {
        for (int32_t v = stage_table_number(m[1]); v <= stage_table_number(m[2]); v++)
            if (!m[3].matched || (v != stage_table_number(m[3]) && v != stage_table_number(m[4]))) out.push_back(v);
        return out;
    }
    const std::regex item("([0-9]+)(?:-([0-9]+))?");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it)
        for (int32_t v = stage_table_number((*it)[1]); v <= stage_table_number((*it)[(*it)[2].matched ? 2 : 1]); v++)
            out.push_back(v);
    return out;
}

// The values A of a variants cell, in order, each once.
std::vector<int32_t> variant_values_a(const std::string& cell) {
    std::smatch m;
    std::string text = cell;
    if (std::regex_search(cell, m, std::regex("value A (.*)[,;] value B"))) text = m[1];
    else text = std::regex_replace(cell, std::regex("\\([^)]*\\)"), "");
    std::vector<int32_t> out;
    for (int32_t v : values(text))
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    return out;
}

struct maze_row {
    std::string overlay;
    int32_t map, disc_file, table_mode; // the map table: 0 the first, 45 the second
    int32_t tiles, file, texture, sprites, text_base, x, y;
    uint8_t tint[4];
    int32_t bank, music;
    std::vector<std::pair<int32_t, int32_t>> slots;
    std::vector<int32_t> encounter_values; // in the table's order
};

std::vector<maze_row> rows() {
    // The registry's disc files of the main table's maps 0x2E0 to 0x2EE.
    const int32_t main_files[] = {1655, 1659, 1665, 1669, 1673, 1697, 1701, 1705, 1709, 1713, 1677, 1690, 1691, 1692, 1693};
    std::vector<maze_row> out;
    std::smatch m;
    for (size_t i = 0; i < std::size(main_rows); i++) {
        const std::vector<std::string> c = stage_table_cells(main_rows[i]);
        maze_row r{};
        r.overlay = c[0];
        r.map = stage_table_number(c[1]);
        r.disc_file = main_files[i];
        r.texture = stage_table_number(c[2]);
        std::regex_match(c[3], m, std::regex("(0x[0-9a-f]+), (0x[0-9a-f]+)"));
        r.tiles = stage_table_number(m[1]);
        r.file = stage_table_number(m[2]);
        std::regex_match(c[4], m, std::regex("\\(([0-9]+), ([0-9]+)\\)"));
        r.x = stage_table_number(m[1]);
        r.y = stage_table_number(m[2]);
        r.sprites = r.file << 16;
        r.slots = {{0, r.file << 16 | 1}, {7, r.file << 16 | 2}, {4, r.file << 16 | 3}};
        r.text_base = 0xe1;
        // Maps 0x2E0 to 0x2E7: bank 29 and the tint on; the others bank 30 and no tint.
        const bool dim = r.map <= 0x2e7;
        const uint8_t tint[4] = {0x54, 0x67, 0x96, 1};
        if (dim) memcpy(r.tint, tint, 4);
        r.bank = dim ? 29 : 30;
        r.music = dim ? 0x60740000 : 0x60780000;
        std::vector<int32_t> a = variant_values_a(c[5]);
        a.erase(std::remove(a.begin(), a.end(), 0), a.end());
        r.encounter_values = c[7].rfind("the same", 0) == 0 ? a : values(c[7]);
        out.push_back(r);
    }
    for (size_t i = 0; i < std::size(mode_45_rows); i++) {
        const std::vector<std::string> c = stage_table_cells(mode_45_rows[i]);
        maze_row r = out[i]; // tiles, start, bank, music and tint as the main table's map
        r.overlay = c[0];
        EXPECT_EQ(stage_table_number(c[1]), r.map) << r.overlay;
        r.table_mode = 45;
        r.disc_file = 2257 + (int32_t)i; // WSTAG921 to WSTAG974: 2217, then 2219 on
        r.texture = stage_table_number(c[2]);
        r.file = stage_table_number(c[3]);
        std::regex_match(c[4], m, std::regex("entry ([0-9]); entries ([0-9]), ([0-9]), ([0-9])"));
        r.sprites = r.file << 16 | stage_table_number(m[1]);
        r.slots = {{0, r.file << 16 | stage_table_number(m[2])}, {7, r.file << 16 | stage_table_number(m[3])},
                   {4, r.file << 16 | stage_table_number(m[4])}};
        r.text_base = 0x104;
        r.encounter_values = values(c[7]);
        out.push_back(r);
    }
    return out;
}

class MazeMaps : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    void TearDown() override { field_power_on(); }
};

TEST_F(MazeMaps, TheThirtyOverlaysAreTheirMapsOverlaysInTheirMapTables) {
    const std::vector<maze_row> all = rows();
    ASSERT_EQ(all.size(), 30u);
    for (const maze_row& r : all) {
        SCOPED_TRACE(r.overlay);
        const wstag_desc* d = wstag_desc_named(r.overlay.c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_NE(wstag_overlay(d), nullptr);
        EXPECT_EQ(wstag_overlay(d)->file_id, (uint32_t)r.disc_file);
        const wstag_map_row* row = wstag_registry_find(r.map, r.table_mode);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->overlay, nullptr);
        EXPECT_EQ(row->overlay, r.overlay);
    }
}

// The keys a row gives: value A to its values B, the number of variants where the row gives only
// their ranges (0 where it names each), whether the list ends with (0, 0), and the patch records.
struct row_keys {
    std::map<int32_t, std::vector<int32_t>> b_of;
    int32_t variant_count = 0;
    bool zero_last = false;
    int32_t patch_records = 0;
};
row_keys keys_of_row(const std::vector<std::string>& c) {
    row_keys k;
    const std::string& cell = c[5];
    std::smatch m;
    if (std::regex_match(cell, m, std::regex("([0-9]+) variants: value A (.*)[,;] value B (.*)"))) {
        k.variant_count = stage_table_number(m[1]);
        for (int32_t a : values(m[2])) k.b_of[a] = values(m[3]);
    } else {
        const std::string groups = cell.substr(0, cell.find(';'));
        k.zero_last = cell.find("; 0 (0)") != std::string::npos;
        const std::regex group("([0-9, ]+) \\(([^)]*)\\)");
        for (auto it = std::sregex_iterator(groups.begin(), groups.end(), group); it != std::sregex_iterator(); ++it)
            for (int32_t a : values((*it)[1])) k.b_of[a] = values((*it)[2]);
    }
    k.patch_records = stage_table_number(c[6]);
    return k;
}

// Each maze's compiled keys, which its import holds the disc's tables to, are its row's.
TEST_F(MazeMaps, EachMazesKeysAreItsRows) {
    std::vector<std::string> lines(std::begin(main_rows), std::end(main_rows));
    lines.insert(lines.end(), std::begin(mode_45_rows), std::end(mode_45_rows));
    const std::vector<maze_row> all = rows();
    ASSERT_EQ(lines.size(), all.size());
    for (size_t i = 0; i < lines.size(); i++) {
        const std::vector<std::string> c = stage_table_cells(lines[i]);
        SCOPED_TRACE(c[0]);
        const row_keys want = keys_of_row(c);
        const wstag_desc* d = wstag_desc_named(c[0].c_str());
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->gate_keys, nullptr);
        const wstag_gate_keys& k = *d->gate_keys;
        std::map<int32_t, std::vector<int32_t>> b_of;
        for (int32_t n = 0; n < k.key_count; n++)
            for (int32_t b = 1; b <= k.keys[n].b_last; b++) b_of[k.keys[n].a].push_back(b);
        EXPECT_EQ(b_of, want.b_of);
        EXPECT_EQ(k.variant_count, want.variant_count);
        EXPECT_EQ(k.zero_last, want.zero_last);
        EXPECT_EQ(k.patch_records, want.patch_records);
        // The encounter table holds a record for each value A of the doors' variants.
        std::vector<int32_t> encounters = all[i].encounter_values;
        std::sort(encounters.begin(), encounters.end());
        std::vector<int32_t> values_a;
        for (const auto& [a, b] : want.b_of) values_a.push_back(a);
        EXPECT_EQ(encounters, values_a);
    }
}

TEST_F(MazeMaps, EachInitWritesItsRowForEveryLanguage) {
    for (const maze_row& r : rows()) {
        // No places; the maps have no events. With gate value A 0 the lookup finds the loaded
        // data's encounter record, whose key is 0, the table's one record.
        stage_init_expectation want{0, r.tiles, r.sprites, r.texture, r.text_base, r.x, r.y, 0};
        memcpy(want.tint, r.tint, 4);
        want.sound_checked = true;
        want.sound_bank = r.bank;
        want.music = r.music;
        want.map_objects = stage_script_map_objects;
        want.actors = stage_script_actors;
        want.encounter_areas = stage_script_encounters;
        want.calls = stage_map_data_calls(r.slots);
        for (int32_t language : {0, 5}) {
            expect_stage_init(r.overlay.c_str(), language, want,
                              [](const wstag_desc* d) { d->data->encounter_records[0] = 1; });
            EXPECT_EQ(field_stage_info.events, nullptr) << r.overlay;
        }
    }
}

// An encounter table of one 48-byte record per value A in order, followed by one more record of
// another table whose key is `after`.
std::vector<uint8_t> encounter_table(const std::vector<int32_t>& keys, int32_t after) {
    std::vector<uint8_t> t((keys.size() + 1) * MAP_ENTRY_RECORD_BYTES, 0);
    for (size_t i = 0; i <= keys.size(); i++) {
        const int32_t key = i < keys.size() ? keys[i] : after;
        memcpy(t.data() + i * MAP_ENTRY_RECORD_BYTES + 4, &key, 4);
    }
    return t;
}

// Enters the overlay with gate value A and its encounter table: the record encounter_areas names
// (-1: none, else its place in the table).
int32_t encounter_record(const maze_row& r, int32_t value_a, const std::vector<uint8_t>& table, int32_t records) {
    field_power_on();
    memset(&field_stage_info, 0, sizeof field_stage_info);
    gamestate_data.game_mode = r.table_mode;
    gamestate_data.gate_a = (uint16_t)value_a;
    gamestate_data.gate_b = 1;
    const wstag_desc* d = stage_script_load(r.overlay.c_str());
    if (!d) return -2;
    d->data->encounter_areas = d->data->encounter_choices[0] = table.data();
    d->data->encounter_records[0] = records;
    stage_entry(field_owner_new(1));
    if (!field_stage_info.encounter_areas) return -1;
    return (int32_t)((field_stage_info.encounter_areas - table.data()) / MAP_ENTRY_RECORD_BYTES);
}

TEST_F(MazeMaps, TheEncounterRecordIsTheOneOfGateValueAAmongTheTablesOwnRecords) {
    for (const maze_row& r : rows()) {
        SCOPED_TRACE(r.overlay);
        ASSERT_FALSE(r.encounter_values.empty());
        // The record after the table is keyed 31, a value A no maze lists.
        const std::vector<uint8_t> table = encounter_table(r.encounter_values, 31);
        const int32_t records = (int32_t)r.encounter_values.size();
        for (size_t i = 0; i < r.encounter_values.size(); i++)
            EXPECT_EQ(encounter_record(r, r.encounter_values[i], table, records), (int32_t)i) << "value A " << r.encounter_values[i];
        EXPECT_EQ(encounter_record(r, 31, table, records), -1) << "the next table's record is not the maze's";
        EXPECT_EQ(encounter_record(r, 0, table, records), -1);
    }
}

TEST_F(MazeMaps, ATableWithoutACountHoldsNoRecordToFind) {
    // Without the import's count the lookup reads nothing: the records after the table's start
    // may be other data.
    for (const char* overlay : {"WSTAG850", "WSTAG961"}) {
        SCOPED_TRACE(overlay);
        maze_row r = rows()[0];
        for (const maze_row& row : rows())
            if (row.overlay == overlay) r = row;
        ASSERT_EQ(r.overlay, overlay);
        const std::vector<uint8_t> table = encounter_table({1, 4}, 11);
        for (int32_t value_a : {1, 4, 11}) EXPECT_EQ(encounter_record(r, value_a, table, 0), -1) << "value A " << value_a;
        EXPECT_EQ(encounter_record(r, 4, table, 2), 1);
    }
}

TEST_F(MazeMaps, WSTAG961EnteredWithValueA2HasNoEncounterAreas) {
    const maze_row r = rows()[16];
    ASSERT_EQ(r.overlay, "WSTAG961");
    ASSERT_EQ(r.encounter_values, std::vector<int32_t>{1});
    const std::vector<uint8_t> table = encounter_table({1}, 2);
    EXPECT_EQ(encounter_record(r, 2, table, 1), -1);
    EXPECT_EQ(encounter_record(r, 1, table, 1), 0);
}

// --- The doors patched by both gate values.

map_object door(uint16_t n) {
    map_object o = {};
    o.kind = 1;
    for (uint16_t i = 0; i < 7; i++) o.p[i] = (uint16_t)(n * 100 + i);
    return o;
}

// A variant list: each variant's values and its chain of patch records (v0 to v5).
struct variant_recipe {
    int16_t a, b;
    std::vector<std::vector<int16_t>> records;
};
struct exit_list {
    std::vector<std::vector<wstag_exit_patch>> chains;
    std::vector<wstag_exit_variant> variants;
    std::vector<const wstag_exit_variant*> list;
    explicit exit_list(const std::vector<variant_recipe>& recipes) : chains(recipes.size()), variants(recipes.size()) {
        for (size_t v = 0; v < recipes.size(); v++) {
            chains[v].resize(recipes[v].records.size());
            for (size_t i = 0; i < chains[v].size(); i++) {
                wstag_exit_patch& p = chains[v][i];
                p = {};
                for (size_t k = 0; k < 6; k++) p.v[k] = recipes[v].records[i][k];
                p.next = i + 1 < chains[v].size() ? &chains[v][i + 1] : nullptr;
            }
            variants[v] = {recipes[v].a, recipes[v].b, {}, chains[v].data()};
            list.push_back(&variants[v]);
        }
        list.push_back(nullptr);
    }
};

// Enters the overlay with the gate values and the list; its four door objects after the first frame.
std::vector<map_object> patched(const std::string& overlay, uint16_t a, uint16_t b, const exit_list& exits) {
    std::vector<map_object> objects = {door(0), door(1), door(2), door(3)};
    field_power_on();
    memset(&field_stage_info, 0, sizeof field_stage_info);
    const wstag_desc* d = stage_script_load(overlay.c_str());
    if (!d) return {};
    d->data->map_objects = (const uint8_t*)objects.data();
    d->data->exit_variants = exits.list.data();
    gamestate_data.gate_a = a;
    gamestate_data.gate_b = b;
    task_object* stage = stage_entry(field_owner_new(1));
    stage_task(stage, stage->work);
    EXPECT_EQ(stage->state, 1);
    return objects;
}

bool is_door(const map_object& o, uint16_t n) {
    const map_object d = door(n);
    return memcmp(&o, &d, sizeof d) == 0;
}

TEST_F(MazeMaps, InWSTAG825GateValues1And1SendDoor0ToMap22AAndDoor1OnToMap2E6) {
    const exit_list exits({{1, 1, {{0x22a, 0, 0, 812, 562, 0}, {0x2e6, 1, 1, 1104, 584, 1}}},
                           {2, 1, {{0x2e1, 2, 1, 100, 200, 3}, {0x2e2, 2, 1, 300, 400, 4}}},
                           {0, 0, {{0x22a, 0, 0, 812, 562, 0}, {0x2e6, 1, 1, 1104, 584, 1}}}});
    const std::vector<map_object> o = patched("WSTAG825", 1, 1, exits);
    ASSERT_EQ(o.size(), 4u);
    // Destination, arrival x, y, facing, p4 kept, the gate values handed on.
    const uint16_t door_0[7] = {0x22a, 812, 562, 0, 4, 0, 0};
    const uint16_t door_1[7] = {0x2e6, 1104, 584, 1, 104, 1, 1};
    for (int32_t i = 0; i < 7; i++) {
        EXPECT_EQ(o[0].p[i], door_0[i]) << "door 0, p" << i;
        EXPECT_EQ(o[1].p[i], door_1[i]) << "door 1, p" << i;
    }
    EXPECT_TRUE(is_door(o[2], 2));
    EXPECT_TRUE(is_door(o[3], 3));
}

TEST_F(MazeMaps, TheFirstVariantOfBothGateValuesApplies) {
    // WSTAG850's list: 1 (1, 2), 4 (1), 11 (1, 2), 14 (1), then (0, 0) repeating the first; three records.
    const auto chain = [](int16_t mark) {
        return std::vector<std::vector<int16_t>>{{mark, 1, 1, 10, 20, 0}, {(int16_t)(mark + 1), 1, 2, 30, 40, 1},
                                                 {(int16_t)(mark + 2), 4, 1, 50, 60, 2}};
    };
    const exit_list exits({{1, 1, chain(0x100)}, {1, 2, chain(0x200)}, {4, 1, chain(0x300)}, {11, 1, chain(0x400)},
                           {11, 2, chain(0x500)}, {14, 1, chain(0x600)}, {0, 0, chain(0x100)}, {1, 2, chain(0x700)}});
    const struct {
        uint16_t a, b;
        uint16_t door_0; // 0: the doors stay as the data has them
    } cases[] = {{1, 2, 0x200}, {1, 1, 0x100}, {11, 2, 0x500}, {14, 1, 0x600}, {0, 0, 0x100},
                 {2, 1, 0},     {14, 2, 0},    {0, 1, 0},      {4, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gate values " + std::to_string(c.a) + ", " + std::to_string(c.b));
        const std::vector<map_object> o = patched("WSTAG850", c.a, c.b, exits);
        ASSERT_EQ(o.size(), 4u);
        if (!c.door_0) {
            for (uint16_t i = 0; i < 4; i++) EXPECT_TRUE(is_door(o[i], i)) << "door " << i;
            continue;
        }
        for (uint16_t i = 0; i < 3; i++) EXPECT_EQ(o[i].p[0], c.door_0 + i) << "door " << i;
        EXPECT_TRUE(is_door(o[3], 3)) << "past the chain";
    }
}

TEST_F(MazeMaps, GateValues0And0ApplyTheZeroVariantOnTheMainTablesFirstEightMapsOnly) {
    for (const maze_row& r : rows()) {
        SCOPED_TRACE(r.overlay);
        // The first eight main-table maps end their lists with (0, 0), repeating the first
        // variant. The other lists (game mode 45's and the main table's from 0x2E8) have no
        // (0, 0) variant in their data, so (0, 0) finds nothing there, as any pair a list lacks.
        const bool zero_variant = r.table_mode == 0 && r.map <= 0x2e7;
        std::vector<variant_recipe> recipes = {{1, 1, {{0x2e1, 1, 1, 10, 20, 2}, {0x2e2, 1, 1, 30, 40, 3}}}};
        if (zero_variant) {
            recipes.push_back({0, 0, recipes[0].records});
            const std::vector<map_object> o = patched(r.overlay, 0, 0, exit_list(recipes));
            ASSERT_EQ(o.size(), 4u);
            EXPECT_EQ(o[0].p[0], 0x2e1);
            EXPECT_EQ(o[1].p[0], 0x2e2);
            EXPECT_EQ(o[1].p[3], 3);
        }
        const exit_list exits(recipes);
        const std::vector<map_object> p = patched(r.overlay, 1, 1, exits);
        EXPECT_EQ(p[0].p[0], 0x2e1) << "every maze patches its doors";
    }
}

// Going through a door: the player stands in a zone of the map-object map whose attribute names
// object 1 and confirms; the door leaves to its map and hands on its gate values, which the next
// map's patch then chooses its variant by.
TEST_F(MazeMaps, GoingThroughAPatchedDoorHandsTheNextMapItsGateValues) {
    enum : int32_t { MAP_FILE = 700, X = 40, Y = 20, CONFIRM = 1 << 13 };
    const exit_list from_825({{1, 1, {{0x22a, 0, 0, 812, 562, 0}, {0x2e6, 1, 1, 1104, 584, 1}}}});
    const map_object doors[2] = {door(0), door(1)};
    std::vector<uint8_t> objects = map_objects_build({doors[0], doors[1]});
    field_power_on();
    memset(&field_stage_info, 0, sizeof field_stage_info);
    const wstag_desc* d = stage_script_load("WSTAG825");
    ASSERT_NE(d, nullptr);
    d->data->map_objects = objects.data();
    d->data->exit_variants = from_825.list.data();
    gamestate_data.gate_a = 1;
    gamestate_data.gate_b = 1;
    task_object* stage = stage_entry(field_owner_new(1));
    stage_task(stage, stage->work);

    // A running field with the patched objects; the map-object map: the player's square names
    // object 1.
    field_power_on();
    memset(&field_map_data_open, 0, sizeof field_map_data_open);
    std::vector<uint8_t> pixels(128 * 128, 0);
    for (int32_t y = Y - 4; y < Y + 4; y++)
        for (int32_t x = X - 4; x < X + 4; x++) pixels[(size_t)y * 128 + x] = 1;
    battle_file_serve(MAP_FILE, entry_file({{0}, map_data_entry_build(1, 1, pixels)}));
    field_map_data[MAP_OBJECT_SLOT] = MAP_FILE << 16 | 1;
    field_main* main = field_main_running(5);
    task_object* owner = field_owner_new(3);
    field_actor_put(owner, 0, 2, 0, X, Y)->facing = 0;
    field_stage_info.map_objects = objects.data();
    field_place(owner, 1) = field_map_objects_new(0);
    battle_run_frames(owner, 2);
    battle_run_frames(owner, 2, {CONFIRM, 0});
    EXPECT_EQ(main->next_map, 0x2e6);
    EXPECT_EQ(field_stage_info.entry_x, 1104 * 256);
    EXPECT_EQ(field_stage_info.entry_y, 584 * 256);
    EXPECT_EQ(gamestate_data.gate_a, 1);
    EXPECT_EQ(gamestate_data.gate_b, 1);

    // Map 0x2E6 patches its doors with its (1, 1) variant, not its (3, 1) one.
    const exit_list from_855({{3, 1, {{0x2e2, 3, 1, 10, 20, 2}}}, {1, 1, {{0x2e7, 1, 1, 30, 40, 4}}}});
    const std::vector<map_object> next = patched("WSTAG855", gamestate_data.gate_a, gamestate_data.gate_b, from_855);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0].p[0], 0x2e7);
    EXPECT_EQ(next[0].p[3], 4);
}

}} // namespace
