/* A table in the small data, read through $gp. */
#include "idioms.h"

int32_t idiom_gp_relative(int32_t i) { return idiom_gp_table[i] + 1; }
