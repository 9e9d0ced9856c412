// The field's tables come from FIELDSTG's file on the user's disc: found in its slot image,
// checked and converted before the game starts; a table that does not hold what the field
// relies on ends the start-up with its name and what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

#include "game/import_scope.h"
#include "port/game_data.h"
#include "runtime/core/arena.h"
#include "runtime/core/overlay.h"
#include "src/fieldstg/field.h"
#include "src/fieldstg/field_actor.h"
#include "src/fieldstg/field_builtin.h"
#include "src/fieldstg/field_encounters.h"
#include "src/fieldstg/field_transitions.h"
#include "src/fieldstg/fieldstg_8008D2C0.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/fieldstg/fieldstg_8008F000.h"
#include "src/fieldstg/fieldstg_80091800.h"
#include "src/fieldstg/fieldstg_80092000.h"
#include "src/screens/keyboard.h"
#include "src/wstag/wstag_import.h"
#include "support/game_data_report.h"
#include "support/game_disc.h"
#include "support/keyboard_grids.h"
#include "support/mips_assembler.h"
#include "support/test_support.h"

namespace { namespace QLM_UNIT {

// Builds discs whose FIELDSTG file comes from a recipe, changes one thing in the recipe, and
// checks what the import of the field's tables makes of it. FieldDataImport runs the game binary
// as its own process and reads its report, its log and its exit status. FieldDataInProcess imports
// inside the test and looks at the converted tables, so state left by an earlier import matters
// there. A bad table that the field needs ends with status 1, a bad optional one is logged and
// left out, and one the game has compiled in is compared and kept. The names below are the items
// whose status the report tests go through.
const char* const field_item_names[] = {
    "field_map_table",
    "field_map_table_45",
    "field_script_objects",
    "field_event_ids",
    "field_funcs",
    "field_builtin_events",
    "field_builtin_scenes",
    "field_choice_records",
    "field_walk_rows",
    "field_battles",
    "field_builtin_tables",
    "field_actor_sprite_entries",
    "field_actor_sizes",
    "field_tile_facings",
    "field_tile_neighbourhoods",
    "field_tile_grid_origin",
    "gate_effect_lists",
    "arrival_effect_lists",
    "field_title_bars",
    "field_title_captions",
    "field_gauge_rows",
    "field_battle_moves",
};

// A bootable disc of every overlay's file with FIELDSTG's built from the field recipe.
game_disc field_disc(const game_disc_field_recipe& field) {
    game_disc_recipe recipe;
    recipe.files = game_disc_overlay_files(1, 1);
    // Replaced by id, so the order and number of the overlays' files stay as they were and the
    // other overlays still find theirs.
    for (auto& f : recipe.files)
        if (f.id == (int32_t)GAME_DISC_FIELDSTG_FILE) f = game_disc_fieldstg(field);
    return game_disc_build_bootable(recipe);
}

class FieldDataImport : public ::testing::Test {
protected:
    // Each test gets a cache directory of its own, so nothing cached by another test or by the
    // user's own game can decide a result.
    void SetUp() override { cache = "XDG_CACHE_HOME=" + make_scratch_dir(); }
    program_run run(const game_disc& disc, std::vector<std::string> more) {
        std::vector<std::string> args = game_disc_write_plain(disc);
        // The disc is built by the test, so the check of the disc is switched off. The options in
        // more come after the disc's own arguments.
        args.push_back("--no-disc-check");
        args.insert(args.end(), more.begin(), more.end());
        return run_program(QLM_GAME_BINARY, args, {cache});
    }
    std::string cache;
};

TEST_F(FieldDataImport, EveryFieldItemIsFoundAtItsPlaceInTheImage) {
    program_run r = run(field_disc(game_disc_field_tables()), {"--print-game-data"});
    ASSERT_EQ(r.exit_status, 0) << r.err << r.out.substr(0, 3000);
    // The text " ends after " belongs to the log line for a per-kind table cut short by the end of
    // the image. The recipe's tables have all 400 kinds, so it must not appear.
    EXPECT_EQ(r.err.find(" ends after "), std::string::npos) << "whole per-kind tables are not shortened\n" << r.err;
    game_data_report doc(r.out);
    const struct {
        const char* name;
        uint32_t address;
    } places[] = {
        {"field_map_table", GAME_DISC_FIELD_MAP_TABLE},
        {"field_map_table_45", GAME_DISC_FIELD_MAP_TABLE_45},
        {"field_script_objects", GAME_DISC_FIELD_SCRIPT_OBJECTS},
        {"field_event_ids", GAME_DISC_FIELD_EVENT_IDS},
        {"field_funcs", GAME_DISC_FIELD_FUNCS + 4 * 7}, // table 2, after table 1's 7 slots
        {"field_builtin_events", GAME_DISC_FIELD_BUILTIN_EVENTS},
        {"field_builtin_scenes", GAME_DISC_FIELD_SCENES},
        {"field_choice_records", GAME_DISC_FIELD_PROMPTS},
        {"field_walk_rows", GAME_DISC_FIELD_WALK_ROWS},
        {"field_battles", GAME_DISC_FIELD_BATTLES},
        {"field_builtin_tables", GAME_DISC_FIELDSTG}, // followed from the init in the whole image
        {"field_actor_sprite_entries", GAME_DISC_FIELD_KIND_ENTRIES},
        {"field_actor_sizes", GAME_DISC_FIELD_KIND_SIZES},
        {"field_tile_facings", GAME_DISC_FIELD_TILE_FACINGS},
        {"field_tile_neighbourhoods", GAME_DISC_FIELD_TILE_NEIGHBOURHOODS},
        {"field_tile_grid_origin", GAME_DISC_FIELD_TILE_GRID_ORIGIN},
        {"gate_effect_lists", GAME_DISC_FIELD_GATE_EFFECTS},
        {"arrival_effect_lists", GAME_DISC_FIELD_ARRIVAL_EFFECTS},
        {"field_title_bars", GAME_DISC_FIELD_TITLE_BARS},
        {"field_title_captions", GAME_DISC_FIELD_TITLE_CAPTIONS},
        {"field_gauge_rows", GAME_DISC_FIELD_GAUGE_ROWS},
        {"field_battle_moves", GAME_DISC_FIELD_BATTLE_MOVES},
    };
    for (const char* name : field_item_names) {
        EXPECT_EQ(doc.text(name, "status"), "ok") << name;
        EXPECT_EQ(doc.text(name, "owner"), "fieldstg") << name;
    }
    for (const auto& p : places) {
        // The report gives addresses as text with eight upper-case digits, so the constant is
        // written the same way before comparing. The ten characters and the terminator fit in 16.
        char address[16];
        snprintf(address, sizeof address, "0x%08X", p.address);
        EXPECT_EQ(doc.text(p.name, "address"), address) << p.name;
    }
}

// A row of a map table: the first table's row of map, or the second's.
std::array<uint32_t, 3>& map_row(game_disc_field_recipe& r, uint32_t map, bool table_45 = false) {
    auto& rows = table_45 ? r.map_rows_45 : r.map_rows;
    for (auto& row : rows)
        if (row[0] == map) return row;
    // ADD_FAILURE does not leave the function, so a valid reference still has to be returned. The
    // test is already marked as failed, and the change then lands in the first row.
    ADD_FAILURE() << "no row for map 0x" << std::hex << map;
    return rows[0];
}

// The word the built-in init stores at an offset of field_stage_info.
uint32_t& builtin_store(game_disc_field_recipe& r, uint32_t offset) {
    // Gives the first store at the offset. A test that wants a second store at the same offset
    // pushes it onto builtin_stores itself.
    for (auto& store : r.builtin_stores)
        if (store[0] == offset) return store[1];
    ADD_FAILURE() << "no store at 0x" << std::hex << offset;
    return r.builtin_stores[0][1];
}

// The init without its store at an offset.
void builtin_store_drop(game_disc_field_recipe& r, uint32_t offset) {
    const size_t before = r.builtin_stores.size();
    std::erase_if(r.builtin_stores, [offset](const std::array<uint32_t, 2>& store) { return store[0] == offset; });
    // Guards the test against itself: if the recipe had no store at this offset, or two, the row
    // would be checking something other than one dropped store.
    EXPECT_EQ(r.builtin_stores.size(), before - 1) << "one store at 0x" << std::hex << offset;
}

TEST_F(FieldDataImport, ATamperedTableIsANamedFailureInTheReport) {
    // The tables found through table 1's and table 2's slots, and the built-in stage's through
    // its init in table 4, fail with the function tables.
    const std::vector<std::pair<std::string, std::string>> through_funcs = {
        {"field_walk_rows", "its code's slot lies in field_funcs, which was not found"},
        {"field_battles", "its code's slot lies in field_funcs, which was not found"},
        {"field_builtin_tables", "the built-in init lies in field_funcs, which was not found"},
        {"field_actor_sprite_entries", "its code's slot lies in field_funcs, which was not found"},
        {"field_actor_sizes", "its code's slot lies in field_funcs, which was not found"},
    };
    struct row {
        const char* shows;
        // A plain function pointer, so the lambdas capture nothing and hold their numbers
        // themselves.
        void (*change)(game_disc_field_recipe&);
        std::string item, failure;
    };
    // In funcs, words 0 to 6 are table 1, 7 to 12 the step costs that open table 2, 13 to 15 table
    // 2's three function slots, 16 to 19 table 3 and 20 to 22 table 4. So 7 + 6 + 1 is table 2's
    // slot 1, and 7 + 9 + 2 is table 3's slot 2. In a map row, word 1 is the file and word 2 the
    // entry; in an event, word 1 is the script, 3 the constructor and 4 the completion handler.
    const row rows[] = {
        {"map 0x201 naming WSTAG203's file", [](game_disc_field_recipe& r) { map_row(r, 0x201)[1] = 524; },
         "field_map_table", "row 0x201 names file 524, not WSTAG202's 523"},
        {"an entry past the stage slot's routines", [](game_disc_field_recipe& r) { map_row(r, 0x2A0)[2] = 0x800A7600; },
         "field_map_table", "row 0x2A0: entry 0x800A7600 of WSTAG441 is not in 0x800A5E28..0x800A75B0"},
        {"WSTAG200's entry moved", [](game_disc_field_recipe& r) { map_row(r, 0x200)[2] = 0x800A5E80; },
         "field_map_table", "row 0x200: entry 0x800A5E80 is not WSTAG200's 0x800A5E7C"},
        {"the built-in stage's entry outside the field",
         [](game_disc_field_recipe& r) { map_row(r, 0x210)[2] = 0x800A5E7C; }, "field_map_table",
         "row 0x210: entry 0x800A5E7C is no function of FIELDSTG"},
        {"the second table's entry at 0x800A5E24",
         [](game_disc_field_recipe& r) { map_row(r, 0x2EE, true)[2] = 0x800A5E24; }, "field_map_table_45",
         "row 0x2EE: entry 0x800A5E24 of WSTAG974 is not in 0x800A5E28..0x800A75B0"},
        {"the first table without its end record",
         [](game_disc_field_recipe& r) {
             // Maps 0x200 to 0x2EE are 239 rows of 16 bytes in the wide form, so the plant covers
             // the record just after the last row, where a map id of 0 marks the end.
             r.plants.push_back({GAME_DISC_FIELD_MAP_TABLE + 16 * 239, mips::bytes({0x2EF, 1, 0x800A6000, 0})});
         },
         "field_map_table", "the record after row 0x2EE has map id 0x2EF, not the end (0)"},
        {"a map id missing from the second table",
         [](game_disc_field_recipe& r) { map_row(r, 0x28A, true)[0] = 0x28B; }, "field_map_table_45",
         "FIELDSTG: no 55 records of 12 to 32 bytes begin with the words 0x270, 0x271 ... 0x2EE"},
        {"script objects 810 and 811 swapped", [](game_disc_field_recipe& r) { std::swap(r.objects[10], r.objects[11]); },
         "field_script_objects", "FIELDSTG: no 56 records of 12 to 32 bytes begin with the words 0x320, 0x321 ... 0x357"},
        {"a script object after 855",
         [](game_disc_field_recipe& r) {
             // Objects 800 to 855 are 56 records of 24 bytes, so this lies where the end record
             // with id 0 would be.
             r.plants.push_back({GAME_DISC_FIELD_SCRIPT_OBJECTS + 24 * 56, mips::bytes({856, 0, 0x800A6000, 0, 0, 0})});
         },
         "field_script_objects", "the record after object 855 has id 856, not the end (0)"},
        {"the map effects' handler in the stage slot",
         [](game_disc_field_recipe& r) { r.objects[13][2] = 0x800A6000; }, "field_script_objects",
         "object 813's handler 0x800A6000 is no function of FIELDSTG"},
        {"event-id entry 0x70 not 1612", [](game_disc_field_recipe& r) { r.event_ids[0x70] = 1613; }, "field_event_ids",
         "FIELDSTG: the table at 0x80091A00: entry 0x70 is 1613, not 1612"},
        {"event-id entry 0x7B not 785", [](game_disc_field_recipe& r) { r.event_ids[0x7B] = -1; }, "field_event_ids",
         "FIELDSTG: the table at 0x80091A00: entry 0x7B is -1, not 785"},
        {"step costs starting 2001", [](game_disc_field_recipe& r) { r.funcs[7] = 2001; }, "field_funcs",
         "FIELDSTG: no 6 records of 4 to 4 bytes begin with the words 0x7D0, 0x3 ... 0x12"},
        {"table 2's second slot outside the field",
         [](game_disc_field_recipe& r) { r.funcs[7 + 6 + 1] = 0x800A6000; }, "field_funcs",
         "table 2, slot 1: 0x800A6000 is no function of FIELDSTG"},
        {"table 2's last slot a halfword address",
         [](game_disc_field_recipe& r) { r.funcs[7 + 6 + 2] = 0x8008D002; }, "field_funcs",
         "table 2, slot 2: 0x8008D002 is no function of FIELDSTG"},
        {"event 1320's script past the stage slot",
         [](game_disc_field_recipe& r) { r.builtin_events[0][1] = 0x800AB800; }, "field_builtin_events",
         "event 1320's script 0x800AB800 is not in the stage slot (0x800A5DE0..0x800AB800)"},
        {"event 1333 without its completion handler",
         [](game_disc_field_recipe& r) { r.builtin_events[4][4] = 0; }, "field_builtin_events",
         "event 1333's completion handler 0x00000000 is no function of FIELDSTG"},
        {"event 1336 with a completion handler",
         [](game_disc_field_recipe& r) { r.builtin_events[6][4] = 0x8008F060; }, "field_builtin_events",
         "event 1336's completion handler 0x8008F060 is not 0, and the field has none"},
        {"the prompt event 1332 with neither script nor constructor",
         [](game_disc_field_recipe& r) { r.builtin_events[3][3] = 0; }, "field_builtin_events",
         "event 1332's constructor 0x00000000 is no function of FIELDSTG"},
        {"event 1325 without a script", [](game_disc_field_recipe& r) { r.builtin_events[1][1] = 0; },
         "field_builtin_events", "event 1325 has neither a script nor a constructor"},
        {"script objects of neither form", [](game_disc_field_recipe& r) { r.packed = true, r.object_pad_words = 1; },
         "field_script_objects", "object records of 16 bytes are neither packed (12 bytes) nor wide (24)"},
        {"built-in events of neither form", [](game_disc_field_recipe& r) { r.packed = true, r.event_pad_words = 1; },
         "field_builtin_events", "event records of 24 bytes are neither packed (20 bytes) nor wide (40)"},
        {"walk row 0 facing 3 not (-2896, -1448)", [](game_disc_field_recipe& r) { r.walk_rows[3] = {-2896, -1447}; },
         "field_walk_rows",
         "FIELDSTG: the table at 0x80092A80: row 0, facing 3 is (-2896, -1447), not (-2896, -1448)"},
        {"walk row 7 not all zero", [](game_disc_field_recipe& r) { r.walk_rows[7 * 8 + 6] = {4096, 0}; },
         "field_walk_rows",
         "FIELDSTG: the table at 0x80092A80: row 7, facing 6 is (4096, 0), not (0, 0)"},
        {"battle 334's third enemy past the image",
         [](game_disc_field_recipe& r) { r.battle_enemies[334][2] = 0x80098CA8; }, "field_battles",
         "battle 334: enemy 2's record 0x80098CA8 is not in FIELDSTG's image"},
        {"battle 0's first enemy a null pointer", [](game_disc_field_recipe& r) { r.battle_enemies[0][0] = 0; },
         "field_battles", "battle 0: enemy 0's record 0x00000000 is not in FIELDSTG's image"},
        {"battle records 32 bytes apart",
         [](game_disc_field_recipe& r) {
             r.packed = true;
             // The record size is taken from the code that steps through the battles. This puts 32
             // into that code, a size between the packed 28 and the wide 40, so neither form can
             // be chosen.
             r.plants.push_back({GAME_DISC_FIELD_BATTLE, mips::bytes({mips::addiu(mips::t1, mips::zero, 32)})});
         },
         "field_battles", "battle records of 32 bytes are neither packed (28 bytes) nor wide (40)"},
        {"field_battle_start calling no function that reads a table",
         [](game_disc_field_recipe& r) {
             // 32 * 8 is 0x100, which brings the plant to the function at 0x8008D100 named in the
             // expected failure. With a nop there, the search from that function comes to no
             // table.
             r.plants.push_back({GAME_DISC_FIELD_FUNCTIONS + 32 * 8, mips::bytes({mips::nop()})});
         },
         "field_battles", "FIELDSTG: the function 0x8008D100 and its calls use no table of this form"},
        {"table 3's field_actor_sprite_entry slot outside the field",
         [](game_disc_field_recipe& r) { r.funcs[7 + 9 + 1] = 0x800A6000; }, "field_actor_sprite_entries",
         "FIELDSTG: the function 0x800A6000: the code at 0x800A6000 is outside the executable "
         "(0x80082CB0..0x80098CB0)"},
        {"table 3's field_actor_size slot outside the field",
         [](game_disc_field_recipe& r) { r.funcs[7 + 9 + 2] = 0x800A6000; }, "field_actor_sizes",
         "FIELDSTG: the function 0x800A6000: the code at 0x800A6000 is outside the executable "
         "(0x80082CB0..0x80098CB0)"},
        {"field_actor_sprite_entry reading past FIELDSTG's image",
         [](game_disc_field_recipe& r) {
             // The address lies past the image's end at 0x80098CB0. The values are emptied so that
             // the recipe has nothing to place there, while the code still reads from it. The
             // range in the failure is 0x640 bytes: 400 kinds of 4 bytes.
             r.kind_entries_at = 0x800A0000;
             r.kind_entries.clear();
         },
         "field_actor_sprite_entries",
         "FIELDSTG: the table at 0x800A0000: 0x800A0000..0x800A0640 is not in FIELDSTG"},
        {"field_actor_size reading before FIELDSTG's image",
         [](game_disc_field_recipe& r) {
             // The same before the image's start at 0x80082CB0. Sizes are single bytes, so the
             // range is 0x190 long, 400 of them.
             r.kind_sizes_at = 0x80082000;
             r.kind_sizes.clear();
         },
         "field_actor_sizes",
         "FIELDSTG: the table at 0x80082000: 0x80082000..0x80082190 is not in FIELDSTG"},
        {"the built-in init storing map_sprites twice",
         [](game_disc_field_recipe& r) { r.builtin_stores.push_back({0x10, GAME_DISC_FIELD_BUILTIN_PIECES}); },
         "field_builtin_tables", "the built-in init at 0x8008D1C0 stores map_sprites 2 time(s), not once as a constant"},
        {"the built-in init storing no actors",
         [](game_disc_field_recipe& r) { builtin_store_drop(r, 0x4C); }, "field_builtin_tables",
         "the built-in init at 0x8008D1C0 stores actors 0 time(s), not once as a constant"},
        {"the built-in map pieces in the stage slot",
         [](game_disc_field_recipe& r) { builtin_store(r, 0x10) = 0x800A6000; }, "field_builtin_tables",
         "map_sprites: 0x800A6000 is not an address in the file"},
        {"the built-in actor list naming a placement outside the field",
         [](game_disc_field_recipe& r) {
             // The init's pointer to the list stays good; it is the list's first member that now
             // points into the stage slot. The importer tries both record forms and must refuse
             // the list under each.
             r.plants.push_back({GAME_DISC_FIELD_BUILTIN_ACTORS, mips::bytes({0x800A6000})});
         },
         "field_builtin_tables",
         "actors: the list at 0x80087200 reads whole neither as packed nor as wide records"},
        {"kind 7's sprite entry in no file of the disc",
         [](game_disc_field_recipe& r) { r.kind_entries[7] = (int32_t)0xFFFF0001; }, "field_actor_sprite_entries",
         "FIELDSTG: the table at 0x80088000: kind 7: 0xFFFF0001 is no entry of a file"},
        {"the built-in events without their end",
         [](game_disc_field_recipe& r) {
             // The built-in stage has 67 events, of 40 bytes each in the wide form, so this
             // overwrites the id of the record after event 1411. An id of 0 is not the end mark
             // here, unlike in the map and object tables.
             r.plants.push_back({GAME_DISC_FIELD_BUILTIN_EVENTS + 40 * 67, mips::bytes({0})});
         },
         "field_builtin_events", "the record after event 1411 has id 0, not the end (-1)"},
        {"facing 5 reading record 8", [](game_disc_field_recipe& r) { r.tables.tile_facings[10] = 8; },
         "field_tile_facings",
         "FIELDSTG: the code of FIELDSTG use 5 places, none of them this table: 0x80089000: facing 5 reads record 8 "
         "with flags 0x00, not one of 8 with two bits"},
        {"a neighbourhood record giving a place twice",
         [](game_disc_field_recipe& r) { r.tables.tile_neighbourhoods[30 * 5 + 7] = 3; }, "field_tile_neighbourhoods",
         "FIELDSTG: the code of FIELDSTG use 4 places, none of them this table: 0x80089100: record 1, quadrant 1, "
         "cell 7: place 3 is given twice"},
        {"a grid that leaves out the camera's block",
         [](game_disc_field_recipe& r) { r.tables.tile_grid_origin[2 * 6 + 1] = -5; }, "field_tile_grid_origin",
         "FIELDSTG: the code of FIELDSTG use 5 places, none of them this table: 0x80089500: quadrant 1, variant 2: "
         "the grid from (-1, -5) leaves out the camera's block"},
    };
    for (const row& c : rows) {
        // A fresh recipe for each row, so the changes do not add up and a failure can be put down
        // to one of them.
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        program_run report = run(field_disc(field), {"--print-game-data"});
        EXPECT_EQ(report.exit_status, 1) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        EXPECT_EQ(doc.text(c.item, "status"), c.failure) << c.shows;
        // The rest of the report matters as much as the failing item: one bad table must not turn
        // another's status, apart from those reached through field_funcs.
        for (const char* name : field_item_names) {
            if (name == c.item) continue;
            std::string status = "ok";
            for (const auto& [item, failure] : through_funcs)
                if (c.item == "field_funcs" && item == name) status = failure;
            EXPECT_EQ(doc.text(name, "status"), status) << c.shows << ": " << name;
        }
    }
}

TEST_F(FieldDataImport, AFailedFieldItemEndsTheStartUp) {
    game_disc_field_recipe field = game_disc_field_tables();
    // Entry 0x70 is one of those the import checks, so one wrong number is enough to fail the
    // item.
    field.event_ids[0x70] = 1613;
    // The frame limit ends the run by itself if the game should start after all, so a failure of
    // this test shows as a wrong status and not as a hang.
    program_run start = run(field_disc(field), {"--max-frames", "5"});
    EXPECT_EQ(start.exit_status, 1) << start.err;
    // The whole line is compared and must come once: it names the item, the fault and the option
    // by which the user can pin the item's place.
    EXPECT_EQ(count_lines_containing(start.err, "port: fatal: game data: field_event_ids: FIELDSTG: the table at "
                                                "0x80091A00: entry 0x70 is 1613, not 1612 (--game-data-manifest "
                                                "FILE can pin it: port/README.md)"),
              1)
        << start.err;
}

// Tables 1 and 3 beside table 2 and table 4 where the built-in stage's entry calls it (else
// after table 3, with a note) are checked each on its own: one that does not hold the field's
// functions is logged and left out, and without table 1 or 3 the stage overlays' calls cannot
// be told, so each overlay is unusable by name; without table 4 the built-in init is not known
// and the built-in stage's map tables are not taken, with a line. The start-up goes on. One
// function in two slots is no fault.
// The tables the field can go without: a damaged one is named in the report and logged with
// what the field does without it, and the game starts.
TEST_F(FieldDataImport, ADamagedOptionalTableIsLoggedAndTheGameStarts) {
    struct row {
        const char* shows;
        void (*change)(field_synthetic_tables&);
        std::string item, failure, log;
    };
    // The indexes count bytes. Gate lists have 16 records of 4 bytes, so 4 * 16 * 1 is the first
    // byte of list 1, where its end mark 255 was. A title bar takes 36 bytes, and byte 15 is the
    // top of its colour, which becomes 0x01000040. Byte 4 + 3 is the high byte of caption 1's map,
    // giving 0x3FE. The copy puts caption 0's map over caption 1's. A gauge row is 13 bytes.
    const row rows[] = {
        {"a gate list without its end", [](field_synthetic_tables& t) { t.gate_effects[4 * 16 * 1 + 0] = 0; },
         "gate_effect_lists",
         "FIELDSTG: the code of FIELDSTG use 14 places, none of them this table: 0x80089600: list 1 has no end (255) "
         "within 16 records", "the gate effect shows nothing"},
        {"an arrival list restarting past itself", [](field_synthetic_tables& t) { t.arrival_effects[4 * 2 + 2] = 2; },
         "arrival_effect_lists",
         "FIELDSTG: the code of FIELDSTG use 14 places, none of them this table: 0x80089800: list 0, record 2: "
         "(-1, 2) is no sprite and time", "the arrival effect shows nothing"},
        {"a title bar of no colour", [](field_synthetic_tables& t) { t.title_bars[36 * 3 + 15] = 1; },
         "field_title_bars",
         "FIELDSTG: the function 0x80098080 and its calls use 2 places, none of them this table: 0x80089B00: bar 3 "
         "(active 0, 0, 72, 0 x 24, colour 0x01000040, mode 1, targets 0, 320, speed 160) is no bar of the screen", "the title card draws no bars"},
        {"a caption of map 0x3FE", [](field_synthetic_tables& t) { t.title_captions[4 + 3] = 3; },
         "field_title_captions", "FIELDSTG: the table at 0x80089D00: record 1 names map 0x3FE, no field map", "no map shows its name when it opens"},
        {"two captions of one map",
         [](field_synthetic_tables& t) { std::copy_n(t.title_captions.begin() + 2, 2, t.title_captions.begin() + 6); },
         "field_title_captions", "FIELDSTG: the table at 0x80089D00: records 0 and 1 both name map 0x2FF",
         "no map shows its name when it opens"},
        {"a gauge row 8 that gives something", [](field_synthetic_tables& t) { t.gauge_rows[13 * 8 + 2] = 1; },
         "field_gauge_rows",
         "FIELDSTG: the code of FIELDSTG use 14 places, none of them this table: 0x80089A00: row 8 is not all 0", "the gauge game starts no battle"},
    };
    for (const row& c : rows) {
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field.tables);
        program_run report = run(field_disc(field), {"--print-game-data"});
        // The report still shows the damaged item's failure, but the status is 0, as the game can
        // run without it.
        EXPECT_EQ(report.exit_status, 0) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        EXPECT_EQ(doc.text(c.item, "status"), c.failure) << c.shows;
        // Names the item and what the player will no longer see, so the log line can be understood
        // without the report.
        EXPECT_NE(report.err.find("game data: " + c.item + " was not taken from the disc: " + c.log), std::string::npos)
            << c.shows << "\n" << report.err;
        for (const char* name : field_item_names) {
            if (name == c.item) continue;
            EXPECT_EQ(doc.text(name, "status"), "ok") << c.shows << ": " << name;
        }
    }
}

TEST_F(FieldDataImport, AFunctionTableBesideTheStepCostsIsCheckedOnItsOwn) {
    // This text is looked for in the report, where the overlays have their status, while
    // no_builtin and the rows' lines are looked for in the log.
    const char* const no_tables = "stage_init: the field's function tables were not found";
    const char* const no_builtin = "game data: field_builtin_tables: table 4 of field_funcs was left out, so the "
                                   "built-in init is not known: the built-in stage's map tables are not taken";
    struct row {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
        std::string line; // logged; empty: nothing
        // Set for the rows that lose table 1 or table 3. Losing table 4 leaves the stage overlays
        // usable and sets builtin_unknown instead.
        bool overlays_unusable;
        bool builtin_unknown = false;
    };
    const row rows[] = {
        {"table 1's first slot outside the field", [](game_disc_field_recipe& r) { r.funcs[0] = 0x800A6000; },
         "game data: field_funcs: table 1, slot 0: 0x800A6000 is no function of FIELDSTG: the table is left out", true},
        {"table 3's last slot outside the field",
         [](game_disc_field_recipe& r) { r.funcs[7 + 9 + 3] = 0x800A6000; },
         "game data: field_funcs: table 3, slot 3: 0x800A6000 is no function of FIELDSTG: the table is left out", true},
        {"table 4's first slot a halfword address",
         [](game_disc_field_recipe& r) { r.funcs[7 + 9 + 4] = 0x8008D002; },
         "game data: field_funcs: table 4, slot 0: 0x8008D002 is no function of FIELDSTG: the table is left out", false,
         true},
        {"table 1's last slot holding table 2's first", [](game_disc_field_recipe& r) { r.funcs[6] = r.funcs[13]; }, "",
         false},
        // Table 4 is where the built-in stage's entry calls it: the words after table 3 are then
        // not looked at.
        {"table 4 elsewhere, where the built-in entry calls it",
         [](game_disc_field_recipe& r) {
             // The three words are copied to the new place before the old first slot is spoilt;
             // the other way round, the copy would carry the bad address with it. The spoilt slot
             // shows that the words after table 3 are not read when the entry leads elsewhere.
             r.builtin_init_slot = 0x80092C00;
             r.plants.push_back({0x80092C00, mips::bytes({r.funcs[20], r.funcs[21], r.funcs[22]})});
             r.funcs[20] = 0x800A6000;
         },
         "", false},
        {"the built-in entry calling through no table of the field",
         [](game_disc_field_recipe& r) { r.builtin_init_slot = 0x8004B604; },
         "game data: field_funcs: table 4: the built-in stage's entry calls through no table of FIELDSTG: taken after "
         "table 3, at 0x80091C50",
         false},
    };
    for (const row& c : rows) {
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        program_run report = run(field_disc(field), {"--print-game-data"});
        EXPECT_EQ(report.exit_status, 0) << c.shows << "\n" << report.err;
        game_data_report doc(report.out);
        // A table left out does not fail the item: field_funcs stands as long as table 2 holds.
        EXPECT_EQ(doc.text("field_funcs", "status"), "ok") << c.shows;
        // Counts every line about field_funcs, not just the expected one, so an unexpected second
        // complaint fails the row. A row with an empty line must log none.
        EXPECT_EQ(count_lines_containing(report.err, "game data: field_funcs:"), c.line.empty() ? 0 : 1)
            << c.shows << "\n" << report.err;
        if (!c.line.empty()) {
            EXPECT_EQ(count_lines_containing(report.err, c.line), 1) << c.shows << "\n" << report.err;
        }
        EXPECT_EQ(report.out.find(no_tables) != std::string::npos, c.overlays_unusable) << c.shows;
        // With table 4 gone the item still reads "ok"; that its tables were not taken shows in the
        // log line checked next.
        EXPECT_EQ(doc.text("field_builtin_tables", "status"), "ok") << c.shows;
        EXPECT_EQ(count_lines_containing(report.err, no_builtin), c.builtin_unknown ? 1 : 0)
            << c.shows << "\n" << report.err;
    }
}

TEST_F(FieldDataImport, GivenTablesThatDifferOnTheDiscAreLoggedAndTheCompiledOnesKept) {
    struct row {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
        std::string name, line;
    };
    // Byte changes again. Scenes are 16 bytes, and byte 14 is the low byte of the second event:
    // 0x543 (1347) becomes 0x544 (1348). Prompts are 8 bytes, and byte 6 turns 0x581 (1409) into
    // 0x582 (1410). The items compared here have a copy compiled into the game, so a difference is
    // logged and the start-up goes on.
    const row rows[] = {
        {"scene 3's follow-up event", [](game_disc_field_recipe& r) { r.scenes[16 * 3 + 14] = 0x44; },
         "field_builtin_scenes",
         "game data: field_builtin_scenes: scene 3 is mode 14, flags 0x403 and 0x7075, events 1346 and 1348 on the "
         "disc, mode 14, flags 0x403 and 0x7075, events 1346 and 1347 here: the game keeps its own"},
        {"prompt 15's second event", [](game_disc_field_recipe& r) { r.prompts[8 * 15 + 6] = 0x82; },
         "field_choice_records",
         "game data: field_choice_records: prompt 15 is 0x0119003D, events 1408 and 1410 on the disc, 0x0119003D, "
         "events 1408 and 1409 here: the game keeps its own"},
        {"the built-in init's tiles file", [](game_disc_field_recipe& r) { builtin_store(r, 0x08) = 429; },
         "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init stores tiles_file 0x1AD on the disc, 0x1AC here: the game "
         "keeps its own"},
        {"the built-in init's tint stored as bytes, its red 127",
         [](game_disc_field_recipe& r) {
             // Red is the lowest byte of the tint word, so 0x80807F is red 127 with green and blue
             // at 128. Storing it byte by byte checks that the importer puts the three stores
             // together before comparing.
             r.builtin_tint_bytes = true;
             builtin_store(r, 0x38) = 0x80807F;
         },
         "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init stores tint 0x80807F on the disc, 0x808080 here: the game "
         "keeps its own"},
        {"the built-in init's encounter areas",
         [](game_disc_field_recipe& r) { r.builtin_stores.push_back({0x20, 0x80087400}); }, "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init stores encounter_areas 0x80087400 on the disc, none here: "
         "the game keeps its own"},
        {"the built-in init's text file records_language + 233",
         [](game_disc_field_recipe& r) { r.builtin_text_base = 233; }, "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init stores text_file records_language + 0xE9 on the disc, "
         "records_language + 0xE8 here: the game keeps its own"},
        {"the built-in init's scene music missing", [](game_disc_field_recipe& r) { r.builtin_second_music = 0; },
         "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init stores music 0x61080002 on the disc, 0x61080002, "
         "0x61080000 here: the game keeps its own"},
        {"the built-in init's second walk map", [](game_disc_field_recipe& r) { r.builtin_slots[1][1] = 0x1AD0004; },
         "field_builtin_tables",
         "game data: field_builtin_tables: the built-in init sets the map-data slots 0: 0x1AD0002, 1: 0x1AD0004, 7: "
         "0x1AD0001, then field_map_is_new(0) on the disc, 0: 0x1AD0002, 1: 0x1AD0003, 7: 0x1AD0001, then "
         "field_map_is_new(0) here: the game keeps its own"},
        {"the battle transition's move 27 gone at x 128",
         [](game_disc_field_recipe& r) {
             // A move is 12 bytes, three words, and the third at offset 8 is its limit. The
             // compiled table has 192 there.
             r.plants.push_back({GAME_DISC_FIELD_BATTLE_MOVES + 12 * 27 + 8, mips::bytes({128})});
         },
         "field_battle_moves",
         "game data: field_battle_moves: move 27 is cell (3, 2) x, way -1, limit 128 on the disc, cell (3, 2) x, way -1, "
         "limit 192 here: the game keeps its own"},
    };
    for (const row& c : rows) {
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        // A real start of five frames and not a report, so that going on with the compiled tables
        // is shown as well.
        program_run start = run(field_disc(field), {"--max-frames", "5"});
        EXPECT_EQ(start.exit_status, 0) << c.shows << "\n" << start.err;
        EXPECT_EQ(count_lines_containing(start.err, c.line), 1) << c.shows << "\n" << start.err;
        // One line for the item in all: fields that agree with the compiled ones are not listed.
        EXPECT_EQ(count_lines_containing(start.err, "game data: " + c.name + ":"), 1) << c.shows << ": the others agree";
    }
}

// The map tables are converted into the pool they are given: a table that does not fit it is
// a failure naming the table and the pool, and nothing is written past it.
TEST(FieldBuiltinPool, ATableThatDoesNotFitItsPoolIsNamed) {
    // Three 18-byte map pieces, the third of margin 0 ending the table, in an image at 0x80087000.
    std::vector<uint8_t> image(3 * 18, 0);
    image[2] = 8;
    image[18 + 2] = 8;
    const struct {
        uint32_t pool_bytes;
        // 54 bytes just hold the table and 53 are one too few, the two sides of the limit.
        bool fits;
    } rows[] = {{3 * 18, true}, {3 * 18 - 1, false}};
    for (const auto& c : rows) {
        SCOPED_TRACE(c.pool_bytes);
        // The buffer is larger than either pool size and filled with 0xEE, so a byte written past
        // pool_bytes can be seen and the overrun stays inside the vector.
        std::vector<uint8_t> pool(3 * 18 + 8, 0xEE);
        wstag_map_tables tables;
        char failure[200] = "";
        // The four addresses are those of the map tables; 0 stands for one that the stage does not
        // have, so just the pieces are converted here.
        EXPECT_EQ(wstag_map_tables_import(image.data(), 0x80087000, (uint32_t)image.size(), {0x80087000, 0, 0, 0},
                                          pool.data(), c.pool_bytes, &tables, failure, sizeof failure),
                  c.fits);
        if (c.fits) {
            EXPECT_EQ(tables.map_sprites, pool.data());
            EXPECT_EQ(std::vector<uint8_t>(pool.begin(), pool.begin() + 3 * 18), image);
        } else {
            EXPECT_STREQ(failure, "map_sprites: the tables do not fit their pool");
        }
        // For the short pool this is byte 53, the last byte of the end piece. A full copy would
        // have left 0 there, so 0xEE shows that the copy did not go past its limit.
        EXPECT_EQ(pool[c.pool_bytes], 0xEE) << "the byte after the pool";
    }
}

// Per-kind tables of 400 kinds: kind k's entry 0x1F40000 + k, its size k + 16 (a byte).
void kind_tables(game_disc_field_recipe& r) {
    r.kind_entries.clear();
    r.kind_sizes.clear();
    // The sizes wrap, being bytes: kind 399 gives 415 - 256 = 159. Entries and sizes differ for
    // neighbouring kinds, so a lookup that is off by one is noticed.
    for (uint32_t k = 0; k < 400; k++) {
        r.kind_entries.push_back((int32_t)(0x1F40000 + k));
        r.kind_sizes.push_back((uint8_t)(k + 16));
    }
}
// The entries' table where FIELDSTG's image ends after 10 of them, after the walk table.
void kind_entries_at_the_end(game_disc_field_recipe& r) {
    // Fills both tables first and then cuts the entries, so the sizes stay whole. Ten entries of 4
    // bytes fill the last 40 bytes of the image exactly.
    kind_tables(r);
    r.kind_entries_at = GAME_DISC_FIELDSTG_END - 40;
    r.kind_entries.resize(10);
}
// The sizes' table where the image ends after 8 of them.
void kind_sizes_at_the_end(game_disc_field_recipe& r) {
    kind_tables(r);
    // Eight sizes of one byte each, up to the image's last byte.
    r.kind_sizes_at = GAME_DISC_FIELDSTG_END - 8;
    r.kind_sizes.resize(8);
}

// Nothing gives the per-kind tables' length: one that the image ends sooner is found with the
// whole values it holds.
TEST_F(FieldDataImport, APerKindTableTheImageEndsSoonerHoldsTheValuesBeforeTheEnd) {
    const struct {
        void (*change)(game_disc_field_recipe&);
        const char* name;
        const char* address;
        // The size is what the disc holds, in bytes, while the count stays at 400 for both rows,
        // the room the game has for kinds.
        double size;
        const char* log;
    } rows[] = {{kind_entries_at_the_end, "field_actor_sprite_entries", "0x80098C88", 40,
                 "port: game data: field_actor_sprite_entries: FIELDSTG ends after 10 value(s): the rest read 0\n"},
                {kind_sizes_at_the_end, "field_actor_sizes", "0x80098CA8", 8,
                 "port: game data: field_actor_sizes: FIELDSTG ends after 8 value(s): the rest read 0\n"}};
    for (const auto& c : rows) {
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        program_run report = run(field_disc(field), {"--print-game-data"});
        ASSERT_EQ(report.exit_status, 0) << c.name << "\n" << report.err;
        game_data_report doc(report.out);
        EXPECT_EQ(doc.text(c.name, "status"), "ok") << c.name;
        EXPECT_EQ(doc.text(c.name, "address"), c.address) << c.name;
        EXPECT_EQ(doc.number(c.name, "size"), c.size) << c.name;
        EXPECT_EQ(doc.number(c.name, "count"), 400) << c.name;
        EXPECT_NE(report.err.find(c.log), std::string::npos) << c.name << "\n" << report.err;
        // The first and the last match are the same place, so the text occurs once and the uncut
        // table was not shortened with the other.
        EXPECT_EQ(report.err.find(" ends after "), report.err.rfind(" ends after "))
            << c.name << ": the other table is whole";
    }
}

// A null stored as the encounter areas is none, as the field has: no line.
TEST_F(FieldDataImport, TheBuiltInInitStoringNullEncounterAreasAgrees) {
    game_disc_field_recipe field = game_disc_field_tables();
    // The same offset with an address in it does get a line, as in the row for the encounter areas
    // above.
    field.builtin_stores.push_back({0x20, 0});
    program_run start = run(field_disc(field), {"--max-frames", "5"});
    EXPECT_EQ(start.exit_status, 0) << start.err;
    EXPECT_EQ(count_lines_containing(start.err, "game data: field_builtin_tables:"), 0) << start.err;
}

// The import in this process: the converted tables as the field reads them.
class FieldDataInProcess : public ::testing::Test {
protected:
    import_scope scope;
    void import(const game_disc_field_recipe& field) {
        game_disc disc = field_disc(field);
        // A test may import several times, so any disc left in the drive is taken out and the
        // game's state is reset before the new disc goes in. second_disc_report leaves out the
        // reset on purpose.
        game_disc_eject();
        game_power_on();
        game_disc_insert(disc);
        game_data_import();
    }
};

// Each table is read in the form its stride measures: wide (8-byte pointers) or packed.
const struct {
    const char* name;
    bool packed;
} record_forms[] = {{"wide records", false}, {"packed records", true}};

game_disc_field_recipe field_tables_in(bool packed) {
    game_disc_field_recipe field = game_disc_field_tables();
    field.packed = packed;
    return field;
}

TEST_F(FieldDataInProcess, MapTablesHoldTheDiscsRowsAndTheFieldsOwnEntry) {
    for (const auto& form : record_forms) {
        SCOPED_TRACE(form.name);
        import(field_tables_in(form.packed));
        // A stage's entry stays the console address from the disc, to be resolved when the overlay
        // is loaded. Map 0x210 belongs to the built-in stage, so its entry becomes the game's own
        // function. Row numbers are the map less 0x200, so 0x2EE is row 238, and the row after the
        // last is all zeros.
        const struct {
            const field_map_record* table;
            uint32_t row;
            int32_t map, file;
            uint64_t entry;
        } cases[] = {
            {field_map_table, 0, 0x200, 466, 0x800A5E7C},
            {field_map_table, 1, 0x201, 523, 0x800A5E30},
            {field_map_table, 0x10, 0x210, 477, (uint64_t)(uintptr_t)field_builtin_stage_entry},
            {field_map_table, 238, 0x2EE, 1693, 0x800A5E28 + 8 * 238},
            {field_map_table, 239, 0, 0, 0},
            {field_map_table_45, 0, 0x270, 1851, 0x800A6000},
            {field_map_table_45, 54, 0x2EE, 2271, 0x800A6000 + 8 * 54},
            {field_map_table_45, 55, 0, 0, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.map);
            EXPECT_EQ(c.table[c.row].map, c.map);
            EXPECT_EQ(c.table[c.row].file, c.file);
            EXPECT_EQ(c.table[c.row].entry, c.entry);
        }
        // The entry column holds both console addresses and the game's own pointers, so the
        // resolver must hand the latter back as they are.
        EXPECT_EQ(overlay_resolve(2, field_map_table[0x10].entry), (void (*)())field_builtin_stage_entry)
            << "the field's own entry passes the resolver unchanged";
    }
}

TEST_F(FieldDataInProcess, ScriptObjectsKeepStageAddressesAndTakeTheFieldsOwnRoutines) {
    for (const auto& form : record_forms) {
        SCOPED_TRACE(form.name);
        import(field_tables_in(form.packed));
        // The index is the id less 800. The stage's pairs lie 8 bytes apart with the handler 4
        // after the constructor, so object 807 has 0x800A6838 and 0x800A683C. Objects whose
        // routines belong to the field get the game's functions in both columns.
        const struct {
            uint32_t index;
            int32_t id;
            uint64_t constructor, handler;
        } cases[] = {
            {0, 800, 0x800A6800, 0x800A6804},
            {3, 803, (uint64_t)(uintptr_t)field_mark_object_new, (uint64_t)(uintptr_t)field_mark_object_command},
            {6, 806, (uint64_t)(uintptr_t)field_mark_object_new, (uint64_t)(uintptr_t)field_mark_object_command},
            {7, 807, 0x800A6800 + 8 * 7, 0x800A6804 + 8 * 7},
            {13, 813, (uint64_t)(uintptr_t)field_effects_new, (uint64_t)(uintptr_t)field_effects_command},
            {26, 826, (uint64_t)(uintptr_t)field_lift_new, (uint64_t)(uintptr_t)field_lift_command},
            {55, 855, 0x800A6800 + 8 * 55, 0x800A6804 + 8 * 55},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(field_script_objects[c.index].id, c.id);
            EXPECT_EQ(field_script_objects[c.index].constructor, c.constructor);
            EXPECT_EQ(field_script_objects[c.index].handler, c.handler);
        }
        EXPECT_EQ(overlay_resolve(2, field_script_objects[13].handler), (void (*)())field_effects_command)
            << "the field's own routine passes the resolver unchanged";
    }
}

TEST_F(FieldDataInProcess, TheEventIdTableIsTheOneFieldEventByIdReads) {
    game_disc_field_recipe field = game_disc_field_tables();
    field.event_ids[0] = 77;
    // A negative id checks that the entries keep their sign as 16-bit numbers. Entries 0 and 0x6C
    // can be changed without failing the import, unlike 0x70 and 0x7B.
    field.event_ids[0x6C] = -5;
    import(field);
    const struct {
        uint32_t entry;
        int16_t id;
    } cases[] = {{0, 77}, {1, 2001}, {0x6B, 2107}, {0x6C, -5}, {0x6D, 1602}, {0x70, 1612}, {0x7B, 785}};
    for (const auto& c : cases) EXPECT_EQ(field_event_ids[c.entry], c.id) << "entry " << c.entry;
}

TEST_F(FieldDataInProcess, TheBuiltInStagesScriptsPointIntoTheStageSlot) {
    // The import writes the scripts into the game's own array. The copy is what the constructors
    // and completion handlers are compared with, and it is put back before each form, so the
    // second form cannot pass on what the first one left.
    std::vector<field_event_record> before(field_builtin_events, field_builtin_events + FIELD_BUILTIN_EVENTS);
    for (const auto& form : record_forms) {
        SCOPED_TRACE(form.name);
        std::copy(before.begin(), before.end(), field_builtin_events);
        import(field_tables_in(form.packed));
        const struct {
            uint32_t index;
            int32_t id;
            uint32_t script, text_entry;
        } cases[] = {
            {0, 1320, 0x800A5E00, 0x1190000},
            {2, 1331, 0x800A5E00 + 64 * 2, 0x1190002},
            {3, 1332, 0, 0x1190003}, // the prompt's constructor event
            {4, 1333, 0x800A5E00 + 64 * 4, 0x1190004},
            {66, 1411, 0x800A5E00 + 64 * 66, 0x1190000 + 66},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            const field_event_record& e = field_builtin_events[c.index];
            EXPECT_EQ(e.id, c.id);
            // Scripts lie 64 bytes apart from 0x800A5E00, so event 1331 at index 2 has 0x800A5E80.
            // A script of 0 on the disc must come out as a null pointer, as the prompt event has a
            // constructor instead.
            EXPECT_EQ(e.script, c.script ? (const int16_t*)S32_TO_PTR(c.script) : nullptr);
            EXPECT_EQ(e.text_entry, c.text_entry);
            EXPECT_EQ(e.constructor, before[c.index].constructor) << "the field's own";
            EXPECT_EQ(e.completion, before[c.index].completion) << "the field's own";
        }
    }
    // The array outlives the test, so later tests in the process get it as it was.
    std::copy(before.begin(), before.end(), field_builtin_events);
}

// The built-in stage's map tables lie in the field's data where its init points: converted as a
// stage overlay's are, into the field's pool, whether the init calls table 1's functions through
// the table or directly.
TEST_F(FieldDataInProcess, TheBuiltInStagesMapTablesAreWhereItsInitPoints) {
    const struct {
        const char* shows;
        bool packed, direct;
    } forms[] = {{"wide records, calls through table 1", false, false}, {"packed records, direct calls", true, true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.shows);
        game_disc_field_recipe field = field_tables_in(form.packed);
        // The init may reach table 1's functions by loading a slot of the table or by calling them
        // at their own address. Each way is paired with one record form, so two cases cover both
        // choices.
        field.builtin_calls_direct = form.direct;
        import(field);
        const field_builtin_data_record& d = field_builtin_data;
        // The converted tables must lie in the pool and not point into the disc's image, which the
        // field does not keep. The end is exclusive.
        auto in_pool = [](const void* p) {
            return p >= (const void*)field_builtin_pool && p < (const void*)(field_builtin_pool + FIELD_BUILTIN_POOL_BYTES);
        };
        ASSERT_TRUE(in_pool(d.map_sprites));
        EXPECT_EQ(std::vector<uint8_t>(d.map_sprites, d.map_sprites + 4 * 18), field.builtin_pieces)
            << "three pieces and the end";
        ASSERT_TRUE(in_pool(d.map_objects));
        EXPECT_EQ(std::vector<uint8_t>(d.map_objects, d.map_objects + 4 * 24), field.builtin_objects);
        ASSERT_TRUE(in_pool(d.actors));
        ASSERT_NE(d.actors[0], nullptr);
        // The list is closed by a null pointer, so the field can walk it without a count.
        EXPECT_EQ(d.actors[1], nullptr) << "one placement";
        const field_actor_placement& p = *d.actors[0];
        EXPECT_EQ(p.kind, 77);
        EXPECT_EQ(p.sheet, 4);
        EXPECT_EQ(p.x, 120);
        EXPECT_EQ(p.y, 130);
        EXPECT_EQ(p.facing, 2);
        ASSERT_NE(p.conditions, nullptr);
        // The conditions are halfwords closed by 0xFFFF, and the end mark must be copied with
        // them.
        EXPECT_EQ(std::vector<uint16_t>(p.conditions, p.conditions + 3), (std::vector<uint16_t>{0x1C3D, 0, 0xFFFF}));
        EXPECT_EQ(p.talk, nullptr);
        // The shadow's and the curtain's records, then one for each of sheets 0 to 4.
        EXPECT_EQ(d.sprite_sheet_records, 7u);
        ASSERT_TRUE(in_pool(d.sprite_sheets));
        // Compares just the seven records taken; the recipe's own list may be longer.
        EXPECT_EQ(std::vector<uint8_t>(d.sprite_sheets, d.sprite_sheets + 7 * 16),
                  std::vector<uint8_t>(field.builtin_sheets.begin(), field.builtin_sheets.begin() + 7 * 16));
        // The init points the field at them, and the actors go by the sheets' count.
        field_builtin_stage_init();
        EXPECT_EQ(field_stage_info.map_sprites, d.map_sprites);
        EXPECT_EQ(field_stage_info.actors, d.actors);
        EXPECT_EQ(field_counted_sheets.sheets, d.sprite_sheets);
        EXPECT_EQ(field_counted_sheets.records, 7u);
        // The map objects read no further than the table's room before the characters' list: its
        // four records and six of zeros.
        EXPECT_EQ(field_stage_info.map_objects, d.map_objects);
        EXPECT_EQ(field_object_records(d.map_objects), 10);
        // The count is global state, so it is cleared before the next form or the next test.
        field_counted_sheets = {};
    }
}

// The import of a second disc in this process, the field's tables with the change, as
// --print-game-data runs it: its status, with the report and the log it wrote.
int second_disc_report(void (*change)(game_disc_field_recipe&), std::string* report, std::string* log) {
    game_disc_field_recipe field = game_disc_field_tables();
    change(field);
    // No game_power_on between the discs: whatever the first import left is still there, and the
    // second import has to clear it itself.
    game_disc_eject();
    game_disc_insert(field_disc(field));
    return printed_game_data(report, log);
}

// A second import in one process knows nothing of the first disc's function tables: a disc
// whose table 2 fails leaves the built-in init unknown, a failure by name, and its tables none.
TEST_F(FieldDataInProcess, ASecondImportForgetsTheFirstDiscsBuiltInInit) {
    const struct {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
    } rows[] = {
        {"step costs starting 2001: no field_funcs", [](game_disc_field_recipe& r) { r.funcs[7] = 2001; }},
        {"table 2's second slot outside the field", [](game_disc_field_recipe& r) { r.funcs[7 + 6 + 1] = 0x800A6000; }},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.shows);
        import(game_disc_field_tables());
        // Without this the checks for null below would also pass if the first disc had given no
        // tables at all.
        ASSERT_NE(field_builtin_data.map_sprites, nullptr) << "the first disc's tables";
        std::string report, log;
        EXPECT_EQ(second_disc_report(c.change, &report, &log), 1);
        game_data_report doc(report);
        EXPECT_EQ(doc.text("field_builtin_tables", "status"),
                  "the built-in init lies in field_funcs, which was not found");
        // The failure stands in the report, so no further line about tables not taken is written
        // to the log.
        EXPECT_EQ(count_lines_containing(log, "game data: field_builtin_tables:"), 0) << log;
        EXPECT_EQ(field_builtin_data.map_sprites, nullptr);
        EXPECT_EQ(field_builtin_data.actors, nullptr);
        // The addresses of the function tables must go back to 0, or the second disc's code would
        // be read with the first disc's tables.
        EXPECT_EQ(wstag_field_table_addresses.map_funcs, 0u);
        EXPECT_EQ(wstag_field_table_addresses.lookup_funcs, 0u);
    }
}

