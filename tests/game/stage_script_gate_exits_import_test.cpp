// The import of the gate-value exits and the maze maps' inits from synthetic overlay files: the
// variant list the stage task addresses with its records and chains, and the encounter table of
// an init that looks its record up by gate value A; or the overlay failed by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_import.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

// Addresses in overlay memory, spaced so that the records don't overlap: a variant takes 12 bytes
// and a patch record 20, each in a slot of 0x20. The numbers in VARIANT_1 and VARIANT_0 are the
// key values, not list positions: VARIANT_1 comes first in the list, so failure messages call it
// variant 0.
enum : uint32_t {
    OWN_STAGE_TASK = 0x800A6A00,
    LIST = 0x800A6B00,      // the variant list the stage task addresses
    VARIANT_1 = 0x800A6B40, // (1, 1) and then (0, 0), sharing one chain
    VARIANT_0 = 0x800A6B60,
    PATCH_A = 0x800A6B80,
    PATCH_B = 0x800A6BA0,
    TABLE = 0x800A6C00, // the maze's encounter table
    LARGE_IMAGE = 0x2000,
};

// A file for the descriptor's init (no events), whose stage task addresses the list at `list`.
std::vector<uint8_t> overlay_file(const wstag_desc& d, bool lookup, uint32_t list = LIST) {
    // With `lookup` set, the init finds its encounter record by key. Without it, the init stores
    // the table itself, which the import accepts for WSTAG636 but refuses for a maze.
    stage_recipe r = descriptor_recipe(d, {}, {});
    r.encounters = {TABLE};
    r.encounter_keys = {{1, 4, 11, 14}};
    r.encounter_lookup = lookup;
    r.stage_task = OWN_STAGE_TASK;
    std::vector<uint8_t> image = stage_image(r);
    // Must come before the writes below, since their addresses have to lie inside the image. The
    // bytes that resize adds are zero, so what isn't written afterwards reads as null.
    image.resize(LARGE_IMAGE);
    code stage;
    // The address in a1 is the one trace of the list in the stage task's code, so this is what
    // leads the import to it. The nop fills the delay slot of the return jump.
    stage.li(a1, list);
    stage.w.push_back(jr(ra));
    stage.w.push_back(nop());
    put_words(image, OWN_STAGE_TASK, stage.w);
    // The list: (1, 1), then (0, 0) with the same chain of two records, then null.
    put_words(image, list, {VARIANT_1, VARIANT_0, 0});
    // Halfword a is the low half of the first word and b the high half, so (1, 1) is stored as
    // 0x00010001. The pointer to the first patch record is at offset 8.
    put_words(image, VARIANT_1, {1 | 1u << 16, 0, PATCH_A});
    put_words(image, VARIANT_0, {0, 0, PATCH_A});
    // Six halfwords fill the first 12 bytes of a patch record. Its link to the next record is at
    // offset 16, and null there ends the chain.
    put16(image, PATCH_A, {0x22a, 0, 0, 812, 562, 0});
    put_words(image, PATCH_A + 16, {PATCH_B});
    put16(image, PATCH_B, {0x2e6, 1, 1, 1104, 584, 1});
    put_words(image, PATCH_B + 16, {0});
    return image;
}

// Each test builds its overlay file in memory and passes it to import(), which returns an empty
// string on success and otherwise the text of the failure. The results are then read through the
// descriptor's data.
class GateExitsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    static std::string import(const char* name, const std::vector<uint8_t>& image) { return import_image(name, image); }
};

TEST_F(GateExitsImport, TheVariantListIsTheStageTasksFirstTableWithItsChains) {
    const wstag_desc& d = *wstag_desc_named("WSTAG636");
    ASSERT_EQ(import("WSTAG636", overlay_file(d, false)), "");
    const wstag_exit_variant* const* list = d.data->exit_variants;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[0]->a, 1);
    EXPECT_EQ(list[0]->b, 1);
    EXPECT_EQ(list[1]->a, 0);
    EXPECT_EQ(list[1]->b, 0);
    // Compares pointers, not contents: both variants name PATCH_A, so two equal copies of the
    // chain would fail here.
    EXPECT_EQ(list[1]->first, list[0]->first) << "a chain both variants name is converted once";
    const wstag_exit_patch* p = list[0]->first;
    ASSERT_NE(p, nullptr);
    const int16_t first[6] = {0x22a, 0, 0, 812, 562, 0}, second[6] = {0x2e6, 1, 1, 1104, 584, 1};
    for (int32_t k = 0; k < 6; k++) EXPECT_EQ(p->v[k], first[k]) << "v" << k;
    ASSERT_NE(p->next, nullptr);
    for (int32_t k = 0; k < 6; k++) EXPECT_EQ(p->next->v[k], second[k]) << "v" << k;
    EXPECT_EQ(p->next->next, nullptr);
}

