/* The story flags' condition records, ended by an id of 0xFF.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const struct condition_record gamestate_conditions[64] = {{0xFF, 0, 0}};
