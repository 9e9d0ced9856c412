// The screens' tables that the game takes from the user's disc, each in its overlay's initial
// data: the deck editor's keyboard grids, the title's backdrop scripts, the memory-card screen's
// map areas and card icon, the region map's tables, the sound test's ids, the vibration test's
// editor labels, the battle report's rewards and skill rules, the lab's species table and the
// card shop's packs. Not the screens' own code nor the import (port/game_data.h).
#pragma once
#include <cstdint>

#include "port/game_data.h"

extern const game_data_item screen_import_items[];
extern const uint32_t screen_import_item_count;
