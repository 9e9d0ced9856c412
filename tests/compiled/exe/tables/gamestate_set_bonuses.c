/* Each creature's bonus for wearing its set.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int16_t gamestate_set_bonuses[GAMESTATE_CREATURES][6] = {{0}};
