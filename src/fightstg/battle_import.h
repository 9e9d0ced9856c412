// The battle's tables that the game takes from the user's disc: the sprite table, the image sets
// and the effect table in FIGHTSTG's initial data, each found through the code of the function
// that reads it. Not the battle's own code nor the import (port/game_data.h).
#pragma once
#include <cstdint>

#include "port/game_data.h"

extern const game_data_item battle_import_items[];
extern const uint32_t battle_import_item_count;
