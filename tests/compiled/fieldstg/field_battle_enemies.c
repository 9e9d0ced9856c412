/* The enemy records the battle table points at. */
#include "field.h"

const struct enemy_record field_battle_enemies[16];
