/* The game-mode ranges the range conditions test.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const struct mode_range gamestate_mode_ranges[3] = {{0, 0}};
