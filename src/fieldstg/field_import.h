// The field's tables that the game takes from the user's disc, in FIELDSTG's image: the map
// tables, the script objects, the event ids, the function tables, the built-in stage's events,
// scenes, prompts and map tables, the walk, battle and per-kind tables, the map tiles' prefetch
// tables, the gate-exit effects' lists, the title card's bars and captions, the gauge game's rows
// and the battle transition's moves (compared). Not the field's own code
// nor the import (port/game_data.h).
#pragma once
#include <cstdint>

#include "port/game_data.h"
#include "src/main/flags.h"

extern const game_data_item field_import_items[];
extern const uint32_t field_import_item_count;

// Before each import: the series the items find their tables by, from the field's registry, and
// nothing a previous disc's import gave.
void field_import_begin();
// After the items: each optional table the import did not take is logged with what the field
// goes without (--print-game-data says why it was not taken).
void field_import_end();

// Marks the condition records (story flags of group 56, by index) that the field's own code
// tests or sets: the built-in stage's scenes.
void field_conditions_named(bool named[FLAGS_CONDITIONS]);
