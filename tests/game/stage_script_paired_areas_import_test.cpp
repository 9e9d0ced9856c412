// The import of the paired areas' overlays from synthetic overlay files: their own routines'
// tables (the far-sprite table and the sub-list animator's lists) found through the code of the
// task their stage task creates and converted, or the overlay failed by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/field_fixtures.h"
#include "game/import_scope.h"
#include "game/stage_script_fixtures.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_encounters.h"
#include "src/wstag/wstag.h"
#include "src/wstag/wstag_import.h"

namespace { namespace QLM_UNIT {

using namespace stage_file;

enum : uint32_t {
    OWN_STAGE_TASK = 0x800A6A00,
    OWN_TASK = 0x800A6A80,     // the task the stage task creates
    TABLES = 0x800A6B00,       // the task's tables
    FIELD_ROUTINE = 0x8009A000, // a routine of the field, outside the overlay's slot
    LARGE_IMAGE = 0x2000,       // room for the long lists
};

// A file for the overlay's descriptor: its init's values and its events (scripts, handlers, a
// field routine for each constructor), whose stage task creates one task addressing `tables`.
std::vector<uint8_t> overlay_file(const wstag_desc& d, const std::vector<uint32_t>& tables,
                                  uint32_t field_routine = FIELD_ROUTINE) {
    const std::vector<uint32_t> handlers = {HANDLER_50, HANDLER_52};
    int32_t handled = 0;
    for (int32_t i = 0; i < d.event_count; i++) handled += d.events[i].has_handler;
    EXPECT_LE(handled, (int32_t)handlers.size()) << d.name;
    stage_recipe r = descriptor_recipe(d, handlers, std::vector<uint32_t>(d.event_count, field_routine));
    // Room for the encounter tables' 48-byte records, one after the other.
    const uint32_t encounter_tables[] = {0x800A6900, 0x800A6960, 0x800A6990};
    std::copy(encounter_tables, encounter_tables + r.encounters.size(), r.encounters.begin());
    r.stage_task = OWN_STAGE_TASK;
    std::vector<uint8_t> image = stage_image(r);
    image.resize(LARGE_IMAGE);
    code stage;
    stage.li(a0, OWN_TASK);
    stage.w.push_back(lui(t0, hi(TASK_CREATE_SLOT)));
    stage.w.push_back(lw(t0, lo(TASK_CREATE_SLOT), t0));
    stage.w.push_back(jalr(ra, t0));
    stage.w.push_back(nop());
    stage.w.push_back(jr(ra));
    stage.w.push_back(nop());
    put_words(image, OWN_STAGE_TASK, stage.w);
    code task;
    for (uint32_t t : tables) task.li(a1, t);
    task.w.push_back(jr(ra));
    task.w.push_back(nop());
    put_words(image, OWN_TASK, task.w);
    return image;
}

class PairedAreasImport : public ::testing::Test {
protected:
    void SetUp() override { field_power_on(); }
    import_scope scope{{FIELD_TABLE_1, FIELD_TABLE_3}};
    static std::string import(const char* name, const std::vector<uint8_t>& image) { return import_image(name, image); }
};

TEST_F(PairedAreasImport, TheFarSpriteTableIsItsTasksFirstTableOf36Entries) {
    const wstag_desc& d = *wstag_desc_named("WSTAG375");
    std::vector<uint8_t> image = overlay_file(d, {TABLES});
    for (uint32_t k = 0; k < 37; k++) put_words(image, TABLES + 8 * k, {100 + k, (uint32_t)(-20 - (int32_t)k)});
    ASSERT_EQ(import("WSTAG375", image), "");
    const wstag_tables& t = *d.data;
    ASSERT_EQ(t.far_sprite_count, 36);
    ASSERT_NE(t.far_sprites, nullptr);
    const struct {
        int32_t entry, x, y;
    } cases[] = {{0, 100, -20}, {1, 101, -21}, {35, 135, -55}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.far_sprites[c.entry].x, c.x) << c.entry;
        EXPECT_EQ(t.far_sprites[c.entry].y, c.y) << c.entry;
    }

    // A table that the file ends within.
    const uint32_t late = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE - 35 * 8;
    EXPECT_EQ(import("WSTAG375", overlay_file(d, {late})),
              "far_sprites: the file ends within the 36 entries at 0x800A7CC8");
}

// Event 9000's constructor is the field's battle routine: the record names an address of the
// field, and one inside the overlay's file fails the overlay by name.
TEST_F(PairedAreasImport, Event9000sConstructorIsTheFieldsBattleRoutine) {
    const struct {
        const char* shows;
        uint32_t constructor;
        const char* failure; // null: imported
    } cases[] = {
        {"an address of the field", FIELD_ROUTINE, nullptr},
        {"an address in the overlay's file", 0x800A6200,
         "events: event 9000's constructor at 0x800A6200 is in the file, where the field's routine is listed"},
    };
    const wstag_desc& d = *wstag_desc_named("WSTAG375");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        // Loading restores the overlay's data as at start-up: the import comes after it.
        overlay_load(2, 486, S32_TO_PTR(ARENA_TIER2_SLOT), nullptr, 0);
        const std::string failure = import("WSTAG375", overlay_file(d, {TABLES}, c.constructor));
        EXPECT_EQ(failure, c.failure ? c.failure : "");
        if (c.failure) continue;
        fake_field field;
        stage_init();
        const field_event_record* events = field_stage_info.events;
        ASSERT_NE(events, nullptr);
        ASSERT_EQ(events[2].id, 9000);
        EXPECT_EQ(events[2].constructor, (field_event_constructor)field_battle_five);
        EXPECT_EQ(events[2].script, nullptr);
        EXPECT_EQ(events[2].text_entry, 0u);
    }
}

