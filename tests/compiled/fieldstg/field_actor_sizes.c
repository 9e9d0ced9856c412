/* The size of each actor kind. */
#include "field.h"

uint8_t field_actor_sizes[ACTOR_KINDS];
