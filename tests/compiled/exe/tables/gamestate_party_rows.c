/* The party rows: each row's three creatures.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const uint8_t gamestate_party_rows[3][3] = {{0}};
