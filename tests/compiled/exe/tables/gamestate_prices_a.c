/* Price table A: the money a condition asks for.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int32_t gamestate_prices_a[3] = {0};
