/* The battles the field requests, by battle id. */
#include "field.h"

const struct field_battle_record field_battles[BATTLE_COUNT];
