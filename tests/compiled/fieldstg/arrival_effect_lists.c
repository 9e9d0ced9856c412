/* The arrival effect's three animation lists per effect kind: kind 0's first shows nothing for
   10 ticks, then sprite 6 for 10, again and again; every other list ends at once. */
#include "field_effects.h"

#define ENDED {{255, 0}}
const struct field_effect_frame arrival_effect_lists[2][3][16] = {
    {{{300, 10}, {6, 10}, {-1, 0}}, ENDED, ENDED},
    {ENDED, ENDED, ENDED},
};