// Nor of the first disc's built-in entry: a disc whose map table does not convert gives none, so
// table 4 cannot be found through the entry and is taken after table 3.
TEST_F(FieldDataInProcess, ASecondImportForgetsTheFirstDiscsBuiltInEntry) {
    // Ends before the address of the table, so the match does not depend on where the tables lie.
    const std::string taken_after_table_3 =
        "game data: field_funcs: table 4: the built-in stage's entry calls through no table of FIELDSTG: taken "
        "after table 3";
    const struct {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
    } rows[] = {
        {"map 0x201 naming WSTAG203's file", [](game_disc_field_recipe& r) { map_row(r, 0x201)[1] = 524; }},
        {"the built-in stage's entry outside the field",
         [](game_disc_field_recipe& r) { map_row(r, 0x210)[2] = 0x800A5E7C; }},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.shows);
        // Captures the first import's log apart from the second's. It has to be collected before
        // the second import, whose log comes back through second_disc_report.
        testing::internal::CaptureStderr();
        import(game_disc_field_tables());
        const std::string first_log = testing::internal::GetCapturedStderr();
        // The control: with a good map table, table 4 is found through the entry. The same line
        // after the second import can then come only from the entry having been forgotten.
        EXPECT_EQ(count_lines_containing(first_log, taken_after_table_3), 0) << "the first disc's entry shows table 4";
        std::string report, log;
        EXPECT_EQ(second_disc_report(c.change, &report, &log), 1);
        game_data_report doc(report);
        EXPECT_NE(doc.text("field_map_table", "status"), "ok");
        // The two items are judged apart: the failed map table ends with status 1, while the
        // function tables are still found.
        EXPECT_EQ(doc.text("field_funcs", "status"), "ok");
        EXPECT_EQ(count_lines_containing(log, taken_after_table_3), 1) << log;
    }
}

