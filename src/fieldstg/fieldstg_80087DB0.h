// The field's stage info and map table: finding a map's stage script and the map-data slots
// that stage inits set (declared in field.h with the records they fill).
#pragma once
#include "src/fieldstg/field.h"

enum : int32_t {
    FIELD_HALT_LINE = 4878, // where the game's data names a map that no table holds
};
