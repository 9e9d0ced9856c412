/* The animation table of each actor kind. */
#include "field.h"

int32_t field_actor_sprite_entries[ACTOR_KINDS];
