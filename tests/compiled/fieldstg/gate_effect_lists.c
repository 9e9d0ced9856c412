/* The gate effect's four animation lists per effect kind. */
#include "field_effects.h"

const struct field_effect_frame gate_effect_lists[2][4][16];
