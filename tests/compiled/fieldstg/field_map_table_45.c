/* The stage scripts of game mode 45: 55 rows and the end. */
#include "field.h"

struct field_map_row field_map_table_45[56];
