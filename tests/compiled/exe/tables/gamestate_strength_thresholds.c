/* The party strengths the strength flags ask for.
   A placeholder: the test's disc builder plants the data over it. */
#include "gamestate.h"

const int16_t gamestate_strength_thresholds[3] = {0};
