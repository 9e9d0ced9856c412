// The import of the gate-value exits and the maze maps' inits from synthetic overlay files: the
// variant list the stage task addresses with its records and chains, and the encounter table of
// an init that looks its record up by gate value A; or the overlay failed by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/main/gamestate.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_exit_patch.h"
#include "src/wstag/wstag_import.h"

namespace {

using namespace stage_file;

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
    stage_recipe r = descriptor_recipe(d, {}, {});
    r.encounters = {TABLE};
    r.encounter_keys = {{1, 4, 11, 14}};
    r.encounter_lookup = lookup;
    r.stage_task = OWN_STAGE_TASK;
    std::vector<uint8_t> image = stage_image(r);
    image.resize(LARGE_IMAGE);
    code stage;
    stage.li(a1, list);
    stage.w.push_back(jr(ra));
    stage.w.push_back(nop());
    put_words(image, OWN_STAGE_TASK, stage.w);
    // The list: (1, 1), then (0, 0) with the same chain of two records, then null.
    put_words(image, list, {VARIANT_1, VARIANT_0, 0});
    put_words(image, VARIANT_1, {1 | 1u << 16, 0, PATCH_A});
    put_words(image, VARIANT_0, {0, 0, PATCH_A});
    put16(image, PATCH_A, {0x22a, 0, 0, 812, 562, 0});
    put_words(image, PATCH_A + 16, {PATCH_B});
    put16(image, PATCH_B, {0x2e6, 1, 1, 1104, 584, 1});
    put_words(image, PATCH_B + 16, {0});
    return image;
}

class GateExitsImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    static std::string import(const char* name, const std::vector<uint8_t>& image) { return import_image(name, image); }
};

TEST_F(GateExitsImport, TheVariantListIsTheStageTasksFirstTableWithItsChains) {
    for (const char* name : {"WSTAG636", "WSTAG850"}) {
        SCOPED_TRACE(name);
        const wstag_desc& d = *wstag_desc_named(name);
        ASSERT_EQ(import(name, overlay_file(d, d.encounter_key != nullptr)), "");
        const wstag_exit_variant* const* list = d.data->exit_variants;
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list[0], nullptr);
        ASSERT_NE(list[1], nullptr);
        EXPECT_EQ(list[2], nullptr);
        EXPECT_EQ(list[0]->a, 1);
        EXPECT_EQ(list[0]->b, 1);
        EXPECT_EQ(list[1]->a, 0);
        EXPECT_EQ(list[1]->b, 0);
        EXPECT_EQ(list[1]->first, list[0]->first) << "a chain both variants name is converted once";
        const wstag_exit_patch* p = list[0]->first;
        ASSERT_NE(p, nullptr);
        const int16_t first[6] = {0x22a, 0, 0, 812, 562, 0}, second[6] = {0x2e6, 1, 1, 1104, 584, 1};
        for (int32_t k = 0; k < 6; k++) EXPECT_EQ(p->v[k], first[k]) << "v" << k;
        ASSERT_NE(p->next, nullptr);
        for (int32_t k = 0; k < 6; k++) EXPECT_EQ(p->next->v[k], second[k]) << "v" << k;
        EXPECT_EQ(p->next->next, nullptr);
    }
}

TEST_F(GateExitsImport, AListOrChainWithoutItsEndFailsByName) {
    const wstag_desc& d = *wstag_desc_named("WSTAG636");
    std::vector<uint8_t> looped = overlay_file(d, false);
    put_words(looped, PATCH_B + 16, {PATCH_A});
    EXPECT_EQ(import("WSTAG636", looped), "exit_variants: variant 0's chain has no end (null) within 32 records");
    std::vector<uint8_t> outside = overlay_file(d, false);
    put_words(outside, VARIANT_1 + 8, {0x800C0000});
    EXPECT_EQ(import("WSTAG636", outside), "exit_variants: variant 0's first patch record at 0x800C0000 is not in the file");
    const uint32_t late = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE - 8;
    std::vector<uint8_t> endless = overlay_file(d, false, late);
    EXPECT_EQ(import("WSTAG636", endless), "exit_variants: the list at 0x800A7DD8 has no end (null) in the file");
}

TEST_F(GateExitsImport, AMazesEncounterTableIsTheLookupsTableCountedToItsOwnRecords) {
    for (const char* name : {"WSTAG850", "WSTAG961"}) {
        SCOPED_TRACE(name);
        const wstag_desc& d = *wstag_desc_named(name);
        std::vector<uint8_t> image = overlay_file(d, true);
        ASSERT_EQ(import(name, image), "");
        const wstag_tables& t = *d.data;
        EXPECT_EQ(t.encounter_records[0], 4);
        ASSERT_NE(t.encounter_choices[0], nullptr);
        EXPECT_EQ(t.encounter_areas, t.encounter_choices[0]);
        // The list right after the table bounds it.
        ASSERT_EQ(import(name, overlay_file(d, true, TABLE + 4 * 48)), "");
        EXPECT_EQ(t.encounter_records[0], 4);
        // A stored table rather than a lookup is no maze's init.
        EXPECT_EQ(import(name, overlay_file(d, false)), "stage_init: field_find_entry is not called with a constant table");
    }
}

TEST_F(GateExitsImport, AnImportedMazeLooksItsRecordUpAmongItsOwnRecordsOnly) {
    const wstag_desc& d = *wstag_desc_named("WSTAG850");
    // The overlay current with its imported data (a load would give back the data of start-up).
    overlay_load(2, wstag_overlay(&d)->file_id, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
    ASSERT_EQ(import("WSTAG850", overlay_file(d, true)), "");
    const struct {
        uint16_t value_a;
        int32_t record; // -1: none
    } cases[] = {{1, 0}, {4, 1}, {11, 2}, {14, 3}, {2, -1}, {0, -1}};
    for (const auto& c : cases) {
        memset(&field_stage_info, 0, sizeof field_stage_info);
        gamestate_data.gate_a = c.value_a;
        stage_entry(field_owner_new(1));
        const uint8_t* want = c.record < 0 ? nullptr : d.data->encounter_choices[0] + 48 * c.record;
        EXPECT_EQ(field_stage_info.encounter_areas, want) << "value A " << c.value_a;
    }
}

} // namespace
