/* Price table C: the money a condition takes.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int32_t gamestate_prices_c[2] = {0};
