/* The maps' stage scripts: 239 rows and the end. */
#include "field.h"

struct field_map_row field_map_table[240];