TEST_F(FieldDataInProcess, TheBattleTablePointsAtCopiesOfItsEnemyRecords) {
    for (const auto& form : record_forms) {
        SCOPED_TRACE(form.name);
        import(field_tables_in(form.packed));
        // In these rows the enemy's record number n is (battle + enemy) modulo 16, and its fields
        // are species 100 + n, stat0 n, hp 10 * n and gauge n + 1. Battle 334, enemy 1 gives 335
        // modulo 16 = 15: species 115, hp 150, gauge 16.
        const struct {
            uint32_t battle, enemy;
            int32_t species;
            int16_t stat0;
            uint16_t hp, gauge;
            int16_t scale;
        } enemies[] = {
            {0, 0, 100, 0, 0, 1, 4096},  {0, 2, 102, 2, 20, 3, 4096},   {15, 1, 100, 0, 0, 1, 4096},
            {200, 0, 108, 8, 80, 9, 4096}, {334, 1, 115, 15, 150, 16, 4096},
        };
        for (const auto& c : enemies) {
            SCOPED_TRACE(testing::Message() << "battle " << c.battle << ", enemy " << c.enemy);
            const records_enemy_entry* e = field_battles[c.battle].enemies[c.enemy];
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->species, c.species);
            EXPECT_EQ(e->stat0, c.stat0);
            EXPECT_EQ(e->hp, c.hp);
            EXPECT_EQ(e->gauge, c.gauge);
            EXPECT_EQ(e->scale, c.scale);
        }
        // The setting bytes count up from the battle's number, cut to a byte. 334 is 0x14E, so
        // they start at 0x4E, and the first two read as 0x4F4E. The first of settings_8 is 78 + 2
        // = 80, the last of settings_4 is 78 + 13 = 91, and the last of settings_2 is 78 + 15 =
        // 93.
        const struct {
            uint32_t battle;
            uint16_t setting;
            uint8_t first_8, last_4, last_2;
        } settings[] = {{0, 0x0100, 2, 13, 15}, {7, 0x0807, 9, 20, 22}, {334, 0x4F4E, 80, 91, 93}};
        for (const auto& c : settings) {
            SCOPED_TRACE(testing::Message() << "battle " << c.battle);
            const field_battle_record& b = field_battles[c.battle];
            EXPECT_EQ(b.setting, c.setting);
            EXPECT_EQ(b.settings_8[0], c.first_8);
            EXPECT_EQ(b.settings_4[3], c.last_4);
            EXPECT_EQ(b.settings_2[1], c.last_2);
        }
    }
}

