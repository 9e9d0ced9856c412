/* Each creature's equipment set: four item ids.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int16_t gamestate_equipment_sets[GAMESTATE_CREATURES][4] = {{0}};