TEST_F(GateExitsImport, AListOrChainWithoutItsEndFailsByName) {
    const wstag_desc& d = *wstag_desc_named("WSTAG636");
    std::vector<uint8_t> looped = overlay_file(d, false);
    // Links the second record back to the first, so the chain runs A, B, A, B without a null. The
    // limit of 32 records is what ends the walk.
    put_words(looped, PATCH_B + 16, {PATCH_A});
    EXPECT_EQ(import("WSTAG636", looped), "exit_variants: variant 0's chain has no end (null) within 32 records");
    std::vector<uint8_t> outside = overlay_file(d, false);
    // Offset 8 of the variant is its first patch pointer. The file ends at 0x800A7DE0, well below
    // 0x800C0000.
    put_words(outside, VARIANT_1 + 8, {0x800C0000});
    EXPECT_EQ(import("WSTAG636", outside), "exit_variants: variant 0's first patch record at 0x800C0000 is not in the file");
    // The list starts 8 bytes before the end of the file, at 0x800A5DE0 + 0x2000 - 8 = 0x800A7DD8.
    // That leaves room for the two variant pointers but not for the null after them.
    const uint32_t late = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE - 8;
    std::vector<uint8_t> endless = overlay_file(d, false, late);
    EXPECT_EQ(import("WSTAG636", endless), "exit_variants: the list at 0x800A7DD8 has no end (null) in the file");
}

// The thirty mazes' files as their keys ask: each imports with its variants in the list's order,
// every chain as long as the map has doors, and its encounter table counted to one record per
// value A.
TEST_F(GateExitsImport, EveryMazeImportsTheVariantsAndRecordsItsKeysAskFor) {
    int32_t mazes = 0;
    for (int32_t i = 0; i < wstag_desc_total(); i++) {
        const wstag_desc& d = wstag_desc_at(i);
        // Having gate keys is what makes a descriptor a maze in this test; the others are skipped.
        if (!d.gate_keys) continue;
        mazes++;
        SCOPED_TRACE(d.name);
        ASSERT_EQ(import(d.name, maze_file(d)), "");
        const wstag_gate_keys& keys = *d.gate_keys;
        std::vector<std::pair<int16_t, int16_t>> want = maze_variant_keys(keys);
        // The (0, 0) variant, where a map has one, is expected last, after those of the doors'
        // keys.
        if (keys.zero_last) want.push_back({0, 0});
        const wstag_exit_variant* const* list = d.data->exit_variants;
        ASSERT_NE(list, nullptr);
        size_t n = 0;
        for (; list[n]; n++) {
            // Stops before want[n] is read past its end if the list is longer than expected. A
            // list that is too short is caught by the comparison of n after the loop.
            ASSERT_LT(n, want.size());
            EXPECT_EQ(std::make_pair(list[n]->a, list[n]->b), want[n]) << "variant " << n;
            int32_t records = 0;
            for (const wstag_exit_patch* p = list[n]->first; p; p = p->next) records++;
            EXPECT_EQ(records, keys.patch_records) << "variant " << n;
        }
        EXPECT_EQ(n, want.size());
        // An ASSERT because the loop below indexes the table by key_count, so the imported count
        // has to match first.
        ASSERT_EQ(d.data->encounter_records[0], keys.key_count);
        const auto* records = (const field_encounter_record*)d.data->encounter_choices[0];
        // The records stand in the reverse order of the keys. With the four keys of WSTAG850,
        // record 0 has keys[3].a = 14 and record 3 has keys[0].a = 1.
        for (int32_t r = 0; r < keys.key_count; r++) EXPECT_EQ(records[r].key, keys.keys[keys.key_count - 1 - r].a);
    }
    // Without this count the test would pass even if no descriptor had gate keys and the loop
    // checked nothing.
    EXPECT_EQ(mazes, 30);
}