TEST_F(FieldDataInProcess, TheWalkTableIsTheOneFieldDirVectorReads) {
    import(game_disc_field_tables());
    // Row r, facing f holds 100 * r + f and its negative in rows 1 to 6 as listed here, so (3, 5)
    // is (305, -305) and a swapped row and facing would show. Rows 0 and 7 have the values that
    // the import insists on.
    const struct {
        uint32_t row, facing;
        int32_t x, y;
    } cases[] = {{0, 1, -2896, 1448}, {1, 0, 100, -100}, {3, 5, 305, -305}, {6, 7, 607, -607}, {7, 4, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(field_walk_rows[c.row][c.facing][0], c.x) << "row " << c.row << ", facing " << c.facing;
        EXPECT_EQ(field_walk_rows[c.row][c.facing][1], c.y) << "row " << c.row << ", facing " << c.facing;
    }
}

TEST_F(FieldDataInProcess, AnItemInAnotherOverlaysImageIsFoundThroughItsCode) {
    const overlay_desc* stcrddek = overlay_named("STCRDDEK");
    ASSERT_NE(stcrddek, nullptr);
    // The overlay's slot, the place of its keyboard task in it, and the address where the grids
    // are planted.
    constexpr uint32_t slot = 0x80082CB0, task = 0x800884E8, grids = 0x80089000;
    keyboard_grids good;
    keyboard_grids_fill(&good);
    // A grid whose delete key on page 1 is one cell short is no keyboard's.
    keyboard_grids short_delete = good;
    // Blanks one cell of the delete key, so the bytes are in the right place but the check of the
    // grid's shape must refuse them.
    short_delete.cells[1][4][14] = {0, 0};
    for (const keyboard_grids* planted : {&good, &short_delete}) {
        using namespace mips;
        // The keyboard task computes the grids' address.
        std::vector<uint8_t> table((const uint8_t*)planted, (const uint8_t*)planted + sizeof *planted);
        // The code loads the grids' address in two halves with lui and addiu, and the import has
        // to put it together from them. The table itself lies at that address in the same image.
        game_disc_file file{(int32_t)stcrddek->file_id,
                            console_image_write(slot, 16 * 2048,
                                                {{task, bytes({lui(a0, hi(grids)), addiu(a0, a0, lo(grids)), jr(ra), nop()})},
                                                 {grids, table}})};
        game_disc_recipe recipe;
        recipe.files = game_disc_overlay_files(1, 1);
        for (auto& f : recipe.files)
            if (f.id == file.id) f = file;
        game_power_on();
        // Cleared before each import, so the second disc cannot match on the grids the first one
        // left.
        memset(&stcrddek_keyboard_grids, 0, sizeof stcrddek_keyboard_grids);
        game_disc_insert(game_disc_build_bootable(recipe));
        game_data_import();
        // One check for both cases: the game's grids equal the good ones exactly when the good
        // ones were planted.
        EXPECT_EQ(memcmp(&stcrddek_keyboard_grids, &good, sizeof good) == 0, planted == &good);
    }
}

// The per-kind tables are the ones table 3's field_actor_sprite_entry and field_actor_size read
// by the kind; kinds past a table that the image ends sooner read 0, whatever an earlier
// import left there.
TEST_F(FieldDataInProcess, ThePerKindTablesAreTheOnesTable3ReadsByTheKind) {
    struct kind {
        int32_t kind, entry, size;
    };
    // Kind 200 is 0xC8, so its entry is 0x1F400C8 and its size 216. In the cut tables the kinds on
    // both sides of the end are listed: entry 9 is read and entry 10 is 0, while the sizes, being
    // whole, go on.
    const struct {
        const char* shows;
        void (*change)(game_disc_field_recipe&);
        std::vector<kind> kinds;
    } rows[] = {
        {"whole tables", kind_tables,
         {{0, 0x1F40000, 16}, {1, 0x1F40001, 17}, {200, 0x1F400C8, 216}, {399, 0x1F4018F, 159}}},
        {"entries the image ends after 10", kind_entries_at_the_end,
         {{0, 0x1F40000, 16}, {9, 0x1F40009, 25}, {10, 0, 26}, {399, 0, 159}}},
        {"sizes the image ends after 8", kind_sizes_at_the_end,
         {{0, 0x1F40000, 16}, {7, 0x1F40007, 23}, {8, 0x1F40008, 0}, {399, 0x1F4018F, 0}}},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.shows);
        game_disc_field_recipe field = game_disc_field_tables();
        c.change(field);
        // Both arrays are filled with 0x55 first, so a 0 past the table's end must have been
        // written by the import and is not just how the array began.
        memset(field_actor_sprite_entries, 0x55, sizeof field_actor_sprite_entries);
        memset(field_actor_sizes, 0x55, sizeof field_actor_sizes);
        import(field);
        for (const kind& k : c.kinds) {
            // Read through the game's own functions and not from the arrays, so the lookup by kind
            // is checked as well.
            EXPECT_EQ(field_actor_sprite_entry(k.kind), k.entry) << "kind " << k.kind;
            EXPECT_EQ(field_actor_size(k.kind), k.size) << "kind " << k.kind;
        }
    }
}

