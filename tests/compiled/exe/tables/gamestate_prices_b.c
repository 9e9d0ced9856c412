/* Price table B: the money a condition gives.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const uint16_t gamestate_prices_b[3] = {0};