// Sub-lists of two and one steps; the lists of piece types 1 and 2 share them.
enum : uint32_t {
    SUB_0 = 0x800A6C00,
    SUB_1 = 0x800A6C10,
    LONG_SUB = 0x800A6E00, // room for 257 steps
    LONG_LIST = 0x800A7300, // room for 128 pointers
};
struct sub_list_file {
    uint32_t lists[5] = {TABLES, TABLES + 0x10, TABLES + 0x20, TABLES + 0x30, TABLES + 0x40};
};

std::vector<uint8_t> sub_list_image(const sub_list_file& f, const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& words) {
    std::vector<uint8_t> image =
        overlay_file(*wstag_desc_named("WSTAG480"), std::vector<uint32_t>(std::begin(f.lists), std::end(f.lists)));
    put_words(image, SUB_0, {0x00030201, 0x01060504});
    put_words(image, SUB_1, {0x02090807});
    put_words(image, TABLES, {SUB_0, SUB_1, 0});
    put_words(image, TABLES + 0x10, {SUB_1, SUB_0, SUB_1, 0});
    for (uint32_t n = 2; n < 5; n++) put_words(image, TABLES + 0x10 * n, {SUB_0, 0});
    for (const auto& [at, w] : words) put_words(image, at, w);
    return image;
}

std::vector<uint32_t> steps_of(const wstag_sub_step* s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; s; i++) {
        out.push_back((uint32_t)(s[i].image | s[i].duration << 8 | s[i].palette_row << 16 | s[i].last << 24));
        if (s[i].last) break;
    }
    return out;
}

TEST_F(PairedAreasImport, EachPieceTypesSubListsAreItsTasksTableInTypeOrder) {
    ASSERT_EQ(import("WSTAG480", sub_list_image({}, {})), "");
    const wstag_tables& t = *wstag_desc_named("WSTAG480")->data;
    const std::vector<uint32_t> sub_0 = {0x00030201, 0x01060504}, sub_1 = {0x02090807};
    const std::vector<std::vector<uint32_t>> want[5] = {
        {sub_0, sub_1}, {sub_1, sub_0, sub_1}, {sub_0}, {sub_0}, {sub_0}};
    for (int32_t n = 0; n < 5; n++) {
        SCOPED_TRACE("piece type " + std::to_string(n + 1));
        ASSERT_NE(t.sub_lists[n], nullptr);
        std::vector<std::vector<uint32_t>> got;
        size_t k = 0;
        for (; k < 8 && t.sub_lists[n][k]; k++) got.push_back(steps_of(t.sub_lists[n][k]));
        EXPECT_EQ(got, want[n]);
        EXPECT_EQ(t.sub_lists[n][k], nullptr);
    }
    EXPECT_EQ(t.sub_lists[1][0], t.sub_lists[1][2]) << "a sub-list named twice is converted once";
}

TEST_F(PairedAreasImport, SubListsWithinTheirBoundsAreTakenAndBeyondThemFailByName) {
    std::vector<uint32_t> steps(257, 0x00010000 | 5); // image 5 for one unit, not last
    std::vector<uint32_t> last_at_255 = steps, last_at_256 = steps;
    last_at_255[255] |= 1u << 24;
    last_at_256[256] |= 1u << 24;
    std::vector<uint32_t> subs_127(127, SUB_1), subs_128(128, SUB_1);
    subs_127.push_back(0);
    const uint32_t file_end = (uint32_t)WSTAG_SLOT_ADDRESS + LARGE_IMAGE;
    const struct {
        const char* shows;
        int32_t list; // the piece type - 1 whose list is replaced
        uint32_t at;  // where its list lies
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> words;
        const char* failure; // null: imported
    } cases[] = {
        {"a sub-list of 256 steps", 2, TABLES + 0x20, {{TABLES + 0x20, {LONG_SUB, 0}}, {LONG_SUB, last_at_255}}, nullptr},
        {"a sub-list of 257 steps", 2, TABLES + 0x20, {{TABLES + 0x20, {LONG_SUB, 0}}, {LONG_SUB, last_at_256}},
         "sub-lists 2: sub-list 0 at 0x800A6E00 has no last step within 256 steps"},
        {"127 sub-lists", 3, LONG_LIST, {{LONG_LIST, subs_127}}, nullptr},
        {"128 sub-lists", 3, LONG_LIST, {{LONG_LIST, subs_128}},
         "sub-lists 3: the list at 0x800A7300 has no end (null) within 127 sub-lists"},
        {"a sub-list outside the file", 4, TABLES + 0x40, {{TABLES + 0x40, {SUB_0, 0x80001000, 0}}},
         "sub-lists 4: sub-list 1 at 0x80001000 is not in the file"},
        {"a sub-list the file ends within", 4, TABLES + 0x40, {{TABLES + 0x40, {file_end - 8, 0}}, {file_end - 8, {5, 5}}},
         "sub-lists 4: sub-list 0 at 0x800A7DD8 has no last step in the file"},
        {"a list the file ends within", 0, file_end - 8, {{file_end - 8, {SUB_0, SUB_1}}},
         "sub-lists 0: the list at 0x800A7DD8 has no end (null) in the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        sub_list_file f;
        f.lists[c.list] = c.at;
        const std::string failure = import("WSTAG480", sub_list_image(f, c.words));
        EXPECT_EQ(failure, c.failure ? c.failure : "");
    }
    // The longest sub-list taken whole.
    ASSERT_EQ(import("WSTAG480", sub_list_image({}, {{TABLES + 0x20, {LONG_SUB, 0}}, {LONG_SUB, last_at_255}})), "");
    const wstag_sub_step* const* list = wstag_desc_named("WSTAG480")->data->sub_lists[2];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(steps_of(list[0]).size(), 256u);
}

}} // namespace
