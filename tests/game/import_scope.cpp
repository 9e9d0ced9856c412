// The guard of the tests that import game data into the test process.
#include "game/import_scope.h"

#include <gtest/gtest.h>

#include "port/game_data.h"
#include "support/game_disc.h"

import_scope::import_scope()
    : exe_functions_(game_exe_functions), exe_function_count_(game_exe_function_count),
      field_tables_(wstag_field_table_addresses) {
    overlay_snapshot();
    // Saved in overlay order, because the destructor restores by index.
    for (uint32_t i = 0; i < game_overlay_count; i++)
        overlays_.push_back({game_overlays[i].functions, game_overlays[i].function_count});
}

// The delegated constructor saves the old addresses first, so the destructor can put them back
// after this overwrites them.
import_scope::import_scope(const wstag_field_tables& field_tables) : import_scope() {
    wstag_field_table_addresses = field_tables;
}

import_scope::~import_scope() {
    game_disc_eject();
    wstag_unusable_clear();
    for (uint32_t i = 0; i < game_overlay_count; i++) {
        // Table and count go back as a pair, so that neither describes an imported table any more.
        game_overlays[i].functions = overlays_[i].table;
        game_overlays[i].function_count = overlays_[i].count;
    }
    game_exe_functions = exe_functions_;
    game_exe_function_count = exe_function_count_;
    wstag_field_table_addresses = field_tables_;
    game_power_on();
}