// A maze's tables found where other data, code or zeros lie, or damaged, hold other keys: the
// overlay is refused by the table's name.
TEST_F(GateExitsImport, AMazeTableThatHoldsOtherKeysIsRefusedByName) {
    const auto variant = [](uint32_t v) { return MAZE_VARIANTS + MAZE_VARIANT_BYTES * v; };
    // Patch records are numbered through the whole file, variant after variant. With three per
    // variant in WSTAG830, variant 1 owns 3 to 5, so clearing the link of 4 leaves it two. With
    // two per variant in WSTAG825, 17 is record 1 of variant 8.
    const auto patch = [](uint32_t p) { return MAZE_PATCHES + MAZE_PATCH_BYTES * p; };
    const auto record = [](uint32_t r) { return MAZE_ENCOUNTERS + 48 * r; };
    // Rewrites the stage task to address `at` and leaves the data where it is. For example,
    // MAZE_LIST + 4 skips the first pointer, so 8 of 9 variants are found. `at` is captured by
    // value because the returned function runs after this call has ended.
    const auto list_at = [](uint32_t at) {
        return [at](std::vector<uint8_t>& f) { put_routine(f, {MAZE_STAGE_TASK, {at}, {}}); };
    };
    // The whole failure text is compared, so a case also fails if the import refuses the file for
    // another reason. A change to a message or to the order of the checks has to be followed here.
    const struct {
        const char* overlay;
        const char* damage;
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* failure;
    } cases[] = {
        // WSTAG850's variants: (1, 1), (1, 2), (4, 1), (11, 1), (11, 2), (14, 1), (0, 0); three records each.
        {"WSTAG850", "a door's value A", [&](auto& f) { put16(f, variant(2), {5}); },
         "exit_variants: variant 2 is (5, 1), no key of the map's doors"},
        {"WSTAG964", "a door's value B", [&](auto& f) { put16(f, variant(0) + 2, {5}); },
         "exit_variants: variant 0 is (2, 5), no key of the map's doors"},
        {"WSTAG850", "a door's keys twice", [&](auto& f) { put16(f, variant(1) + 2, {1}); },
         "exit_variants: variant 1 repeats (1, 1)"},
        {"WSTAG875", "no variant of the highest value B",
         [&](auto& f) { for (uint32_t v = 0; v < 25; v++) put16(f, variant(v) + 2, {1}); },
         "exit_variants: no variant has value B 2"},
        {"WSTAG870", "every variant of a value A another's",
         [&](auto& f) { for (uint32_t v = 0; v < 4; v++) put16(f, variant(v), {2}); },
         "exit_variants: no variant for value A 1"},
        {"WSTAG830", "a chain one record short", [&](auto& f) { put_words(f, patch(4) + 16, {0}); },
         "exit_variants: variant 1 (12, 1) has 2 patch records, not 3"},
        {"WSTAG860", "a chain one record long", [&](auto& f) { put_words(f, patch(0) + 16, {patch(1)}); },
         "exit_variants: variant 0 (1, 1) has 2 patch records, not 1"},
        {"WSTAG825", "a last variant other than (0, 0)", [&](auto& f) { put16(f, variant(8), {19, 1}); },
         "exit_variants: the last variant is (19, 1), not (0, 0)"},
        {"WSTAG825", "the (0, 0) variant's doors not the first's", [&](auto& f) { put16(f, patch(17), {0x2E5}); },
         "exit_variants: the (0, 0) variant's patch record 1 differs from the first variant's"},
        {"WSTAG825", "the list shifted a variant on", list_at(MAZE_LIST + 4), "exit_variants: 8 variants, not 9"},
        {"WSTAG825", "the encounter table in the list's place", list_at(MAZE_ENCOUNTERS),
         "exit_variants: 0 variants, not 9"},
        {"WSTAG825", "zeros in the list's place", list_at(MAZE_BYTES - 0x100 + BASE), "exit_variants: 0 variants, not 9"},
        {"WSTAG825", "the variant records in the list's place", list_at(MAZE_VARIANTS),
         "exit_variants: variant 0 at 0x00010001 is not in the file"},
        {"WSTAG825", "code in the list's place", list_at(ENTRY + 4),
         "exit_variants: variant 0 at 0x34846A00 is not in the file"},
        {"WSTAG961", "an encounter key", [&](auto& f) { put_words(f, record(0) + 4, {2}); },
         "encounter_areas (table 1): record 0's key is 2, no value A of the map's doors"},
        // WSTAG850's encounter records: 14, 11, 4, 1.
        {"WSTAG850", "an encounter key twice", [&](auto& f) { put_words(f, record(2) + 4, {14}); },
         "encounter_areas (table 1): record 2 repeats key 14"},
        {"WSTAG850", "a record of other data", [&](auto& f) { put_words(f, record(2) + 16, {0x800C0000}); },
         "encounter_areas (table 1): 2 whole records at 0x800A6C00 before other data, not 4"},
        {"WSTAG850", "the table shifted a record on",
         [&](auto& f) {
             // Builds the shifted table in a copy because std::copy may not write forward into its
             // own source range. The keys 14, 11, 4, 1 become 0, 14, 11, 4: a zeroed record comes
             // first and the last one drops out, so the table keeps its length.
             std::vector<uint8_t> table(f.begin() + (record(0) - BASE), f.begin() + (record(4) - BASE));
             std::fill(table.begin(), table.begin() + 48, 0);
             std::copy(f.begin() + (record(0) - BASE), f.begin() + (record(3) - BASE), table.begin() + 48);
             std::copy(table.begin(), table.end(), f.begin() + (record(0) - BASE));
         },
         "encounter_areas (table 1): record 0's key is 0, no value A of the map's doors"},
        {"WSTAG850", "code in the table's place",
         [&](auto& f) { std::copy(f.begin() + (INIT - BASE), f.begin() + (INIT - BASE) + 4 * 48, f.begin() + (record(0) - BASE)); },
         "encounter_areas (table 1): no whole record at 0x800A6C00, its pointers in the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.overlay) + ": " + c.damage);
        std::vector<uint8_t> file = maze_file(*wstag_desc_named(c.overlay));
        // The undamaged file has to import first, so that the refusal below can come only from the
        // damage.
        ASSERT_EQ(import(c.overlay, file), "");
        c.apply(file);
        EXPECT_EQ(import(c.overlay, file), c.failure);
    }
}

TEST_F(GateExitsImport, AMazesEncounterTableEndsAtItsKeysRecordsWithATableRightAfterIt) {
    const wstag_desc& d = *wstag_desc_named("WSTAG850");
    std::vector<uint8_t> file = maze_file(d);
    // The variant list moved to right after the four records.
    const uint32_t list = MAZE_LIST, after = MAZE_ENCOUNTERS + 4 * 48;
    // Copies 4 * 8 = 32 bytes, which are eight pointers: the seven variants of WSTAG850 and the
    // closing null.
    std::copy(file.begin() + (list - BASE), file.begin() + (list - BASE) + 4 * 8, file.begin() + (after - BASE));
    put_routine(file, {MAZE_STAGE_TASK, {after}, {}});
    ASSERT_EQ(import("WSTAG850", file), "");
    // The count must stay 4 although the next bytes hold pointers instead of zeros. The list must
    // also still be read whole from its new place.
    EXPECT_EQ(d.data->encounter_records[0], 4);
    ASSERT_NE(d.data->exit_variants, nullptr);
    EXPECT_EQ(d.data->exit_variants[0]->a, 1);
}

TEST_F(GateExitsImport, AStoredEncounterTableRatherThanALookupIsNoMazesInit) {
    for (const char* name : {"WSTAG850", "WSTAG961"}) {
        SCOPED_TRACE(name);
        // The prefix names stage_init: the file is refused for how its init uses the table, not
        // for what the table holds.
        EXPECT_EQ(import(name, overlay_file(*wstag_desc_named(name), false)),
                  "stage_init: field_find_entry is not called with a constant table");
    }
}

// Entered after its import: the encounter record of gate value A among the maze's own, and the
// doors of both gate values; WSTAG825's (1, 1) sends door 0 to map 0x22A at (812, 562) handing on
// (0, 0) and door 1 on to map 0x2E6 at (1104, 584) facing 1 handing on (1, 1), as (0, 0) does.
TEST_F(GateExitsImport, AnImportedMazeEntersWithItsRecordAndDoorsOfTheGateValues) {
    const wstag_desc& d = *wstag_desc_named("WSTAG825");
    // The overlay current with its imported data (a load would give back the data of start-up).
    overlay_load(2, wstag_overlay(&d)->file_id, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    // Each row is one patch record in file order: the map, two values, x, y and one more value. A
    // door object orders them differently, as door_0 and door_1 below show.
    const std::vector<std::vector<int16_t>> doors = {{0x22a, 0, 0, 812, 562, 0}, {0x2e6, 1, 1, 1104, 584, 1}};
    ASSERT_EQ(import("WSTAG825", maze_file(d, doors)), "");
    // Records keyed 18, 17, 12, 11, 8, 7, 2, 1; variant v (of A, B) sends door i to 0x2E0 + (v + i) % 15.
    const struct {
        // The encounter record depends on A alone, but the doors need a variant for both values.
        // So (2, 2) still gets record 6 while its doors stay the map's own, and (0, 0) gets no
        // record but has patched doors.
        uint16_t a, b;
        int32_t record; // -1: none
        // For (18, 1), variant 7 gives door 0 map 0x2E0 + 7 and door 1 map 0x2E0 + 8.
        uint16_t door_0, door_1; // 0: the map's own doors
    } cases[] = {{1, 1, 7, 0x22a, 0x2e6}, {0, 0, -1, 0x22a, 0x2e6}, {2, 1, 6, 0x2e1, 0x2e2},
                 {18, 1, 0, 0x2e7, 0x2e8}, {2, 2, 6, 0, 0},          {3, 1, -1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("gate values " + std::to_string(c.a) + ", " + std::to_string(c.b));
        // Cleared for each case, so that a pointer left by the case before can't pass for this
        // one's result.
        memset(&field_stage_info, 0, sizeof field_stage_info);
        // The gate values must be set before stage_entry, whose encounter record is checked right
        // after it, and stay set for stage_task, after which the doors are checked.
        gamestate_data.gate_a = c.a;
        gamestate_data.gate_b = c.b;
        task_object* stage = stage_entry(field_owner_new(1));
        // Steps in bytes, 48 to a record, so record 6 starts at byte 288. The check is on the
        // address: the stage must point into the imported table itself, or at null if no key
        // matches.
        const uint8_t* want = c.record < 0 ? nullptr : d.data->encounter_choices[0] + 48 * c.record;
        EXPECT_EQ(field_stage_info.encounter_areas, want);
        // Copied by value before stage_task runs, so the expected values can't follow a change the
        // task makes to the objects.
        const map_object own[2] = {((const map_object*)d.data->map_objects)[0], ((const map_object*)d.data->map_objects)[1]};
        stage_task(stage, stage->work);
        const auto* o = (const map_object*)field_stage_info.map_objects;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o[0].p[0], c.door_0 ? c.door_0 : own[0].p[0]);
        EXPECT_EQ(o[1].p[0], c.door_1 ? c.door_1 : own[1].p[0]);
        // Both of these cases lead to the same two doors, so one set of expected values serves
        // them. p[4] isn't taken from the patch record and must keep the map's own value.
        if (c.a == 1 || c.a == 0) {
            const uint16_t door_0[7] = {0x22a, 812, 562, 0, own[0].p[4], 0, 0};
            const uint16_t door_1[7] = {0x2e6, 1104, 584, 1, own[1].p[4], 1, 1};
            for (int32_t k = 0; k < 7; k++) {
                EXPECT_EQ(o[0].p[k], door_0[k]) << "door 0, p" << k;
                EXPECT_EQ(o[1].p[k], door_1[k]) << "door 1, p" << k;
            }
        }
    }
}

}} // namespace