// The tile, effect, gauge and title tables the field reads are the disc's: a disc whose facing
// 3 reads record 5 mirrored and whose captions name map 0x2A0 gives the field just those.
TEST_F(FieldDataInProcess, TheTileEffectGaugeAndTitleTablesAreTheDiscsOwn) {
    game_disc_field_recipe field = game_disc_field_tables();
    field.tables = field_tables_synthetic(0x2A0);
    // A facing is two bytes, the record and then its flags, so bytes 6 and 7 belong to facing 3.
    field.tables.tile_facings[6] = 5;
    field.tables.tile_facings[7] = 2;
    import(field);
    const field_synthetic_tables& t = field.tables;
    const struct {
        const char* name;
        const void* table;
        const std::vector<uint8_t>& disc;
    } tables[] = {
        {"field_tile_facings", field_tile_facings, t.tile_facings},
        {"field_tile_neighbourhoods", field_tile_neighbourhoods, t.tile_neighbourhoods},
        {"field_tile_grid_origin", field_tile_grid_origin, t.tile_grid_origin},
        {"gate_effect_lists", gate_effect_lists, t.gate_effects},
        {"arrival_effect_lists", arrival_effect_lists, t.arrival_effects},
        {"field_gauge_rows", field_gauge_rows, t.gauge_rows},
        {"field_title_bars", field_title_bars, t.title_bars},
        {"field_title_captions", field_title_captions, t.title_captions},
    };
    // Compared byte for byte over the disc's length: these tables are taken without any change of
    // form.
    for (const auto& c : tables) EXPECT_EQ(memcmp(c.table, c.disc.data(), c.disc.size()), 0) << c.name;
    // Read once more through the records' fields, which shows that the bytes fall on the fields
    // that the field uses.
    EXPECT_EQ(field_tile_facings[3].record, 5);
    EXPECT_EQ(field_tile_facings[3].flags, 2);
    EXPECT_EQ(field_title_captions[1].map, 0x2A0);
}

}} // namespace
