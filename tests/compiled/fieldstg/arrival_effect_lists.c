/* The arrival effect's three animation lists per effect kind. */
#include "field_effects.h"

const struct field_effect_frame arrival_effect_lists[2][3][16];
