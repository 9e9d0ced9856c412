/* The gate effect's four animation lists per effect kind: kind 0's first shows sprite 3 for 5
   ticks, then sprite 4 for 5; every other list ends at once. */
#include "field_effects.h"

#define ENDED {{255, 0}}
const struct field_effect_frame gate_effect_lists[2][4][16] = {
    {{{3, 5}, {4, 5}, {255, 0}}, ENDED, ENDED, ENDED},
    {ENDED, ENDED, ENDED, ENDED},
};
