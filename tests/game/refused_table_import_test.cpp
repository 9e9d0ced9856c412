// A table the import refuses is never half taken: the game's copy stays as it was before the
// import, while the tables beside it on the same disc are taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/import_scope.h"
#include "port/game_data.h"
#include "src/fieldstg/field_transitions.h"
#include "src/fieldstg/fieldstg_8008E9A0.h"
#include "src/stfgtrep/stfgtrep_80088000.h"
#include "src/stgmcard/stgmcard_80082DC8.h"
#include "src/ststatus/ststatus_80093000.h"
#include "support/game_disc.h"
#include "support/screen_overlay_files.h"

namespace { namespace QLM_UNIT {

// Both tables of a row are filled with this byte before the import, so a changed byte shows that
// the import wrote there.
constexpr uint8_t untouched = 0xA5;

bool all_untouched(const void* table, size_t size) {
    const uint8_t* bytes = (const uint8_t*)table;
    for (size_t i = 0; i < size; i++)
        if (bytes[i] != untouched) return false;
    return true;
}

// Each row spoils one table in the recipe and names a second table of the same overlay that stays
// valid.
TEST(RefusedTableImport, TheGamesTableStaysAsItWasAndTheTablesBesideItAreTaken) {
    struct row {
        const char* shows;
        void (*change)(game_disc_recipe&);
        void* table;
        size_t size;
        void* beside; // a table of the same overlay the same import takes
        size_t beside_size;
    };
    const row rows[] = {
        {"a region map area off the map",
         [](game_disc_recipe& r) {
             screen_overlay_damage(r.files, "STSTATUS", SCREEN_DISC_STATUS_AREAS + 12 * 20, 12, 400);
         },
         status_map_area_table, sizeof status_map_area_table, status_map_marker_positions,
         sizeof status_map_marker_positions},
        {"a memory-card row of no field map",
         [](game_disc_recipe& r) {
             screen_overlay_damage(r.files, "STGMCARD", SCREEN_DISC_CARD_MAP_AREAS + 4 * 1 + 2, 2, 0x0300);
         },
         save_map_area_table, sizeof save_map_area_table, &save_icon_frames, sizeof save_icon_frames},
        {"a battle reward past the largest money",
         [](game_disc_recipe& r) {
             screen_overlay_damage(r.files, "STFGTREP", SCREEN_DISC_REPORT_REWARDS + 12 * 5 + 8, 4, 5476);
         },
         fight_report_rewards, sizeof fight_report_rewards, skill_rules, sizeof skill_rules},
        {"a gauge row 8 that gives something",
         [](game_disc_recipe& r) {
             game_disc_field_recipe field = game_disc_field_tables();
             // A gauge row has 13 entries, so 13 * 8 + 2 = 106 is the third entry of row 8.
             field.tables.gauge_rows[13 * 8 + 2] = 1;
             // The other rows change bytes within an overlay file; this one builds the field
             // overlay anew from the changed tables and puts it in the place of the file with the
             // same id.
             for (game_disc_file& f : r.files)
                 if (f.id == (int32_t)GAME_DISC_FIELDSTG_FILE) f = game_disc_fieldstg(field);
         },
         field_gauge_rows, sizeof field_gauge_rows, field_title_bars, sizeof field_title_bars},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.shows);
        import_scope scope;
        game_disc_recipe recipe;
        recipe.files = game_disc_overlay_files(1, 1);
        // The change edits recipe.files, so it comes after the files are listed and before the
        // disc is built from them.
        c.change(recipe);
        game_disc disc = game_disc_build_bootable(recipe);
        game_power_on();
        // The filling follows game_power_on, so the restart can't overwrite it, and comes before
        // the import, the step under test.
        memset(c.table, untouched, c.size);
        memset(c.beside, untouched, c.beside_size);
        game_disc_insert(disc);
        game_data_import();
        EXPECT_TRUE(all_untouched(c.table, c.size)) << "the refused table was written";
        // Without this check an import that took nothing at all would pass.
        EXPECT_FALSE(all_untouched(c.beside, c.beside_size)) << "the table beside it was not taken";
    }
}

}} // namespace
