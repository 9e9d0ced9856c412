/* The cards a new game starts with.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int32_t gamestate_starter_list[GAMESTATE_DECK_CARDS] = {0};
