/* The per-kind values an actor takes when it is created. */
#include "field.h"

int32_t field_actor_sprite_entry(int32_t kind) { return field_actor_sprite_entries[kind]; }

int32_t field_actor_size(int32_t kind) { return field_actor_sizes[kind]; }
